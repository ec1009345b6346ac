// `corvane process --refine on|off` as users run it: off is the effect's own
// output sample for sample (also from a 16-bit file, which then reaches the
// effect as 16-bit buffers); on, the output is as long as the input or
// excerpt and lines up with it at 44.1, 48 and 96 kHz, also split over two
// cores, and a centred line and side instruments come apart more cleanly
// than the effect alone parts them, measured against the parts the mix was
// made of. Presets may carry the setting; the option wins over them.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "audio/aligned_stream.h"
#include "audio/audio_file.h"
#include "support/cli_harness.h"
#include "params/named_presets.h"
#include "separation/effect_session.h"
#include "commands/parameter_set.h"

namespace corvane::cli {
namespace {

using clitest::Audio;
using clitest::RunCorvane;
using clitest::RunResult;
using clitest::ScratchDir;

nlohmann::json Summary(const RunResult& run) {
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return nlohmann::json::parse(run.out.substr(0, run.out.find('\n')));
}

// A sung-like line in the centre: a gliding fundamental from 200 to 400 Hz
// with vibrato and harmonics up to 5 kHz, in phrases with rests.
std::vector<double> Voice(int rate, std::int64_t frames) {
  std::vector<double> out(static_cast<std::size_t>(frames));
  double phase = 0.0;
  for (std::int64_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    const double note = 200.0 * std::pow(2.0, std::floor(std::fmod(t * 2.5, 12.0)) / 12.0);
    phase += 2.0 * std::numbers::pi * note *
             (1.0 + 0.012 * std::sin(2.0 * std::numbers::pi * 5.0 * t)) / rate;
    const double inPhrase = std::fmod(t, 1.6);
    const double envelope =
        inPhrase < 1.3 ? std::min(1.0, std::min(inPhrase, 1.3 - inPhrase) / 0.04) : 0.0;
    double v = 0.0;
    for (int h = 1; h * note < 5000.0; ++h) {
      const double f = h * note;
      v += (1.0 / (1.0 + std::pow((f - 800.0) / 400.0, 2)) + 0.15) / h * std::sin(h * phase);
    }
    out[static_cast<std::size_t>(i)] = envelope * v;
  }
  return out;
}

// Plucked notes on other pitches, a new one every 0.25 s.
std::vector<double> Plucks(int rate, std::int64_t frames, double base, unsigned seed) {
  std::vector<double> out(static_cast<std::size_t>(frames));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> step(0, 11);
  const std::int64_t every = rate / 4;
  for (std::int64_t start = 0; start < frames; start += every) {
    const double f = base * std::pow(2.0, step(random) / 12.0);
    for (std::int64_t i = 0; i < every && start + i < frames; ++i) {
      const double t = static_cast<double>(i) / rate;
      double s = 0.0;
      for (int h = 1; h <= 8; ++h)
        s += std::exp(-t * (4.0 + h)) * std::sin(2.0 * std::numbers::pi * h * f * t) / h;
      out[static_cast<std::size_t>(start + i)] = s;
    }
  }
  return out;
}

// A tail of the voice in one channel: the voice through 0.6 s of decaying
// noise (a room's reflections), different in each channel.
std::vector<double> Tail(const std::vector<double>& voice, int rate, unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> white(0.0, 1.0);
  // Sparse reflections, one every 2 ms or so, decaying by 1/e in 0.15 s.
  std::vector<std::pair<std::size_t, double>> taps;
  std::uniform_int_distribution<int> gap(rate / 1000, 3 * rate / 1000);
  for (std::size_t at = static_cast<std::size_t>(rate / 100);
       at < static_cast<std::size_t>(0.6 * rate); at += static_cast<std::size_t>(gap(random))) {
    taps.emplace_back(at, white(random) * std::exp(-static_cast<double>(at) / (0.15 * rate)));
  }
  std::vector<double> out(voice.size(), 0.0);
  for (const auto& [delay, gain] : taps) {
    for (std::size_t i = delay; i < voice.size(); ++i) out[i] += gain * voice[i - delay];
  }
  return out;
}

double Energy(const std::vector<double>& x) {
  double e = 0.0;
  for (double v : x) e += v * v;
  return e;
}

struct Parts {
  Audio mix;
  Audio centre;  // the voice in the centre, with its tail
  Audio sides;   // everything else
};

// The voice in the centre with a wet room's tail 3 dB below it that
// differs between the channels (which the effect's decision per bin cannot
// follow, and which follows the voice in time),
// a plucked part mostly left, another mostly right, and a quiet stereo
// noise bed with independent channels.
Parts MakeParts(int rate, std::int64_t frames) {
  const std::vector<double> voice = Voice(rate, frames);
  const std::vector<double> tailLeft = Tail(voice, rate, 10);
  const std::vector<double> tailRight = Tail(voice, rate, 11);
  const double tailGain =
      std::sqrt(0.5 * Energy(voice) / (0.5 * (Energy(tailLeft) + Energy(tailRight))));
  const std::vector<double> left = Plucks(rate, frames, 330.0, 1);
  const std::vector<double> right = Plucks(rate, frames, 247.0, 2);
  std::mt19937 random(3);
  std::normal_distribution<double> noise(0.0, 0.01);
  Parts p;
  for (Audio* a : {&p.mix, &p.centre, &p.sides}) {
    a->sampleRate = rate;
    a->channels = 2;
    a->samples.resize(static_cast<std::size_t>(2 * frames));
  }
  for (std::int64_t i = 0; i < frames; ++i) {
    const auto n = static_cast<std::size_t>(i);
    const double vl = 0.15 * (voice[n] + tailGain * tailLeft[n]);
    const double vr = 0.15 * (voice[n] + tailGain * tailRight[n]);
    const double l = 0.16 * left[n] + 0.04 * right[n] + noise(random);
    const double r = 0.05 * left[n] + 0.16 * right[n] + noise(random);
    p.centre.samples[2 * n] = static_cast<float>(vl);
    p.centre.samples[2 * n + 1] = static_cast<float>(vr);
    p.sides.samples[2 * n] = static_cast<float>(l);
    p.sides.samples[2 * n + 1] = static_cast<float>(r);
    p.mix.samples[2 * n] = static_cast<float>(vl + l);
    p.mix.samples[2 * n + 1] = static_cast<float>(vr + r);
  }
  return p;
}

// The signal-to-distortion ratio of an output against the part it should
// be, in dB.
double Sdr(const Audio& output, const Audio& target) {
  double signal = 0.0, error = 0.0;
  for (std::size_t i = 0; i < target.samples.size(); ++i) {
    const double d = static_cast<double>(output.samples[i]) - target.samples[i];
    signal += static_cast<double>(target.samples[i]) * target.samples[i];
    error += d * d;
  }
  return 10.0 * std::log10(signal / error);
}

// The effect's output in this process, through the exports, aligned as the
// program aligns it.
std::vector<float> EffectOutput(const std::string& path, const ParameterSet& parameters) {
  AudioInput in(path);
  EffectSession session("test", in.SampleRate(), SampleFormat::kFloat32, parameters,
                        DriveMode::kDirect);
  std::vector<float> out;
  RunAligned<float>(
      session, [&](float* data, std::int64_t frames) { return in.Read(data, frames); },
      [&](const float* data, std::int64_t frames) {
        out.insert(out.end(), data, data + 2 * frames);
      },
      [](std::int64_t) { return true; });
  return out;
}

// --refine off is the effect's output as it was before the refinement stage
// existed: sample for sample, and a 16-bit file still reaches the effect as
// 16-bit buffers.
TEST(RefineOff, IsTheEffectsOwnOutput) {
  ScratchDir dir;
  const Parts parts = MakeParts(44100, 3 * 44100 + 101);
  clitest::WriteAudio(dir / "in.wav", parts.mix, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  // The karaoke preset without its lifter, whose silence floor comes from a
  // generator this test process shares with the others.
  const nlohmann::json off =
      Summary(RunCorvane({"process", dir / "in.wav", "-o", dir / "off.wav", "--refine", "off",
                          "--balance", "off", "--lifter", "off", "--json", "--quiet"}));
  EXPECT_EQ(off["refine"], false);
  EXPECT_EQ(off["latency_compensated"], 1280);
  ParameterSet karaoke;
  karaoke.values = FindNamedPreset("karaoke")->values;
  karaoke.values[kParamEnableLifter] = 0.0f;
  EXPECT_EQ(clitest::ReadAudio(dir / "off.wav").samples, EffectOutput(dir / "in.wav", karaoke));

  clitest::WriteAudio(dir / "in16.wav", parts.mix, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  const nlohmann::json pcm =
      Summary(RunCorvane({"process", dir / "in16.wav", "-o", dir / "off16.wav", "--refine", "off",
                          "--balance", "off", "--json", "--quiet"}));
  EXPECT_EQ(pcm["sample_format"], "pcm16");
  EXPECT_EQ(pcm["refine"], false);
}

struct AlignCase {
  int rate;
  std::int64_t frames;
  std::vector<std::string> options;
  std::int64_t expected;  // output frames
  std::int64_t from;      // the input frame the output starts at
};

// A part in the left channel alone is not in the centre: Remove with the
// effect's own values leaves it, Isolate's estimate holds almost none of
// it, so the refinement stage's mask is close to 1 and the part comes back
// in place, as long as the input or excerpt, at every rate factor, in
// pieces on two cores, from a 16-bit file (processed as float, written as
// 16-bit).
TEST(RefineOn, OutputIsAlignedAndAsLongAsTheInput) {
  const AlignCase cases[] = {
      {44100, 2 * 44100 + 77, {}, 2 * 44100 + 77, 0},
      {48000, 2 * 48000 + 1, {"-j", "2"}, 2 * 48000 + 1, 0},
      {96000, 96000 + 333, {}, 96000 + 333, 0},
      {44100, 3 * 44100, {"--start", "0.5", "--duration", "1.25"}, 55125, 22050},
      {44100, 5 * 44100 + 5, {"-j", "2", "--start", "1"}, 4 * 44100 + 5, 44100},
  };
  for (const AlignCase& c : cases) {
    for (const bool pcm16 : {false, true}) {
      SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.frames) + " frames" +
                   (c.options.empty() ? "" : ", " + c.options.front() + " " + c.options[1]) +
                   (pcm16 ? ", 16-bit" : ""));
      ScratchDir dir;
      Audio side = clitest::LeftOnlyTone(c.rate, c.frames);
      const int format = SF_FORMAT_WAV | (pcm16 ? SF_FORMAT_PCM_16 : SF_FORMAT_FLOAT);
      clitest::WriteAudio(dir / "in.wav", side, format);
      if (pcm16) side = clitest::ReadAudio(dir / "in.wav");
      std::vector<std::string> args = {
          "process", dir / "in.wav", "-o",      dir / "out.wav", "--json",
          "--quiet", "--preset",     "default", "--refine",      "on"};
      args.insert(args.end(), c.options.begin(), c.options.end());
      const nlohmann::json summary = Summary(RunCorvane(args));
      EXPECT_EQ(summary["refine"], true);
      EXPECT_EQ(summary["sample_format"], "float32");
      EXPECT_EQ(summary["frames"], c.expected);
      const Audio out = clitest::ReadAudio(dir / "out.wav");
      EXPECT_EQ(out.format, format);
      ASSERT_EQ(out.Frames(), c.expected);
      double worst = 0.0, peak = 0.0;
      for (std::int64_t i = 0; i < c.expected; ++i) {
        const double in = side.samples[static_cast<std::size_t>(2 * (c.from + i))];
        worst = std::max(worst, std::fabs(out.samples[static_cast<std::size_t>(2 * i)] - in));
        peak = std::max(peak, std::fabs(in));
      }
      EXPECT_LT(worst, 0.01 * peak);
    }
  }
}

// The mix of a centred voice and side instruments, both ways, with and
// without the refinement stage: refined, each output is closer to the part
// it should hold, the karaoke output a little (the plucks come and go
// faster than the Remove mask's smoothing), the vocal output clearly (the
// voice's tail, which the effect keeps with the sides, follows the voice).
TEST(RefineOn, SeparatesACentredLineAndSidePartsMoreCleanly) {
  ScratchDir dir;
  const Parts parts = MakeParts(44100, 8 * 44100);
  clitest::WriteAudio(dir / "mix.wav", parts.mix, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  for (const auto& [mode, margin] :
       {std::pair<std::string, double>{"remove", 0.1}, {"isolate", 1.5}}) {
    double sdr[2] = {};
    for (const bool refine : {false, true}) {
      const std::string out = dir / (mode + (refine ? "-on.wav" : "-off.wav"));
      const nlohmann::json summary =
          Summary(RunCorvane({"process", dir / "mix.wav", "-o", out, "--mode", mode, "--refine",
                              refine ? "on" : "off", "--json", "--quiet"}));
      EXPECT_EQ(summary["refine"], refine);
      sdr[refine] = Sdr(clitest::ReadAudio(out), mode == "remove" ? parts.sides : parts.centre);
    }
    RecordProperty(mode + "_sdr_off", std::to_string(sdr[0]));
    RecordProperty(mode + "_sdr_on", std::to_string(sdr[1]));
    EXPECT_GT(sdr[1], sdr[0] + margin)
        << mode << ": " << sdr[0] << " dB without, " << sdr[1] << " dB with";
  }
}

// The refined output keeps the effect's output gain: the estimates are made
// at 0 dB and the result scaled, so the mask is the same at every gain and
// the level moves by the gain alone.
TEST(RefineOn, KeepsTheOutputGain) {
  ScratchDir dir;
  clitest::WriteAudio(dir / "in.wav", clitest::Noise(44100, 30000, 2, 0.05f, 9),
                      SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  const auto run = [&](const std::string& name, const std::string& gain, const char* mode) {
    const RunResult r = RunCorvane({"process", dir / "in.wav", "-o", dir / name, "--quiet",
                                    "--mode", mode, "--gain-db", gain, "--refine", "on"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return clitest::ReadAudio(dir / name);
  };
  for (const char* mode : {"remove", "isolate"}) {
    const Audio plain = run(std::string(mode) + "-0.wav", "0", mode);
    for (const double gain : {-6.0, 9.5}) {
      SCOPED_TRACE(std::string(mode) + ", " + std::to_string(gain) + " dB");
      const Audio scaled =
          run(std::string(mode) + std::to_string(gain) + ".wav", std::to_string(gain), mode);
      ASSERT_EQ(scaled.Frames(), plain.Frames());
      EXPECT_NEAR(clitest::Db(clitest::Rms(scaled, 0, scaled.Frames()) /
                              clitest::Rms(plain, 0, plain.Frames())),
                  gain, 0.01);
    }
  }
}

// A preset may carry the setting ("Refine": true or false); --refine wins
// over it, and `preset save --refine` writes it.
TEST(RefineSetting, PresetCarriesItAndTheOptionWins) {
  ScratchDir dir;
  clitest::WriteAudio(dir / "in.wav", clitest::Noise(44100, 20000, 2, 0.3f, 4),
                      SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  ASSERT_EQ(
      RunCorvane({"preset", "save", dir / "plain.json", "--preset", "karaoke", "--refine", "off"})
          .exitCode,
      0);
  EXPECT_EQ(nlohmann::json::parse(clitest::ReadText(dir / "plain.json"))["Refine"], false);
  struct Case {
    std::vector<std::string> options;
    bool refined;
  };
  const Case cases[] = {
      {{}, true},
      {{"--preset", dir / "plain.json"}, false},
      {{"--preset", dir / "plain.json", "--refine", "on"}, true},
      {{"--preset", "default"}, false},
      {{"--preset", "default", "--refine", "on"}, true},
      {{"--preset", "vocals"}, true},
      {{"--refine", "off"}, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"process",       dir / "in.wav", "-o",
                                     dir / "out.wav", "--force",      "--json"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const RunResult run = RunCorvane(args);
    EXPECT_EQ(Summary(run)["refine"], c.refined) << run.err;
    EXPECT_EQ(run.err.find("; refined") != std::string::npos, c.refined) << run.err;
  }
  for (const auto& [text, problem] :
       {std::pair<std::string, std::string>{R"({"Refine": "yes"})",
                                            "the value of Refine is not true or false"},
        {R"({"Refine": 1})", "the value of Refine is not true or false"}}) {
    clitest::WriteText(dir / "bad.json", text);
    const RunResult run = RunCorvane(
        {"process", dir / "in.wav", "-o", dir / "bad.wav", "--preset", dir / "bad.json"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(problem), std::string::npos) << run.err;
  }
  const RunResult wrong =
      RunCorvane({"process", dir / "in.wav", "-o", dir / "bad.wav", "--refine", "maybe"});
  EXPECT_EQ(wrong.exitCode, 2);
  EXPECT_NE(wrong.err.find("--refine maybe is not a setting: use on or off."), std::string::npos)
      << wrong.err;
  EXPECT_FALSE(clitest::Exists(dir / "bad.wav"));
}

}  // namespace
}  // namespace corvane::cli
