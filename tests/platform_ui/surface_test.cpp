// The surface's invalid and damage lists, the damage a control's canvas
// reports, and the pointer capture dropped with the control that held it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/raster/canvas.h"
#include "platform/ui/widgets/graphic_control.h"
#include "platform/ui/widgets/surface.h"

using namespace corvane::platform;

namespace {

// Background colour of every surface here; pixels a repaint reaches outside the probe come back in
// this colour.
constexpr TColor kGround = 0x102030;
// Written straight into the bitmap after the first update, so any pixel still holding it after the
// next Update was never repainted.
constexpr TColor kMarker = 0xABCDEF;

// Fills itself with one colour, counts its paints and logs its input.
class Probe : public TGraphicControl {
 public:
  // The log is optional and not owned; with a null log, input events are dispatched but not
  // recorded.
  Probe(TComponent* owner, TColor colour, std::vector<std::string>* log = nullptr)
      : TGraphicControl(owner), colour_(colour), log_(log) {}
  // Fills the whole control, so the tests rely on the surface clipping the fill to the rectangle
  // being repainted.
  void Paint() override {
    ++paints;
    Canvas().Brush().color = colour_;
    Canvas().FillRect({0, 0, Width(), Height()});
  }
  void MouseDown(TMouseButton, TShiftState, int, int) override { Log("down"); }
  void MouseMove(TShiftState, int, int) override { Log("move"); }
  void MouseUp(TMouseButton, TShiftState, int, int) override { Log("up"); }
  void CaptureLost() override { Log("lost"); }
  // Counted on every call, including direct calls that reach no bitmap.
  int paints = 0;

 private:
  void Log(const char* what) {
    if (log_) log_->push_back(what);
  }
  TColor colour_;
  std::vector<std::string>* log_;
};

// Invalid and damage lists are compared as sets; sorting by left edge alone is enough because
// every expected rectangle here has a distinct left.
std::vector<TRect> Sorted(std::vector<TRect> rects) {
  std::sort(rects.begin(), rects.end(),
            [](const TRect& a, const TRect& b) { return a.left < b.left; });
  return rects;
}

// A white probe at `bounds` on a surface of the ground colour, painted,
// with the damage of that first paint taken.
Probe* ShownProbe(TSurface& surface, const TRect& bounds) {
  surface.SetColor(kGround);
  auto* probe = new Probe(&surface, 0xFFFFFF);
  probe->SetParent(&surface);
  probe->SetBounds(bounds.left, bounds.top, bounds.Width(), bounds.Height());
  // The first Update paints the probe over the ground; TakeDamage then empties the list so later
  // checks see only what the test causes.
  surface.Update();
  surface.TakeDamage();
  return probe;
}

}  // namespace

TEST(SurfaceDamage, UpdateRepaintsEachInvalidRectangleAndNothingBetween) {
  TSurface surface(nullptr, 100, 20);
  surface.SetColor(kGround);
  auto* wide = new Probe(&surface, 0x0000FF);  // across the whole surface
  wide->SetParent(&surface);
  // Covers rows 10 to 19 only, so each invalid rectangle is repainted in the ground colour above
  // row 10 and in the probe's colour from row 10 down.
  wide->SetBounds(0, 10, 100, 10);
  surface.Update();
  surface.TakeDamage();
  // Mark the bitmap behind the surface's back: what Update leaves alone
  // keeps the mark.
  surface.Bitmap().Fill(kMarker);

  // Three separate rectangles stay three entries in the invalid list; only InvalidArea merges
  // them.
  surface.InvalidateRect({0, 5, 4, 15});
  surface.InvalidateRect({90, 8, 96, 12});
  surface.InvalidateRect({95, 0, 120, 3});  // clipped to the surface
  EXPECT_TRUE(surface.NeedsUpdate());
  EXPECT_EQ(Sorted(surface.InvalidRects().Rects()),
            (std::vector<TRect>{{0, 5, 4, 15}, {90, 8, 96, 12}, {95, 0, 100, 3}}));
  // The bounding box of all three: left 0 and bottom 15 from the first, top 0 from the third,
  // right 100 from the third after clipping.
  EXPECT_EQ(surface.InvalidArea(), (TRect{0, 0, 100, 15}));
  // Invalidating adds no damage; damage appears only once Update has painted.
  EXPECT_TRUE(surface.Damage().Empty());

  surface.Update();
  EXPECT_FALSE(surface.NeedsUpdate());
  // The damage list holds exactly the repainted rectangles, the clipped one included, and
  // TakeDamage leaves it empty.
  EXPECT_EQ(Sorted(surface.TakeDamage()),
            (std::vector<TRect>{{0, 5, 4, 15}, {90, 8, 96, 12}, {95, 0, 100, 3}}));
  EXPECT_TRUE(surface.Damage().Empty());
  EXPECT_EQ(wide->paints, 3);  // once per rectangle it meets, and the one above it
  struct Expect {
    int x, y;
    TColor colour;
  };
  // Worked points: (3,14) lies in the first rectangle and in the probe's rows, so it takes the
  // probe colour; (4,14) sits on that rectangle's exclusive right edge and keeps the marker;
  // (94,2) is one column left of the clipped third rectangle.
  for (const Expect& e : std::vector<Expect>{{0, 5, kGround},
                                             {3, 9, kGround},
                                             {0, 10, 0x0000FF},
                                             {3, 14, 0x0000FF},
                                             {4, 14, kMarker},   // right of the first rectangle
                                             {0, 15, kMarker},   // below it
                                             {50, 12, kMarker},  // between the two: untouched
                                             {89, 10, kMarker},
                                             {90, 10, 0x0000FF},
                                             {95, 9, kGround},
                                             {99, 2, kGround},
                                             {94, 2, kMarker}}) {
    EXPECT_EQ(surface.Bitmap().Pixel(e.x, e.y), e.colour) << e.x << "," << e.y;
  }
}

