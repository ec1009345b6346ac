// From a control port's value to the raw value the effect keeps, as the
// plug-in's DSP and UI both convert it. Any thread: pure.
#pragma once

#include <algorithm>
#include <cmath>

#include "params/parameters.h"

namespace corvane::lv2 {

// A value outside the port's range is held at the nearer end and one that
// is not a number reads as the default; a port at its default as the
// description shows it gives exactly the effect's default (RawFromShown).
inline float RawForPort(const TParameterInfo& p, const TPortRange& range, double value) {
  if (!std::isfinite(value)) value = range.defaultValue;
  return RawFromShown(p, std::clamp(value, range.minimum, range.maximum));
}

}  // namespace corvane::lv2
