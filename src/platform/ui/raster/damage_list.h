// TDamageList: an area of a surface kept as a few rectangles, for what must
// be repainted and for what changed and must be presented again. Rectangles
// that overlap or share part of an edge merge into their union, so the list
// never holds two that meet; when more than kMaxRects would remain, the two
// whose union adds the least area are merged. Two small areas far apart stay
// two small rectangles. Window thread (the surface that holds it).
#pragma once

#include <cstddef>
#include <vector>

#include "platform/ui/raster/colour.h"

namespace corvane::platform {

class TDamageList {
 public:
  static constexpr std::size_t kMaxRects = 8;

  // Empty rectangles add nothing, nor does one inside a rectangle already
  // held.
  void Add(const TRect& r);
  bool Empty() const { return rects_.empty(); }
  // Pairwise disjoint, none touching another along an edge.
  const std::vector<TRect>& Rects() const { return rects_; }
  // The union of all rectangles (empty when the list is).
  TRect Bounds() const;
  // Returns the rectangles and empties the list.
  std::vector<TRect> Take();
  void Clear() { rects_.clear(); }
  bool Covers(int x, int y) const;

 private:
  // Puts r in, first absorbing every rectangle it meets, again and again as
  // the union grows.
  void Insert(TRect r);

  std::vector<TRect> rects_;
};

}  // namespace corvane::platform
