// What the user sees while files are processed, on standard error. On a
// terminal: one bar per file in work, with its name, percentage and time
// left, kept below the finished lines. Otherwise: plain lines (a start line,
// a line every few seconds for long files, a result line). Nothing but
// errors with --quiet. Any thread: every call takes the reporter's lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace corvane::cli {

enum class ProgressStyle { kBar, kPlain, kQuiet };

// The style for standard error: a bar when it is a terminal.
ProgressStyle DefaultProgressStyle(bool quiet);

class Progress {
 public:
  Progress(ProgressStyle style, int slots);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // A file starts in `slot` (one per worker); total -1 when unknown.
  void Begin(int slot, const std::string& name, std::int64_t totalFrames);
  void Advance(int slot, std::int64_t doneFrames);
  void End(int slot);
  // A line that stays (not shown with --quiet).
  void Line(const std::string& text);
  // An error line, shown whatever the style.
  void Error(const std::string& text);

 private:
  using Clock = std::chrono::steady_clock;
  struct Slot {
    bool active = false;
    std::string name;
    std::int64_t total = -1;
    std::int64_t done = 0;
    Clock::time_point started;
    Clock::time_point lastPlain;
  };

  void EraseBarsLocked();
  void DrawBarsLocked();
  std::string BarText(const Slot& slot, int width) const;

  std::mutex mutex_;
  ProgressStyle style_;
  std::vector<Slot> slots_;
  int drawnBars_ = 0;
  Clock::time_point lastDraw_;
};

}  // namespace corvane::cli
