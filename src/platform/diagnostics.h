// The library's diagnostic sink: where a message that would otherwise need a
// dialog goes. Reporting never blocks, allocates, locks or does I/O, so the
// audio thread may report; a reader drains the messages on its own thread.
#pragma once

#include <cstdint>
#include <functional>

namespace corvane::platform {

// Records one message. `message` must have static storage duration (a
// string literal): only the pointer is kept. Any thread, real-time safe.
void ReportDiagnostic(const char* message);

// Number of messages reported since start (or the last reset). Any thread.
std::uint64_t DiagnosticCount();

// Calls `sink` with every message reported since the previous drain, oldest
// first, as far as the ring still holds them (it keeps the newest 256); returns
// how many were lost to overflow. One reader thread at a time.
std::uint64_t DrainDiagnostics(const std::function<void(const char*)>& sink);

// The most recent message, or nullptr. Any thread.
const char* LastDiagnostic();

// Test hook: forgets every message.
void ResetDiagnosticsForTesting();

}  // namespace corvane::platform
