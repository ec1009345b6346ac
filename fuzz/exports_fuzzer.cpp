// libFuzzer target: a host that calls the 23 exports in any order with any
// arguments the contract allows. The input is decoded into a sequence of
// calls (exports_protocol.h): effects created and freed (up to two alive),
// formats of any content, parameters with any index and any float bit
// pattern, dirty flags, start and stop, transforms of up to kMaxFrames
// frames of any samples in a buffer of exactly the size the format
// declares, and the editor calls with a headless editor (measured, created,
// connected, focused, described, destroyed). One thread, as the contract
// asks of a shell that drives a headless editor. An input is kept small (a
// few engine frames of audio, effects kept from one input to the next, no
// picture drawn: pointer input would draw the whole editor first), so that
// a million of them run in twenty minutes; the editor's pictures and
// pointer input are the editor tests' own.
//
// Beyond crashes and sanitizer reports, one property is checked: at a
// usual sample rate, float stereo audio that was finite and within full
// scale comes back finite and bounded, whatever the parameters hold. The
// lifter raises a frame's energy by kLifterEnergyBound at most and the
// centre stage only lowers bins, so a frame of N samples (N <= 16384) comes
// out at most sqrt(bound + 1) times its input's norm, sqrt(N) times its
// peak; a cross-fade of two such frames times the output gain is the most
// an output sample can be. Before that bound, nodes at their highest drove
// samples to 1e12 and beyond.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "corvane/CorvaneX20.h"
#include "engine/lifter.h"
#include "exports_protocol.h"

