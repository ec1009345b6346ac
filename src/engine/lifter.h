// The pitch-tracking cepstral lifter: finds the pitch period of the voice
// common to both channels in their cepstra and scales the cepstral
// components at multiples of that period, then rebuilds the spectra. Also
// the pitch-range mappings and note names shown by the editor's read-out.
#pragma once

#include <cstdint>
#include <string>

#include "engine/spectral_settings.h"

namespace corvane {

// Lower end of the tracked pitch range in Hz: 65.4 * 2^(3a). Any thread.
float TrackLowFrequency(float aValue);
// Upper end: aLow * 2^(3b + 1), one to four octaves above. Any thread.
float TrackHighFrequency(float aLow, float aValue);

// The lifter stage. `left` and `right` are unpacked spectra of a frame of
// length n (n + 2 floats each, bin i at 2i and 2i + 1); both are modified in
// place and left unpacked. `envelope` holds at least n floats, or the nodes
// are skipped for this frame. Audio thread; allocates nothing.
void ApplyLifter(float* left, float* right, std::int32_t n, float fs, const LifterSettings& settings,
                 float* envelope, std::int32_t envelopeLength);

}  // namespace corvane
