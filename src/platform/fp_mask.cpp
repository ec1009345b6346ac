#include "fp_mask.h"

#include <atomic>
#include <cfenv>

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#  include <xmmintrin.h>
#  define CORVANE_HAS_SSE 1
#endif

namespace corvane::platform {
namespace {
std::atomic<std::uint16_t> gDefaultWord{kInitialControlWord};
}

std::uint16_t DefaultControlWord() { return gDefaultWord.load(std::memory_order_relaxed); }

void ApplyFloatingPointMask() {
  const std::uint16_t word =
      gDefaultWord.fetch_or(kExceptionMaskBits, std::memory_order_relaxed) | kExceptionMaskBits;
  std::feclearexcept(FE_ALL_EXCEPT);
#if defined(CORVANE_HAS_SSE)
  // MXCSR: exception masks are bits 7..12, the sticky flags bits 0..5.
  unsigned csr = _mm_getcsr();
  csr |= 0x1F80u;
  csr &= ~0x3Fu;
  _mm_setcsr(csr);
#endif
#if defined(__i386__)
  // 32-bit x86 computes in the x87 unit: load the library's word there too.
  std::uint16_t cw = word;
  __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(cw));
#else
  (void)word;
#endif
}

void ResetDefaultControlWordForTesting() {
  gDefaultWord.store(kInitialControlWord, std::memory_order_relaxed);
}

}  // namespace corvane::platform
