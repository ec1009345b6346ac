// The floating-point mask that every entry into the library applies first:
// all exceptions masked, pending flags cleared, so that errors give
// infinities and NaNs instead of traps.
#pragma once

#include <cstdint>

namespace corvane::platform {

// The x87 control word the library starts with: invalid operation, zero
// divide and overflow unmasked, 64-bit precision, round to nearest.
inline constexpr std::uint16_t kInitialControlWord = 0x1332;
// The bits that mask all six floating-point exceptions.
inline constexpr std::uint16_t kExceptionMaskBits = 0x003F;

// The library's current default control word (0x1332 until the first mask,
// 0x133F after it). Any thread.
std::uint16_t DefaultControlWord();

// Ors the mask bits into the default word, clears the pending exception
// flags and loads the masks into the processor: MXCSR on x86-64 (and the
// x87 word as well on 32-bit x86). Any thread; it only changes the calling
// thread's floating-point state. Allocation- and lock-free.
void ApplyFloatingPointMask();

// Test hook: puts the default word back to its initial value.
void ResetDefaultControlWordForTesting();

}  // namespace corvane::platform
