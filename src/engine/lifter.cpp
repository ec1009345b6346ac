#include "lifter.h"

#include <cmath>

namespace corvane {

float TrackLowFrequency(float aValue) {
  return static_cast<float>(65.4L * std::exp2(3.0L * aValue));
}

float TrackHighFrequency(float aLow, float aValue) {
  return static_cast<float>(aLow * std::exp2(3.0L * aValue + 1.0L));
}

void ApplyLifter(float*, float*, std::int32_t, float, const LifterSettings&, float*, std::int32_t) {
  // The cepstral stage is not in place yet: the spectra pass unchanged.
}

}  // namespace corvane