TEST(SurfaceDamage, RequestsMadeWhilePaintingWaitForTheNextUpdate) {
  TSurface surface(nullptr, 20, 20);
  struct Chain : Probe {
    using Probe::Probe;
    void Paint() override {
      Probe::Paint();
      // Asks for more paint only during its first Paint, and this request must wait for the next
      // Update rather than be painted in the current one.
      if (paints == 1) Parent()->InvalidateRect({15, 15, 20, 20});
    }
  };
  auto* chain = new Chain(&surface, 0x00FF00);
  chain->SetParent(&surface);
  chain->SetBounds(0, 0, 5, 5);
  // Damage from setup is dropped so that the Update below starts with an empty damage list.
  surface.TakeDamage();
  surface.Update();
  // Still pending, because the rectangle invalidated inside Paint was kept for the next cycle.
  EXPECT_TRUE(surface.NeedsUpdate());
  EXPECT_EQ(surface.InvalidArea(), (TRect{15, 15, 20, 20}));
  // Whether or not the chain paints again, paints is no longer 1, so nothing new is asked for and
  // the list drains.
  surface.Update();
  EXPECT_FALSE(surface.NeedsUpdate());
}

TEST(SurfaceDamage, ResizingAndRepaintingDamageEverything) {
  TSurface surface(nullptr, 30, 20);
  surface.Update();
  surface.TakeDamage();
  // Repaint damages the whole surface, reported as one rectangle of its full size.
  surface.Repaint();
  EXPECT_EQ(surface.TakeDamage(), (std::vector<TRect>{{0, 0, 30, 20}}));
  // This pending damage lies partly outside the smaller size set next and does not survive the
  // resize.
  surface.AddDamage({25, 15, 40, 40});
  surface.SetSize(12, 8);  // smaller: nothing outside remains
  EXPECT_EQ(surface.TakeDamage(), (std::vector<TRect>{{0, 0, 12, 8}}));
  // Growing also damages the whole new area as a single rectangle.
  surface.SetSize(40, 10);
  EXPECT_EQ(surface.TakeDamage(), (std::vector<TRect>{{0, 0, 40, 10}}));
  surface.AddDamage({35, 5, 50, 20});  // clipped to the surface
  EXPECT_EQ(surface.TakeDamage(), (std::vector<TRect>{{35, 5, 40, 10}}));
}

