#include "audio/temporary_files.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>
#include <vector>

namespace corvane::cli {
namespace {

// -j takes at most 64 files at once; a preset or picture may be written
// beside them.
constexpr int kSlots = 80;
constexpr std::size_t kPathBytes = 4096;

enum SlotState : int { kFree = 0, kFilling = 1, kListed = 2 };

struct Slot {
  std::atomic<int> state{kFree};
  char path[kPathBytes];
};
static_assert(std::atomic<int>::is_always_lock_free);

Slot gSlots[kSlots];

extern "C" void OnFatal(int signal) {
  RemoveAllTemporaryFiles();
  // The signal goes on as it would have: the program ends with its status.
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  raise(signal);
}

// Every signal whose default action ends the program and that can be
// caught: the files go first, then the signal ends the program as it would
// have. An abort always; the others where nobody handles them: where the
// processing loops handle Ctrl-C and termination requests (interrupt.h), or
// a sanitizer handles faults, their handlers are kept, and an ignored
// signal (a broken pipe, a file size limit) stays ignored.
void InstallFatalHandlers() {
  struct sigaction action = {};
  action.sa_handler = OnFatal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGABRT, &action, nullptr);
  std::vector<int> terminating = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGBUS,  SIGFPE,
                                  SIGUSR1, SIGSEGV, SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT,
                                  SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) terminating.push_back(signal);
  for (int signal : terminating) {
    struct sigaction current = {};
    if (sigaction(signal, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
        current.sa_handler == SIG_DFL) {
      sigaction(signal, &action, nullptr);
    }
  }
}

}  // namespace

int AddTemporaryFile(const std::string& path) {
  static std::once_flag installed;
  std::call_once(installed, InstallFatalHandlers);
  if (path.size() >= kPathBytes) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!gSlots[i].state.compare_exchange_strong(expected, kFilling, std::memory_order_acquire))
      continue;
    std::memcpy(gSlots[i].path, path.c_str(), path.size() + 1);
    gSlots[i].state.store(kListed, std::memory_order_release);
    return i;
  }
  return -1;
}

void RemoveTemporaryFile(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  gSlots[slot].state.store(kFree, std::memory_order_release);
}

void RemoveAllTemporaryFiles() {
  for (Slot& slot : gSlots) {
    if (slot.state.load(std::memory_order_acquire) == kListed) ::unlink(slot.path);
  }
}

}  // namespace corvane::cli
