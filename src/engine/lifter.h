// The pitch-tracking cepstral lifter: finds the pitch period of the voice
// common to both channels in their cepstra and scales the cepstral
// components at multiples of that period, then rebuilds the spectra.
#pragma once

#include <cstdint>

#include "engine/spectral_settings.h"
#include "platform/random.h"

namespace corvane {

// Angle of (x, y) in -pi..pi: arctan(y / x), shifted by +pi where x < 0 and
// y >= 0 (also for y = -0), by -pi where x < 0 and y < 0; +-pi/2 on the
// vertical axis, 0 at the origin. Any thread.
float ArcTan2(float aY, float aX);

// (re, im) to (log magnitude, phase). A power re^2 + im^2 below 1e-9 is
// replaced by a random floor (r + 1) * 1e-9 / 2, r the real-valued draw of
// aGenerator (one draw), so silence never reaches log(0). The thread that
// owns the generator; real-time safe.
void RectToLogPolar(float aRe, float aIm, float& aLogMagnitude, float& aPhase,
                    platform::TRandomGenerator& aGenerator);
// (log magnitude, phase) back to (re, im). Any thread.
void LogPolarToRect(float aLogMagnitude, float aPhase, float& aRe, float& aIm);

// Adds one node to the first aN values of aEnvelope: a raised-cosine bump of
// aAmplitude at aCentre spanning aWidth div 2 positions to either side (a
// single point of full amplitude for width 0 or 1; nothing for a negative
// width), each value added at position i and at its mirror aN - 1 - i.
// Positions outside 0..aN-1 are skipped, so any width costs at most aN
// steps. Returns false, adding nothing, when aCentre is not below aN / 2.
// Any thread; real-time safe.
bool AddNode(float* aEnvelope, std::int32_t aN, std::int64_t aCentre, float aAmplitude,
             std::int64_t aWidth);

// The bound on what the nodes add: a frame leaves the lifter with at most
// this many times the energy it came in with, 30 dB (the energy of its two
// channels together, the silence floor counted as input). A frame that
// would come out above it is scaled down to it as a whole, both channels
// alike, so that the shape the nodes gave its spectrum and the balance
// between the channels, which the centre stage reads, are kept. Within the
// knobs' ranges the nodes could otherwise raise a frame by 400 dB (Isolate,
// node width 1, levels 9). The defaults raise frames of songs by 24 dB at
// most (Isolate) and the named presets by 5 dB, so the bound leaves them
// alone and holds back only higher and wider nodes.
inline constexpr double kLifterEnergyBound = 1000.0;

// What ApplyLifter returns when no pitch period was found in the frame.
inline constexpr std::int32_t kNoPitchPeriod = -1;

// The lifter stage. `left` and `right` are unpacked spectra of a frame of
// length n (a power of two, at least 4; n + 2 floats each, bin i at 2i and
// 2i + 1); both are modified in place and left unpacked, with the phases of
// the DC and Nyquist bins set to 0, and their energy raised by
// kLifterEnergyBound at most. fs is the sample rate in Hz. `envelope`
// is the caller's scratch for the liftering envelope and must hold at least
// n floats, or the nodes are skipped for this frame. The silence floor
// draws from `generator`, left channel first. Returns the pitch period
// found, in samples (whether or not the nodes could be applied), or
// kNoPitchPeriod. Audio thread; allocates nothing.
std::int32_t ApplyLifter(float* left, float* right, std::int32_t n, float fs,
                         const TLifterSettings& settings, float* envelope,
                         std::int32_t envelopeLength, platform::TRandomGenerator& generator);

}  // namespace corvane
