#include "temporary_files.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>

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

// An abort always removes the files first. Ctrl-C, a termination request
// and a hang-up do too where nobody handles them (commands that write one
// small file: presets, pictures); where the processing loops handle them
// (interrupt.h), their handlers are kept.
void InstallFatalHandlers() {
  struct sigaction action = {};
  action.sa_handler = OnFatal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGABRT, &action, nullptr);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current = {};
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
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
    if (!gSlots[i].state.compare_exchange_strong(expected, kFilling, std::memory_order_acquire)) continue;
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
