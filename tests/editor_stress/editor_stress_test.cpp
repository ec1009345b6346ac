// The editor under threads, as hosts use it: one thread sets parameters
// without pause, another asks for repaints, pointer input arrives on the
// editor's window thread, and editors are created, connected and destroyed
// in a loop meanwhile. Nothing may crash, hang, leak or race (run it under
// ThreadSanitizer too), and once the storm is over the last values set are
// in the effect and on the editor. Each case runs for a couple of seconds.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "support/x11_harness.h"

using namespace corvane::x11test;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kStorm = std::chrono::milliseconds(2000);
constexpr int kAtLeastEditors = 3;

// The storm goes on for kStorm and at least kAtLeastEditors editors (a
// slow build, like one under ThreadSanitizer, takes longer for those), but
// never beyond a limit.
bool StormGoesOn(Clock::time_point start, int editors) {
  const auto elapsed = Clock::now() - start;
  return elapsed < std::chrono::seconds(30) && (elapsed < kStorm || editors < kAtLeastEditors);
}

// A value in 0..1 that changes with every step.
float Pattern(unsigned step) { return static_cast<float>(step % 97u) / 96.0f; }

// A small deterministic sequence of points, for pointer input.
struct Walk {
  unsigned state = 12345;
  int Next(int limit) {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 16) % static_cast<unsigned>(limit));
  }
};

// The host's threads: one sets parameters, one asks for repaints.
class HostThreads {
 public:
  explicit HostThreads(CorvaneEffect effect)
      : setter_([this, effect] {
          for (unsigned step = 0; !stop_.load(); ++step) {
            DelphiSetParameter(
                effect,
                static_cast<std::int32_t>(step % static_cast<unsigned>(corvane::kParameterCount)),
                Pattern(step));
            sets_.fetch_add(1);
          }
        }),
        focuser_([this, effect] {
          while (!stop_.load()) {
            DelphiFocusEditor(effect);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
          }
        }) {}
  ~HostThreads() { Stop(); }
  void Stop() {
    stop_.store(true);
    if (setter_.joinable()) setter_.join();
    if (focuser_.joinable()) focuser_.join();
  }
  long Sets() const { return sets_.load(); }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<long> sets_{0};
  std::thread setter_;
  std::thread focuser_;
};

// The values the storm ends with, set from a thread of their own.
Values SetFinalValues(CorvaneEffect effect) {
  Values last{};
  for (int i = 0; i < corvane::kParameterCount; ++i)
    last[static_cast<std::size_t>(i)] = Pattern(static_cast<unsigned>(i) * 7u + 3u);
  std::thread host([&] {
    for (int i = 0; i < corvane::kParameterCount; ++i)
      DelphiSetParameter(effect, i, last[static_cast<std::size_t>(i)]);
  });
  host.join();
  return last;
}

}  // namespace

TEST(EditorStress, HeadlessEditorsComeAndGoWhileHostThreadsSetAndRepaint) {
  CorvaneEffect effect = DelphiCreateEffect();
  ASSERT_NE(effect, nullptr);
  int editors = 0;
  {
    HostThreads host(effect);
    Walk walk;
    const auto start = Clock::now();
    while (StormGoesOn(start, editors)) {
      std::intptr_t handle = 0;
      void* object = nullptr;
      ASSERT_EQ(DelphiCreateEditor(0, 0, &handle, &object), 0);
      ASSERT_EQ(DelphiConnectEditor(effect, object), 0);
      auto* record = reinterpret_cast<CorvaneHeadlessEditor*>(handle);
      // This thread is the editor's window thread: its calls run what the
      // host's threads handed over, between pointer input.
      for (int k = 0; k < 2; ++k) {
        const int x = walk.Next(kEditorWidth);
        const int y = walk.Next(kEditorHeight);
        record->Mouse(record, 0, 0, x, y);
        record->Mouse(record, 1, 0, walk.Next(kEditorWidth), walk.Next(kEditorHeight));
        record->Mouse(record, 2, 0, x, y);
      }
      ASSERT_NE(record->Pixels(record), nullptr);
      ASSERT_EQ(DelphiDestroyEditor(effect), 0);
      ++editors;
    }
    host.Stop();
    EXPECT_GT(host.Sets(), 1000);
  }
  EXPECT_GE(editors, kAtLeastEditors);

  std::intptr_t handle = 0;
  void* object = nullptr;
  ASSERT_EQ(DelphiCreateEditor(0, 0, &handle, &object), 0);
  ASSERT_EQ(DelphiConnectEditor(effect, object), 0);
  const Values last = SetFinalValues(effect);
  EXPECT_EQ(ValuesOf(effect), last);
  auto* record = reinterpret_cast<CorvaneHeadlessEditor*>(handle);
  const std::uint32_t* p = record->Pixels(record);  // runs the handed-over pushes first
  ASSERT_NE(p, nullptr);
  const Pixels shown(p, p + static_cast<std::ptrdiff_t>(kEditorWidth) * kEditorHeight);
  EXPECT_EQ(DifferencesOutsideShimmer(shown, HeadlessPicture(last)), 0);
  EXPECT_EQ(DelphiDestroyEditor(effect), 0);
  DelphiFreeEffect(effect);
}

