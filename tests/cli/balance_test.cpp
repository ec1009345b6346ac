// The lead-balance correction of `corvane process`: the estimate of where a
// lead sits, on mixes whose lead position is known; the decision and the
// option's values; the guard against pulling another source into the
// centre with the lead; and through the program: --balance off is the
// effect's own output, a correction is aligned with the input and as long,
// an excerpt too short to decide and a pipe are not corrected and say so.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "separation/balance_correction.h"
#include "separation/balance_guard.h"
#include "support/cli_harness.h"
#include "params/named_presets.h"
#include "separation/lead_balance.h"

namespace corvane::cli {
namespace {

using clitest::Audio;
using clitest::RunCorvane;
using clitest::RunResult;
using clitest::ScratchDir;

// A sung-like lead: a gliding, vibrating fundamental from 180 to 330 Hz
// with harmonics up to 4 kHz under a vowel-like envelope, in phrases of
// 1.5 s with 0.5 s rests. Mono.
std::vector<double> Lead(int rate, std::int64_t frames) {
  std::vector<double> out(static_cast<std::size_t>(frames));
  double phase = 0.0;
  for (std::int64_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    const double note = 180.0 * std::pow(2.0, std::floor(std::fmod(t * 2.0, 7.0)) * 2.0 / 12.0);
    const double f0 = note * (1.0 + 0.01 * std::sin(2.0 * std::numbers::pi * 5.5 * t));
    phase += 2.0 * std::numbers::pi * f0 / rate;
    const double inPhrase = std::fmod(t, 2.0);
    const double envelope =
        inPhrase < 1.5 ? std::min(1.0, std::min(inPhrase, 1.5 - inPhrase) / 0.05) : 0.0;
    double sample = 0.0;
    for (int h = 1; h * f0 < 4000.0; ++h) {
      const double f = h * f0;
      const double formants = 1.0 / (1.0 + std::pow((f - 700.0) / 300.0, 2)) +
                              0.6 / (1.0 + std::pow((f - 1200.0) / 300.0, 2)) + 0.1;
      sample += formants / h * std::sin(h * phase);
    }
    out[static_cast<std::size_t>(i)] = envelope * sample;
  }
  return out;
}

// Plucked notes of a few harmonics, one every 0.3 s, on other pitches than
// the lead's. Mono.
std::vector<double> Plucks(int rate, std::int64_t frames, double base, unsigned seed) {
  std::vector<double> out(static_cast<std::size_t>(frames));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> step(0, 11);
  const std::int64_t every = static_cast<std::int64_t>(0.3 * rate);
  for (std::int64_t start = 0; start < frames; start += every) {
    const double f = base * std::pow(2.0, step(random) / 12.0);
    for (std::int64_t i = 0; i < every && start + i < frames; ++i) {
      const double t = static_cast<double>(i) / rate;
      double s = 0.0;
      for (int h = 1; h <= 6; ++h) s += std::sin(2.0 * std::numbers::pi * h * f * t) / h;
      out[static_cast<std::size_t>(start + i)] = s * std::exp(-t / 0.15);
    }
  }
  return out;
}

double Energy(const std::vector<double>& x) {
  double e = 0.0;
  for (double v : x) e += v * v;
  return e;
}

// A stereo mix: the lead `leadDb` off the centre (right over left), an
// instrument panned left, one panned right and a stereo noise bed whose
// channels are independent, each 4 to 8 dB below the lead.
std::vector<float> Mix(int rate, std::int64_t frames, double leadDb) {
  const std::vector<double> lead = Lead(rate, frames);
  const std::vector<double> left = Plucks(rate, frames, 330.0, 1);
  const std::vector<double> right = Plucks(rate, frames, 415.0, 2);
  const double leadEnergy = Energy(lead);
  const double leftGain = std::sqrt(leadEnergy / Energy(left)) * std::pow(10.0, -4.0 / 20.0);
  const double rightGain = std::sqrt(leadEnergy / Energy(right)) * std::pow(10.0, -5.0 / 20.0);
  const double ratio = std::pow(10.0, leadDb / 20.0);
  const double leadLeft = std::sqrt(2.0 / (1.0 + ratio * ratio));
  const double leadRight = leadLeft * ratio;
  std::mt19937 random(7);
  std::normal_distribution<double> noise(
      0.0, std::sqrt(leadEnergy / frames) * std::pow(10.0, -8.0 / 20.0));
  std::vector<float> out(static_cast<std::size_t>(2 * frames));
  for (std::int64_t i = 0; i < frames; ++i) {
    const std::size_t n = static_cast<std::size_t>(i);
    // The left instrument at -8 dB right over left, the right one at +9 dB.
    out[2 * n] = static_cast<float>(0.2 * (leadLeft * lead[n] + leftGain * left[n] +
                                           0.35 * rightGain * right[n] + noise(random)));
    out[2 * n + 1] = static_cast<float>(0.2 * (leadRight * lead[n] + 0.4 * leftGain * left[n] +
                                               rightGain * right[n] + noise(random)));
  }
  return out;
}

// Mix() with one more instrument on the lead's side, `neighbourDb` right
// over left, `levelDb` in energy against the lead: a piano panned near the
// singer.
std::vector<float> MixWithNeighbour(int rate, std::int64_t frames, double leadDb,
                                    double neighbourDb, double levelDb) {
  std::vector<float> out = Mix(rate, frames, leadDb);
  const std::vector<double> neighbour = Plucks(rate, frames, 262.0, 3);
  const double gain =
      std::sqrt(Energy(Lead(rate, frames)) / Energy(neighbour)) * std::pow(10.0, levelDb / 20.0);
  const double ratio = std::pow(10.0, neighbourDb / 20.0);
  const double left = std::sqrt(2.0 / (1.0 + ratio * ratio));
  for (std::int64_t i = 0; i < frames; ++i) {
    const std::size_t n = static_cast<std::size_t>(i);
    out[2 * n] += static_cast<float>(0.2 * gain * left * neighbour[n]);
    out[2 * n + 1] += static_cast<float>(0.2 * gain * left * ratio * neighbour[n]);
  }
  return out;
}

ParameterSet PresetValues(const char* name) {
  ParameterSet set;
  set.values = FindNamedPreset(name)->values;
  return set;
}

TEST(LeadBalanceEstimate, FindsTheLeadWithinAThirdOfADecibelAmongSideContent) {
  for (const int rate : {44100, 96000}) {
    for (const double db : {0.0, 1.5, -1.5, 3.0, -3.0}) {
      const std::int64_t frames = 8 * rate;
      const std::vector<float> mix = Mix(rate, frames, db);
      LeadBalanceEstimator estimator(rate);
      estimator.Add(mix.data(), frames);
      const BalanceEstimate estimate = estimator.Result();
      ASSERT_TRUE(estimate.found) << rate << " Hz, " << db << " dB";
      EXPECT_NEAR(estimate.rightOverLeftDb, db, 0.3) << rate << " Hz";
      EXPECT_GT(estimate.share, kAutoMinShare) << rate << " Hz, " << db << " dB";
      EXPECT_EQ(estimate.frames, frames);
    }
  }
}

TEST(LeadBalanceEstimate, PiecesOfAnySizeGiveTheSameEstimate) {
  const int rate = 48000;
  const std::int64_t frames = 3 * rate + 123;
  const std::vector<float> mix = Mix(rate, frames, 2.0);
  LeadBalanceEstimator whole(rate);
  whole.Add(mix.data(), frames);
  const BalanceEstimate expected = whole.Result();
  for (const std::int64_t piece : {1, 333, 2048, 5000}) {
    LeadBalanceEstimator pieces(rate);
    for (std::int64_t at = 0; at < frames; at += piece) {
      pieces.Add(mix.data() + 2 * at, std::min(piece, frames - at));
    }
    const BalanceEstimate got = pieces.Result();
    EXPECT_EQ(got.rightOverLeftDb, expected.rightOverLeftDb) << piece;
    EXPECT_EQ(got.share, expected.share) << piece;
  }
}

TEST(LeadBalanceEstimate, SilenceFindsNothingAndAShortExcerptStillCounts) {
  LeadBalanceEstimator silent(44100);
  const std::vector<float> zeros(2 * 10000, 0.0f);
  silent.Add(zeros.data(), 10000);
  EXPECT_FALSE(silent.Result().found);

  // Less than one frame (2048) of an off-centre lead: analysed padded.
  const std::vector<float> mix = Mix(44100, 44100, 2.0);
  LeadBalanceEstimator brief(44100);
  brief.Add(mix.data() + 2 * 2000, 1500);
  const BalanceEstimate estimate = brief.Result();
  EXPECT_TRUE(estimate.found);
  EXPECT_EQ(estimate.frames, 1500);
}

TEST(BalanceOption, ValuesAndTheDecisionOfAuto) {
  struct Case {
    const char* text;
    bool ok;
    BalanceMode mode;
    double db;
  };
  const Case cases[] = {
      {"auto", true, BalanceMode::kAuto, 0.0}, {"off", true, BalanceMode::kOff, 0.0},
      {"1.5", true, BalanceMode::kGiven, 1.5}, {"-3", true, BalanceMode::kGiven, -3.0},
      {"+2", true, BalanceMode::kGiven, 2.0},  {"12", true, BalanceMode::kGiven, 12.0},
      {"0", true, BalanceMode::kGiven, 0.0},   {"12.5", false, BalanceMode::kOff, 0.0},
      {"on", false, BalanceMode::kOff, 0.0},   {"", false, BalanceMode::kOff, 0.0},
      {"nan", false, BalanceMode::kOff, 0.0},  {"1.5dB", false, BalanceMode::kOff, 0.0},
  };
  for (const Case& c : cases) {
    const std::optional<BalanceRequest> request = ParseBalance(c.text);
    ASSERT_EQ(request.has_value(), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(request->mode, c.mode) << c.text;
    EXPECT_EQ(request->givenDb, c.db) << c.text;
  }

  // auto corrects a lead clearly found a little off the centre in a long
  // enough excerpt, and leaves alone a centred one, one that does not stand
  // out, a source so far off that it is an instrument, one measured in a
  // short excerpt, and any with the centre off (nothing would change).
  struct Decision {
    bool found;
    double db;
    double share;
    double seconds;
    bool centreOn;
    AutoReason reason;
  };
  const Decision decisions[] = {
      {true, 1.7, 0.5, 24.0, true, AutoReason::kCorrected},
      {true, -3.2, 0.5, 24.0, true, AutoReason::kCorrected},
      {true, 1.7, 0.5, 8.0, true, AutoReason::kCorrected},
      {true, 0.3, 0.5, 24.0, true, AutoReason::kCentred},
      {true, 6.0, 0.5, 24.0, true, AutoReason::kTooFar},
      {true, 1.7, 0.3, 24.0, true, AutoReason::kUnclear},
      {true, 1.7, 0.9, 7.9, true, AutoReason::kTooShort},
      {false, 1.7, 0.5, 24.0, true, AutoReason::kNoLead},
      {true, 1.7, 0.5, 24.0, false, AutoReason::kWouldPull},
  };
  for (const Decision& c : decisions) {
    BalanceEstimate e;
    e.found = c.found;
    e.rightOverLeftDb = c.db;
    e.share = c.share;
    e.sampleRate = 48000;
    e.frames = static_cast<std::int64_t>(c.seconds * 48000);
    // All the in-phase energy at the estimate: nothing else to pull in.
    e.votes.assign(LeadBalanceEstimator::kSteps, 0.0);
    e.votes[static_cast<std::size_t>((c.db + LeadBalanceEstimator::kRangeDb) /
                                     LeadBalanceEstimator::kStepDb)] = 1.0;
    ParameterSet parameters = PresetValues("karaoke");
    parameters.values[kParamEnableCentre] = c.centreOn ? 1.0f : 0.0f;
    const AutoDecision d = DecideAuto(e, ToleranceFor(parameters, 48000));
    EXPECT_EQ(d.reason, c.reason) << c.db << " dB, share " << c.share << ", " << c.seconds << " s";
    EXPECT_EQ(d.correctionDb, c.reason == AutoReason::kCorrected ? c.db : 0.0) << c.db;
  }

  // The gains centre the lead and keep its power.
  for (const double db : {-3.0, 0.7, 2.5}) {
    const BalanceGains g = CentringGains(db);
    const double ratio = std::pow(10.0, db / 20.0);
    EXPECT_NEAR(20.0 * std::log10(g.right * ratio / g.left), 0.0, 1e-5) << db;
    EXPECT_NEAR(static_cast<double>(g.left) * g.right, 1.0, 1e-6) << db;
  }
}

// The guard, on mixes of a lead 2.5 dB right of the centre: another
// instrument on its side, just outside a preset's level tolerance (karaoke
// and vocals take up to about 4-5 dB as centre), would be pulled inside it
// by centring the lead, so auto leaves the song alone and says where that
// sound is. The plain lead is still corrected, and so is one whose
// neighbour is on the other side (the correction moves it away from the
// centre), too weak to matter, or outside what the preset would take as
// centre even after the correction (the effect's defaults: 1.4 dB).
TEST(BalanceGuard, AutoLeavesALeadAloneWhenCentringItPullsAnotherSourceIn) {
  struct Case {
    const char* preset;
    std::optional<double> neighbourDb;
    double levelDb;
    AutoReason reason;
  };
  const Case cases[] = {
      {"karaoke", std::nullopt, 0.0, AutoReason::kCorrected},
      {"karaoke", 5.5, -2.0, AutoReason::kWouldPull},
      {"karaoke", -1.0, -2.0, AutoReason::kCorrected},
      {"karaoke", 5.5, -30.0, AutoReason::kCorrected},
      {"vocals", std::nullopt, 0.0, AutoReason::kCorrected},
      {"vocals", 5.0, -2.0, AutoReason::kWouldPull},
      {"default", std::nullopt, 0.0, AutoReason::kCorrected},
      // Within the default's narrow tolerance nothing further off than the
      // lead's own spread comes in with it.
      {"default", 4.5, -2.0, AutoReason::kCorrected},
  };
  const int rate = 44100;
  const std::int64_t frames = 10 * rate;
  for (const Case& c : cases) {
    const std::vector<float> mix =
        c.neighbourDb ? MixWithNeighbour(rate, frames, 2.5, *c.neighbourDb, c.levelDb)
                      : Mix(rate, frames, 2.5);
    LeadBalanceEstimator estimator(rate);
    estimator.Add(mix.data(), frames);
    const BalanceEstimate estimate = estimator.Result();
    const std::string what = std::string(c.preset) + ", neighbour at " +
                             (c.neighbourDb ? std::to_string(*c.neighbourDb) : std::string("none"));
    ASSERT_NEAR(estimate.rightOverLeftDb, 2.5, 0.3) << what;
    const AutoDecision d = DecideAuto(estimate, ToleranceFor(PresetValues(c.preset), rate));
    EXPECT_EQ(d.reason, c.reason) << what;
    ASSERT_TRUE(d.effect.has_value()) << what;
    EXPECT_GT(d.effect->lead, 0.0) << what;
    if (c.reason == AutoReason::kWouldPull) {
      EXPECT_EQ(d.correctionDb, 0.0) << what;
      EXPECT_GT(d.effect->others, d.effect->lead) << what;
      EXPECT_NEAR(d.effect->othersAtDb, *c.neighbourDb, 0.5) << what;
    } else {
      EXPECT_EQ(d.correctionDb, estimate.rightOverLeftDb) << what;
    }
  }
}

Audio StereoMix(int rate, double seconds, double leadDb) {
  Audio audio;
  audio.sampleRate = rate;
  audio.channels = 2;
  audio.samples = Mix(rate, static_cast<std::int64_t>(seconds * rate), leadDb);
  return audio;
}

nlohmann::json Summary(const RunResult& run) {
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return nlohmann::json::parse(run.out.substr(0, run.out.find('\n')));
}

// --balance off hands the effect the input untouched: the same samples as
// a run that never had a balance stage, which a given 0 dB also is.
TEST(BalanceCorrection, OffIsTheEffectsOwnOutput) {
  ScratchDir dir;
  clitest::WriteAudio(dir / "in.wav", StereoMix(44100, 3.0, 2.0), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  const nlohmann::json off =
      Summary(RunCorvane({"process", dir / "in.wav", "-o", dir / "off.wav", "--balance", "off",
                          "--preset", "default", "--json", "--quiet"}));
  EXPECT_EQ(off["balance"], "off");
  EXPECT_EQ(off["balance_corrected_db"], 0.0);
  EXPECT_TRUE(off["balance_estimate_db"].is_null());
  const nlohmann::json zero =
      Summary(RunCorvane({"process", dir / "in.wav", "-o", dir / "zero.wav", "--balance", "0",
                          "--preset", "default", "--json", "--quiet"}));
  EXPECT_EQ(zero["balance"], "given");
  // The demo runs the effect with no balance stage at all.
  ASSERT_EQ(RunCorvane({"demo", dir / "demo", "--quiet"}).exitCode, 0);
  ASSERT_EQ(RunCorvane({"process", dir / "demo/demo-mix.wav", "-o", dir / "demo-off.wav",
                        "--balance", "off", "--preset", "default", "--quiet"})
                .exitCode,
            0);
  EXPECT_EQ(clitest::ReadAudio(dir / "demo-off.wav").samples,
            clitest::ReadAudio(dir / "demo/demo-mix.karaoke.wav").samples);
  EXPECT_EQ(clitest::ReadAudio(dir / "off.wav").samples,
            clitest::ReadAudio(dir / "zero.wav").samples);
}

// A lead 2 dB right of the centre: auto finds it and corrects it, which
// takes out much more of it; the corrected output is as long as the input
// and aligned with it (what the effect leaves alone comes back in place).
TEST(BalanceCorrection, AutoCentresTheLeadAndKeepsTheOutputAligned) {
  ScratchDir dir;
  const int rate = 44100;
  Audio mix = StereoMix(rate, 9.0, 2.0);
  clitest::WriteAudio(dir / "in.wav", mix, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  const nlohmann::json automatic =
      Summary(RunCorvane({"process", dir / "in.wav", "-o", dir / "auto.wav", "--preset", "default",
                          "--json", "--quiet"}));
  EXPECT_EQ(automatic["balance"], "auto");
  EXPECT_NEAR(automatic["balance_estimate_db"].get<double>(), 2.0, 0.3);
  EXPECT_EQ(automatic["balance_corrected_db"], automatic["balance_estimate_db"]);
  Summary(RunCorvane({"process", dir / "in.wav", "-o", dir / "off.wav", "--preset", "default",
                      "--balance", "off", "--json", "--quiet"}));

  // The lead alone through both: the corrected run removes it far better.
  Audio lead = mix;
  const std::vector<double> line = Lead(rate, mix.Frames());
  const double ratio = std::pow(10.0, 2.0 / 20.0);
  const double left = std::sqrt(2.0 / (1.0 + ratio * ratio));
  for (std::int64_t i = 0; i < mix.Frames(); ++i) {
    lead.samples[static_cast<std::size_t>(2 * i)] =
        static_cast<float>(0.2 * left * line[static_cast<std::size_t>(i)]);
    lead.samples[static_cast<std::size_t>(2 * i + 1)] =
        static_cast<float>(0.2 * left * ratio * line[static_cast<std::size_t>(i)]);
  }
  clitest::WriteAudio(dir / "lead.wav", lead, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  for (const char* balance : {"2", "off"}) {
    ASSERT_EQ(RunCorvane({"process", dir / "lead.wav", "-o",
                          dir / (std::string("lead-") + balance + ".wav"), "--preset", "default",
                          "--balance", balance, "--quiet"})
                  .exitCode,
              0);
  }
  const Audio corrected = clitest::ReadAudio(dir / "lead-2.wav");
  const Audio plain = clitest::ReadAudio(dir / "lead-off.wav");
  ASSERT_EQ(corrected.Frames(), lead.Frames());
  const std::int64_t from = rate / 2;
  const std::int64_t to = lead.Frames() - rate / 2;
  const double inLevel = clitest::Rms(lead, from, to);
  EXPECT_GT(clitest::Db(inLevel / clitest::Rms(corrected, from, to)),
            clitest::Db(inLevel / clitest::Rms(plain, from, to)) + 10.0);

  // Alignment: a left-only tone is not in the centre, so Remove passes it;
  // corrected by 3 dB it still comes back sample for sample in place.
  Audio side = clitest::LeftOnlyTone(rate, 3 * rate + 77);
  clitest::WriteAudio(dir / "side.wav", side, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  for (const char* balance : {"3", "-3"}) {
    ASSERT_EQ(RunCorvane({"process", dir / "side.wav", "-o", dir / "side-out.wav", "--preset",
                          "default", "--balance", balance, "--quiet", "--force"})
                  .exitCode,
              0);
    const Audio out = clitest::ReadAudio(dir / "side-out.wav");
    ASSERT_EQ(out.Frames(), side.Frames()) << balance;
    double worst = 0.0;
    for (std::size_t i = 0; i < side.samples.size(); ++i) {
      worst = std::max(worst, static_cast<double>(std::fabs(out.samples[i] - side.samples[i])));
    }
    EXPECT_LT(worst, 1e-3) << balance;
  }
}

// Through the program, with the preset for files (karaoke): the song with a
// piano-like neighbour is left as it is (the output is the effect's own),
// and the fixture shows why: forcing the correction would take out that
// instrument, which without it passes untouched.
TEST(BalanceGuard, TheProgramLeavesTheNeighbourInPlace) {
  ScratchDir dir;
  const int rate = 44100;
  const std::int64_t frames = 9 * rate;
  Audio mix;
  mix.sampleRate = rate;
  mix.channels = 2;
  mix.samples = MixWithNeighbour(rate, frames, 2.5, 5.5, -2.0);
  clitest::WriteAudio(dir / "in.wav", mix, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  const RunResult run = RunCorvane({"process", dir / "in.wav", "-o", dir / "auto.wav", "--json"});
  const nlohmann::json summary = Summary(run);
  EXPECT_EQ(summary["balance_decision"], "would-pull-others");
  EXPECT_EQ(summary["balance_corrected_db"], 0.0);
  EXPECT_NEAR(summary["balance_estimate_db"].get<double>(), 2.5, 0.3);
  EXPECT_NE(run.err.find("(right), not corrected: other sound at +5."), std::string::npos)
      << run.err;
  ASSERT_EQ(
      RunCorvane({"process", dir / "in.wav", "-o", dir / "off.wav", "--balance", "off", "--quiet"})
          .exitCode,
      0);
  EXPECT_EQ(clitest::ReadAudio(dir / "auto.wav").samples,
            clitest::ReadAudio(dir / "off.wav").samples);

  // The neighbour alone, as the mix has it.
  Audio neighbour = mix;
  const std::vector<float> without = Mix(rate, frames, 2.5);
  for (std::size_t i = 0; i < neighbour.samples.size(); ++i) neighbour.samples[i] -= without[i];
  clitest::WriteAudio(dir / "neighbour.wav", neighbour, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  // The effect's own output (--refine off): what the correction does to the
  // instrument in the effect itself.
  for (const char* balance : {"2.5", "off"}) {
    ASSERT_EQ(RunCorvane({"process", dir / "neighbour.wav", "-o",
                          dir / (std::string("n-") + balance + ".wav"), "--balance", balance,
                          "--quiet", "--refine", "off"})
                  .exitCode,
              0);
  }
  const std::int64_t from = rate / 2;
  const std::int64_t to = frames - rate / 2;
  const double in = clitest::Rms(neighbour, from, to);
  const double kept =
      clitest::Db(in / clitest::Rms(clitest::ReadAudio(dir / "n-off.wav"), from, to));
  const double pulled =
      clitest::Db(in / clitest::Rms(clitest::ReadAudio(dir / "n-2.5.wav"), from, to));
  EXPECT_LT(kept, 3.0);
  EXPECT_GT(pulled, kept + 6.0);
}

// An excerpt shorter than kAutoMinSeconds is not enough to place a lead
// (a phrase of an instrument can outweigh it): auto measures it, says so
// and corrects nothing; the whole file is corrected.
TEST(BalanceCorrection, AShortExcerptIsNotCorrected) {
  ScratchDir dir;
  clitest::WriteAudio(dir / "in.wav", StereoMix(44100, 9.0, 2.0), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  const RunResult excerpt = RunCorvane({"process", dir / "in.wav", "-o", dir / "excerpt.wav",
                                        "--start", "1", "--duration", "5", "--json"});
  const nlohmann::json summary = Summary(excerpt);
  EXPECT_EQ(summary["balance_decision"], "too-short");
  EXPECT_EQ(summary["balance_corrected_db"], 0.0);
  EXPECT_NE(excerpt.err.find("; lead not balanced: 5.0 s is too short to place it (8 s at least)"),
            std::string::npos)
      << excerpt.err;
  const nlohmann::json whole =
      Summary(RunCorvane({"process", dir / "in.wav", "-o", dir / "whole.wav", "--json"}));
  EXPECT_EQ(whole["balance_decision"], "corrected");
  EXPECT_NEAR(whole["balance_corrected_db"].get<double>(), 2.0, 0.3);
}

// A 16-bit file corrected reaches the effect as float and is written back
// as 16-bit of the same length; the result line says what was done.
TEST(BalanceCorrection, SixteenBitFilesAndTheResultLine) {
  ScratchDir dir;
  clitest::WriteAudio(dir / "in.wav", StereoMix(48000, 9.0, -2.5),
                      SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  // Without refinement, which would take any file to float.
  const RunResult run =
      RunCorvane({"process", dir / "in.wav", "-o", dir / "out.wav", "--json", "--refine", "off"});
  const nlohmann::json summary = Summary(run);
  EXPECT_EQ(summary["sample_format"], "float32");
  EXPECT_NEAR(summary["balance_corrected_db"].get<double>(), -2.5, 0.3);
  EXPECT_EQ(summary["frames"], 9 * 48000);
  EXPECT_NE(run.err.find("; lead -2."), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("(left), corrected"), std::string::npos) << run.err;
  const Audio out = clitest::ReadAudio(dir / "out.wav");
  EXPECT_EQ(out.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
  EXPECT_EQ(out.Frames(), 9 * 48000);

  const RunResult off = RunCorvane({"process", dir / "in.wav", "-o", dir / "off.wav", "--balance",
                                    "off", "--json", "--refine", "off"});
  EXPECT_EQ(Summary(off)["sample_format"], "pcm16");
  EXPECT_NE(off.err.find("; balance off"), std::string::npos) << off.err;
}

// A pipe cannot be read twice: auto is off there and says why; a given
// value still applies.
TEST(BalanceCorrection, APipeIsNotMeasured) {
  ScratchDir dir;
  clitest::WriteAudio(dir / "in.wav", StereoMix(44100, 2.0, 2.0), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  const std::string wav = clitest::ReadText(dir / "in.wav");
  for (const char* balance : {"auto", "2"}) {
    const std::string fifo = dir / (std::string("pipe-") + balance);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const pid_t writer = ::fork();
    if (writer == 0) {
      clitest::WriteText(fifo, wav);
      ::_exit(0);
    }
    const RunResult run =
        RunCorvane({"process", fifo, "-o", dir / (std::string("out-") + balance + ".wav"),
                    "--balance", balance, "--json"});
    int status = 0;
    ::waitpid(writer, &status, 0);
    const nlohmann::json summary = Summary(run);
    if (std::string(balance) == "auto") {
      EXPECT_EQ(summary["balance"], "off");
      EXPECT_EQ(summary["balance_corrected_db"], 0.0);
      EXPECT_NE(summary["balance_note"].get<std::string>().find("cannot be read twice"),
                std::string::npos);
      EXPECT_NE(run.err.find("balance off: it cannot be read twice"), std::string::npos) << run.err;
    } else {
      EXPECT_EQ(summary["balance"], "given");
      EXPECT_EQ(summary["balance_corrected_db"], 2.0);
    }
    EXPECT_EQ(summary["frames"], 2 * 44100);
  }
}

// Without --preset, process starts from the built-in preset of its mode
// and says so; --preset default is the effect's own values.
TEST(DefaultPreset, ProcessWithoutAPresetAnnouncesTheOneItUses) {
  ScratchDir dir;
  clitest::WriteAudio(dir / "in.wav", StereoMix(44100, 2.0, 0.0), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  struct Case {
    std::vector<std::string> options;
    std::string preset;
    std::string line;
  };
  const std::vector<Case> cases = {
      {{}, "karaoke", "; preset karaoke (the default for Remove)"},
      {{"--mode", "isolate"}, "vocals", "; preset vocals (the default for Isolate)"},
      {{"--set", "Mode=1"}, "vocals", "; preset vocals (the default for Isolate)"},
      {{"--preset", "default"}, "default", "; preset default;"},
      {{"--preset", "karaoke-gentle"}, "karaoke-gentle", "; preset karaoke-gentle;"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string out = dir / ("out" + std::to_string(n++) + ".wav");
    std::vector<std::string> args = {"process", dir / "in.wav", "-o", out, "--json"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const RunResult run = RunCorvane(args);
    const nlohmann::json summary = Summary(run);
    EXPECT_EQ(summary["preset"], c.preset);
    EXPECT_EQ(summary["preset_is_default"], c.options.empty() || c.options[0] != "--preset");
    EXPECT_NE(run.err.find(c.line), std::string::npos) << run.err;
  }
  // The default preset's output is the named preset's, options on top too.
  const std::vector<std::vector<std::string>> same = {{"--lifter", "off"},
                                                      {"--preset", "karaoke", "--lifter", "off"}};
  for (std::size_t i = 0; i < same.size(); ++i) {
    std::vector<std::string> args = {
        "process", dir / "in.wav", "-o", dir / ("same" + std::to_string(i) + ".wav"),
        "--quiet", "--balance",    "off"};
    args.insert(args.end(), same[i].begin(), same[i].end());
    ASSERT_EQ(RunCorvane(args).exitCode, 0);
  }
  EXPECT_EQ(clitest::ReadAudio(dir / "same0.wav").samples,
            clitest::ReadAudio(dir / "same1.wav").samples);
}

}  // namespace
}  // namespace corvane::cli
