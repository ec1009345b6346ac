/*
 * Keeps damage as a short list of rectangles that never meet. Add drops empty or already contained
 * input, and Insert absorbs everything the new rectangle meets. While the list is over kMaxRects,
 * Add merges the pair whose union adds least area.
 */
#include "platform/ui/raster/damage_list.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

namespace corvane::platform {
namespace {

// Widening to 64 bits keeps large products from overflowing int; an empty rectangle, whose width
// may be negative, counts as 0.
std::int64_t Area(const TRect& r) {
  return r.Empty() ? 0
                   : static_cast<std::int64_t>(r.Width()) * static_cast<std::int64_t>(r.Height());
}

bool Inside(const TRect& inner, const TRect& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// Overlapping, or sharing a piece of edge of positive length. Rectangles
// that meet only at a corner stay apart: their union would cover twice
// their area.
bool Meet(const TRect& a, const TRect& b) {
  // Each span is the overlap on one axis: negative is a gap, zero is touching. Against (0,0,2,2),
  // (2,0,4,2) gives spans 0 and 2 and meets; (2,2,4,4) gives 0 and 0, a corner only.
  const int spanX = std::min(a.right, b.right) - std::max(a.left, b.left);
  const int spanY = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  if (spanX < 0 || spanY < 0) return false;
  return spanX > 0 || spanY > 0;
}

}  // namespace

void TDamageList::Add(const TRect& r) {
  if (r.Empty()) return;
  for (const TRect& held : rects_) {
    // Each held rectangle is tested alone, so an r covered only by several together is still
    // inserted.
    if (Inside(r, held)) return;
  }
  Insert(r);
  // Held rectangles never meet, so growth is never negative: (0,0,2,2) and (4,0,6,2) unite to
  // (0,0,6,2), growth 12 - 8 = 4.
  while (rects_.size() > kMaxRects) {
    std::size_t bestI = 0;
    std::size_t bestJ = 1;
    std::int64_t bestGrowth = std::numeric_limits<std::int64_t>::max();
    for (std::size_t i = 0; i < rects_.size(); ++i) {
      for (std::size_t j = i + 1; j < rects_.size(); ++j) {
        const std::int64_t growth =
            Area(rects_[i].Union(rects_[j])) - Area(rects_[i]) - Area(rects_[j]);
        if (growth < bestGrowth) {
          bestGrowth = growth;
          bestI = i;
          bestJ = j;
        }
      }
    }
    const TRect merged = rects_[bestI].Union(rects_[bestJ]);
    // bestJ is above bestI, so erasing bestJ first keeps bestI valid.
    rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(bestJ));
    rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(bestI));
    // The merged box may meet others, which Insert absorbs, possibly shrinking the list by more
    // than one.
    Insert(merged);
  }
}

void TDamageList::Insert(TRect r) {
  bool grew = true;
  while (grew) {
    grew = false;
    // Restarts after each merge, because erase shifts indices and the grown r may meet rectangles
    // already passed.
    for (std::size_t i = 0; i < rects_.size(); ++i) {
      if (Meet(rects_[i], r)) {
        r = r.Union(rects_[i]);
        rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(i));
        grew = true;
        break;
      }
    }
  }
  rects_.push_back(r);
}

TRect TDamageList::Bounds() const {
  TRect bounds;
  for (const TRect& r : rects_) bounds = bounds.Union(r);
  return bounds;
}

std::vector<TRect> TDamageList::Take() {
  // The clear leaves rects_ surely empty after the move.
  std::vector<TRect> out = std::move(rects_);
  rects_.clear();
  return out;
}

bool TDamageList::Covers(int x, int y) const {
  return std::any_of(rects_.begin(), rects_.end(),
                     [x, y](const TRect& r) { return r.Contains(x, y); });
}

}  // namespace corvane::platform