TEST(EditorStress, WindowedEditorsComeAndGoWhileHostThreadsSetAndRepaintAndThePointerMoves) {
  std::string why;
  if (!StartPrivateServer(why)) GTEST_SKIP() << why;
  XClient shell;
  ASSERT_NE(shell.Get(), nullptr);
  const XWindow parent = shell.MakeWindow(50, 50, 800, 300);
  CorvaneEffect effect = DelphiCreateEffect();
  ASSERT_NE(effect, nullptr);
  const int threads = ThreadCount();
  int editors = 0;
  {
    HostThreads host(effect);
    std::atomic<bool> stopPointer{false};
    // Real input from a connection of its own: clicks and drags anywhere
    // on the editor, the button now and then held across a destruction.
    std::thread pointer([&] {
      XClient hand;
      Walk walk;
      bool down = false;
      while (!stopPointer.load()) {
        hand.MoveTo(parent, walk.Next(kEditorWidth), walk.Next(kEditorHeight));
        if (walk.Next(4) == 0) {
          down = !down;
          hand.Button(1, down);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
      if (down) hand.Button(1, false);
    });
    Walk pause;
    const auto start = Clock::now();
    while (StormGoesOn(start, editors)) {
      std::intptr_t handle = 0;
      void* object = nullptr;
      ASSERT_EQ(DelphiCreateEditor(0, static_cast<std::intptr_t>(parent), &handle, &object), 0);
      ASSERT_EQ(DelphiConnectEditor(effect, object), 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(pause.Next(30)));
      ASSERT_EQ(DelphiDestroyEditor(effect), 0);
      ++editors;
    }
    stopPointer.store(true);
    pointer.join();
    host.Stop();
    EXPECT_GT(host.Sets(), 1000);
  }
  EXPECT_GE(editors, kAtLeastEditors);
  EXPECT_EQ(ThreadCount(), threads);

  std::intptr_t handle = 0;
  void* object = nullptr;
  ASSERT_EQ(DelphiCreateEditor(0, static_cast<std::intptr_t>(parent), &handle, &object), 0);
  ASSERT_EQ(DelphiConnectEditor(effect, object), 0);
  const Values last = SetFinalValues(effect);
  EXPECT_EQ(ValuesOf(effect), last);
  const Pixels expected = HeadlessPicture(last);
  Pixels shown;
  const bool same = WaitUntil([&] {
    shown = shell.Grab(static_cast<XWindow>(handle), kEditorWidth, kEditorHeight);
    return DifferencesOutsideShimmer(shown, expected) == 0;
  });
  EXPECT_TRUE(same) << DifferencesOutsideShimmer(shown, expected)
                    << " pixels differ; the window: " << SavePicture(shown, "stress_window.png")
                    << ", headless: " << SavePicture(expected, "stress_headless.png");
  EXPECT_EQ(DelphiDestroyEditor(effect), 0);
  EXPECT_EQ(ThreadCount(), threads);
  DelphiFreeEffect(effect);
}
