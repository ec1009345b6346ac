// Writes the seed corpora of the fuzz targets into DIR/exports, DIR/audio
// and DIR/preset: small inputs made here, so that none is stored as a
// binary. Audio: a fraction of a second in every container and encoding
// the reader meets, with odd channel counts, non-finite float samples, and
// cut-off copies. Presets: what `corvane preset save` writes and a few
// shapes around it. Exports: byte strings of several lengths, which the
// target decodes into call sequences. Usage: fuzz_seeds DIR
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "parameter_set.h"
#include "presets.h"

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

bool WriteSound(const fs::path& path, int format, int channels, int rate, int frames, bool hostile) {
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
      std::cerr << "fuzz_seeds: " << s.name << " could not be made: " << sf_strerror(nullptr) << "\n";
      continue;
    }
    // A copy cut off in the middle, and one with only its header.
    const std::string bytes = ReadBytes(path);
    WriteBytes(root / "audio" / (std::string("cut_") + s.name), bytes.substr(0, bytes.size() / 2));
    WriteBytes(root / "audio" / (std::string("head_") + s.name), bytes.substr(0, std::min<std::size_t>(bytes.size(), 64)));
  }
  WriteSound(root / "audio" / "empty.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, 0, false);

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
  for (const std::string& text : presets) WriteBytes(root / "preset" / ("seed" + std::to_string(n++) + ".json"), text);

  // Export call sequences.
  std::mt19937 random(20240613);
  for (int i = 0; i < 24; ++i) {
    std::string bytes(static_cast<std::size_t>(16 << (i % 6)), '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    WriteBytes(root / "exports" / ("seed" + std::to_string(i)), bytes);
  }
  return 0;
}
