#include "audio/output_format.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>

namespace corvane::cli {
namespace {

struct Container {
  const char* extension;
  int format;       // container, or container and fixed encoding
  bool fixedCodec;  // the encoding comes with the container (lossy formats)
};

// The first entry for a container is its usual extension.
constexpr Container kContainers[] = {
    {"wav", SF_FORMAT_WAV, false},
    {"wave", SF_FORMAT_WAV, false},
    {"flac", SF_FORMAT_FLAC, false},
    {"aiff", SF_FORMAT_AIFF, false},
    {"aif", SF_FORMAT_AIFF, false},
    {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, true},
    {"oga", SF_FORMAT_OGG | SF_FORMAT_VORBIS, true},
    {"opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, true},
    {"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, true},
    {"caf", SF_FORMAT_CAF, false},
    {"w64", SF_FORMAT_W64, false},
    {"au", SF_FORMAT_AU, false},
};

std::string LowerExtension(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

const Container* ByExtension(const std::string& ext) {
  for (const Container& c : kContainers) {
    if (ext == c.extension) return &c;
  }
  return nullptr;
}

bool Valid(int format) {
  SF_INFO info = {};
  info.format = format;
  info.channels = 2;
  info.samplerate = 44100;
  return sf_format_check(&info) != 0;
}

// The encoding that keeps the input's sample width in a container.
int EncodingFor(int container, int inputFormat) {
  const int sub = inputFormat & SF_FORMAT_SUBMASK;
  int wanted = SF_FORMAT_PCM_16;
  switch (sub) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
      wanted = container == SF_FORMAT_WAV ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_S8;
      break;
    case SF_FORMAT_PCM_16: wanted = SF_FORMAT_PCM_16; break;
    case SF_FORMAT_PCM_24: wanted = SF_FORMAT_PCM_24; break;
    case SF_FORMAT_PCM_32: wanted = SF_FORMAT_PCM_32; break;
    case SF_FORMAT_FLOAT: wanted = SF_FORMAT_FLOAT; break;
    case SF_FORMAT_DOUBLE: wanted = SF_FORMAT_DOUBLE; break;
    default: wanted = SF_FORMAT_PCM_16; break;  // lossy and companded inputs
  }
  if (Valid(container | wanted)) return wanted;
  // Wider than the container holds (float or 32-bit into FLAC): its widest.
  if (wanted != SF_FORMAT_PCM_16 && Valid(container | SF_FORMAT_PCM_24)) return SF_FORMAT_PCM_24;
  return SF_FORMAT_PCM_16;
}

}  // namespace

std::optional<int> OutputFormatFor(const std::string& path, int inputFormat) {
  const Container* c = ByExtension(LowerExtension(path));
  if (c == nullptr) return std::nullopt;
  if (c->fixedCodec) return c->format;
  return c->format | EncodingFor(c->format, inputFormat);
}

std::string DefaultExtension(const std::string& inputPath) {
  if (ByExtension(LowerExtension(inputPath)) == nullptr) return "wav";
  // Keep the input's spelling (".WAV" stays ".WAV").
  return std::filesystem::path(inputPath).extension().string().substr(1);
}

std::string KnownExtensionsText() {
  std::string text;
  for (const Container& c : kContainers) {
    if (!text.empty()) text += ", ";
    text += std::string(".") + c.extension;
  }
  return text;
}

}  // namespace corvane::cli
