// Writes the seed corpora of the fuzz targets into DIR/exports, DIR/audio
// and DIR/preset: small inputs made here, so that none is stored as a
// binary. Audio: a fraction of a second in every container and encoding
// the reader meets, with odd channel counts, non-finite float samples, and
// cut-off copies, also of files long enough that a FLAC or MP3 header
// declares far more than what is left (the completeness check reads their
// end). Presets: what `corvane preset save` writes, every named preset,
// and a few shapes around them. Exports: call sequences encoded as the
// target decodes them (exports_protocol.h), each reaching a part of the
// effect (the lifter's nodes at their extremes in both modes, 16-bit
// audio, the editor while audio runs, an effect freed and made again), and
// byte strings of several lengths.
// Usage: fuzz_seeds DIR
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "params/named_presets.h"
#include "params/parameters.h"
#include "exports_protocol.h"
#include "commands/parameter_set.h"
#include "commands/presets.h"

namespace fs = std::filesystem;

namespace {

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool WriteSound(const fs::path& path, int format, int channels, int rate, int frames,
                bool hostile) {
  SF_INFO info = {};
  info.format = format;
  info.channels = channels;
  info.samplerate = rate;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return false;
  std::vector<float> samples(static_cast<std::size_t>(frames * channels));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<float>(0.4 * std::sin(0.05 * static_cast<double>(i)));
  }
  if (hostile && samples.size() > 8) {
    samples[3] = std::numeric_limits<float>::quiet_NaN();
    samples[5] = std::numeric_limits<float>::infinity();
    samples[7] = 1e30f;
  }
  sf_writef_float(file, samples.data(), frames);
  sf_close(file);
  return true;
}

// An input of the exports fuzzer, built call by call: each integral choice
// is laid down as the bytes FuzzedDataProvider takes it from (from the end
// of the input, most significant first), so that the target makes exactly
// these calls.
class ExportsInput {
 public:
  // `editors`: the input may make an editor and free an effect, which its
  // hash decides: Bytes() then ends the calls with a parameter read on
  // slot 1 whose index makes the hash come out so.
  explicit ExportsInput(bool editors = false) : editors_(editors) {}

  template <typename T>
  void Integral(T min, T max, T value) {
    const std::uint64_t range = static_cast<std::uint64_t>(max) - static_cast<std::uint64_t>(min);
    const std::uint64_t v = static_cast<std::uint64_t>(value) - static_cast<std::uint64_t>(min);
    int bytes = 0;
    for (std::size_t offset = 0; offset < sizeof(T) * 8 && (range >> offset) > 0; offset += 8)
      ++bytes;
    for (int k = bytes - 1; k >= 0; --k) taken_.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
  }
  void Bool(bool value) { Integral<std::uint8_t>(0, 255, value ? 1 : 0); }

  // A call that takes no arguments: on a freed slot it makes the effect.
  ExportsInput& Touch(int slot) { return Call(slot, exports_protocol::kGetDirty); }
  ExportsInput& Format(int slot, int choice, int rate) {
    Call(slot, exports_protocol::kSetFormat);
    Integral<int>(0, exports_protocol::kLastFormatChoice, choice);
    Bool(true);
    Integral<int>(0, exports_protocol::kLastRate, rate);
    return *this;
  }
  ExportsInput& Set(int slot, std::int32_t index, float value) {
    Call(slot, exports_protocol::kSetParameter);
    Integral<std::int32_t>(exports_protocol::kLowestIndex, exports_protocol::kHighestIndex, index);
    Bool(false);
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    Integral<std::uint32_t>(0, UINT32_MAX, bits);
    return *this;
  }
  ExportsInput& Start(int slot) { return Call(slot, exports_protocol::kStart); }
  // A signal within full scale (fill below kSignalFills).
  ExportsInput& Transform(int slot, std::int32_t frames, std::uint8_t fill) {
    Call(slot, exports_protocol::kTransform);
    int bits = 0;
    while (bits < 31 && (frames >> bits) > 0) ++bits;
    Integral<int>(0, exports_protocol::kFrameBits, bits);
    if (bits > 0)
      Integral<std::int32_t>(std::int32_t{1} << (bits - 1), (std::int32_t{1} << bits) - 1, frames);
    Integral<std::uint8_t>(0, 255, fill);
    return *this;
  }
  ExportsInput& Editor(int slot, exports_protocol::EditorCall call) {
    Call(slot, exports_protocol::kEditor);
    Integral<int>(0, exports_protocol::kLastEditorCall, call);
    return *this;
  }
  ExportsInput& Describe(int slot) {
    Editor(slot, exports_protocol::kEditorDescribe);
    Integral<std::int32_t>(-1, 63, 63);
    return *this;
  }
  ExportsInput& Free(int slot) { return Call(slot, exports_protocol::kFree); }

