// What a balance correction would make the effect take as centre besides
// the lead: the guard that keeps `--balance auto` from pulling another
// strong source into the centre along with the lead.
//
// The effect takes a bin as centre when its two channels differ in level
// by less than its tolerance (the level tolerance of the centre, CentreWidth,
// shaped across the band by CentreProfile): Remove then takes out what the
// channels have in common, Isolate keeps only that. A correction of c dB
// moves every source by -c dB. The lead comes to the centre; a source
// panned further out on the same side comes nearer too, and may come
// inside the tolerance, where the effect takes it with the lead: in Remove
// an instrument is removed, in Isolate it is kept with the vocal.
//
// The first pass already has the histogram of the in-phase energy by level
// difference (lead_balance.h). For a correction, every step of it counts
// the share of its energy the effect takes as centre before and after
// (centred by its own level difference, against the tolerance averaged
// over the estimator's band); what changes within kLeadReachDb of the lead
// is the lead's gain, the rest is what the correction does to others.
// Any thread: nothing here is shared or mutable.
#pragma once

#include <cstdint>

#include "separation/lead_balance.h"
#include "commands/parameter_set.h"

namespace corvane::cli {

// Votes this close to the lead's estimate belong to the lead (its own
// spread: vibrato, overlap with other sources, the reverb's early part).
inline constexpr double kLeadReachDb = 1.5;

// What the effect takes as centre, from its parameters.
struct CentreTolerance {
  // The level difference (dB, either way) below which a bin is centre,
  // averaged over the bins of the estimator's band that the effect
  // processes; 0 when the centre is off or none of them is processed.
  double db = 0.0;
  bool isolate = false;
};

CentreTolerance ToleranceFor(const ParameterSet& parameters, std::int64_t sampleRate);

// The share of a bin's power the effect takes as centre when its channels
// differ by `levelDb`: removed (Remove: all but the louder channel's
// excess) or kept (Isolate: both channels at the quieter one's level); 0
// outside the tolerance.
double CentreShare(double levelDb, const CentreTolerance& tolerance);

// What a correction changes, as shares of all the in-phase energy in the
// band: positive is more taken as centre.
struct CorrectionEffect {
  double lead = 0.0;    // within kLeadReachDb of the estimate
  double others = 0.0;  // everything else
  // Where the energy newly taken from others sits (dB, right over left,
  // before the correction), when others > 0.
  double othersAtDb = 0.0;
};

CorrectionEffect EffectOfCorrection(const BalanceEstimate& estimate, double correctionDb,
                                    const CentreTolerance& tolerance);

}  // namespace corvane::cli
