// A form's window thread and the hand-over to it: tasks posted or sent from
// other threads run on the window thread, in order; a headless form runs
// them at its thread's next call, a backend with a thread of its own as soon
// as it is woken; stopping the backend hands the form to the stopper; a
// caller waiting for a task that is dropped with the form is let go.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/widgets/form.h"
#include "platform/ui/backends/headless_window.h"
#include "support/threaded_backend.h"

using namespace corvane::platform;
using corvane::test::ThreadedBackend;
using corvane::test::ThreadedBackendInstalled;

namespace {

bool WaitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace

TEST(FormTasks, WithoutABackendEveryThreadRunsItsTasksAtOnce) {
  TForm form(10, 10);
  int ran = 0;
  form.Post([&] { ++ran; });
  std::thread other([&] {
    EXPECT_TRUE(form.OnWindowThread());
    form.Send([&] { ++ran; });
  });
  other.join();
  EXPECT_EQ(ran, 2);
  EXPECT_FALSE(form.HasPendingTasks());
}

TEST(FormTasks, AHeadlessFormRunsWhatOtherThreadsHandOverAtItsThreadsNextCallInOrder) {
  TForm form(10, 10);
  ASSERT_TRUE(form.SetParentWindow(0));  // this thread is the window thread now
  std::vector<std::string> log;
  std::thread other([&] {
    EXPECT_FALSE(form.OnWindowThread());
    form.Post([&] { log.push_back("first from elsewhere"); });
    form.InvalidateChildren();
    form.Post([&] { log.push_back("second from elsewhere"); });
  });
  other.join();
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(form.HasPendingTasks());
  // A task posted here runs at once, after what was handed over before it.
  form.Post([&] { log.push_back("here"); });
  EXPECT_EQ(log,
            (std::vector<std::string>{"first from elsewhere", "second from elsewhere", "here"}));

  // The headless window's calls are calls of the window thread too.
  std::thread again([&] { form.Post([&] { log.push_back("before the pixels"); }); });
  again.join();
  auto* headless = dynamic_cast<THeadlessWindow*>(form.Backend());
  ASSERT_NE(headless, nullptr);
  ASSERT_NE(headless->Pixels(), nullptr);
  EXPECT_EQ(log.back(), "before the pixels");
}

// A host thread that hands over a new task while each one runs (as one
// setting parameters without pause does) must not keep the window thread
// draining for ever: a call runs what was queued when it began.
TEST(FormTasks, TasksHandedOverWhileTheQueueRunsWaitForTheNextCall) {
  TForm form(10, 10);
  ASSERT_TRUE(form.SetParentWindow(0));
  int ran = 0;
  std::function<void()> handOver = [&] {
    std::thread host([&] {
      form.Post([&] {
        ++ran;
        handOver();
      });
    });
    host.join();
  };
  handOver();
  ASSERT_TRUE(form.HasPendingTasks());
  form.RunPendingTasks();
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(form.HasPendingTasks());
  form.RunPendingTasks();
  EXPECT_EQ(ran, 2);
}

TEST(FormTasks, AThreadedBackendRunsHandedOverWorkOnItsThreadAndGivesTheFormBackWhenStopped) {
  ThreadedBackendInstalled installed;
  TForm form(10, 10);
  form.SetVisible(false);  // no window thread yet: runs here
  ASSERT_TRUE(form.SetParentWindow(1234));
  auto* backend = static_cast<ThreadedBackend*>(form.Backend());
  EXPECT_EQ(form.WindowHandle(), ThreadedBackend::kHandle);
  EXPECT_FALSE(form.OnWindowThread());

  std::thread::id ranOn;
  form.Send([&] { ranOn = std::this_thread::get_id(); });
  EXPECT_EQ(ranOn, backend->ThreadId());
  form.SetVisible(true);  // returns when done, on the window thread
  EXPECT_EQ(backend->visibleChangedOn, backend->ThreadId());
  std::atomic<bool> posted{false};
  form.Post([&] { posted = true; });
  EXPECT_TRUE(WaitFor([&] { return posted.load(); }));
  EXPECT_THROW(form.Send([] { throw std::runtime_error("fails on the window thread"); }),
               std::runtime_error);

  form.ReleaseWindow();
  EXPECT_EQ(form.Backend(), nullptr);
  EXPECT_TRUE(form.OnWindowThread());
  std::thread other([&] {
    EXPECT_FALSE(form.OnWindowThread());
    form.Post([&] { ranOn = std::this_thread::get_id(); });
  });
  other.join();
  form.RunPendingTasks();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(FormTasks, ACallerWaitingForATaskDroppedWithTheFormIsLetGo) {
  auto form = std::make_unique<TForm>(10, 10);
  ASSERT_TRUE(form->SetParentWindow(0));
  std::atomic<bool> ran{false};
  std::atomic<bool> returned{false};
  std::thread sender([&] {
    form->Send([&] { ran = true; });
    returned = true;
  });
  ASSERT_TRUE(WaitFor([&] { return form->HasPendingTasks(); }));
  EXPECT_FALSE(returned.load());
  form.reset();
  sender.join();
  EXPECT_TRUE(returned.load());
  EXPECT_FALSE(ran.load());
}
