// Float results of the engine's arctangent, cosine and sine, exactly as the
// C library's double-precision functions give them, at a fraction of their
// cost, for whole runs of values at once. Each value is first computed by a
// quick approximation, accurate to about 1e-15, far better than the 2^-38
// (4e-12) that the check allows for it and for the library (whose error is
// below one unit in the last place of a double): when every double within
// that margin rounds to the same float, that float is the library's answer.
// Otherwise (about one value in ten thousand, and for inputs outside the
// approximations' range) the library computes it. Pure functions; any
// thread.
#pragma once

#include <cstdint>

namespace corvane {

// out[i] = static_cast<float>(std::atan(t[i]) + shift[i]): the float of
// arctan moved by a shift (+-pi in the engine), the sum rounded in double
// first. A shift of 0 adds nothing, so that arctan(-0) stays -0.
void AtanPlus(const double* t, const double* shift, float* out, std::int32_t count);

// re[i] = static_cast<float>(m[i] * std::cos(phi[i])) and im[i] =
// static_cast<float>(m[i] * std::sin(phi[i])), m and phi widened to double.
void ScaledCosSin(const float* m, const float* phi, float* re, float* im, std::int32_t count);

namespace rounded_math_detail {
// The quick approximations alone, for the tests that bound their error.
// ApproxCosSin leaves c and s at NaN where phi is out of its range.
void ApproxAtan(const double* t, double* out, std::int32_t count);
void ApproxCosSin(const double* phi, double* c, double* s, std::int32_t count);
}  // namespace rounded_math_detail

}  // namespace corvane
