/*
 * Turns a balance setting of auto, off or a number of dB into a request. For auto it measures the
 * lead's right-over-left level in a separate pass through the input, then decides the correction.
 * The texts and mode names built here describe the outcome; a correction in dB becomes a pair of
 * gains.
 */
#include "balance_correction.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "audio_file.h"
#include "cli_error.h"
#include "interrupt.h"
#include "parameter_set.h"

namespace corvane::cli {
namespace {

std::string Db(double db) {
  char text[32];
  std::snprintf(text, sizeof text, "%+.1f dB", db);
  return text;
}

const char* Side(double db) { return db > 0.0 ? "right" : "left"; }

}  // namespace

std::optional<BalanceRequest> ParseBalance(const std::string& text) {
  if (text == "auto") return BalanceRequest{BalanceMode::kAuto, 0.0};
  if (text == "off") return BalanceRequest{BalanceMode::kOff, 0.0};
  double db = 0.0;
  if (!ParseNumber(text, db) || std::fabs(db) > kMaxGivenBalanceDb) return std::nullopt;
  // Adding 0.0 turns a parsed -0 into +0, so Db's "%+.1f" prints +0.0 rather than -0.0.
  return BalanceRequest{BalanceMode::kGiven, db + 0.0};
}

double AutoCorrection(const BalanceEstimate& estimate) {
  // The estimate becomes the correction only when a lead was found with enough share, and its
  // offset is past the threshold but not beyond the maximum. Otherwise the result is 0.
  if (!estimate.found || estimate.share < kAutoMinShare) return 0.0;
  const double off = std::fabs(estimate.rightOverLeftDb);
  if (off <= kAutoThresholdDb || off > kAutoMaxDb) return 0.0;
  return estimate.rightOverLeftDb;
}

BalanceGains CentringGains(double db) {
  // The gains split the correction evenly and multiply to 1: for +6 dB they are about 1.413 and
  // 0.708, a ratio of about 2, or 6 dB.
  return {static_cast<float>(std::pow(10.0, db / 40.0)), static_cast<float>(std::pow(10.0, -db / 40.0))};
}

bool CanReadTwice(const std::string& path) {
  struct stat st;
  // Only a regular file qualifies. A failed stat, a pipe or a device count as not readable twice.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

BalanceEstimate MeasureLeadBalance(const std::string& path, std::int64_t start, std::int64_t frames) {
  AudioInput in(path);
  in.Skip(start);
  LeadBalanceEstimator estimator(in.SampleRate());
  constexpr std::int64_t kChunk = 16384;
  std::vector<float> buffer(2 * kChunk);
  std::int64_t remaining = frames;
  while (remaining != 0) {
    if (InterruptRequested()) throw Interrupted();
    // A negative `frames` reads to the end, since remaining only shrinks while positive; zero
    // reads nothing.
    const std::int64_t want = remaining < 0 ? kChunk : std::min(kChunk, remaining);
    const std::int64_t got = in.Read(buffer.data(), want);
    if (got <= 0) break;
    estimator.Add(buffer.data(), got);
    if (remaining > 0) remaining -= got;
  }
  return estimator.Result();
}

BalanceOutcome DecideBalance(const BalanceRequest& request, const std::string& path, std::int64_t start,
                             std::int64_t frames) {
  BalanceOutcome outcome;
  outcome.mode = request.mode;
  if (request.mode == BalanceMode::kGiven) {
    outcome.correctedDb = request.givenDb;
  } else if (request.mode == BalanceMode::kAuto) {
    if (!CanReadTwice(path)) {
      outcome.mode = BalanceMode::kOff;
      outcome.note = "it cannot be read twice (a pipe or standard input)";
    } else {
      outcome.estimate = MeasureLeadBalance(path, start, frames);
      outcome.correctedDb = AutoCorrection(*outcome.estimate);
    }
  }
  return outcome;
}

std::string BalanceText(const BalanceOutcome& o) {
  if (o.mode == BalanceMode::kGiven) {
    return o.Corrected() ? "lead taken as " + Db(o.correctedDb) + " (" + Side(o.correctedDb) + "), corrected"
                         : "lead taken as centred";
  }
  if (o.mode == BalanceMode::kOff) {
    return o.note.empty() ? "balance off" : "balance off: " + o.note;
  }
  if (!o.estimate || !o.estimate->found) return "no lead found to balance";
  const double db = o.estimate->rightOverLeftDb;
  if (o.Corrected()) return "lead " + Db(db) + " (" + Side(db) + "), corrected";
  if (std::fabs(db) <= kAutoThresholdDb) return "lead " + Db(db) + ", centred enough";
  return "strongest source " + Db(db) + " (" + Side(db) + "), not taken for the lead";
}

const char* BalanceModeName(BalanceMode mode) {
  switch (mode) {
    case BalanceMode::kAuto:
      return "auto";
    case BalanceMode::kOff:
      return "off";
    case BalanceMode::kGiven:
      return "given";
  }
  return "off";
}

}  // namespace corvane::cli
