// A window backend with an event thread of its own and no window, for tests
// of the hand-over to a form's window thread: its thread runs the form's
// queued tasks whenever it is woken, as a native backend's does, and it
// records the threads it was called on.
#pragma once

#include <condition_variable>
#include <latch>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/ui/widgets/form.h"
#include "platform/ui/widgets/window_backend.h"

namespace corvane::test {

class ThreadedBackend : public platform::TWindowBackend {
 public:
  static constexpr std::intptr_t kHandle = 0x7E57;

  explicit ThreadedBackend(platform::TForm& form) : form_(form) {}
  ~ThreadedBackend() override { Stop(); }

  // Makes this backend for any non-zero parent (install with
  // platform::SetWindowBackendFactory).
  static std::unique_ptr<platform::TWindowBackend> Make(platform::TForm& form, std::intptr_t) {
    return std::make_unique<ThreadedBackend>(form);
  }

  std::intptr_t Handle() override { return kHandle; }
  void VisibleChanged(bool) override { visibleChangedOn = std::this_thread::get_id(); }
  void Start() override {
    thread_ = std::thread([this] {
      adopted_.wait();
      Loop();
    });
    form_.AdoptWindowThread(thread_.get_id());
    form_.SetTaskWaker([this] {
      const std::lock_guard<std::mutex> hold(lock_);
      woken_ = true;
      wake_.notify_one();
    });
    adopted_.count_down();
  }
  void Stop() override {
    if (!thread_.joinable()) return;
    form_.SetTaskWaker(nullptr);
    {
      const std::lock_guard<std::mutex> hold(lock_);
      stop_ = true;
      wake_.notify_one();
    }
    thread_.join();
  }
  std::thread::id ThreadId() const { return thread_.get_id(); }

  std::thread::id visibleChangedOn;

 private:
  void Loop() {
    for (;;) {
      form_.RunPendingTasks();
      std::unique_lock<std::mutex> wait(lock_);
      wake_.wait(wait, [this] { return woken_ || stop_; });
      if (stop_) return;
      woken_ = false;
    }
  }

  platform::TForm& form_;
  std::mutex lock_;
  std::condition_variable wake_;
  bool woken_ = false;
  bool stop_ = false;
  std::latch adopted_{1};
  std::thread thread_;
};

// Installs ThreadedBackend as the factory for native parents while it
// lives, and puts back the one before.
class ThreadedBackendInstalled {
 public:
  ThreadedBackendInstalled() : previous_(platform::GetWindowBackendFactory()) {
    platform::SetWindowBackendFactory(&ThreadedBackend::Make);
  }
  ~ThreadedBackendInstalled() { platform::SetWindowBackendFactory(previous_); }

 private:
  platform::WindowBackendFactory previous_;
};

}  // namespace corvane::test