  // The input: the bytes in the order they are taken, from the end.
  std::string Bytes() const {
    if (!editors_) return Reversed(taken_);
    for (std::uint32_t salt = 0;; ++salt) {
      ExportsInput salted = *this;
      salted.Call(1, exports_protocol::kGetParameter);
      salted.Integral<std::uint32_t>(0, UINT32_MAX, salt);
      const std::string bytes = Reversed(salted.taken_);
      const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
      if (exports_protocol::InputHash(data, bytes.size()) % exports_protocol::kCostlyChoices ==
          exports_protocol::kEditingChoice) {
        return bytes;
      }
    }
  }

 private:
  ExportsInput& Call(int slot, exports_protocol::Call call) {
    Integral<int>(0, exports_protocol::kMaxEffects - 1, slot);
    Integral<int>(0, exports_protocol::kLastCall, call);
    return *this;
  }
  static std::string Reversed(const std::vector<std::uint8_t>& taken) {
    return std::string(taken.rbegin(), taken.rend());
  }
  bool editors_ = false;
  std::vector<std::uint8_t> taken_;
};

// Float stereo at 44.1 kHz with the lifter on in `mode` and the given node
// width and levels (raw values), then two full transforms.
ExportsInput LifterAt(float mode, float width, float levels) {
  ExportsInput input;
  input.Touch(0).Format(0, exports_protocol::kFloatStereo, 0);
  input.Set(0, corvane::kParamMode, mode).Set(0, corvane::kParamEnableLifter, 1.0f);
  input.Set(0, corvane::kParamNodeWidth, width);
  for (std::int32_t node :
       {corvane::kParamLongNodes, corvane::kParamTrackNode, corvane::kParamShortNode}) {
    input.Set(0, node, levels);
  }
  input.Start(0);
  for (int i = 0; i < 2; ++i) input.Transform(0, exports_protocol::kMaxFrames, 30);  // 218 Hz
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: fuzz_seeds DIR\n";
    return 2;
  }
  const fs::path root = argv[1];
  for (const char* name : {"exports", "audio", "preset"}) fs::create_directories(root / name);

  // Audio.
  struct Sound {
    const char* name;
    int format;
    int channels;
    int rate;
    bool hostile;
  };
  const Sound sounds[] = {
      {"pcm16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, false},
      {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, true},
      {"double.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 2, 96000, true},
      {"pcm24_mono.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 44100, false},
      {"pcm8_three.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 3, 22050, false},
      {"ulaw.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW, 2, 8000, false},
      {"pcm16.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, 44100, false},
      {"float.aiff", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 2, 44100, true},
      {"pcm16.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, false},
      {"pcm24.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2, 192000, false},
      {"vorbis.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100, false},
      {"opus.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 2, 48000, false},
      {"layer3.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2, 44100, false},
      {"float.caf", SF_FORMAT_CAF | SF_FORMAT_FLOAT, 2, 44100, true},
      {"pcm16.au", SF_FORMAT_AU | SF_FORMAT_PCM_16, 2, 44100, false},
      {"pcm32.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_32, 2, 44100, false},
      {"ima.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 2, 44100, false},
  };
  for (const Sound& s : sounds) {
    const fs::path path = root / "audio" / s.name;
    if (!WriteSound(path, s.format, s.channels, s.rate, 1500, s.hostile)) {
      std::cerr << "fuzz_seeds: " << s.name << " could not be made: " << sf_strerror(nullptr)
                << "\n";
      continue;
    }
    // A copy cut off in the middle, and one with only its header.
    const std::string bytes = ReadBytes(path);
    WriteBytes(root / "audio" / (std::string("cut_") + s.name), bytes.substr(0, bytes.size() / 2));
    WriteBytes(root / "audio" / (std::string("head_") + s.name),
               bytes.substr(0, std::min<std::size_t>(bytes.size(), 64)));
  }
  WriteSound(root / "audio" / "empty.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, 0, false);
  // Outputs as corvane writes them, long enough that a copy cut to 9000
  // bytes still declares its whole length (FLAC, MP3) or none (Ogg).
  const Sound outputs[] = {
      {"long.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, false},
      {"long.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2, 44100, false},
      {"long.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100, false},
  };
  for (const Sound& s : outputs) {
    const fs::path path = root / "audio" / s.name;
    if (!WriteSound(path, s.format, s.channels, s.rate, 40000, false)) continue;
    const std::string bytes = ReadBytes(path);
    WriteBytes(root / "audio" / (std::string("cut9000_") + s.name), bytes.substr(0, 9000));
    fs::remove(path);  // the whole file is larger than the inputs are allowed to be
  }

  // Presets.
  const corvane::cli::ParameterSet defaults = corvane::cli::ParameterSet::Defaults();
  const std::string presets[] = {
      corvane::cli::PresetText(defaults),
      "{}",
      R"({"Gain": 0.5, "Mode": 1})",
      R"({"Gain": 1e400})",
      R"({"Gain": -0.0, "TrackLow": 1, "TrackLow": 0})",
      R"([0.5, {"Gain": 0.5}])",
      R"({"Gain": "0.5"})",
      "\xef\xbb\xbf{\"CentreWidth\": 0.3}",
  };
  int n = 0;
  for (const std::string& text : presets)
    WriteBytes(root / "preset" / ("seed" + std::to_string(n++) + ".json"), text);
  for (const corvane::TNamedPreset& named : corvane::kNamedPresets) {
    corvane::cli::ParameterSet set = defaults;
    set.values = named.values;
    WriteBytes(root / "preset" / (std::string("named_") + named.name + ".json"),
               corvane::cli::PresetText(set));
  }
  corvane::cli::ParameterSet highest = defaults;
  for (float& v : highest.values) v = 1.0f;
  WriteBytes(root / "preset" / "every_value_at_1.json", corvane::cli::PresetText(highest));

  // Export call sequences: each reaching a part of the effect.
  const std::pair<const char*, ExportsInput> sequences[] = {
      {"nodes_at_their_highest_isolate", LifterAt(1.0f, 1.0f, 1.0f)},
      {"nodes_at_their_highest_remove", LifterAt(0.0f, 1.0f, 1.0f)},
      {"narrow_nodes_isolate", LifterAt(1.0f, 0.0f, 0.6f)},
      {"huge_node_level_isolate", LifterAt(1.0f, 0.2f, 1e30f)},
      {"gain_nan_then_transform", ExportsInput()
                                      .Touch(0)
                                      .Format(0, exports_protocol::kFloatStereo, 0)
                                      .Set(0, corvane::kParamGain, __builtin_nanf(""))
                                      .Start(0)
                                      .Transform(0, exports_protocol::kMaxFrames, 7)
                                      .Transform(0, exports_protocol::kMaxFrames, 7)},
      {"pcm16_isolate_lifter_at_96k", ExportsInput()
                                          .Touch(1)
                                          .Format(1, exports_protocol::kPcm16Stereo, 2)
                                          .Set(1, corvane::kParamMode, 1.0f)
                                          .Set(1, corvane::kParamEnableLifter, 1.0f)
                                          .Start(1)
                                          .Transform(1, exports_protocol::kMaxFrames, 90)
                                          .Transform(1, exports_protocol::kMaxFrames, 90)},
      {"editor_while_audio_runs", ExportsInput(true)
                                      .Format(0, exports_protocol::kFloatStereo, 1)
                                      .Editor(0, exports_protocol::kEditorCreate)
                                      .Describe(0)
                                      .Start(0)
                                      .Transform(0, 6000, 40)
                                      .Set(0, corvane::kParamGain, 0.8f)
                                      .Editor(0, exports_protocol::kEditorFocus)
                                      .Transform(0, 6000, 40)
                                      .Describe(0)
                                      .Editor(0, exports_protocol::kEditorDestroy)
                                      .Free(0)
                                      .Touch(0)},
      {"two_effects_one_freed_midway", ExportsInput(true)
                                           .Touch(0)
                                           .Touch(1)
                                           .Format(0, exports_protocol::kFloatStereo, 0)
                                           .Format(1, exports_protocol::kFloatStereo, 3)
                                           .Set(1, corvane::kParamEnableLifter, 1.0f)
                                           .Transform(0, 4000, 3)
                                           .Transform(1, 8000, 5)
                                           .Free(0)
                                           .Transform(1, 8000, 5)},
  };
  for (const auto& [name, input] : sequences) WriteBytes(root / "exports" / name, input.Bytes());
  std::mt19937 random(20240613);
  for (int i = 0; i < 12; ++i) {
    std::string bytes(static_cast<std::size_t>(16 << (i % 6)), '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    WriteBytes(root / "exports" / ("seed" + std::to_string(i)), bytes);
  }
  return 0;
}