namespace {

using namespace exports_protocol;

// sqrt(kLifterEnergyBound + 1) * sqrt(16384), with room to spare.
static_assert(corvane::kLifterEnergyBound + 1.0 <= 32.0 * 32.0);
constexpr double kLevelBound = 4.0 * 128.0 * 32.0;
// What the silence floor of the lifter can make of no input at all.
constexpr double kFloorLevel = 1e-2;

struct Slot {
  CorvaneEffect effect = nullptr;
  CorvaneWaveFormat format = {};
  bool formatSet = false;
  bool usualRate = false;                   // a rate audio is recorded at (8 to 192 kHz)
  CorvaneHeadlessEditor* editor = nullptr;  // connected to this effect
  // Every sample handed to this effect was finite and within full scale:
  // its output is bounded by kLevelBound times the largest gain.
  bool clean = true;
  double largestGain = 1.0;
};

// The output gain the effect reads from a stored value: not finite reads as
// the default, beyond -2.5..3.5 as the nearer end (+-120 dB).
double GainFactor(float stored) {
  const double v = std::isfinite(stored) ? std::clamp(static_cast<double>(stored), -2.5, 3.5) : 0.5;
  return std::pow(10.0, (v - 0.5) * 40.0 / 20.0);
}

std::size_t BufferBytes(const CorvaneWaveFormat& f, std::int32_t frames) {
  // What a host holds for `frames` frames: the block alignment the format
  // implies (channels times whole bytes per sample).
  const std::size_t bytesPerSample = (static_cast<std::size_t>(f.wBitsPerSample) + 7) / 8;
  return static_cast<std::size_t>(frames) * f.nChannels * bytesPerSample;
}

// What one input may still spend on the costly calls: audio frames, effects
// freed (and so made anew) and editors made. Calls beyond it do nothing.
struct Budget {
  std::int32_t frames = kFramesPerInput;
  int effects = 0;  // both set by the input's hash
  int editors = 0;
};

// Most transforms are short and a few long: the length's bit count comes
// first (0 to kFrameBits), then the length within it.
std::int32_t FrameCount(FuzzedDataProvider& in) {
  const int bits = in.ConsumeIntegralInRange<int>(0, kFrameBits);
  if (bits == 0) return 0;
  return in.ConsumeIntegralInRange<std::int32_t>(std::int32_t{1} << (bits - 1),
                                                 (std::int32_t{1} << bits) - 1);
}

// The loops over samples are the fuzzer's own bookkeeping, not paths to
// explore: uninstrumented, they cost nothing beside the effect's work. Kept
// out of line, or their callers' instrumentation would cover them again.
#define CORVANE_UNGUIDED __attribute__((no_sanitize("coverage"), noinline))

// A signal within full scale, shaped by the input's fill byte: the first
// six harmonics of a tone at `step` radians per frame (a voice-like comb,
// which the lifter tracks), a little louder on the left, so that the centre
// stage takes it for the centre. The harmonics turn by one rotation each
// per frame (no sine per sample); `put` takes the frame's index and the
// tone's value, at most 2.45 in magnitude.
template <typename Put>
CORVANE_UNGUIDED void Tone(std::size_t frames, float step, Put&& put) {
  constexpr int kHarmonics = 6;
  double re[kHarmonics];
  double im[kHarmonics];
  double turnRe[kHarmonics];
  double turnIm[kHarmonics];
  for (int k = 0; k < kHarmonics; ++k) {
    re[k] = 1.0;
    im[k] = 0.0;
    turnRe[k] = std::cos((k + 1) * static_cast<double>(step));
    turnIm[k] = std::sin((k + 1) * static_cast<double>(step));
  }
  for (std::size_t t = 0; t < frames; ++t) {
    double v = 0.0;
    for (int k = 0; k < kHarmonics; ++k) {
      v += im[k] / (k + 1);
      const double r = re[k] * turnRe[k] - im[k] * turnIm[k];
      im[k] = re[k] * turnIm[k] + im[k] * turnRe[k];
      re[k] = r;
    }
    put(t, static_cast<float>(v));
  }
}

CORVANE_UNGUIDED void FloatSignal(float* x, std::size_t frames, float step) {
  Tone(frames, step, [x](std::size_t t, float v) {
    x[2 * t] = 0.36f * v;
    x[2 * t + 1] = 0.35f * v;
  });
}

CORVANE_UNGUIDED void Pcm16Signal(std::int16_t* x, std::size_t frames, float step) {
  Tone(frames, step, [x](std::size_t t, float v) {
    x[2 * t] = static_cast<std::int16_t>(32767.0f * 0.36f * v);
    x[2 * t + 1] = static_cast<std::int16_t>(32767.0f * 0.35f * v);
  });
}

// The buffer filled with `bytes` over and over (with `fill` when there are
// none).
CORVANE_UNGUIDED void Repeat(std::vector<unsigned char>& buffer,
                             const std::vector<std::uint8_t>& bytes, std::uint8_t fill) {
  if (bytes.empty()) {
    std::memset(buffer.data(), fill, buffer.size());
    return;
  }
  for (std::size_t at = 0; at < buffer.size(); at += bytes.size()) {
    std::memcpy(buffer.data() + at, bytes.data(), std::min(bytes.size(), buffer.size() - at));
  }
}

CORVANE_UNGUIDED bool WithinFullScale(const float* x, std::size_t samples) {
  bool within = true;
  for (std::size_t i = 0; i < samples; ++i) within &= std::fabs(x[i]) <= 1.0f;
  return within;
}

// Whether every sample is finite and at most `bound` in magnitude.
CORVANE_UNGUIDED bool Bounded(const float* x, std::size_t samples, double bound) {
  bool bounded = true;
  for (std::size_t i = 0; i < samples; ++i)
    bounded &= std::isfinite(x[i]) && std::fabs(x[i]) <= bound;
  return bounded;
}

void Transform(Slot& slot, FuzzedDataProvider& in, Budget& budget) {
  const std::int32_t frames = std::min(FrameCount(in), budget.frames);
  budget.frames -= frames;
  const bool floatStereo = slot.formatSet && slot.usualRate &&
                           slot.format.wFormatTag == CORVANE_WAVE_FORMAT_IEEE_FLOAT &&
                           slot.format.wBitsPerSample == 32 && slot.format.nChannels == 2;
  const bool pcm16Stereo = slot.formatSet && slot.format.wFormatTag == CORVANE_WAVE_FORMAT_PCM &&
                           slot.format.wBitsPerSample == 16 && slot.format.nChannels == 2;
  std::vector<unsigned char> buffer(std::max<std::size_t>(BufferBytes(slot.format, frames), 1));
  const std::uint8_t fill = in.ConsumeIntegral<std::uint8_t>();
  float* x = reinterpret_cast<float*>(buffer.data());
  const std::size_t samples = floatStereo ? buffer.size() / sizeof(float) : 0;
  const float step = static_cast<float>(fill + 1) * 0.001f;
  if (floatStereo && fill < kSignalFills) {
    FloatSignal(x, static_cast<std::size_t>(frames), step);
  } else if (pcm16Stereo && fill < kSignalFills) {
    Pcm16Signal(reinterpret_cast<std::int16_t*>(buffer.data()), static_cast<std::size_t>(frames),
                step);
  } else {
    // Whatever bytes the input has: NaNs, infinities, huge values.
    Repeat(buffer, in.ConsumeBytes<std::uint8_t>(buffer.size()), fill);
  }
  if (!WithinFullScale(x, samples)) slot.clean = false;
  DelphiTransformInPlace(slot.effect, buffer.data(), frames);
  // Audio within full scale must come back finite (a parameter made it
  // not) and within the bound (a parameter drove it far beyond its input).
  if (floatStereo && slot.clean &&
      !Bounded(x, samples, slot.largestGain * (kLevelBound + kFloorLevel))) {
    __builtin_trap();
  }
}

void SetFormat(Slot& slot, FuzzedDataProvider& in) {
  CorvaneWaveFormat f = {};
  switch (in.ConsumeIntegralInRange<int>(0, kLastFormatChoice)) {
    case kFloatStereo:
      f.wFormatTag = CORVANE_WAVE_FORMAT_IEEE_FLOAT;
      f.wBitsPerSample = 32;
      f.nChannels = 2;
      break;
    case kPcm16Stereo:
      f.wFormatTag = CORVANE_WAVE_FORMAT_PCM;
      f.wBitsPerSample = 16;
      f.nChannels = 2;
      break;
    default:
      f.wFormatTag = in.ConsumeIntegral<std::uint16_t>();
      f.wBitsPerSample = in.ConsumeIntegralInRange<std::uint16_t>(0, 64);
      f.nChannels = in.ConsumeIntegralInRange<std::uint16_t>(0, 8);
      break;
  }
  const bool usual = in.ConsumeBool();
  f.nSamplesPerSec = usual ? kRates[in.ConsumeIntegralInRange<int>(0, kLastRate)]
                           : in.ConsumeIntegral<std::uint32_t>();
  f.nBlockAlign = static_cast<std::uint16_t>(f.nChannels * ((f.wBitsPerSample + 7) / 8));
  f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
  DelphiCheckInputFormat(slot.effect, &f);
  // The contract: formats change while no transform runs.
  DelphiStopTransform(slot.effect);
  if (DelphiSetInputFormat(slot.effect, &f) == 0) {
    slot.format = f;
    slot.formatSet = true;
    slot.usualRate = usual;
  }
}

float AnyFloat(FuzzedDataProvider& in) {
  if (in.ConsumeBool()) return kValues[in.ConsumeIntegralInRange<int>(0, kLastValue)];
  const std::uint32_t bits = in.ConsumeIntegral<std::uint32_t>();
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

void Editor(Slot& slot, FuzzedDataProvider& in, Budget& budget) {
  switch (in.ConsumeIntegralInRange<int>(0, kLastEditorCall)) {
    case kEditorSize: {
      std::int32_t w = 0;
      std::int32_t h = 0;
      DelphiGetEditorSize(&w, &h);
      break;
    }
    case kEditorCreate: {
      if (slot.editor != nullptr || budget.editors == 0) break;
      --budget.editors;
      intptr_t window = 0;
      void* object = nullptr;
      if (DelphiCreateEditor(0, 0, &window, &object) != 0) break;
      // An editor belongs to one effect at a time; the slot owns it.
      if (DelphiConnectEditor(slot.effect, object) == 0) {
        slot.editor = reinterpret_cast<CorvaneHeadlessEditor*>(window);
      }
      break;
    }
    case kEditorFocus: DelphiFocusEditor(slot.effect); break;
    case kEditorDescribe:
      if (slot.editor != nullptr) {
        char text[64];
        slot.editor->Describe(slot.editor, text, in.ConsumeIntegralInRange<std::int32_t>(-1, 63));
      }
      break;
    default:
      DelphiDestroyEditor(slot.effect);
      slot.editor = nullptr;
      break;
  }
}

void Free(Slot& slot) {
  if (slot.effect == nullptr) return;
  // The contract: the editor goes before its effect.
  if (slot.editor != nullptr) DelphiDestroyEditor(slot.effect);
  DelphiFreeEffect(slot.effect);
  slot = Slot{};
}

// Effects live from one input to the next: making one costs more under the
// sanitizers (zeroed tables for the largest frame) than a whole input may.
// Each input starts with every slot holding an effect in one known state:
// stopped (which returns its audio history to silence), float stereo at
// 44.1 kHz, every parameter slot as a new effect has it, nothing dirty. An
// input that frees a slot makes the next call on it create a new effect,
// which then stays for the inputs after it.
struct Pool {
  std::array<CorvaneEffect, kMaxEffects> effects{};
  // What the last input did with the effect: ran audio through it, set a
  // format, set parameters. Only what it did is undone: a stop clears the whole audio
  // history and a format its buffers, which costs more than most inputs.
  std::array<bool, kMaxEffects> ran{};
  std::array<bool, kMaxEffects> reformatted{};
  std::array<bool, kMaxEffects> retuned{};  // parameters set
  std::array<float, 32> fresh{};            // the parameter slots of a new effect
  bool freshKnown = false;
};

Pool& ThePool() {
  static Pool pool;
  return pool;
}

Slot Ready(CorvaneEffect& pooled, bool ran, bool reformatted, bool retuned) {
  Pool& pool = ThePool();
  const bool made = pooled == nullptr;
  if (made) {
    pooled = DelphiCreateEffect();
    if (pooled == nullptr) __builtin_trap();
    if (!pool.freshKnown) {
      for (std::int32_t i = 0; i < 32; ++i)
        pool.fresh[static_cast<std::size_t>(i)] = DelphiGetParameter(pooled, i);
      pool.freshKnown = true;
    }
  }
  Slot slot;
  slot.effect = pooled;
  slot.format.wFormatTag = CORVANE_WAVE_FORMAT_IEEE_FLOAT;
  slot.format.nChannels = 2;
  slot.format.nSamplesPerSec = 44100;
  slot.format.wBitsPerSample = 32;
  slot.format.nBlockAlign = 8;
  slot.format.nAvgBytesPerSec = 44100 * 8;
  slot.formatSet = true;
  slot.usualRate = true;
  if (made || ran) DelphiStopTransform(pooled);
  if (made || reformatted) {
    if (DelphiSetInputFormat(pooled, &slot.format) != 0) __builtin_trap();
  }
  if (made || retuned) {
    for (std::int32_t i = 0; i < 32; ++i)
      DelphiSetParameter(pooled, i, pool.fresh[static_cast<std::size_t>(i)]);
  }
  DelphiSetParamsDirty(pooled, 0);
  return slot;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  Pool& pool = ThePool();
  std::array<Slot, kMaxEffects> slots;
  for (std::size_t i = 0; i < static_cast<std::size_t>(kMaxEffects); ++i) {
    slots[i] = Ready(pool.effects[i], pool.ran[i], pool.reformatted[i], pool.retuned[i]);
    pool.ran[i] = pool.reformatted[i] = pool.retuned[i] = false;
  }
  int calls = 0;
  Budget budget;
  const std::uint32_t costly = InputHash(data, size) % kCostlyChoices;
  if (costly == kEditingChoice) budget.editors = kEditorsPerInput;
  if (costly < kFreeingChoices) budget.effects = kEffectsPerInput;
  while (in.remaining_bytes() > 0 && ++calls < kMaxCalls) {
    const int index = in.ConsumeIntegralInRange<int>(0, kMaxEffects - 1);
    Slot& slot = slots[static_cast<std::size_t>(index)];
    const int call = in.ConsumeIntegralInRange<int>(0, kLastCall);
    // A transform may leave audio history (and decides the drive mode); a
    // format call sets one, or stops the effect.
    if (call == kTransform || call == kStart) pool.ran[static_cast<std::size_t>(index)] = true;
    if (call == kSetFormat) pool.reformatted[static_cast<std::size_t>(index)] = true;
    if (call == kSetParameter) pool.retuned[static_cast<std::size_t>(index)] = true;
    if (slot.effect == nullptr && call != kFree) {
      slot.effect = DelphiCreateEffect();
      if (slot.effect == nullptr) __builtin_trap();
      continue;
    }
    switch (call) {
      case kSetFormat: SetFormat(slot, in); break;
      case kSetParameter: {
        // One statement each: the order in which bytes are taken is fixed.
        const std::int32_t index =
            in.ConsumeIntegralInRange<std::int32_t>(kLowestIndex, kHighestIndex);
        const float value = AnyFloat(in);
        DelphiSetParameter(slot.effect, index, value);
        if (index == 1)
          slot.largestGain =
              std::max(slot.largestGain, GainFactor(DelphiGetParameter(slot.effect, 1)));
        break;
      }
      case kGetParameter:
        DelphiGetParameter(slot.effect, in.ConsumeIntegral<std::int32_t>());
        break;
      case kSetDirty: DelphiSetParamsDirty(slot.effect, in.ConsumeIntegral<std::int32_t>()); break;
      case kGetDirty: DelphiGetParamsDirty(slot.effect); break;
      case kStart: DelphiStartTransform(slot.effect); break;
      case kStop: DelphiStopTransform(slot.effect); break;
      case kTransform: Transform(slot, in, budget); break;
      case kEditor: Editor(slot, in, budget); break;
      case kIdentity: {
        char text[300];
        const std::int32_t length = in.ConsumeIntegralInRange<std::int32_t>(-1, 256);
        std::uint8_t guid[16];
        DelphiEffectName(text, length);
        DelphiEffectDesc(text, length);
        DelphiEffectHelpFile(text, length);
        DelphiPropertiesName(text, length);
        DelphiEffectCLSID(guid);
        DelphiPropertiesCLSID(guid);
        DelphiDDXSDKVersion();
        break;
      }
      default:
        // The slot's next call makes a new effect, which the budget pays.
        if (slot.effect != nullptr && budget.effects > 0) {
          --budget.effects;
          Free(slot);
        }
        break;
    }
  }
  // Editors end with the input; effects stay for the next one. A slot the
  // input freed gets its new effect now, so that an input frees as much as
  // it allocates: libFuzzer runs an input with more allocations than frees
  // a second time, and then scans the heap for leaks.
  for (int i = 0; i < kMaxEffects; ++i) {
    Slot& slot = slots[static_cast<std::size_t>(i)];
    if (slot.editor != nullptr) DelphiDestroyEditor(slot.effect);
    if (slot.effect == nullptr) {
      slot.effect = DelphiCreateEffect();
      if (slot.effect == nullptr) __builtin_trap();
      // Readied at the next input as a new effect is.
      pool.ran[static_cast<std::size_t>(i)] = pool.reformatted[static_cast<std::size_t>(i)] = true;
    }
    pool.effects[static_cast<std::size_t>(i)] = slot.effect;
  }
  return 0;
}
