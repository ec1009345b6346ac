// From a control port's value to the raw value the effect keeps, as the
// plug-in's DSP and UI both convert it. Any thread: pure.
#pragma once

#include <algorithm>
#include <cmath>

#include "effect/parameters.h"

namespace corvane::lv2 {

// A value outside the port's range is held at the nearer end, one that is
// not a number reads as the default, and a port at its default (as the
// description prints it, to seven digits) gives exactly the effect's
// default, which the round trip through the port's unit might miss by a
// rounding.
inline float RawForPort(const ParameterInfo& p, const PortRange& range, double value) {
  if (!std::isfinite(value)) value = range.defaultValue;
  value = std::clamp(value, range.minimum, range.maximum);
  const bool atDefault =
      std::fabs(value - range.defaultValue) <= 1e-6 * std::max(1.0, std::fabs(range.defaultValue));
  return atDefault ? p.defaultValue : RawFromPortValue(p, value);
}

}  // namespace corvane::lv2
