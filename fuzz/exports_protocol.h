// How the exports fuzzer reads its input: the calls, their codes and the
// ranges of their arguments. The fuzzer decodes inputs by these, and the
// seed writer (fuzz_seeds.cpp) encodes call sequences by them, so that its
// seeds reach what they are meant to reach. Integral choices are taken
// from the end of the input, one to four bytes each (FuzzedDataProvider's
// rule); sample bytes from its front.
#pragma once

#include <cstddef>
#include <cstdint>

namespace exports_protocol {

// Every input starts with kMaxEffects effects, kept from earlier inputs and
// put into one known state (stopped, float stereo at 44.1 kHz, parameters
// as new): the first call on a slot goes to its effect. A slot freed by the
// input gets a new effect at the next call on it, which takes no arguments,
// or, when no call follows, at the input's end.

// Effects alive at once, and the calls one input makes at most.
inline constexpr int kMaxEffects = 2;
inline constexpr int kMaxCalls = 200;
// Frames one transform call hands over, and one input in all: enough for a
// few of the engine's frames (4096 samples at 44.1 kHz), so that the
// spectral stages and the lifter run, and few enough that an input takes
// milliseconds. A transform's length is chosen by its bit count first (0 to
// kFrameBits: ConsumeIntegralInRange(0, kFrameBits)), then within it
// (ConsumeIntegralInRange(2^(bits-1), 2^bits - 1)), so that most are short.
inline constexpr int kFrameBits = 13;
inline constexpr std::int32_t kMaxFrames = (std::int32_t{1} << kFrameBits) - 1;
inline constexpr std::int32_t kFramesPerInput = 16384;
// Making an effect or an editor costs more than a whole input should (an
// effect sizes every buffer for the longest piece at its rate, which under
// the sanitizers means fresh zeroed pages; the editor draws its knobs,
// about fifty inputs' worth): an input frees at most this many effects
// (the next call on the slot makes a new one) and makes at most this many
// editors; further such calls do nothing. Whether an input may do either
// at all follows from a hash of all its bytes (InputHash) modulo
// kCostlyChoices: kEditingChoice may make an editor and free an effect
// (one input in 256), below kFreeingChoices may free an effect (one in
// 64), any other value neither. A hash and not a byte of the input: the
// fuzzer keeps and mutates the inputs that found something, and most
// mutations would keep a byte that grants the costly calls, so that in
// time most inputs run would pay for them; a mutated input hashes anew.
inline constexpr int kEffectsPerInput = 1;
inline constexpr int kEditorsPerInput = 1;
inline constexpr std::uint32_t kCostlyChoices = 256;
inline constexpr std::uint32_t kFreeingChoices = 4;
inline constexpr std::uint32_t kEditingChoice = 0;

// 32-bit FNV-1a over the input's bytes.
inline constexpr std::uint32_t InputHash(const std::uint8_t* data, std::size_t size) {
  std::uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
  return h;
}

// The call made with an effect slot (ConsumeIntegralInRange(0, kLastCall)).
enum Call : int {
  kSetFormat = 0,
  kSetParameter = 1,
  kGetParameter = 2,
  kSetDirty = 3,
  kGetDirty = 4,
  kStart = 5,
  kStop = 6,
  kTransform = 7,
  kEditor = 8,
  kIdentity = 9,
  kFree = 10,
  kLastCall = kFree,
};

// The format set (ConsumeIntegralInRange(0, 3)): the two a shell uses, or
// any fields.
enum FormatChoice : int { kFloatStereo = 0, kPcm16Stereo = 1, kAnyFormat = 2 };
inline constexpr int kLastFormatChoice = 3;
// Rates chosen when the input asks for a usual one.
inline constexpr std::uint32_t kRates[] = {44100, 48000, 96000, 192000, 8000, 22050, 100001, 50001};
inline constexpr int kLastRate = 7;

// Transform buffers: in float or 16-bit stereo, a fill byte below this
// makes a signal within full scale (a sine whose step the byte sets); from
// it on, and in every other format, the buffer is made of the input's bytes
// (taken from its front).
inline constexpr int kSignalFills = 128;

// Parameter indices taken (ConsumeIntegralInRange(-40, 40)), and values:
// a bool, then either one of kValues or any 32-bit pattern.
inline constexpr std::int32_t kLowestIndex = -40;
inline constexpr std::int32_t kHighestIndex = 40;
// clang-format off
inline constexpr float kValues[] = {0.0f, 0.5f, 1.0f, -1.0f, 1e30f, -1e30f, 2.0f, 20.0f,
                                    __builtin_inff(), -__builtin_inff(), __builtin_nanf(""), 0.3f};
// clang-format on
inline constexpr int kLastValue = 11;

// The editor calls (ConsumeIntegralInRange(0, kLastEditorCall)).
enum EditorCall : int {
  kEditorSize = 0,
  kEditorCreate = 1,
  kEditorFocus = 2,
  kEditorDescribe = 3,
  kEditorDestroy = 4,
  kLastEditorCall = kEditorDestroy,
};

}  // namespace exports_protocol