// Each drawing operation of a control's canvas, outside any repaint,
// reports one rectangle holding every pixel it changed, within the
// control's area.
TEST(SurfaceDamage, ACanvasReportsEachOperationOnceClippedToTheControl) {
  // Transparent in auto mode: the bottom-left pixel's colour, here the
  // whole left column and one pixel inside.
  TBitmap picture(6, 4, 0x00FF00);
  for (int y = 0; y < 4; ++y) picture.SetPixel(0, y, 0x0000FF);
  // Make (2,1) transparent as well, so the transparent draw leaves a hole that the reported
  // rectangle must still bound.
  picture.SetPixel(2, 1, 0x0000FF);
  struct Case {
    std::string what;
    std::function<void(TCanvas&)> draw;
    TRect expected;  // in the surface's coordinates, the control being at (10, 10)
  };
  const std::vector<Case> cases = {
      {"a pixel", [](TCanvas& c) { c.SetPixel(3, 4, 0); }, {13, 14, 14, 15}},
      {"a pixel outside the control", [](TCanvas& c) { c.SetPixel(30, 4, 0); }, {}},
      {"a rectangle reaching out",
       [](TCanvas& c) {
         // x from -5 to 4 and y from 2 to 40, clipped to the control's 20 by 20 area, become 0..4
         // by 2..20, which is 10..14 by 12..30 on the surface.
         c.FillRect({-5, 2, 4, 40});
       },
       {10, 12, 14, 30}},
      {"a rounded rectangle", [](TCanvas& c) { c.RoundRect(2, 2, 9, 7, 4, 4); }, {12, 12, 19, 17}},
      {"a polyline",
       [](TCanvas& c) {
         // The expected box ends at row 4, so the final point (8,5) is left undrawn while column 8
         // is reached on the way down.
         c.Polyline({{1, 1}, {8, 1}, {8, 5}});
       },
       {11, 11, 19, 15}},
      {"a bitmap, partly outside",
       [&picture](TCanvas& c) { c.Draw(17, 17, picture); },
       {27, 27, 30, 30}},
      {"a transparent bitmap",
       [&picture](TCanvas& c) {
         picture.SetTransparent(true);
         // At (12,12) the picture spans 12..18 by 12..16; the transparent left column moves the
         // left edge to 13.
         c.Draw(2, 2, picture);
         picture.SetTransparent(false);
       },
       {13, 12, 18, 16}},
      {"a stretched bitmap",
       [&picture](TCanvas& c) {
         c.StretchDraw({4, 4, 16, 12}, picture);
       },
       {14, 14, 26, 22}},
      {"text", [](TCanvas& c) { c.TextOut(2, 3, "Wg"); }, {}},
  };
  for (const Case& c : cases) {
    // A fresh surface for each case, so pixels and damage from one case cannot carry into the
    // next.
    TSurface surface(nullptr, 40, 40);
    Probe* probe = ShownProbe(surface, {10, 10, 30, 30});
    // Snapshot taken after the first paint, so it lists exactly the pixels this operation changed.
    const std::vector<TColor> before = surface.Bitmap().Pixels();
    TCanvas& canvas = probe->Canvas();
    // These colours differ from the probe's white fill, so every pixel an operation draws shows up
    // as changed.
    canvas.Brush().color = 0x804020;
    canvas.Pen().color = 0x000080;
    canvas.Font().color = 0x000000;
    c.draw(canvas);
    const std::vector<TRect> damage = surface.TakeDamage();
    // At most one rectangle per operation; none when nothing changed, as with the pixel off the
    // control.
    ASSERT_LE(damage.size(), 1u) << c.what;
    const TRect reported = damage.empty() ? TRect{} : damage[0];
    // Glyph placement depends on the installed font, so text only has to report a non-empty
    // rectangle.
    if (c.what == "text") {
      EXPECT_FALSE(reported.Empty());
    } else {
      EXPECT_EQ(reported, c.expected) << c.what << ": " << reported.left << "," << reported.top
                                      << "," << reported.right << "," << reported.bottom;
    }
    // Intersecting with the control's bounds must leave the report as it is, so the report never
    // extends past the control.
    EXPECT_TRUE(TRect(reported).Intersect(probe->BoundsRect()) == reported) << c.what;
    int changed = 0;
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 40; ++x) {
        // The snapshot is row-major, 40 pixels to a row, like the surface.
        if (surface.Bitmap().Pixel(x, y) == before[static_cast<std::size_t>(y * 40 + x)]) continue;
        ++changed;
        EXPECT_TRUE(reported.Contains(x, y)) << c.what << " changed " << x << "," << y;
      }
    }
    // A report with no changed pixel fails, and so does a change with no report.
    EXPECT_EQ(changed > 0, !reported.Empty()) << c.what;
  }
}

TEST(SurfaceDamage, OnlyASurfaceCanvasReportsAndAHiddenControlDrawsNothing) {
  TSurface surface(nullptr, 20, 20);
  Probe* probe = ShownProbe(surface, {0, 0, 10, 10});

  TBitmap own(5, 5, 0);
  own.Canvas().FillRect({0, 0, 5, 5});  // a plain bitmap's canvas: nobody to tell
  EXPECT_TRUE(surface.Damage().Empty());

  // Hiding and updating repaints the area the probe leaves; that damage is drained before the
  // snapshot is taken.
  probe->SetVisible(false);
  surface.Update();
  surface.TakeDamage();
  const std::vector<TColor> before = surface.Bitmap().Pixels();
  // A direct Paint of a hidden control reaches no pixel and reports no damage, though paints still
  // counts it.
  probe->Paint();
  EXPECT_EQ(surface.Bitmap().Pixels(), before);
  EXPECT_TRUE(surface.Damage().Empty());

  probe->SetVisible(true);
  // Visible again but detached, so its canvas has no surface to draw on.
  probe->SetParent(nullptr);
  probe->Paint();  // without a parent: nothing
  EXPECT_EQ(surface.Bitmap().Pixels(), before);
  // The probe is detached here, so the test deletes it itself.
  delete probe;
}

