// libFuzzer target: a host that calls the 23 exports in any order with any
// arguments the contract allows. The input is decoded into a sequence of
// calls: effects created and freed (up to four alive), formats of any
// content, parameters with any index and any float bit pattern, dirty
// flags, start and stop, transforms of 0 to kMaxFrames frames of any
// samples in a buffer of exactly the size the format declares, and the
// editor calls with a headless editor (measured, created, connected,
// focused, clicked, described, destroyed). One thread, as the contract
// asks of a shell that drives a headless editor.
//
// Beyond crashes and sanitizer reports, one property is checked: at a
// usual sample rate, a float buffer of finite samples within full scale
// comes back finite, whatever the parameters hold.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "corvane/CorvaneX20.h"

namespace {

constexpr int kMaxEffects = 4;
constexpr std::int32_t kMaxFrames = 40000;
// Frames one input may transform in all, so that an input stays quick.
constexpr std::int32_t kFramesPerInput = 160000;

struct Slot {
  CorvaneEffect effect = nullptr;
  CorvaneWaveFormat format = {};
  bool formatSet = false;
  bool usualRate = false;  // a rate audio is recorded at (8 to 192 kHz)
  CorvaneHeadlessEditor* editor = nullptr;  // connected to this effect
};

std::size_t BufferBytes(const CorvaneWaveFormat& f, std::int32_t frames) {
  // What a host holds for `frames` frames: the block alignment the format
  // implies (channels times whole bytes per sample).
  const std::size_t bytesPerSample = (static_cast<std::size_t>(f.wBitsPerSample) + 7) / 8;
  return static_cast<std::size_t>(frames) * f.nChannels * bytesPerSample;
}

void Transform(Slot& slot, FuzzedDataProvider& in, std::int32_t& framesLeft) {
  const std::int32_t frames = std::min(in.ConsumeIntegralInRange<std::int32_t>(0, kMaxFrames), framesLeft);
  framesLeft -= frames;
  const bool floatStereo = slot.formatSet && slot.usualRate &&
                           slot.format.wFormatTag == CORVANE_WAVE_FORMAT_IEEE_FLOAT &&
                           slot.format.wBitsPerSample == 32 && slot.format.nChannels == 2;
  std::vector<unsigned char> buffer(std::max<std::size_t>(BufferBytes(slot.format, frames), 1));
  bool bounded = floatStereo;
  const std::uint8_t fill = in.ConsumeIntegral<std::uint8_t>();
  if (floatStereo && fill < 128) {
    // A signal within full scale, shaped by the input.
    float* x = reinterpret_cast<float*>(buffer.data());
    const float step = static_cast<float>(fill + 1) * 0.001f;
    for (std::size_t i = 0; i < buffer.size() / sizeof(float); ++i) {
      x[i] = std::sin(static_cast<float>(i) * step) * (i % 2 ? 0.5f : 0.9f);
    }
  } else {
    // Whatever bytes the input has: NaNs, infinities, huge values.
    const std::vector<std::uint8_t> bytes = in.ConsumeBytes<std::uint8_t>(buffer.size());
    for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = bytes.empty() ? fill : bytes[i % bytes.size()];
    bounded = false;
  }
  DelphiTransformInPlace(slot.effect, buffer.data(), frames);
  if (bounded) {
    const float* x = reinterpret_cast<const float*>(buffer.data());
    for (std::size_t i = 0; i < buffer.size() / sizeof(float); ++i) {
      if (!std::isfinite(x[i])) __builtin_trap();  // a parameter made the audio non-finite
    }
  }
}

void SetFormat(Slot& slot, FuzzedDataProvider& in) {
  CorvaneWaveFormat f = {};
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: f.wFormatTag = CORVANE_WAVE_FORMAT_IEEE_FLOAT; f.wBitsPerSample = 32; f.nChannels = 2; break;
    case 1: f.wFormatTag = CORVANE_WAVE_FORMAT_PCM; f.wBitsPerSample = 16; f.nChannels = 2; break;
    default:
      f.wFormatTag = in.ConsumeIntegral<std::uint16_t>();
      f.wBitsPerSample = in.ConsumeIntegralInRange<std::uint16_t>(0, 64);
      f.nChannels = in.ConsumeIntegralInRange<std::uint16_t>(0, 8);
      break;
  }
  static constexpr std::uint32_t kRates[] = {44100, 48000, 96000, 192000, 8000, 22050, 100001, 50001};
  const bool usual = in.ConsumeBool();
  f.nSamplesPerSec = usual ? kRates[in.ConsumeIntegralInRange<int>(0, 7)] : in.ConsumeIntegral<std::uint32_t>();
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
  static constexpr float kValues[] = {0.0f, 0.5f, 1.0f, -1.0f, 1e30f, -1e30f, 2.0f, 20.0f,
                                      INFINITY, -INFINITY, NAN, 0.3f};
  if (in.ConsumeBool()) return kValues[in.ConsumeIntegralInRange<int>(0, 11)];
  const std::uint32_t bits = in.ConsumeIntegral<std::uint32_t>();
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

void Editor(Slot& slot, FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange<int>(0, 4)) {
    case 0: {
      std::int32_t w = 0;
      std::int32_t h = 0;
      DelphiGetEditorSize(&w, &h);
      break;
    }
    case 1: {
      if (slot.editor != nullptr) break;
      intptr_t window = 0;
      void* object = nullptr;
      if (DelphiCreateEditor(0, 0, &window, &object) != 0) break;
      // An editor belongs to one effect at a time; the slot owns it.
      if (DelphiConnectEditor(slot.effect, object) == 0) {
        slot.editor = reinterpret_cast<CorvaneHeadlessEditor*>(window);
      }
      break;
    }
    case 2:
      DelphiFocusEditor(slot.effect);
      break;
    case 3:
      if (slot.editor != nullptr) {
        const std::int32_t kind = in.ConsumeIntegralInRange<std::int32_t>(-1, 3);
        const std::int32_t button = in.ConsumeIntegralInRange<std::int32_t>(-1, 3);
        const std::int32_t x = in.ConsumeIntegralInRange<std::int32_t>(-50, slot.editor->width + 50);
        const std::int32_t y = in.ConsumeIntegralInRange<std::int32_t>(-50, slot.editor->height + 50);
        slot.editor->Mouse(slot.editor, kind, button, x, y);
        if (in.ConsumeBool()) slot.editor->Pixels(slot.editor);
        if (in.ConsumeBool()) {
          char text[64];
          slot.editor->Describe(slot.editor, text, in.ConsumeIntegralInRange<std::int32_t>(-1, 63));
        }
      }
      break;
    default:
      DelphiDestroyEditor(slot.effect);
      slot.editor = nullptr;
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  std::array<Slot, kMaxEffects> slots;
  int calls = 0;
  std::int32_t framesLeft = kFramesPerInput;
  while (in.remaining_bytes() > 0 && ++calls < 200) {
    Slot& slot = slots[in.ConsumeIntegralInRange<int>(0, kMaxEffects - 1)];
    const int call = in.ConsumeIntegralInRange<int>(0, 11);
    if (slot.effect == nullptr && call != 11) {
      slot.effect = DelphiCreateEffect();
      if (slot.effect == nullptr) __builtin_trap();
      slot.format = {};
      slot.formatSet = false;
      slot.usualRate = false;
      continue;
    }
    switch (call) {
      case 0: SetFormat(slot, in); break;
      case 1: {
        // One statement each: the order in which bytes are taken is fixed.
        const std::int32_t index = in.ConsumeIntegralInRange<std::int32_t>(-40, 40);
        const float value = AnyFloat(in);
        DelphiSetParameter(slot.effect, index, value);
        break;
      }
      case 2: DelphiGetParameter(slot.effect, in.ConsumeIntegral<std::int32_t>()); break;
      case 3: DelphiSetParamsDirty(slot.effect, in.ConsumeIntegral<std::int32_t>()); break;
      case 4: DelphiGetParamsDirty(slot.effect); break;
      case 5: DelphiStartTransform(slot.effect); break;
      case 6: DelphiStopTransform(slot.effect); break;
      case 7:
      case 8: Transform(slot, in, framesLeft); break;
      case 9: Editor(slot, in); break;
      case 10: {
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
        if (slot.effect != nullptr) {
          // The contract: the editor goes before its effect.
          if (slot.editor != nullptr) DelphiDestroyEditor(slot.effect);
          slot.editor = nullptr;
          DelphiFreeEffect(slot.effect);
          slot.effect = nullptr;
        }
        break;
    }
  }
  for (Slot& slot : slots) {
    if (slot.effect == nullptr) continue;
    if (slot.editor != nullptr) DelphiDestroyEditor(slot.effect);
    DelphiFreeEffect(slot.effect);
  }
  return 0;
}
