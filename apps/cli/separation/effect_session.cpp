/*
 * Wraps the effect library's exports for the command line: it queries identity, drains the
 * library's diagnostics into merged reports, sets parameters, and runs one effect per
 * EffectSession. The constructor takes the effect through create, format check, format set,
 * parameters and start transform, in that order. Because a throwing constructor never runs the
 * destructor, each failing step frees the effect itself before it throws. Transform and Restart
 * need a started session; the destructor stops and frees.
 */
#include "separation/effect_session.h"

#include <array>

#include "commands/cli_error.h"
#include "corvane/corvane_diagnostics.h"

namespace corvane::cli {

std::vector<EffectReport> DrainEffectReports(std::int64_t& lost) {
  std::vector<EffectReport> reports;
  // The lambda captures nothing, so it can be passed as a plain function. The list arrives through
  // the context pointer, and a linear search merges repeats while keeping the order of first
  // report.
  const auto sink = [](const char* message, void* context) {
    auto& list = *static_cast<std::vector<EffectReport>*>(context);
    for (EffectReport& r : list) {
      if (r.message == message) {
        ++r.count;
        return;
      }
    }
    list.push_back({message, 1});
  };
  // The drain's return value is the count of messages the library lost.
  lost = CorvaneDrainDiagnostics(sink, &reports);
  return reports;
}

EffectIdentity QueryIdentity() {
  EffectIdentity identity;
  identity.sdkVersion = DelphiDDXSDKVersion();
  // Room for 257 characters, but only 256 are offered to the library, so the zero-filled last
  // character is left to terminate the string.
  std::array<char, 257> text{};
  if (DelphiEffectName(text.data(), 256) != 0) {
    throw FileError("the effect library did not tell its name.");
  }
  identity.name = text.data();
  // Cleared so that nothing of the name remains under the description.
  text.fill('\0');
  // A failing description call is not an error; the description is then left empty.
  if (DelphiEffectDesc(text.data(), 256) == 0) identity.description = text.data();
  return identity;
}

const TParameterInfo* ApplyParameters(CorvaneEffect effect, const ParameterSet& parameters) {
  for (const TParameterInfo& p : kParameters) {
    const float value = parameters.values[p.index];
    // Each value is read back and compared exactly. The first parameter that fails is returned,
    // and the rest are not set.
    if (DelphiSetParameter(effect, p.index, value) != 0 ||
        DelphiGetParameter(effect, p.index) != value) {
      return &p;
    }
  }
  return nullptr;
}

EffectSession::EffectSession(const std::string& what, std::int64_t sampleRate, SampleFormat format,
                             const ParameterSet& parameters, DriveMode mode)
    : what_(what),
      format_(format),
      plan_(PlanLatency(sampleRate, mode)),
      prime_(2 * FrameHop(sampleRate)) {
  effect_ = DelphiCreateEffect();
  if (effect_ == nullptr)
    throw FileError(what_ + ": the effect library could not create an effect.");

  CorvaneWaveFormat wave = {};
  const bool pcm = format == SampleFormat::kPcm16;
  wave.wFormatTag = pcm ? CORVANE_WAVE_FORMAT_PCM : CORVANE_WAVE_FORMAT_IEEE_FLOAT;
  wave.nChannels = 2;
  wave.nSamplesPerSec = static_cast<std::uint32_t>(sampleRate);
  wave.wBitsPerSample = pcm ? 16 : 32;
  // For PCM the block align is 2 × 16 / 8 = 4 bytes, and for float it is 8. At 44100 Hz with PCM
  // the byte rate is 176400.
  wave.nBlockAlign = static_cast<std::uint16_t>(wave.nChannels * wave.wBitsPerSample / 8);
  wave.nAvgBytesPerSec = wave.nSamplesPerSec * wave.nBlockAlign;
  // This check reports refusal as 0, unlike the other calls here, which treat non-zero as failure.
  if (DelphiCheckInputFormat(effect_, &wave) == 0) {
    DelphiFreeEffect(effect_);
    throw FileError(what_ + ": the effect does not accept stereo " + (pcm ? "16-bit" : "float") +
                    " audio at " + std::to_string(sampleRate) + " Hz.");
  }
  if (DelphiSetInputFormat(effect_, &wave) != 0) {
    DelphiFreeEffect(effect_);
    throw FileError(what_ + ": the effect refused the input format.");
  }
  if (const TParameterInfo* refused = ApplyParameters(effect_, parameters)) {
    DelphiFreeEffect(effect_);
    throw FileError(what_ + ": the effect did not take the value of " + refused->name + ".");
  }
  // The values are in hand; nothing is left for a shell to save.
  DelphiSetParamsDirty(effect_, 0);
  if (DelphiStartTransform(effect_) != 0) {
    DelphiFreeEffect(effect_);
    throw FileError(what_ + ": the effect would not start.");
  }
}

EffectSession::~EffectSession() {
  // Return values are ignored here, since a destructor cannot throw.
  DelphiStopTransform(effect_);
  DelphiFreeEffect(effect_);
}

void EffectSession::Transform(void* interleaved, std::int32_t frames) {
  if (DelphiTransformInPlace(effect_, interleaved, frames) != 0) {
    throw FileError(what_ + ": the effect refused a buffer.");
  }
}

std::int32_t EffectSession::PrimeFrames() const { return prime_; }

void EffectSession::Restart() {
  // If stopping fails, starting is not attempted.
  if (DelphiStopTransform(effect_) != 0 || DelphiStartTransform(effect_) != 0) {
    throw FileError(what_ + ": the effect would not start again.");
  }
}

}  // namespace corvane::cli
