/*
 * Builds a synthetic stereo mix from a harmonic voice-like line and panned instruments, writes it
 * as a float WAV, then runs it through ProcessFile twice: once with the mode parameter at 0 into
 * the karaoke file and map, once at 1 into the vocals file. RunDemo then rereads the karaoke file
 * and runs the instruments alone through RunAligned in memory with the same settings. The
 * difference between the two is compared with the energy of the centre line and printed as a drop
 * in decibels.
 */
#include "commands/demo.h"

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <random>

#include "audio/aligned_stream.h"
#include "audio/audio_file.h"
#include "batch/batch.h"
#include "commands/cli_error.h"
#include "separation/effect_session.h"
#include "batch/interrupt.h"

namespace corvane::cli {
namespace fs = std::filesystem;
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Attack and release of a note, so that nothing clicks.
double Envelope(double t, double length, double attack, double release) {
  // Outside the note the level is 0; inside it, the smallest of the three ramps wins, e.g. t =
  // 0.02 with attack 0.05 gives 0.4.
  if (t < 0.0 || t > length) return 0.0;
  return std::min({1.0, t / attack, (length - t) / release});
}

// A sung line: eight notes of one second, harmonics shaped by two vowel-like
// resonances, vibrato after the onset.
void AddVoice(std::vector<float>& out, std::int64_t rate, double seconds) {
  // One entry per second of the line; the index wraps after eight seconds.
  static constexpr double kNotes[] = {220.0, 246.9, 261.6, 293.7, 329.6, 293.7, 261.6, 246.9};
  const std::int64_t frames = static_cast<std::int64_t>(out.size() / 2);
  double phase = 0.0;
  for (std::int64_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(rate);
    // At t = 2.5 s the note is kNotes[2] = 261.6 Hz and inNote is 0.5.
    const int note = static_cast<int>(std::floor(t)) % 8;
    const double inNote = t - std::floor(t);
    // The pitch is held for the first quarter second of each note, then swings by up to ±1.2% at
    // 5.5 Hz.
    const double vibrato = inNote > 0.25 ? 0.012 * std::sin(kTwoPi * 5.5 * (inNote - 0.25)) : 0.0;
    const double f0 = kNotes[note] * (1.0 + vibrato);
    // Phase is accumulated rather than computed as f0·t, so the vibrato changes pitch without
    // jumps; wrapping keeps the sine argument small.
    phase += kTwoPi * f0 / static_cast<double>(rate);
    if (phase > kTwoPi) phase -= kTwoPi;
    double v = 0.0;
    // Harmonics stop at the 24th or below 0.45 of the rate (19845 Hz at 44100), whichever comes
    // first.
    for (int k = 1; k <= 24 && k * f0 < 0.45 * static_cast<double>(rate); ++k) {
      const double f = k * f0;
      const double formants = 0.3 + std::exp(-std::pow((f - 700.0) / 250.0, 2.0)) +
                              0.7 * std::exp(-std::pow((f - 1150.0) / 300.0, 2.0)) +
                              0.3 * std::exp(-std::pow((f - 2600.0) / 500.0, 2.0));
      v += formants / k * std::sin(k * phase);
    }
    // The envelope covers 0.92 s of each second, so the last 0.08 s is silent, and nothing sounds
    // past `seconds`.
    const double level = 0.3 * Envelope(inNote, 0.92, 0.05, 0.08) * (t < seconds ? 1.0 : 0.0);
    out[2 * i] += static_cast<float>(level * v);
    out[2 * i + 1] += static_cast<float>(level * v);
  }
}

// A plucked arpeggio on the left and a pad with a shaker on the right.
void AddInstruments(std::vector<float>& out, std::int64_t rate) {
  static constexpr double kPluck[] = {110.0, 164.8, 220.0, 261.6, 329.6, 261.6, 220.0, 164.8};
  static constexpr double kPad[] = {130.8, 196.0, 261.6, 311.1};
  const std::int64_t frames = static_cast<std::int64_t>(out.size() / 2);
  // Fixed seed: the shaker noise is the same on every run.
  std::minstd_rand noise(12345);
  double shakerState = 0.0;
  for (std::int64_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(rate);
    // Pluck: a new note every quarter second, upper harmonics dying faster.
    const int step = static_cast<int>(std::floor(t * 4.0));
    // At t = 1.3 s, step is 5, the note is kPluck[5] = 261.6 Hz and sinceOnset is 0.05 s.
    const double sinceOnset = t - step / 4.0;
    const double f = kPluck[step % 8];
    double pluck = 0.0;
    for (int k = 1; k <= 10; ++k) {
      // Harmonic k decays at 3 + 1.5k per second, so upper harmonics fade first.
      pluck += std::exp(-sinceOnset * (3.0 + 1.5 * k)) / k * std::sin(kTwoPi * k * f * sinceOnset);
    }
    // A 2 ms linear onset ramp.
    pluck *= std::min(1.0, sinceOnset / 0.002);
    // Pad: a soft chord of slightly detuned pairs, breathing slowly.
    double pad = 0.0;
    for (double p : kPad) {
      for (int k = 1; k <= 4; ++k) {
        // Each pad note sounds with a copy 0.3% sharp, and harmonic k is weighted 1/k².
        pad += (std::sin(kTwoPi * k * p * t) + std::sin(kTwoPi * k * p * 1.003 * t)) / (k * k);
      }
    }
    // The pad gain moves between 0.3 and 0.7 at 0.25 Hz.
    pad *= 0.5 + 0.2 * std::sin(kTwoPi * 0.25 * t);
    // Shaker: high-passed noise bursts on the off-beats.
    const double white =
        static_cast<double>(noise()) / static_cast<double>(std::minstd_rand::max()) - 0.5;
    // The first difference of the noise passes highs and damps lows.
    const double high = white - shakerState;
    shakerState = white;
    // offBeat is 0 at 0.125 s, 0.375 s and so on, halfway between pluck onsets; the burst then
    // falls by e^-40 per second.
    const double offBeat = std::fmod(t + 0.125, 0.25);
    const double shaker = high * std::exp(-offBeat * 40.0);

    // The two channels get different gains, so the instruments are off centre, unlike the voice,
    // which is equal on both sides.
    const double left = 0.12 * pluck + 0.01 * pad;
    const double right = 0.02 * pluck + 0.03 * pad + 0.04 * shaker;
    out[2 * i] += static_cast<float>(left);
    out[2 * i + 1] += static_cast<float>(right);
  }
}

double Energy(const std::vector<float>& a, const std::vector<float>* minus = nullptr) {
  double sum = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Where minus is shorter than a, the remaining samples are compared with zero.
    const double d = a[i] - (minus != nullptr && i < minus->size() ? (*minus)[i] : 0.0f);
    sum += d * d;
  }
  return sum;
}

