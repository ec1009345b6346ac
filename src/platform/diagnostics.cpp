/*
 * Keeps the newest 256 message pointers in a ring. Each writer claims the next sequence number
 * with one atomic add and stores into that number's slot. The single reader walks from its own
 * read count up to the write count, and counts as lost whatever the writers have lapped.
 */
#include "diagnostics.h"

#include <array>
#include <atomic>

namespace corvane::platform {
namespace {

constexpr std::uint64_t kSlots = 256;
std::array<std::atomic<const char*>, kSlots> gRing{};
std::atomic<std::uint64_t> gWritten{0};
std::atomic<std::uint64_t> gRead{0};

}  // namespace

void ReportDiagnostic(const char* message) {
  // Message 300 lands in slot 44, over message 44.
  const std::uint64_t slot = gWritten.fetch_add(1, std::memory_order_acq_rel);
  gRing[slot % kSlots].store(message, std::memory_order_release);
}

std::uint64_t DiagnosticCount() { return gWritten.load(std::memory_order_acquire); }

std::uint64_t DrainDiagnostics(const std::function<void(const char*)>& sink) {
  const std::uint64_t written = gWritten.load(std::memory_order_acquire);
  std::uint64_t read = gRead.load(std::memory_order_relaxed);
  std::uint64_t lost = 0;
  // Written 300, read 0: 44 are lost and reading starts at sequence 44.
  if (written - read > kSlots) {
    lost = written - read - kSlots;
    read = written - kSlots;
  }
  for (; read < written; ++read) {
    const char* message = gRing[read % kSlots].load(std::memory_order_acquire);
    // A slot that still holds no message is skipped.
    if (message != nullptr) sink(message);
  }
  gRead.store(written, std::memory_order_relaxed);
  return lost;
}

const char* LastDiagnostic() {
  const std::uint64_t written = gWritten.load(std::memory_order_acquire);
  if (written == 0) return nullptr;
  return gRing[(written - 1) % kSlots].load(std::memory_order_acquire);
}

void ResetDiagnosticsForTesting() {
  for (auto& slot : gRing) slot.store(nullptr, std::memory_order_relaxed);
  gWritten.store(0, std::memory_order_release);
  gRead.store(0, std::memory_order_release);
}

}  // namespace corvane::platform
