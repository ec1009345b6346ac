#include "platform/ui/widgets/form.h"

#include <condition_variable>
#include <exception>
#include <utility>
#include <vector>

#include "platform/diagnostics.h"
#include "platform/ui/backends/headless_window.h"

namespace corvane::platform {

namespace {
std::atomic<WindowBackendFactory> gFactory{nullptr};

// What a caller of Send waits for: set when the task has run or has been
// dropped, whichever happens to the last copy of it.
struct TSendState {
  std::mutex lock;
  std::condition_variable finished;
  bool done = false;
  std::exception_ptr error;
};

struct TSendTicket {
  explicit TSendTicket(std::shared_ptr<TSendState> s) : state(std::move(s)) {}
  TSendTicket(const TSendTicket&) = delete;
  TSendTicket& operator=(const TSendTicket&) = delete;
  ~TSendTicket() {
    const std::lock_guard<std::mutex> hold(state->lock);
    state->done = true;
    state->finished.notify_all();
  }
  std::shared_ptr<TSendState> state;
};
}  // namespace

void SetWindowBackendFactory(WindowBackendFactory factory) { gFactory.store(factory); }
WindowBackendFactory GetWindowBackendFactory() { return gFactory.load(); }

TForm::TForm(int clientWidth, int clientHeight)
    : TSurface(nullptr, clientWidth, clientHeight),
      clientWidth_(clientWidth),
      clientHeight_(clientHeight) {}

TForm::~TForm() {
  // The window goes first, so that nothing presents a half-destroyed form.
  ReleaseWindow();
  std::deque<Task> dropped;
  {
    const std::lock_guard<std::mutex> hold(queueLock_);
    dropped.swap(queue_);
    waker_ = nullptr;
  }
}

void TForm::SetTaskWaker(std::function<void()> waker) {
  const std::lock_guard<std::mutex> hold(queueLock_);
  waker_ = std::move(waker);
}

void TForm::Enqueue(Task task) {
  const std::lock_guard<std::mutex> hold(queueLock_);
  queue_.push_back(std::move(task));
  if (waker_) waker_();
}

bool TForm::HasPendingTasks() const {
  const std::lock_guard<std::mutex> hold(queueLock_);
  return !queue_.empty();
}

void TForm::RunPendingTasks() {
  // Only as many tasks as were queued when the call began: a host thread
  // that hands over work faster than it runs must not keep the window
  // thread here for ever. Later tasks woke the backend and run on its next
  // call. Taking them one at a time from the front keeps the order when a
  // task itself calls back in here.
  std::size_t count = 0;
  {
    const std::lock_guard<std::mutex> hold(queueLock_);
    count = queue_.size();
  }
  for (; count > 0; --count) {
    Task task;
    {
      const std::lock_guard<std::mutex> hold(queueLock_);
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    try {
      task();
    } catch (...) {
      ReportDiagnostic("a task handed to the editor's window thread failed");
    }
  }
}

void TForm::Post(Task task) {
  if (OnWindowThread()) {
    RunPendingTasks();
    task();
    return;
  }
  Enqueue(std::move(task));
}

void TForm::Send(Task task) {
  if (OnWindowThread()) {
    RunPendingTasks();
    task();
    return;
  }
  auto state = std::make_shared<TSendState>();
  {
    auto ticket = std::make_shared<TSendTicket>(state);
    Enqueue([task = std::move(task), ticket]() {
      try {
        task();
      } catch (...) {
        ticket->state->error = std::current_exception();
      }
    });
  }
  std::unique_lock<std::mutex> wait(state->lock);
  state->finished.wait(wait, [&] { return state->done; });
  if (state->error) std::rethrow_exception(state->error);
}

void TForm::SetVisible(bool visible) {
  Send([this, visible] {
    if (visible == visible_) return;
    visible_ = visible;
    if (backend_) backend_->VisibleChanged(visible);
  });
}

void TForm::SetEnabled(bool enabled) {
  Send([this, enabled] {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (backend_) backend_->EnabledChanged(enabled);
  });
}

bool TForm::SetParentWindow(std::intptr_t parent) {
  if (backend_ && parent == parent_) return true;
  std::unique_ptr<TWindowBackend> backend;
  if (parent == 0) {
    const HeadlessWindowFactory headless = GetHeadlessWindowFactory();
    backend = headless != nullptr ? headless(*this) : std::make_unique<THeadlessWindow>(*this);
  } else if (const WindowBackendFactory factory = GetWindowBackendFactory()) {
    backend = factory(*this, parent);
  }
  if (!backend) return false;
  ReleaseWindow();
  backend_ = std::move(backend);
  parent_ = parent;
  backend_->Start();
  return true;
}

void TForm::ReleaseWindow() {
  if (!backend_) return;
  backend_->Stop();
  SetTaskWaker(nullptr);
  AdoptWindowThread(std::this_thread::get_id());
  backend_.reset();
  parent_ = 0;
}

void TForm::SetPosition(std::int32_t left, std::int32_t top) {
  Send([this, left, top] {
    left_ = left;
    top_ = top;
    if (backend_) backend_->PositionChanged(left, top);
  });
}

std::intptr_t TForm::WindowHandle() {
  if (!backend_) SetParentWindow(0);
  return backend_->Handle();
}

void TForm::InvalidateChildren() {
  // One queued repaint covers every request made before it runs.
  if (repaintQueued_.exchange(true)) return;
  Post([this] {
    repaintQueued_.store(false);
    for (TGraphicControl* child : std::vector<TGraphicControl*>(Children())) child->Invalidate();
  });
}

void TForm::PointerDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (TakesInput()) MouseDown(button, shift, x, y);
}

void TForm::PointerMove(TShiftState shift, int x, int y) {
  if (TakesInput()) MouseMove(shift, x, y);
}

void TForm::PointerUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (TakesInput()) MouseUp(button, shift, x, y);
}

std::string TForm::DescribeState() const { return "{}"; }

}  // namespace corvane::platform
