/*
 * Exercises the widget base classes with Probe, a control that fills its bounds with one colour
 * and logs its destruction, its mouse input and its change notices. The tests cover ownership and
 * destruction order, a string list's change notices, how a surface composes its visible children
 * and tracks the area to repaint, and how it routes mouse input with capture. They also cover font
 * inheritance from the parent, an image widget's drawing, and a PNG round trip. Most controls are
 * created with the surface as owner and left to it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/widgets/component.h"
#include "platform/ui/widgets/graphic_control.h"
#include "platform/ui/widgets/image.h"
#include "platform/ui/raster/png_file.h"
#include "platform/ui/widgets/string_list.h"
#include "platform/ui/widgets/surface.h"

using namespace corvane::platform;

namespace {

// A control that fills itself with one colour and records its input.
class Probe : public TGraphicControl {
 public:
  // A null log suits only probes that get no mouse input, because Log writes to it without
  // checking.
  Probe(TComponent* owner, TColor colour, std::vector<std::string>* log, const char* name)
      : TGraphicControl(owner), colour_(colour), log_(log), name_(name) {}
  ~Probe() override {
    if (log_) log_->push_back(std::string("destroy ") + name_);
  }
  void Paint() override {
    Canvas().Brush().color = colour_;
    Canvas().FillRect({0, 0, Width(), Height()});
  }
  void MouseDown(TMouseButton b, TShiftState, int x, int y) override { Log("down", b, x, y); }
  // A move carries no button, so it logs as the left button, that is, without " R ".
  void MouseMove(TShiftState, int x, int y) override { Log("move", TMouseButton::Left, x, y); }
  void MouseUp(TMouseButton b, TShiftState, int x, int y) override { Log("up", b, x, y); }
  int enabledNotices = 0;
  int fontNotices = 0;

 protected:
  void EnabledChanged() override { ++enabledNotices; }
  void FontChanged() override { ++fontNotices; }

 private:
  void Log(const char* what, TMouseButton b, int x, int y) {
    // Produces entries such as "over down R 1,2": the name, the event, R only for the right
    // button, and coordinates local to the control.
    log_->push_back(std::string(name_) + " " + what + (b == TMouseButton::Right ? " R " : " ") +
                    std::to_string(x) + "," + std::to_string(y));
  }
  TColor colour_;
  std::vector<std::string>* log_;
  const char* name_;
};

}  // namespace

TEST(Component, AnOwnerDestroysWhatItOwnsAndAComponentLeavesItsOwner) {
  std::vector<std::string> log;
  {
    TComponent owner(nullptr);
    new Probe(&owner, 0, &log, "a");
    auto* b = new Probe(&owner, 0, &log, "b");
    new Probe(&owner, 0, &log, "c");
    // Deleting b takes it off its owner's list, so the owner later destroys only a and c.
    delete b;
    EXPECT_EQ(owner.Components().size(), 2u);
  }
  // The owner destroys what remains in reverse order of creation, c before a.
  EXPECT_EQ(log, (std::vector<std::string>{"destroy b", "destroy c", "destroy a"}));
}

TEST(StringList, EveryChangeSendsOneNotice) {
  TStringList list{"0", "1"};
  int notices = 0;
  list.OnChange = [&](TObject* sender) {
    EXPECT_EQ(sender, &list);
    ++notices;
  };
  // Add, SetString, Delete, Insert and Assign each send one notice, five in all.
  list.Add("2");
  list.SetString(0, "zero");
  list.Delete(1);
  list.Insert(0, "x");
  list.Assign(TStringList{"p", "q"});
  list.Delete(7);  // outside the list: no change, no notice
  EXPECT_EQ(notices, 5);
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"p", "q"}));
  // Reading past the end returns an empty string.
  EXPECT_EQ(list.Strings(5), "");
}

TEST(Surface, ComposesChildrenBottomToTopClippedToEachControl) {
  TSurface surface(nullptr, 6, 2);
  surface.SetColor(0x000000);
  auto* low = new Probe(&surface, 0x0000FF, nullptr, "low");
  auto* high = new Probe(&surface, 0x00FF00, nullptr, "high");
  auto* hidden = new Probe(&surface, 0xFF0000, nullptr, "hidden");
  for (Probe* p : {low, high, hidden}) p->SetParent(&surface);
  low->SetBounds(0, 0, 4, 2);
  high->SetBounds(2, 0, 3, 2);
  // SetBounds takes left, top, width and height, so low spans x 0 to 4, high spans x 2 to 5, and
  // the hidden probe would cover everything.
  hidden->SetBounds(0, 0, 6, 2);
  hidden->SetVisible(false);
  surface.Update();
  EXPECT_FALSE(surface.NeedsUpdate());
  // Children paint bottom to top in creation order, so high wins over low at x 2 and 3; x 5 lies
  // outside both and shows the surface colour; the hidden probe's 0xFF0000 never appears.
  const std::vector<TColor> row = {0x0000FF, 0x0000FF, 0x00FF00, 0x00FF00, 0x00FF00, 0x000000};
  for (int x = 0; x < 6; ++x)
    EXPECT_EQ(surface.Bitmap().Pixel(x, 1), row[static_cast<std::size_t>(x)]) << x;
  high->SetVisible(false);
  // Hiding a control invalidates only its own bounds, {2, 0, 5, 2}.
  EXPECT_EQ(surface.InvalidArea(), (TRect{2, 0, 5, 2}));
  surface.Update();
  EXPECT_EQ(surface.Bitmap().Pixel(3, 0), 0x0000FFu);
  EXPECT_EQ(surface.Bitmap().Pixel(4, 0), 0x000000u);
}

TEST(Surface, MouseGoesToTheTopmostEnabledControlWithCaptureWhileTheLeftButtonIsHeld) {
  std::vector<std::string> log;
  TSurface surface(nullptr, 20, 10);
  auto* under = new Probe(&surface, 0, &log, "under");
  auto* over = new Probe(&surface, 0, &log, "over");
  under->SetParent(&surface);
  over->SetParent(&surface);
  under->SetBounds(0, 0, 10, 10);
  over->SetBounds(5, 0, 10, 10);

  // over spans x 5 to 15 and lies on top, so the press at (6, 2) reaches it at local (1, 2) and
  // captures the mouse.
  surface.MouseDown(TMouseButton::Left, ssLeft, 6, 2);
  surface.MouseMove(ssLeft, 1, 1);  // captured: still the upper control, in its coordinates
  surface.MouseUp(TMouseButton::Left, 0, 19, 9);
  surface.MouseMove(0, 1, 1);  // released: the control under the pointer
  surface.MouseDown(TMouseButton::Right, ssRight, 6, 2);
  surface.MouseUp(TMouseButton::Right, 0, 2, 2);  // no capture for the right button
  over->SetEnabled(false);                        // a disabled control lets the press through
  surface.MouseDown(TMouseButton::Left, ssLeft, 6, 2);
  surface.MouseUp(TMouseButton::Left, 0, 6, 2);
  // x 17 lies past both controls (under ends at 10 and over at 15), so nothing is logged.
  surface.MouseDown(TMouseButton::Left, ssLeft, 17, 2);  // nothing there
  EXPECT_EQ(log, (std::vector<std::string>{"over down 1,2", "over move -4,1", "over up 14,9",
                                           "under move 1,1", "over down R 1,2", "under up R 2,2",
                                           "under down 6,2", "under up 6,2"}));
  EXPECT_EQ(over->enabledNotices, 1);
}

TEST(Surface, ChildrenFollowTheParentFontUntilTheyGetTheirOwn) {
  TSurface surface(nullptr, 4, 4);
  auto* p = new Probe(&surface, 0, nullptr, "p");
  p->SetParent(&surface);
  TFont f;
  f.name = "Arial";
  surface.SetFont(f);
  EXPECT_EQ(p->Font().name, "Arial");
  // The surface's font change reached the child, which still follows its parent, and sent it one
  // notice.
  EXPECT_EQ(p->fontNotices, 1);
  TFont own;
  own.name = "MS Sans Serif";
  own.bold = true;
  p->SetFont(own);
  // Setting its own font stops the child from following the parent. That SetFont gives the second
  // notice, and later parent changes give none.
  EXPECT_FALSE(p->ParentFont());
  f.height = -20;
  surface.SetFont(f);
  EXPECT_EQ(p->Font(), own);
  EXPECT_EQ(p->fontNotices, 2);
}

TEST(Image, ShowsItsPictureStretchedOrAtTheCornerWithItsTransparency) {
  TSurface surface(nullptr, 4, 2);
  surface.SetColor(0x000000);
  auto* image = new TImage(&surface);
  image->SetParent(&surface);
  image->SetBounds(0, 0, 4, 2);
  TBitmap pic(2, 1, 0x0000FF);
  // In a 2 x 1 picture, pixel (0, 0) is also the bottom-left pixel.
  pic.SetPixel(0, 0, 0x00FF00);  // bottom-left pixel: the transparent colour in auto mode
  image->SetPicture(pic);
  surface.Update();
  // Unstretched and opaque, the picture sits at the top-left corner with both pixels drawn, and
  // past its width the surface colour shows.
  EXPECT_EQ(surface.Bitmap().Pixel(0, 0), 0x00FF00u);
  EXPECT_EQ(surface.Bitmap().Pixel(2, 0), 0x000000u);
  image->SetTransparent(true);
  image->SetStretch(true);
  surface.Update();
  // Stretched to 4 x 2, the 0x00FF00 pixel covers x 0 and 1 and is left out, so the surface colour
  // shows there.
  EXPECT_EQ(surface.Bitmap().Pixel(1, 1), 0x000000u);
  EXPECT_EQ(surface.Bitmap().Pixel(3, 1), 0x0000FFu);
}

TEST(Png, SavedBitmapsReadBackExactly) {
  TBitmap b(3, 2, 0);
  b.SetPixel(0, 0, 0x010203);
  b.SetPixel(2, 1, 0xFFFFFF);
  const std::string path = testing::TempDir() + "corvane_png_roundtrip.png";
  ASSERT_TRUE(SavePng(b, path));
  TBitmap back;
  ASSERT_TRUE(LoadPng(path, back));
  EXPECT_EQ(back.Pixels(), b.Pixels());
  // Loading a missing file and saving an empty bitmap both report failure.
  EXPECT_FALSE(LoadPng(path + ".missing", back));
  EXPECT_FALSE(SavePng(TBitmap(), path));
}
