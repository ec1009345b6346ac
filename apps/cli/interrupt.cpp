#include "interrupt.h"

#include <atomic>
#include <csignal>

namespace corvane::cli {
namespace {

std::atomic<bool> gInterrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnInterrupt(int signal) {
  gInterrupted.store(true, std::memory_order_relaxed);
  // The next request of the same kind takes the default action.
  std::signal(signal, SIG_DFL);
}

}  // namespace

void InstallInterruptHandlers() {
  struct sigaction action = {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a blocking read returns early and the loop sees the flag.
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool InterruptRequested() { return gInterrupted.load(std::memory_order_relaxed); }

}  // namespace corvane::cli