std::vector<float> ProcessInMemory(const std::vector<float>& input, std::int64_t rate,
                                   const ProcessOptions& options) {
  EffectSession session("the demo", rate, SampleFormat::kFloat32, options.parameters,
                        options.drive);
  std::vector<float> output;
  output.reserve(input.size());
  std::size_t position = 0;
  RunAligned<float>(
      session,
      [&](float* data, std::int64_t frames) -> std::int64_t {
        const std::size_t n =
            std::min<std::size_t>(static_cast<std::size_t>(frames) * 2, input.size() - position);
        std::copy(input.begin() + static_cast<std::ptrdiff_t>(position),
                  input.begin() + static_cast<std::ptrdiff_t>(position + n), data);
        position += n;
        return static_cast<std::int64_t>(n / 2);
      },
      [&](const float* data, std::int64_t frames) {
        output.insert(output.end(), data, data + 2 * frames);
      },
      [](std::int64_t) { return !InterruptRequested(); });
  return output;
}

std::vector<float> ReadAll(const std::string& path) {
  AudioInput in(path);
  std::vector<float> data;
  // 8192 floats hold 4096 interleaved stereo frames.
  std::vector<float> chunk(8192);
  while (const std::int64_t got = in.Read(chunk.data(), 4096)) {
    data.insert(data.end(), chunk.begin(), chunk.begin() + 2 * got);
  }
  return data;
}

std::string DropText(double before, double after) {
  char text[32];
  // A remainder with no energy is reported as "entirely".
  if (after <= 0.0) return "entirely";
  // E.g. before 4.0 and after 0.04 give 10·log10(100) = "20.0 dB".
  std::snprintf(text, sizeof text, "%.1f dB", 10.0 * std::log10(before / after));
  return text;
}

}  // namespace