// --- Pointer capture ---

TEST(SurfaceCapture, DisablingHidingOrRemovingTheCapturedControlDropsTheCapture) {
  struct Case {
    std::string how;
    std::function<void(Probe*, TSurface*)> drop;
    // Whether the control is expected to get CaptureLost.
    bool notified;
    // Whether the control is still on the surface, so it receives the move back to (5,5).
    bool stillUnderThePointer;
  };
  // Outside the loop because the moved case leaves the probe parented here, and it must outlive
  // that probe's deletion.
  TSurface elsewhere(nullptr, 10, 10);
  const std::vector<Case> cases = {
      {"disabled", [](Probe* p, TSurface*) { p->SetEnabled(false); }, true, false},
      {"hidden", [](Probe* p, TSurface*) { p->SetVisible(false); }, true, false},
      {"moved to another surface", [&elsewhere](Probe* p, TSurface*) { p->SetParent(&elsewhere); },
       true, false},
      {"taken off the surface", [](Probe* p, TSurface*) { p->SetParent(nullptr); }, true, false},
      {"released by the surface", [](Probe*, TSurface* s) { s->ReleaseCapture(); }, true, true},
      {"destroyed", [](Probe* p, TSurface*) { delete p; }, false, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> log;
    std::vector<std::string> otherLog;
    TSurface surface(nullptr, 40, 10);
    auto* captured = new Probe(nullptr, 0xFF0000, &log);
    auto* other = new Probe(&surface, 0x00FF00, &otherLog);
    captured->SetParent(&surface);
    other->SetParent(&surface);
    captured->SetBounds(0, 0, 10, 10);
    other->SetBounds(20, 0, 10, 10);
    // A left press on captured takes the capture, so the move over other at (25,5) is still logged
    // by captured.
    surface.MouseDown(TMouseButton::Left, ssLeft, 5, 5);
    surface.MouseMove(ssLeft, 25, 5);
    ASSERT_EQ(surface.CaptureControl(), captured);
    c.drop(captured, &surface);
    EXPECT_EQ(surface.CaptureControl(), nullptr) << c.how;
    // Nobody holds the pointer now: moves and the release go to whatever
    // is under it, never to the control that held it.
    surface.MouseMove(ssLeft, 5, 5);
    surface.MouseMove(ssLeft, 25, 5);
    surface.MouseUp(TMouseButton::Left, 0, 25, 5);
    std::vector<std::string> expected{"down", "move"};
    if (c.notified) expected.push_back("lost");
    // Only a release by the surface leaves the control in place to receive the move at (5,5).
    if (c.stillUnderThePointer) expected.push_back("move");
    EXPECT_EQ(log, expected) << c.how;
    // other never saw the press, so with the capture gone it gets the move at (25,5) and the
    // release.
    EXPECT_EQ(otherLog, (std::vector<std::string>{"move", "up"})) << c.how;
    // captured has no owner, so the test deletes it unless the case already did.
    if (c.how != "destroyed") delete captured;
  }
}

TEST(SurfaceCapture, OnlyTheCapturedControlHearsOfTheLoss) {
  std::vector<std::string> log;
  TSurface surface(nullptr, 40, 10);
  auto* a = new Probe(&surface, 0, &log);
  a->SetParent(&surface);
  a->SetBounds(0, 0, 10, 10);
  // With no capture held, ReleaseCapture sends no notice.
  surface.ReleaseCapture();  // nothing held: nothing happens
  a->SetEnabled(false);      // not captured: no notice
  a->SetEnabled(true);
  surface.MouseDown(TMouseButton::Right, ssRight, 5, 5);  // the right button takes no capture
  // No capture was taken, so hiding sends no notice and the log keeps only the press.
  a->SetVisible(false);
  EXPECT_EQ(log, (std::vector<std::string>{"down"}));
}

TEST(SurfaceCapture, ASurfaceBeingDestroyedSendsNoNotice) {
  std::vector<std::string> log;
  // Created before the surface and outliving it, so its state can be checked once the surface is
  // gone.
  auto probe = std::make_unique<Probe>(nullptr, 0, &log);
  {
    TSurface surface(nullptr, 10, 10);
    probe->SetParent(&surface);
    probe->SetBounds(0, 0, 10, 10);
    // A left press takes the capture just before the surface's destructor runs.
    surface.MouseDown(TMouseButton::Left, ssLeft, 5, 5);
  }
  // The dying surface detached its child without deleting it and without sending CaptureLost.
  EXPECT_EQ(probe->Parent(), nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"down"}));
}
