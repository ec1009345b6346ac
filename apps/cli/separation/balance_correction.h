// The lead-balance correction of `corvane process`: a lead that sits a
// little off the centre is centred before the effect and put back after.
//
// `--balance auto` (the default) measures the lead's position in a first
// pass over the input, or over its --start/--duration excerpt
// (lead_balance.h), and corrects it only when the measure is sound and the
// correction cannot hurt:
// - at least kAutoMinSeconds of audio were measured (in a shorter excerpt
//   an instrument's phrase can outweigh the lead);
// - the lead is more than kAutoThresholdDb and at most kAutoMaxDb off the
//   centre (further off, the strongest source is taken for an instrument
//   panned there, not for a lead);
// - it stands out clearly: kAutoMinShare of the in-phase energy lies within
//   1 dB of it;
// - centring it does not make the effect take other sound as centre
//   (balance_guard.h): another source on the lead's side that the
//   correction would pull inside the effect's level tolerance stays out of
//   the centre, so auto leaves the song alone. What the correction newly
//   takes of others may be at most what it takes of the lead, or
//   kAutoMaxOthers of the in-phase energy: the lead's own spread and the
//   bins it shares with instruments move too (2 % in a plain mix of a lead
//   and instruments panned well away), and the corrections that helped on
//   the songs the thresholds were set on took at most 1.8 %.
// `--balance DB` corrects a lead that far off (positive: right of the
// centre) without measuring, and `--balance off` hands the effect the input
// as it is. An input that cannot be read twice (standard input, a pipe, a
// device) is never measured: auto becomes off there, and the result says
// so.
//
// The correction scales the left channel by 10^(DB/40) and the right one by
// 10^(-DB/40), which puts the lead at the same level in both with its power
// kept, and scales the effect's output back by the inverse gains. The gains
// are constant, so the output stays aligned with the input sample for
// sample and as long. A corrected stream reaches the effect as 32-bit
// float, also from a 16-bit file. Any thread; MeasureLeadBalance on the
// thread that processes the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "separation/balance_guard.h"
#include "separation/lead_balance.h"
#include "commands/parameter_set.h"

namespace corvane::cli {

enum class BalanceMode { kAuto, kOff, kGiven };

struct BalanceRequest {
  BalanceMode mode = BalanceMode::kAuto;
  double givenDb = 0.0;  // kGiven: the lead's position, right over left
};

inline constexpr double kMaxGivenBalanceDb = 12.0;
inline constexpr double kAutoThresholdDb = 0.5;
inline constexpr double kAutoMaxDb = 4.0;
inline constexpr double kAutoMinShare = 0.35;
inline constexpr double kAutoMinSeconds = 8.0;
inline constexpr double kAutoMaxOthers = 0.045;

// "auto", "off" or a number of dB from -12 to 12; nullopt for anything else.
std::optional<BalanceRequest> ParseBalance(const std::string& text);

// Why auto corrected or did not.
enum class AutoReason {
  kCorrected,
  kNoLead,     // nothing in phase in the band
  kTooShort,   // less than kAutoMinSeconds measured
  kCentred,    // within kAutoThresholdDb of the centre
  kTooFar,     // beyond kAutoMaxDb: an instrument
  kUnclear,    // less than kAutoMinShare near the peak
  kWouldPull,  // the correction would take others as centre
};

struct AutoDecision {
  double correctionDb = 0.0;
  AutoReason reason = AutoReason::kNoLead;
  // What a correction by the estimate would do (the guard's figures), once
  // the estimate passed every other test.
  std::optional<CorrectionEffect> effect;
};

// The decision of auto for an estimate and what the effect takes as centre.
AutoDecision DecideAuto(const BalanceEstimate& estimate, const CentreTolerance& tolerance);

// What was decided for one file.
struct BalanceOutcome {
  BalanceMode mode = BalanceMode::kOff;
  std::optional<BalanceEstimate> estimate;  // auto on an input read twice
  std::optional<AutoDecision> decision;     // with the estimate
  double correctedDb = 0.0;                 // 0: the input reached the effect as it is
  std::string note;                         // why auto could not measure, or empty

  bool Corrected() const { return correctedDb != 0.0; }
};

// Channel gains that centre a lead `db` off the centre (right over left).
struct BalanceGains {
  float left = 1.0f;
  float right = 1.0f;
};
BalanceGains CentringGains(double db);

// Whether `path` can be read a second time (a regular file).
bool CanReadTwice(const std::string& path);

// The first pass: the estimate over `frames` frames (-1: to the end) from
// `start` on. Throws FileError as AudioInput does, Interrupted on Ctrl-C.
BalanceEstimate MeasureLeadBalance(const std::string& path, std::int64_t start,
                                   std::int64_t frames);

// The whole decision for one input processed with `parameters`.
BalanceOutcome DecideBalance(const BalanceRequest& request, const ParameterSet& parameters,
                             const std::string& path, std::int64_t start, std::int64_t frames);

// For the result line: "lead +1.7 dB (right), corrected", "balance off", ...
std::string BalanceText(const BalanceOutcome& outcome);

// "auto", "off" or "given".
const char* BalanceModeName(BalanceMode mode);

// For the JSON summary: "corrected", "no-lead", "too-short", "centred",
// "too-far", "unclear", "would-pull-others".
const char* AutoReasonName(AutoReason reason);

}  // namespace corvane::cli
