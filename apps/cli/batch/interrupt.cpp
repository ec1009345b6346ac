#include "batch/interrupt.h"

#include <unistd.h>

#include <atomic>
#include <csignal>

#include "audio/temporary_files.h"

namespace corvane::cli {
namespace {

std::atomic<int> gSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

// Ends the program from a signal handler: nothing here may allocate or
// lock. Every file being written is removed first.
[[noreturn]] void EndNow(int signal) {
  RemoveAllTemporaryFiles();
  static const char kMessage[] = "corvane: interrupted; the files being written were removed.\n";
  const ssize_t ignored = ::write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  (void)ignored;
  ::_exit(128 + signal);
}

extern "C" void OnInterrupt(int signal) {
  int none = 0;
  if (gSignal.compare_exchange_strong(none, signal, std::memory_order_relaxed)) {
    // The loops see the flag at their next buffer; a blocking read that
    // the signal did not wake (libsndfile reads again after EINTR, and a
    // worker thread does not get the signal at all) is cut short here.
    ::alarm(kInterruptGraceSeconds);
    return;
  }
  EndNow(gSignal.load(std::memory_order_relaxed));
}

extern "C" void OnGraceOver(int) { EndNow(gSignal.load(std::memory_order_relaxed)); }

}  // namespace

void InstallInterruptHandlers() {
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a blocking call returns early and the loop sees the flag.
  action.sa_flags = 0;
  action.sa_handler = OnInterrupt;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  action.sa_handler = OnGraceOver;
  sigaction(SIGALRM, &action, nullptr);
}

bool InterruptRequested() { return gSignal.load(std::memory_order_relaxed) != 0; }

int InterruptExitCode() {
  const int signal = gSignal.load(std::memory_order_relaxed);
  return 128 + (signal != 0 ? signal : SIGINT);
}

}  // namespace corvane::cli
