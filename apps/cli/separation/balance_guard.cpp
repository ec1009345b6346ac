/*
 * Works out which level differences the effect treats as centre, how much of a bin's power it then
 * takes, and what a balance correction would change in that amount. ToleranceFor turns the
 * parameters into one tolerance, averaged over the bins the estimator analyses. CentreShare maps a
 * level difference to a share under that tolerance. EffectOfCorrection runs every histogram step
 * of a BalanceEstimate through CentreShare twice, once before and once after shifting it by the
 * correction, and splits the change between the lead and everything else.
 */
#include "separation/balance_guard.h"

#include <algorithm>
#include <cmath>

namespace corvane::cli {

CentreTolerance ToleranceFor(const ParameterSet& parameters, std::int64_t sampleRate) {
  CentreTolerance tolerance;
  const auto& v = parameters.values;
  tolerance.isolate = parameters.Isolate();
  // Without the centre switched on or a positive rate, the tolerance stays at 0 dB, so CentreShare
  // gives 0 for every level; isolate is set either way.
  if (!SwitchOn(v[kParamEnableCentre]) || sampleRate <= 0) return tolerance;
  const double width = v[kParamCentreWidth];
  const double bass = BassCutoffHzFromValue(v[kParamBassCutoff]);
  const double treble = TrebleCutoffHzFromValue(v[kParamTrebleCutoff]);
  // The negated tests also reject NaN. Requiring bass + 1 < treble keeps span positive for the
  // division below.
  if (!(width > 0.0) || !(bass + 1.0 < treble)) return tolerance;
  // The effect's profile across its band: 1 - s (1 - x) or 1 + s x, with x
  // the bin's place between the cut-offs on a log scale.
  const double s = 2.0 * v[kParamCentreProfile] - 1.0;
  const double l0 = std::log10(bass);
  const double span = std::log10(treble) - l0;
  const LeadBalanceEstimator::Band band = LeadBalanceEstimator::BandOf(sampleRate);
  double sum = 0.0;
  int count = 0;
  for (int k = band.lowBin; k <= band.highBin; ++k) {
    const double f = k * band.binHz;
    if (f < bass || f > treble) continue;
    const double x = (std::log10(f) - l0) / span;
    // With s = 0 every bin weighs 1. With s = 1 the weight runs from 0 at bass to 1 at treble, and
    // with s = -1 it runs from 1 at bass to 0 at treble.
    sum += s < 0.0 ? 1.0 + s * x : 1.0 - s * (1.0 - x);
    ++count;
  }
  if (count == 0) return tolerance;
  // For example, a width of 1 and a mean weight of 1 give ratio 2, so db = 6.02.
  const double ratio = 1.0 + width * sum / count;
  if (ratio > 1.0) tolerance.db = 20.0 * std::log10(ratio);
  return tolerance;
}

double CentreShare(double levelDb, const CentreTolerance& tolerance) {
  // This also returns 0 when the tolerance is 0 dB or the level is NaN.
  if (!(std::fabs(levelDb) < tolerance.db)) return 0.0;
  const double ratio = std::pow(10.0, std::fabs(levelDb) / 20.0);  // louder over quieter channel
  // A 3 dB difference gives ratio about 1.413 and ratio² about 1.995, so the share is 2 / 2.995 ≈
  // 0.668; at 0 dB the share is 1.
  if (tolerance.isolate) return 2.0 / (1.0 + ratio * ratio);
  // A 3 dB difference gives 1 − 0.171 / 2.995 ≈ 0.943; at 0 dB the share is 1.
  return 1.0 - (ratio - 1.0) * (ratio - 1.0) / (1.0 + ratio * ratio);
}

CorrectionEffect EffectOfCorrection(const BalanceEstimate& estimate, double correctionDb,
                                    const CentreTolerance& tolerance) {
  CorrectionEffect effect;
  double total = 0.0;
  double newly = 0.0;
  double newlyAt = 0.0;
  for (int s = 0; s < LeadBalanceEstimator::kSteps; ++s) {
    const double votes = estimate.votes[static_cast<std::size_t>(s)];
    if (!(votes > 0.0)) continue;
    total += votes;
    // The correction moves this step's energy from db to db − correctionDb. With a 2 dB
    // correction, a step at 2.5 dB is judged at 0.5 dB afterwards.
    const double db = LeadBalanceEstimator::StepCentre(s);
    const double change =
        votes * (CentreShare(db - correctionDb, tolerance) - CentreShare(db, tolerance));
    // Lead membership is judged at the estimate's position before the correction.
    if (std::fabs(db - estimate.rightOverLeftDb) <= kLeadReachDb) {
      effect.lead += change;
    } else {
      effect.others += change;
      // Only gains feed othersAtDb, as the gain-weighted mean position of the steps that newly
      // come into the centre.
      if (change > 0.0) {
        newly += change;
        newlyAt += change * db;
      }
    }
  }
  // The sums become shares of all the votes. With no votes, every field stays 0.
  if (total > 0.0) {
    effect.lead /= total;
    effect.others /= total;
  }
  if (newly > 0.0) effect.othersAtDb = newlyAt / newly;
  return effect;
}

}  // namespace corvane::cli
