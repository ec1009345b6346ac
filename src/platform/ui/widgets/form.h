// TForm: a fixed-size window of windowless controls. It is the surface its
// controls draw on, and the editor window a host places into its own window
// (TEditorWindow): shown or hidden, enabled or disabled, positioned, with a
// backend that presents it (headless for a parent handle of 0, a native
// window backend otherwise).
//
// Threads: the form has at most one window thread at a time, on which its
// controls, its surface and every handler run: the thread that made it
// headless, or the event thread of a native backend from its start to its
// stop, and the thread that stopped it (ReleaseWindow) after that. A form
// that never had a backend has none and belongs to whichever thread calls
// it (the host makes those calls one at a time). The TEditorWindow members
// may be called from any thread: called elsewhere, they hand their work to
// the window thread through the form's task queue (Post, Send). A threaded backend's thread runs
// the queue as soon as it is woken; a headless form's queue runs at the next call its window thread
// makes into the form (a task posted from the window thread itself runs at once). Every other
// member is for the window thread only.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/ui/widgets/editor_window.h"
#include "platform/ui/widgets/surface.h"
#include "platform/ui/widgets/window_backend.h"

namespace corvane::platform {

class TForm : public TSurface, public TEditorWindow {
 public:
  // A form with no owner, of the given client size, visible, enabled, with
  // no window (and no window thread) until SetParentWindow or WindowHandle.
  TForm(int clientWidth, int clientHeight);
  // Stops a native backend first (ReleaseWindow) and drops the tasks still
  // queued; a caller waiting in Send is let go.
  ~TForm() override;

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption) { caption_ = caption; }

  // TEditorWindow, any thread. SetVisible, SetEnabled and SetPosition run on
  // the window thread and return when done; InvalidateChildren is posted
  // (requests that arrive while one is queued join it).
  std::int32_t ClientWidth() const override { return clientWidth_; }
  std::int32_t ClientHeight() const override { return clientHeight_; }
  void SetVisible(bool visible) override;
  void SetEnabled(bool enabled) override;
  // A new backend is made for the parent (the headless one for 0), the old
  // one stopped, and the new one started; a headless form's window thread
  // becomes the calling thread.
  bool SetParentWindow(std::intptr_t parent) override;
  void SetPosition(std::int32_t left, std::int32_t top) override;
  std::intptr_t WindowHandle() override;
  void InvalidateChildren() override;
  void Post(Task task) override;
  void Send(Task task) override;
  // Stops the backend (joining its thread) and removes it; the calling
  // thread becomes the window thread. Tasks still queued stay queued and
  // run before the next task it runs.
  void ReleaseWindow() override;

  // Window thread.
  bool Visible() const { return visible_; }
  bool Enabled() const { return enabled_; }
  std::int32_t Left() const { return left_; }
  std::int32_t Top() const { return top_; }
  TWindowBackend* Backend() const { return backend_.get(); }

  // Pointer input from the backend, in client coordinates. A hidden or
  // disabled form takes none. Window thread.
  void PointerDown(TMouseButton button, TShiftState shift, int x, int y);
  void PointerMove(TShiftState shift, int x, int y);
  void PointerUp(TMouseButton button, TShiftState shift, int x, int y);

  // A JSON object describing what the form shows, for tests and tools.
  // Window thread.
  virtual std::string DescribeState() const;

  // The task queue, for backends. Any thread: OnWindowThread, the waker,
  // HasPendingTasks. AdoptWindowThread: the backend's thread hand-over
  // (Start, before its thread touches the form). RunPendingTasks: the
  // window thread; runs in order the tasks queued before it began (later
  // ones wait for the next call, so a busy host cannot hold the thread) and
  // reports a task that fails to the diagnostics.
  // True on the window thread, and on any thread while there is none.
  bool OnWindowThread() const {
    const std::thread::id id = windowThread_.load();
    return id == std::thread::id() || id == std::this_thread::get_id();
  }
  void AdoptWindowThread(std::thread::id id) { windowThread_.store(id); }
  // Called (under the queue's lock, so it must not block) whenever a task is
  // queued from another thread; null for none.
  void SetTaskWaker(std::function<void()> waker);
  void RunPendingTasks();
  bool HasPendingTasks() const;

 private:
  bool TakesInput() const { return visible_ && enabled_; }
  void Enqueue(Task task);

  const std::int32_t clientWidth_;
  const std::int32_t clientHeight_;
  std::string caption_;
  bool visible_ = true;
  bool enabled_ = true;
  std::int32_t left_ = 0;
  std::int32_t top_ = 0;
  // Written only while no other thread runs the form (before a backend's
  // start, after its stop).
  std::intptr_t parent_ = 0;
  std::unique_ptr<TWindowBackend> backend_;

  std::atomic<std::thread::id> windowThread_;
  mutable std::mutex queueLock_;
  std::deque<Task> queue_;
  std::function<void()> waker_;
  std::atomic<bool> repaintQueued_{false};
};

}  // namespace corvane::platform
