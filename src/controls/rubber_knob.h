// TRubberKnob: a windowless rotary control holding a value from 0 to 1. Its
// face (labels, body bitmap, ticks) is built once into a cached picture;
// the value shows as a dot image moved along an arc and a shimmer that
// steps through up to four images as the dot moves. Dragging anywhere on
// the knob sets the value from the pointer's angle around the centre.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/ui/raster/bitmap.h"
#include "platform/ui/widgets/graphic_control.h"
#include "platform/ui/widgets/image.h"
#include "platform/ui/widgets/string_list.h"

namespace corvane::controls {

using platform::TBitmap;
using platform::TColor;
using platform::TComponent;
using platform::TImage;
using platform::TMouseButton;
using platform::TNotifyEvent;
using platform::TPoint;
using platform::TShiftState;
using platform::TStringList;
using platform::TSurface;

// Everything here runs on the window thread.
class TRubberKnob : public platform::TGraphicControl {
 public:
  explicit TRubberKnob(TComponent* owner);
  ~TRubberKnob() override;

  // --- Properties ---
  TImage* MainImage() const { return mainImage_; }
  void SetMainImage(TImage* image);
  TImage* DisabledImage() const { return disabledImage_; }
  void SetDisabledImage(TImage* image);
  TImage* DotImage() const { return dotImage_; }
  // Sizes and shows the dot (or hides it) and resets Value to 0.
  void SetDotImage(TImage* image);
  // Shimmer images 1 to 4.
  TImage* Shimmer(int k) const;
  void SetShimmer(int k, TImage* image);
  void SetShimmer1(TImage* image) { SetShimmer(1, image); }
  void SetShimmer2(TImage* image) { SetShimmer(2, image); }
  void SetShimmer3(TImage* image) { SetShimmer(3, image); }
  void SetShimmer4(TImage* image) { SetShimmer(4, image); }

  int Diameter() const { return diameter_; }
  void SetDiameter(int v);
  int Ticks() const { return ticks_; }
  void SetTicks(int v);
  // The knob's own list, or null after SetLabels(nullptr). Editing it in
  // place rebuilds the picture.
  TStringList* Labels() const { return labels_.get(); }
  // Copies the entries of the given list; null discards the labels.
  void SetLabels(const TStringList* labels);
  const std::string& ShowTicks() const { return showTicks_; }
  void SetShowTicks(const std::string& v);
  float Wedge() const { return wedge_; }
  void SetWedge(float v);
  float AngleOffset() const { return angleOffset_; }
  void SetAngleOffset(float v);
  bool Quantise() const { return quantise_; }
  void SetQuantise(bool v) { quantise_ = v; }
  float BotLabNudge() const { return botLabNudge_; }
  void SetBotLabNudge(float v) { botLabNudge_ = v; }
  int TextRadius() const { return textRadius_; }
  void SetTextRadius(int v);
  int TickRadius() const { return tickRadius_; }
  void SetTickRadius(int v);
  int DotRadius() const { return dotRadius_; }
  void SetDotRadius(int v);
  // Stored only: Value always runs from 0 to 1.
  float Min() const { return min_; }
  void SetMin(float v) { min_ = v; }
  float Max() const { return max_; }
  void SetMax(float v) { max_ = v; }
  float Value() const { return value_; }
  // Stores the value (unclamped) and moves the dot; no event, no rebuild.
  void SetValue(float v);
  TColor Colour() const { return colour_; }
  void SetColour(TColor v);
  TColor Hilight() const { return hilight_; }
  void SetHilight(TColor v);
  TColor Shadow() const { return shadow_; }
  void SetShadow(TColor v);
  bool DoHilight() const { return doHilight_; }
  void SetDoHilight(bool v);
  bool DoShadow() const { return doShadow_; }
  void SetDoShadow(bool v);
  TColor TransColour() const { return transColour_; }
  void SetTransColour(TColor v);

