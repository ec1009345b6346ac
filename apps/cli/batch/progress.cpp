/*
 * Shows per-slot progress on standard error in one of three styles, all under one mutex: bars
 * redrawn in place on a terminal, percentage lines every five seconds otherwise, or nothing but
 * errors. Begin, Advance and End update a slot. For bars, they erase every bar on screen and
 * redraw each active slot, so a Line or Error printed between erase and redraw stays above the
 * bars. drawnBars_ counts the bar lines now on screen, so the erase climbs exactly that far.
 * lastDraw_, shared by all slots, limits Advance's redraws to one per 100 ms.
 */
#include "batch/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/float_convert.h"
#include "commands/time_text.h"

namespace corvane::cli {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr auto kPlainInterval = std::chrono::seconds(5);

int TerminalWidth() {
  struct winsize size = {};
  // Without a terminal, or when it is narrower than 20 columns, bars are laid out for 80 columns.
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col >= 20) return size.ws_col;
  return 80;
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// "0:03 left", or empty before there is anything to estimate from.
std::string TimeLeft(double elapsed, std::int64_t done, std::int64_t total) {
  // There is no estimate with nothing done, an unknown total (-1), or less than 0.2 s elapsed.
  if (done <= 0 || total <= 0 || elapsed < 0.2) return "";
  // Linear extrapolation: 10 s elapsed with 25 of 100 frames done gives 10 * 75 / 25 = 30 s left.
  const double left = elapsed * static_cast<double>(total - done) / static_cast<double>(done);
  return FormatTime(left) + " left";
}

int Percent(std::int64_t done, std::int64_t total) {
  if (total <= 0) return 0;
  // done is clamped to total so an overrun shows 100, and the value is truncated: 999 of 1000
  // shows 99.
  return platform::TruncToInt(100.0 * static_cast<double>(std::min(done, total)) /
                              static_cast<double>(total));
}

}  // namespace

ProgressStyle DefaultProgressStyle(bool quiet) {
  if (quiet) return ProgressStyle::kQuiet;
  return ::isatty(STDERR_FILENO) != 0 ? ProgressStyle::kBar : ProgressStyle::kPlain;
}

// There is always at least one slot, even when 0 or a negative count is passed.
Progress::Progress(ProgressStyle style, int slots)
    : style_(style), slots_(static_cast<std::size_t>(std::max(slots, 1))) {}

// Erases the bars on destruction, so nothing of them is left on screen after the run.
Progress::~Progress() {
  std::lock_guard lock(mutex_);
  EraseBarsLocked();
  std::fflush(stderr);
}

void Progress::Begin(int slot, const std::string& name, std::int64_t totalFrames) {
  std::lock_guard lock(mutex_);
  Slot& s = slots_.at(static_cast<std::size_t>(slot));
  s.active = true;
  s.name = name;
  s.total = totalFrames;
  s.done = 0;
  // lastPlain starts at the file's start, so the first percentage line in plain style comes five
  // seconds in.
  s.started = s.lastPlain = Clock::now();
  if (style_ == ProgressStyle::kPlain) {
    std::fprintf(stderr, "%s: processing\n", name.c_str());
  } else if (style_ == ProgressStyle::kBar) {
    EraseBarsLocked();
    DrawBarsLocked();
  }
}

void Progress::Advance(int slot, std::int64_t doneFrames) {
  // Quiet style returns before taking the lock; Begin and End still record the slot's state.
  if (style_ == ProgressStyle::kQuiet) return;
  std::lock_guard lock(mutex_);
  Slot& s = slots_.at(static_cast<std::size_t>(slot));
  s.done = doneFrames;
  const Clock::time_point now = Clock::now();
  if (style_ == ProgressStyle::kPlain) {
    // Files of unknown length (total -1) get only their start line in plain style, never a
    // percentage.
    if (now - s.lastPlain >= kPlainInterval && s.total > 0) {
      s.lastPlain = now;
      const std::string left = TimeLeft(Seconds(now - s.started), s.done, s.total);
      std::fprintf(stderr, "%s: %d%%%s%s\n", s.name.c_str(), Percent(s.done, s.total),
                   left.empty() ? "" : ", ", left.c_str());
    }
    return;
  }
  // done is always recorded, but the screen is redrawn at most every 100 ms across all slots.
  if (now - lastDraw_ < kRedrawInterval) return;
  EraseBarsLocked();
  DrawBarsLocked();
}

void Progress::End(int slot) {
  std::lock_guard lock(mutex_);
  slots_.at(static_cast<std::size_t>(slot)).active = false;
  if (style_ == ProgressStyle::kBar) {
    EraseBarsLocked();
    DrawBarsLocked();
  }
}

void Progress::Line(const std::string& text) {
  if (style_ == ProgressStyle::kQuiet) return;
  std::lock_guard lock(mutex_);
  EraseBarsLocked();
  std::fprintf(stderr, "%s\n", text.c_str());
  DrawBarsLocked();
}

void Progress::Error(const std::string& text) {
  std::lock_guard lock(mutex_);
  EraseBarsLocked();
  std::fprintf(stderr, "corvane: %s\n", text.c_str());
  DrawBarsLocked();
}

void Progress::EraseBarsLocked() {
  if (style_ != ProgressStyle::kBar || drawnBars_ == 0) return;
  // \r goes to the line start and ESC[2K clears the line; each ESC[1A climbs one line. This erases
  // the drawn bars from the bottom up and leaves the cursor at the start of the top one.
  std::fputs("\r\x1b[2K", stderr);
  for (int i = 1; i < drawnBars_; ++i) std::fputs("\x1b[1A\x1b[2K", stderr);
  drawnBars_ = 0;
}

void Progress::DrawBarsLocked() {
  if (style_ != ProgressStyle::kBar) {
    std::fflush(stderr);
    return;
  }
  const int width = TerminalWidth();
  for (const Slot& s : slots_) {
    if (!s.active) continue;
    // No newline follows the last bar, so the cursor stays on its line, which is where
    // EraseBarsLocked expects it.
    if (drawnBars_ > 0) std::fputc('\n', stderr);
    std::fputs(BarText(s, width).c_str(), stderr);
    ++drawnBars_;
  }
  std::fflush(stderr);
  lastDraw_ = Clock::now();
}

std::string Progress::BarText(const Slot& s, int width) const {
  const int percent = Percent(s.done, s.total);
  const std::string left = TimeLeft(Seconds(Clock::now() - s.started), s.done, s.total);
  char tail[64];
  std::snprintf(tail, sizeof tail, " %3d%% %s", percent, left.c_str());
  // name, a bar of at least 10 cells, the tail; the name gives way first.
  const int barCells = std::max(10, std::min(30, width - 40));
  std::string name = s.name;
  // room is what remains after the bar, its brackets and spacing, the tail and a margin. A longer
  // name keeps its end behind "...": room 10 keeps its last 7 characters, and room 3 or less drops
  // the name.
  const int room = width - barCells - 4 - static_cast<int>(std::string(tail).size()) - 1;
  if (room < static_cast<int>(name.size())) {
    name = room > 3 ? "..." + name.substr(name.size() - static_cast<std::size_t>(room - 3)) : "";
  }
  // For example, 30 cells at 50% give 15 '#' and 15 '.'. An unknown total draws an empty bar.
  const int fullCells = s.total > 0 ? barCells * percent / 100 : 0;
  return name + " [" + std::string(static_cast<std::size_t>(fullCells), '#') +
         std::string(static_cast<std::size_t>(barCells - fullCells), '.') + "]" + tail;
}

}  // namespace corvane::cli
