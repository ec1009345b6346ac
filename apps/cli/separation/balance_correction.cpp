/*
 * Implements the --balance decision for one file. DecideBalance either takes a given offset or,
 * for auto on a regular file, measures the lead's position with MeasureLeadBalance. It then runs
 * DecideAuto's tests in a fixed order, the last being the guard's effect figures. Only a
 * kCorrected decision yields a non-zero correctedDb, which CentringGains turns into per-channel
 * gains. The rest turns outcomes into the result line and the names used in the JSON summary.
 */
#include "separation/balance_correction.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "audio/audio_file.h"
#include "commands/cli_error.h"
#include "batch/interrupt.h"
#include "commands/parameter_set.h"

namespace corvane::cli {
namespace {

// The sign is always shown, with one decimal, so 1.74 prints as "+1.7 dB".
std::string Db(double db) {
  char text[32];
  std::snprintf(text, sizeof text, "%+.1f dB", db);
  return text;
}

// Zero would read "left", but the callers pass it only non-zero values: a corrected given offset,
// or an auto estimate past the threshold.
const char* Side(double db) { return db > 0.0 ? "right" : "left"; }

}  // namespace

std::optional<BalanceRequest> ParseBalance(const std::string& text) {
  if (text == "auto") return BalanceRequest{BalanceMode::kAuto, 0.0};
  if (text == "off") return BalanceRequest{BalanceMode::kOff, 0.0};
  double db = 0.0;
  // The limit is inclusive, so -12 and 12 are accepted.
  if (!ParseNumber(text, db) || std::fabs(db) > kMaxGivenBalanceDb) return std::nullopt;
  // Adding 0.0 turns -0.0 into +0.0, so "--balance -0" prints as "+0.0 dB".
  return BalanceRequest{BalanceMode::kGiven, db + 0.0};
}

AutoDecision DecideAuto(const BalanceEstimate& estimate, const CentreTolerance& tolerance) {
  AutoDecision d;
  // An estimate with nothing found keeps the defaults: reason kNoLead and a correction of 0.
  if (!estimate.found) return d;
  const double off = std::fabs(estimate.rightOverLeftDb);
  // The first failing test gives the reason. A short excerpt is therefore reported as too short
  // even when its lead looks centred.
  if (estimate.Seconds() < kAutoMinSeconds) {
    d.reason = AutoReason::kTooShort;
  } else if (off <= kAutoThresholdDb) {
    d.reason = AutoReason::kCentred;
  } else if (off > kAutoMaxDb) {
    d.reason = AutoReason::kTooFar;
  } else if (estimate.share < kAutoMinShare) {
    d.reason = AutoReason::kUnclear;
  } else {
    d.effect = EffectOfCorrection(estimate, estimate.rightOverLeftDb, tolerance);
    // The correction must take some of the lead (with the centre off it
    // changes nothing), and little of everything else.
    if (d.effect->lead > 0.0 && d.effect->others <= std::max(kAutoMaxOthers, d.effect->lead)) {
      d.reason = AutoReason::kCorrected;
      d.correctionDb = estimate.rightOverLeftDb;
    } else {
      d.reason = AutoReason::kWouldPull;
    }
  }
  return d;
}

// The left gain is 10^(db/40) and the right 10^(-db/40), and their product is 1. For db = 2 they
// are about 1.122 and 0.891, which lowers right over left by 2 dB.
BalanceGains CentringGains(double db) {
  return {static_cast<float>(std::pow(10.0, db / 40.0)),
          static_cast<float>(std::pow(10.0, -db / 40.0))};
}

// stat follows symlinks; pipes, devices and paths that cannot be stat'ed all give false.
bool CanReadTwice(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

BalanceEstimate MeasureLeadBalance(const std::string& path, std::int64_t start,
                                   std::int64_t frames) {
  // The first pass opens its own AudioInput, so the processing pass must read the file again.
  AudioInput in(path);
  in.Skip(start);
  LeadBalanceEstimator estimator(in.SampleRate());
  constexpr std::int64_t kChunk = 16384;
  // The buffer holds interleaved samples, two floats per frame.
  std::vector<float> buffer(2 * kChunk);
  std::int64_t remaining = frames;
  // With frames at -1, the loop runs until Read returns nothing.
  while (remaining != 0) {
    // The flag is checked once per chunk of 16384 frames, so a long first pass stops promptly on
    // Ctrl-C.
    if (InterruptRequested()) throw Interrupted();
    const std::int64_t want = remaining < 0 ? kChunk : std::min(kChunk, remaining);
    const std::int64_t got = in.Read(buffer.data(), want);
    if (got <= 0) break;
    estimator.Add(buffer.data(), got);
    if (remaining > 0) remaining -= got;
  }
  return estimator.Result();
}

BalanceOutcome DecideBalance(const BalanceRequest& request, const ParameterSet& parameters,
                             const std::string& path, std::int64_t start, std::int64_t frames) {
  BalanceOutcome outcome;
  outcome.mode = request.mode;
  // A given offset is applied without measuring; the estimate and decision stay empty.
  if (request.mode == BalanceMode::kGiven) {
    outcome.correctedDb = request.givenDb;
  } else if (request.mode == BalanceMode::kAuto) {
    // A non-regular input turns auto into off, with a note explaining why.
    if (!CanReadTwice(path)) {
      outcome.mode = BalanceMode::kOff;
      outcome.note = "it cannot be read twice (a pipe or standard input)";
    } else {
      outcome.estimate = MeasureLeadBalance(path, start, frames);
      outcome.decision =
          DecideAuto(*outcome.estimate, ToleranceFor(parameters, outcome.estimate->sampleRate));
      // This stays 0 unless the decision was kCorrected, because only that branch sets
      // correctionDb.
      outcome.correctedDb = outcome.decision->correctionDb;
    }
  }
  return outcome;
}

std::string BalanceText(const BalanceOutcome& o) {
  if (o.mode == BalanceMode::kGiven) {
    return o.Corrected()
               ? "lead taken as " + Db(o.correctedDb) + " (" + Side(o.correctedDb) + "), corrected"
               : "lead taken as centred";
  }
  if (o.mode == BalanceMode::kOff) {
    return o.note.empty() ? "balance off" : "balance off: " + o.note;
  }
  // An auto outcome without an estimate or a decision, or with nothing found, reports no lead.
  if (!o.estimate || !o.estimate->found || !o.decision) return "no lead found to balance";
  const double db = o.estimate->rightOverLeftDb;
  const std::string where = Db(db) + " (" + Side(db) + ")";
  char seconds[64];
  switch (o.decision->reason) {
    case AutoReason::kCorrected: return "lead " + where + ", corrected";
    // kNoLead falls through to the closing line below the switch.
    case AutoReason::kNoLead: break;
    case AutoReason::kTooShort:
      std::snprintf(seconds, sizeof seconds, "%.1f s is too short to place it (%g s at least)",
                    o.estimate->Seconds(), kAutoMinSeconds);
      return std::string("lead not balanced: ") + seconds;
    case AutoReason::kCentred: return "lead " + Db(db) + ", centred enough";
    case AutoReason::kTooFar: return "strongest source " + where + ", not taken for the lead";
    case AutoReason::kUnclear:
      return "no clear lead (strongest source " + where + "), not corrected";
    case AutoReason::kWouldPull:
      // A refusal with other sound at stake names that sound's level; otherwise the correction
      // took too little of the lead.
      if (o.decision->effect && o.decision->effect->others > 0.0) {
        return "lead " + where + ", not corrected: other sound at " +
               Db(o.decision->effect->othersAtDb) + " would be taken as centre with it";
      }
      return "lead " + where + ", not corrected: it would change too little";
  }
  return "no lead found to balance";
}

const char* BalanceModeName(BalanceMode mode) {
  switch (mode) {
    case BalanceMode::kAuto: return "auto";
    case BalanceMode::kOff: return "off";
    case BalanceMode::kGiven: return "given";
  }
  // This fallback covers values outside the enum, which the switch leaves unhandled.
  return "off";
}

const char* AutoReasonName(AutoReason reason) {
  switch (reason) {
    case AutoReason::kCorrected: return "corrected";
    case AutoReason::kNoLead: return "no-lead";
    case AutoReason::kTooShort: return "too-short";
    case AutoReason::kCentred: return "centred";
    case AutoReason::kTooFar: return "too-far";
    case AutoReason::kUnclear: return "unclear";
    case AutoReason::kWouldPull: return "would-pull-others";
  }
  return "no-lead";
}

}  // namespace corvane::cli
