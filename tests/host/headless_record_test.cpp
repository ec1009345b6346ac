// The headless editor's C record over a form of its own: what a shell reads
// and sends through it reaches the form, on the form's window thread.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "corvane/CorvaneX20.h"
#include "host/headless_record.h"
#include "platform/ui/widgets/form.h"
#include "platform/ui/widgets/graphic_control.h"

using namespace corvane;
using platform::TShiftState;

namespace {

// Fills itself with one colour and logs the pointer input with the buttons
// held.
class Probe : public platform::TGraphicControl {
 public:
  // The log is held by reference, so the fixture's vector must outlive the probe.
  Probe(platform::TComponent* owner, std::vector<std::string>& log)
      : TGraphicControl(owner), log_(log) {}
  void Paint() override {
    // Each pixel the probe covers gets 0x00ABCDEF, which the pixel test looks for at the probe's
    // corner and not outside it.
    Canvas().Brush().color = 0x00ABCDEF;
    Canvas().FillRect({0, 0, Width(), Height()});
  }
  void MouseDown(platform::TMouseButton, TShiftState s, int x, int y) override {
    Log("down", s, x, y);
  }
  void MouseMove(TShiftState s, int x, int y) override { Log("move", s, x, y); }
  void MouseUp(platform::TMouseButton, TShiftState s, int x, int y) override { Log("up", s, x, y); }

 private:
  // An entry reads as the event, the shift state as an integer, then x,y in the probe's
  // coordinates, as in "up 0 2,2".
  void Log(const char* what, TShiftState s, int x, int y) {
    log_.push_back(std::string(what) + " " + std::to_string(s) + " " + std::to_string(x) + "," +
                   std::to_string(y));
  }
  std::vector<std::string>& log_;
};

class DescribedForm : public platform::TForm {
 public:
  DescribedForm() : TForm(8, 6) {}
  std::string DescribeState() const override { return R"({"probe":true})"; }
};

class HeadlessRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    // The record is installed before the form gets its window, so SetParentWindow makes the
    // record. TearDown clears the factory again for tests that follow.
    InstallHeadlessRecord();
    probe = new Probe(&form, log);
    probe->SetParent(&form);
    // The probe covers columns 2 to 5 and rows 1 to 4 of the 8 by 6 form.
    probe->SetBounds(2, 1, 4, 4);
    ASSERT_TRUE(form.SetParentWindow(0));
    // With the record installed, the window handle is the record's own address.
    record = reinterpret_cast<CorvaneHeadlessEditor*>(form.WindowHandle());
  }
  void TearDown() override { platform::SetHeadlessWindowFactory(nullptr); }

  DescribedForm form;
  std::vector<std::string> log;
  Probe* probe = nullptr;
  CorvaneHeadlessEditor* record = nullptr;
};

}  // namespace

TEST_F(HeadlessRecord, DescribesItsFormAndShowsItsPixels) {
  EXPECT_EQ(record->size, static_cast<std::int32_t>(sizeof(CorvaneHeadlessEditor)));
  EXPECT_EQ(record->width, 8);
  EXPECT_EQ(record->height, 6);
  const std::uint32_t* pixels = record->Pixels(record);
  ASSERT_NE(pixels, nullptr);
  // The pixels run row by row with a stride of the form's width, so row 1, column 2 is index 1 * 8
  // + 2 = 10.
  EXPECT_EQ(pixels[1 * 8 + 2], 0x00ABCDEFu);  // the probe's top-left corner
  EXPECT_NE(pixels[0], 0x00ABCDEFu);

  const std::string text = R"({"probe":true})";
  // With no buffer, Describe still returns the full length, 14 here, so a caller can size its
  // buffer first.
  EXPECT_EQ(record->Describe(record, nullptr, 0), static_cast<std::int32_t>(text.size()));
  char whole[32] = "unchanged";
  EXPECT_EQ(record->Describe(record, whole, sizeof whole - 1),
            static_cast<std::int32_t>(text.size()));
  EXPECT_EQ(std::string(whole), text);
  char cut[6] = "xxxxx";
  // With room for 5, only the first 5 characters are written, but the return stays 14, so a result
  // above the capacity marks a cut.
  EXPECT_EQ(record->Describe(record, cut, 5), static_cast<std::int32_t>(text.size()));
  EXPECT_EQ(std::string(cut), text.substr(0, 5));
}

TEST_F(HeadlessRecord, PointerInputReachesTheFormWithTheButtonsHeld) {
  // The arguments are kind (0 press, 1 move, 2 release), button, then form coordinates.
  // Subtracting the probe's origin (2,1) turns (3,2) into 1,1 and (4,3) into 2,2.
  EXPECT_EQ(record->Mouse(record, 0, 1, 3, 2), 0);  // right press
  EXPECT_EQ(record->Mouse(record, 1, 1, 4, 3), 0);
  EXPECT_EQ(record->Mouse(record, 2, 1, 4, 3), 0);
  // In the probe's coordinates; the buttons are those held after the event.
  const auto right = std::to_string(platform::ssRight);
  EXPECT_EQ(log, (std::vector<std::string>{"down " + right + " 1,1", "move " + right + " 2,2",
                                           "up 0 2,2"}));
}

TEST_F(HeadlessRecord, RefusesWhatItDoesNotKnowAndTouchesNothing) {
  struct Case {
    CorvaneHeadlessEditor* self;
    std::int32_t kind;
    std::int32_t button;
  };
  // Kinds or buttons outside 0 to 2 and a null record each return nonzero, and the empty log shows
  // that none of them reached the probe.
  for (const Case& c : {Case{record, -1, 0}, Case{record, 3, 0}, Case{record, 0, -1},
                        Case{record, 0, 3}, Case{nullptr, 0, 0}}) {
    EXPECT_NE(record->Mouse(c.self, c.kind, c.button, 3, 2), 0) << c.kind << " " << c.button;
  }
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(record->Pixels(nullptr), nullptr);
  EXPECT_EQ(record->Describe(nullptr, nullptr, 0), 0);
}

TEST_F(HeadlessRecord, RunsWhatOtherThreadsHandedOverBeforeEachCall) {
  std::vector<std::string> ran;
  // The join leaves the task queued but not run. The next record call, a different one each round,
  // must run it first.
  for (int call = 0; call < 3; ++call) {
    std::thread other(
        [&] { form.Post([&, call] { ran.push_back("task " + std::to_string(call)); }); });
    other.join();
    EXPECT_EQ(ran.size(), static_cast<std::size_t>(call));
    if (call == 0) record->Pixels(record);
    if (call == 1) record->Mouse(record, 1, 0, 0, 0);
    if (call == 2) record->Describe(record, nullptr, 0);
    EXPECT_EQ(ran.size(), static_cast<std::size_t>(call + 1));
  }
}

// This test runs without the fixture, so the factory is the default and the handle is the
// backend's address.
TEST(HeadlessWindowFactory, WithoutTheRecordAHeadlessFormsHandleIsItsBackend) {
  platform::TForm form(4, 4);
  ASSERT_TRUE(form.SetParentWindow(0));
  EXPECT_EQ(form.WindowHandle(), reinterpret_cast<std::intptr_t>(form.Backend()));
}