DemoMix SynthesiseDemoMix(double seconds, std::int64_t sampleRate) {
  DemoMix mix;
  mix.sampleRate = sampleRate;
  const auto samples =
      static_cast<std::size_t>(2 * std::llround(seconds * static_cast<double>(sampleRate)));
  mix.centre.assign(samples, 0.0f);
  mix.instruments.assign(samples, 0.0f);
  AddVoice(mix.centre, sampleRate, seconds);
  AddInstruments(mix.instruments, sampleRate);
  mix.mix.resize(samples);
  for (std::size_t i = 0; i < samples; ++i) mix.mix[i] = mix.centre[i] + mix.instruments[i];
  return mix;
}

int RunDemo(const std::string& dir, const ProcessOptions& options, Progress& progress) {
  constexpr double kSeconds = 8.0;
  std::error_code ec;
  fs::create_directories(dir, ec);
  // The is_directory check covers a path that exists but is a file, where create_directories
  // leaves ec clear.
  if (ec || !fs::is_directory(dir)) {
    throw UsageError(dir + " cannot be used as the demo's folder: " +
                     (ec ? ec.message() : std::string("it is not a folder")) + ".");
  }
  const std::string mixPath = (fs::path(dir) / "demo-mix.wav").string();
  const std::string karaokePath = (fs::path(dir) / "demo-mix.karaoke.wav").string();
  const std::string vocalsPath = (fs::path(dir) / "demo-mix.vocals.wav").string();
  const std::string mapPath = (fs::path(dir) / "demo-mix.karaoke.png").string();

  const DemoMix mix = SynthesiseDemoMix(kSeconds, 44100);
  try {
    // A FileError while writing the mix ends the demo with exit code 1 before anything is
    // processed.
    AudioOutput out(mixPath, SF_FORMAT_WAV | SF_FORMAT_FLOAT, mix.sampleRate, options.force);
    out.Write(mix.mix.data(), static_cast<std::int64_t>(mix.mix.size() / 2));
    out.Commit();
  } catch (const FileError& e) {
    progress.Error(e.what());
    return kExitFileFailed;
  }
  progress.Line("wrote " + mixPath +
                ": 8 seconds of stereo at 44100 Hz, a voice-like line in the " +
                "centre, a plucked part on the left, a pad and a shaker on the right");

  // Copies of the caller's options that differ only in the mode.
  ProcessOptions remove = options;
  remove.parameters.values[kParamMode] = 0.0f;
  ProcessOptions isolate = options;
  isolate.parameters.values[kParamMode] = 1.0f;
  int exitCode = kExitOk;
  for (const auto& [path, opts] :
       {std::pair{karaokePath, &remove}, std::pair{vocalsPath, &isolate}}) {
    const FileResult r = ProcessFile(FileJob{mixPath, path, "", path == karaokePath ? mapPath : ""},
                                     *opts, progress, 0);
    // An interrupt ends the demo at once; a failed file is reported and the other file is still
    // processed.
    if (r.interrupted) return kExitInterrupted;
    if (!r.ok) {
      progress.Error(r.error);
      exitCode = kExitFileFailed;
    } else {
      progress.Line(ResultLine(r));
    }
  }
  // The measurement needs the karaoke file, so it is skipped after any failure.
  if (exitCode != kExitOk) return exitCode;

  try {
    // What the voice left behind in the karaoke output: the output less what
    // the same settings make of the instruments alone.
    const std::vector<float> karaoke = ReadAll(karaokePath);
    const std::vector<float> instrumentsOnly =
        ProcessInMemory(mix.instruments, mix.sampleRate, remove);
    std::printf("Remove: the centre line is %s lower in %s\n",
                DropText(Energy(mix.centre), Energy(karaoke, &instrumentsOnly)).c_str(),
                karaokePath.c_str());
  } catch (const Interrupted&) {
    return kExitInterrupted;
  } catch (const FileError& e) {
    progress.Error(e.what());
    return kExitFileFailed;
  }
  return kExitOk;
}

}  // namespace corvane::cli
