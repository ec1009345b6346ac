// The engine's own FFT: an in-place radix-2 complex transform, the real
// transform through a half-length complex one, and the moves of the Nyquist
// value between its packed slot and a bin of its own. The twiddle factors
// are those of a recurrence held in 32-bit floats: the first transform of
// the process runs that recurrence once for every pass up to 8192 complex
// points and keeps every factor, bit for bit, in static tables (no
// allocation); larger transforms run it in the pass. Butterflies go two at
// a time through SSE2, two passes per sweep over the data, each value
// computed by the same operations in the same order as one butterfly at a
// time. Any thread; each call works only on its array.
//
// Layouts: a complex sequence of n values is 2n floats (re, im). A real
// sequence of M = 2n samples transforms into the packed spectrum
// F(k) = sum x[t] e^(+2 pi i t k / M): [0] = F(0), [1] = F(M/2), then
// re/im of F(1) .. F(n - 1). Unpacked (M + 2 floats): bin k at 2k, 2k + 1.
#pragma once

#include <cstdint>

namespace corvane {

// Transforms aN complex values (aN a power of two, at least 2). aSign = +1
// uses the positive exponent, -1 the negative one. No scaling.
void ComplexFFT(float* aData, std::int32_t aN, int aSign);

// aN is the number of complex points, half the number of real samples.
// aSign = +1: real sequence to packed spectrum. aSign = -1: packed spectrum
// back to aN times the real sequence.
void RealFFT(float* aData, std::int32_t aN, int aSign);

// Moves the Nyquist value from position 1 to position aM (aM + 1 becomes 0,
// position 1 becomes 0). The array must hold aM + 2 floats.
void UnpackNyquist(float* aData, std::int32_t aM);
// Puts the Nyquist value back from position aM into position 1.
void PackNyquist(float* aData, std::int32_t aM);

}  // namespace corvane
