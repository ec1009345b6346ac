/*
 * Implements a knob drawn from a cached picture, a separate dot control and optional shimmer
 * frames. Most setters call InvalidatePicture, and Paint rebuilds the picture through BuildPicture
 * only while it is invalid. BuildPicture ends by rebuilding the shimmer list and re-placing the
 * dot through SetValue. Values run from 0 at the first scale position to 1 at the last. PointOnArc
 * maps a position on the scale to a point on the arc, and ValueFromPoint maps a pointer back to a
 * value while dragging.
 */
#include "controls/rubber_knob.h"

#include <cmath>
#include <numbers>

#include "controls/drawing_helpers.h"
#include "platform/float_convert.h"
#include "platform/fp_mask.h"
#include "platform/random.h"
#include "platform/ui/widgets/surface.h"

namespace corvane::controls {

using platform::RoundToInt;

namespace {
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr float kLabelStretch = 1.03f;
}  // namespace

TRubberKnob::TRubberKnob(TComponent* owner) : TGraphicControl(owner) {
  platform::ApplyFloatingPointMask();
  dot_ = new TImage(this);
  dot_->SetBounds(0, 0, 0, 0);
  dot_->SetVisible(false);
  dot_->SetEnabled(false);
  SetBounds(Left(), Top(), 100, 100);
  labels_ = std::make_unique<TStringList>();
  for (int i = 0; i <= 10; ++i) labels_->Add(std::to_string(i));
  ConnectLabels();
  showTicks_.clear();
  alive_ = true;
}

TRubberKnob::~TRubberKnob() {
  // Marked destroying first, so InvalidatePicture ignores every change from here on; OnChange is
  // also cleared before the list is released.
  MarkDestroying();
  alive_ = false;
  if (labels_) labels_->OnChange = nullptr;
  labels_.reset();
  // The dot control goes with the components the knob owns.
  dot_ = nullptr;
}

void TRubberKnob::ConnectLabels() {
  if (!labels_) return;
  labels_->OnChange = [this](platform::TObject*) {
    // The alive_ check keeps the callback off a knob that is being torn down.
    if (alive_) InvalidatePicture();
  };
}

void TRubberKnob::InvalidatePicture() {
  if (Loading() || Destroying()) return;
  pictureValid_ = false;
  Invalidate();
}

// --- Property setters ---

void TRubberKnob::SetMainImage(TImage* image) {
  mainImage_ = image;
  InvalidatePicture();
}

void TRubberKnob::SetDisabledImage(TImage* image) {
  disabledImage_ = image;
  // The enabled picture does not use the disabled image, so only a disabled knob needs a rebuild.
  if (!Enabled()) InvalidatePicture();
}

void TRubberKnob::SetDotImage(TImage* image) {
  dotImage_ = image;
  if (image) {
    dot_->SetBounds(dot_->Left(), dot_->Top(), image->Width(), image->Height());
    dot_->SetPicture(image->Picture());
    dot_->SetVisible(true);
  } else {
    dot_->SetVisible(false);
  }
  dot_->SetTransparent(true);
  // A new dot image resets the value to 0 and places the dot there.
  SetValue(0);
}

TImage* TRubberKnob::Shimmer(int k) const {
  return k >= 1 && k <= 4 ? shimmers_[static_cast<std::size_t>(k - 1)] : nullptr;
}

void TRubberKnob::SetShimmer(int k, TImage* image) {
  if (k < 1 || k > 4) return;
  shimmers_[static_cast<std::size_t>(k - 1)] = image;
  // Clearing the count stops Paint and PlaceDot from drawing an old list entry until BuildPicture
  // rebuilds the list.
  shimmerCount_ = 0;
  InvalidatePicture();
}

void TRubberKnob::SetDiameter(int v) {
  diameter_ = v;
  InvalidatePicture();
}

void TRubberKnob::SetTicks(int v) {
  ticks_ = v;
  InvalidatePicture();
}

void TRubberKnob::SetLabels(const TStringList* labels) {
  if (labels) {
    if (!labels_) labels_ = std::make_unique<TStringList>();
    // Detached while copying, so Assign triggers no rebuild of its own. A null list removes all
    // labels.
    labels_->OnChange = nullptr;
    labels_->Assign(*labels);
    ConnectLabels();
  } else {
    labels_.reset();
  }
  InvalidatePicture();
}

void TRubberKnob::SetShowTicks(const std::string& v) {
  showTicks_ = v;
  InvalidatePicture();
}

void TRubberKnob::SetWedge(float v) {
  wedge_ = v;
  InvalidatePicture();
}

void TRubberKnob::SetAngleOffset(float v) {
  angleOffset_ = v;
  InvalidatePicture();
}

void TRubberKnob::SetTextRadius(int v) {
  textRadius_ = v;
  InvalidatePicture();
}

void TRubberKnob::SetTickRadius(int v) {
  tickRadius_ = v;
  InvalidatePicture();
}

void TRubberKnob::SetDotRadius(int v) {
  dotRadius_ = v;
  InvalidatePicture();
}

void TRubberKnob::SetColour(TColor v) {
  colour_ = v;
  InvalidatePicture();
}

void TRubberKnob::SetHilight(TColor v) {
  hilight_ = v;
  InvalidatePicture();
}

void TRubberKnob::SetShadow(TColor v) {
  shadow_ = v;
  InvalidatePicture();
}

void TRubberKnob::SetDoHilight(bool v) {
  doHilight_ = v;
  InvalidatePicture();
}

void TRubberKnob::SetDoShadow(bool v) {
  doShadow_ = v;
  InvalidatePicture();
}

void TRubberKnob::SetTransColour(TColor v) {
  transColour_ = v;
  InvalidatePicture();
}

// --- Geometry ---

TRubberKnob::TArcPoint TRubberKnob::PointOnArc(float index, int count, int radius,
                                               bool stretch) const {
  // The share of the scale still to go from this position to the maximum
  // end; a scale of one position has it at the middle.
  const double remaining = count == 1 ? 0.5 : ((count - 1.0) - index) / (count - 1.0);
  // f is a fraction of a turn, counter-clockwise from the right. With Wedge 0.25 and no offset,
  // index 0 sits at 0.625 (lower left) and the last index at -0.125 (lower right). The middle of
  // an 11-position scale sits at 0.25, straight up.
  const float f =
      static_cast<float>(wedge_ / 2.0 - 0.25 + angleOffset_ + (1.0 - wedge_) * remaining);
  TArcPoint p;
  p.degrees = RoundToInt(360.0 * f);
  const float theta = static_cast<float>(kTwoPi * f);
  const double s = stretch ? static_cast<double>(kLabelStretch) : 1.0;
  p.x = centreX_ + RoundToInt(std::cos(static_cast<double>(theta)) * s * radius);
  // Screen y grows downwards, hence the subtraction; the stretch applies to x only.
  p.y = centreY_ - RoundToInt(std::sin(static_cast<double>(theta)) * radius);
  return p;
}

float TRubberKnob::ValueFromPoint(int x, int y, float old) const {
  if (x == centreX_ && y == centreY_) return old;
  const int dx = x - centreX_;
  const int dy = y - centreY_;
  double f = 0;
  if (dx == 0) {
    f = dy < 0 ? 0.25 : 0.75;
  } else if (dy == 0) {
    f = dx > 0 ? 0.0 : 0.5;
  } else {
    // atan gives -0.25..0.25 turns, and the left half-plane adds 0.5, so f lies in -0.25..0.75.
    f = std::atan(static_cast<double>(-dy) / dx) / kTwoPi;
    if (dx < 0) f += 0.5;
  }
  f -= angleOffset_;
  const float lo = static_cast<float>(wedge_ / 2.0 - 0.25);
  const float hi = static_cast<float>(0.75 - wedge_ / 2.0);
  // Angles in the gap snap to an end. With Wedge 0.25 and no offset, f from 0.625 to 0.75 becomes
  // hi (value 0), and f below -0.125 becomes lo (value 1). The gap therefore divides straight
  // down.
  if (f < lo) {
    f = lo;
  } else if (f > hi) {
    f = hi;
  }
  // A scale without length (Wedge 1) has its one position at the middle.
  float v = lo == hi ? 0.5f : static_cast<float>((f - hi) / (static_cast<double>(lo) - hi));
  // Quantising needs at least two ticks to have steps between them.
  if (quantise_ && ticks_ > 1) {
    // With 11 ticks, v = 0.33 rounds to 3 steps, giving 0.3.
    v = static_cast<float>(RoundToInt((ticks_ - 1.0) * v) / (ticks_ - 1.0));
  }
  return v;
}

void TRubberKnob::SetValue(float v) {
  value_ = v;
  // The dot follows the same arc as the ticks, at dotRadius_; without a dot image the value is
  // only stored.
  if (dotImage_) PlaceDot(static_cast<float>((ticks_ - 1.0) * v), ticks_, dotRadius_);
}

void TRubberKnob::PlaceDot(float index, int count, int radius) {
  const TArcPoint p = PointOnArc(index, count, radius, false);
  // The shimmer advances only when both coordinates differ from the last advance. It is drawn
  // straight onto the control's canvas, outside Paint.
  if (Enabled() && shimmerCount_ > 0 && p.x != lastDotX_ && p.y != lastDotY_) {
    shimmerIndex_ = (shimmerIndex_ + 1) % shimmerCount_;
    Canvas().Draw(shimmerX_, shimmerY_,
                  shimmerList_[static_cast<std::size_t>(shimmerIndex_)]->Picture());
    lastDotX_ = p.x;
    lastDotY_ = p.y;
  }
  // The dot control lives on the parent, so its position adds Left() and Top().
  const int w = dot_->Width();
  const int h = dot_->Height();
  // Both offsets use half the width: the dot images are square.
  dot_->SetBounds(Left() + p.x - w / 2, Top() + p.y - w / 2, w, h);
  dot_->SetVisible(true);
}

void TRubberKnob::RebuildShimmerList() {
  shimmerCount_ = 0;
  for (TImage* image : shimmers_) {
    if (image) shimmerList_[static_cast<std::size_t>(shimmerCount_++)] = image;
  }
  if (shimmerCount_ > 0) {
    shimmerIndex_ = static_cast<int>(platform::Random(static_cast<std::uint32_t>(shimmerCount_)));
    shimmerX_ = centreX_ - shimmerList_[0]->Picture().Width() / 2;
    shimmerY_ = centreY_ - shimmerList_[0]->Picture().Height() / 2;
    // Example: centre 50 and a 31-pixel frame give 35; an odd diameter moves it to 36.
    if (diameter_ % 2 != 0) {
      ++shimmerX_;
      ++shimmerY_;
    }
  }
}

// --- Painting and input ---

void TRubberKnob::Paint() {
  platform::ApplyFloatingPointMask();
  if (!pictureValid_) {
    picture_.SetSize(Width(), Height());
    picture_.SetTransparentColor(transColour_);
    picture_.SetTransparent(true);
    BuildPicture();
    pictureValid_ = true;
  }
  Canvas().Draw(0, 0, picture_);
  if (Enabled() && shimmerCount_ > 0) {
    Canvas().Draw(shimmerX_, shimmerY_,
                  shimmerList_[static_cast<std::size_t>(shimmerIndex_)]->Picture());
  }
  if (Designing()) DrawDesignFrame(Canvas(), Width(), Height());
}

void TRubberKnob::MouseDown(TMouseButton, TShiftState shift, int x, int y) {
  if (!Enabled()) return;
  dragging_ = true;
  // The press itself sets the value, so a click without movement jumps to that point.
  MouseMove(shift, x, y);
}

void TRubberKnob::MouseMove(TShiftState, int x, int y) {
  if (!dragging_) return;
  const float old = value_;
  SetValue(ValueFromPoint(x, y, old));
  if (value_ != old && OnChanging) OnChanging(this);
}

void TRubberKnob::MouseUp(TMouseButton, TShiftState, int, int) {
  dragging_ = false;
  // Fires on every release, whether or not the value moved.
  if (OnChange) OnChange(this);
}

void TRubberKnob::CaptureLost() {
  if (!dragging_) return;
  dragging_ = false;
  if (OnChange) OnChange(this);
}

void TRubberKnob::SetEnabled(bool on) {
  if (on == Enabled()) return;
  pictureValid_ = false;
  TGraphicControl::SetEnabled(on);
}

void TRubberKnob::EnabledChanged() {
  pictureValid_ = false;
  // Rebuilt and painted at once, so the new body appears without waiting for a repaint.
  Paint();
  dot_->Invalidate();
  // Also recompose the knob's area, so that a shimmer drawn while enabled
  // does not stay behind the transparent parts of the new picture.
  TGraphicControl::EnabledChanged();
}

void TRubberKnob::FontChanged() {
  // Labels are drawn with the control's font, so a font change needs a new picture.
  pictureValid_ = false;
  TGraphicControl::FontChanged();
}

void TRubberKnob::SetParent(TSurface* parent) {
  TGraphicControl::SetParent(parent);
  dot_->SetParent(parent);
}

}  // namespace corvane::controls