  // OnChanging during a drag whenever Value changed; OnChange at every
  // release. The sender is the knob.
  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

  // --- Control overrides ---
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  // Ends a drag as a release would: Dragging() turns false and OnChange
  // fires.
  void CaptureLost() override;
  void SetEnabled(bool on) override;
  void SetParent(TSurface* parent) override;

  // --- Geometry and picture (public so that tests can reach them) ---
  struct TArcPoint {
    int x = 0;
    int y = 0;
    int degrees = 0;
  };
  // Position index of count evenly spaced positions on the scale, at the
  // radius; stretch widens the label ring horizontally by 3 %. A scale of
  // one position puts it at the middle of the scale.
  TArcPoint PointOnArc(float index, int count, int radius, bool stretch) const;
  // The value under the pointer (knob coordinates); old when the pointer
  // is exactly on the centre.
  float ValueFromPoint(int x, int y, float old) const;
  void PlaceDot(float index, int count, int radius);
  // Marks the picture for rebuilding and asks for a repaint, unless the
  // knob is loading or being destroyed.
  void InvalidatePicture();

  void BuildPicture();
  // Virtual so that tests can watch where BuildPicture puts each label.
  virtual void DrawLabel(TPoint anchor, const std::string& text, int nudge, float dirX, float dirY);
  void CompositeBody();
  void DrawTick(TPoint p, const std::array<TColor, 4>& colours);
  // A full tick's 2 x 2 colours (top-left, top-right, bottom-left,
  // bottom-right) by its angle in whole degrees, 0 to 359.
  static std::array<TColor, 4> TickColours(int degrees, TColor colour, TColor soft);

  // --- Internal state, read-only ---
  const TBitmap& Picture() const { return picture_; }
  TBitmap& Picture() { return picture_; }
  bool PictureValid() const { return pictureValid_; }
  bool Dragging() const { return dragging_; }
  int CentreX() const { return centreX_; }
  int CentreY() const { return centreY_; }
  TImage& DotControl() const { return *dot_; }
  int ShimmerCount() const { return shimmerCount_; }
  int ShimmerIndex() const { return shimmerIndex_; }
  int ShimmerX() const { return shimmerX_; }
  int ShimmerY() const { return shimmerY_; }

 protected:
  void EnabledChanged() override;
  void FontChanged() override;

 private:
  void RebuildShimmerList();
  void ConnectLabels();

  TImage* mainImage_ = nullptr;
  TImage* disabledImage_ = nullptr;
  TImage* dotImage_ = nullptr;
  std::array<TImage*, 4> shimmers_{};
  int diameter_ = 39;
  int ticks_ = 11;
  std::unique_ptr<TStringList> labels_;
  std::string showTicks_;
  float wedge_ = 1.0f / 7.0f;
  float angleOffset_ = 0;
  bool quantise_ = false;
  float botLabNudge_ = 0;
  int textRadius_ = 39;
  int tickRadius_ = 30;
  int dotRadius_ = 22;
  float min_ = 0;
  float max_ = 1;
  float value_ = 0;
  TColor colour_ = 0x303030;
  TColor hilight_ = 0x000000;
  TColor shadow_ = 0xF8F0F8;
  bool doHilight_ = false;
  bool doShadow_ = true;
  TColor transColour_ = 0xFFFFFF;

  TBitmap picture_;
  bool pictureValid_ = false;
  bool dragging_ = false;
  int centreX_ = 0;
  int centreY_ = 0;
  TImage* dot_ = nullptr;  // owned as a component of the knob
  std::array<TImage*, 4> shimmerList_{};
  int shimmerCount_ = 0;
  int shimmerIndex_ = 0;
  int shimmerX_ = 0;
  int shimmerY_ = 0;
  int lastDotX_ = 0;
  int lastDotY_ = 0;
  bool alive_ = false;
};

}  // namespace corvane::controls
