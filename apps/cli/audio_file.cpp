/*
 * Reads and writes audio files through libsndfile and turns each failure into a FileError that
 * names the file. AudioInput rejects a header that claims more data than is present, or one with
 * no sample rate, then tracks its position so a stream ending before the declared length counts as
 * truncated. AudioOutput writes through a SafeOutput's descriptor and counts peak and clipping
 * over every sample. The SafeOutput renames only after libsndfile has closed cleanly.
 */
#include "audio_file.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "cli_error.h"

namespace corvane::cli {
namespace {

// Asks libsndfile, with no open file, for the name of one format code. Describe calls it once for
// the container part of a combined code and once for the encoding part.
std::string FormatName(int format) {
  SF_FORMAT_INFO info = {};
  info.format = format;
  if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) != 0 || info.name == nullptr) {
    return "unknown";
  }
  return info.name;
}

// libsndfile reads what is there when a header declares more data than the
// file holds, and notes "data : 176400 (should be 99956)" in its log. A
// declared size of all ones is a writer that never knew the length.
bool HeaderDeclaresMoreThanPresent(SNDFILE* file) {
  // One byte short of the buffer is passed, so the log always ends with a zero for the stream
  // below.
  char log[8192] = {};
  sf_command(file, SFC_GET_LOG_INFO, log, sizeof log - 1);
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string label = line.substr(0, colon);
    label.erase(0, label.find_first_not_of(' '));
    label.erase(label.find_last_not_of(' ') + 1);
    if (label != "data" && label != "SSND") continue;
    unsigned long long declared = 0;
    unsigned long long present = 0;
    // Both numbers must parse, so a data line without a "(should be" part is skipped rather than
    // read as a mismatch.
    if (std::sscanf(line.c_str() + colon + 1, " %llu (should be %llu)", &declared, &present) == 2 &&
        declared > present && declared < 0xFFFFFFF0ull) {
      return true;
    }
  }
  return false;
}

// libsndfile's message as part of a sentence: "format not recognised".
std::string Reason(const char* message) {
  // Trailing dots, spaces and newlines are dropped so the text can sit inside a sentence.
  std::string text = message != nullptr ? message : "unknown error";
  while (!text.empty() && (text.back() == '.' || text.back() == ' ' || text.back() == '\n')) text.pop_back();
  // "Error : Opus only supports ..." keeps its own capitals.
  if (text.rfind("Error : ", 0) == 0) {
    text.erase(0, 8);
    return text;
  }
  // The first letter is lowered only before a lower-case letter: "Format not recognised." becomes
  // "format not recognised", while an opening acronym keeps its case.
  if (text.size() > 1 && std::isupper(static_cast<unsigned char>(text[0])) &&
      std::islower(static_cast<unsigned char>(text[1]))) {
    text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  }
  return text;
}

}  // namespace

AudioInput::AudioInput(std::string path) : path_(std::move(path)) {
  SF_INFO info = {};
  file_ = sf_open(path_.c_str(), SFM_READ, &info);
  if (file_ == nullptr) {
    // The library's message is taken before the directory test and the probe open. The checks then
    // tell apart a directory, a file the system refuses (errno from fopen) and a file libsndfile
    // cannot parse.
    const std::string reason = Reason(sf_strerror(nullptr));
    std::error_code ec;
    if (std::filesystem::is_directory(path_, ec)) {
      throw FileError(path_ + " is a directory, not an audio file.");
    }
    FILE* probe = std::fopen(path_.c_str(), "rb");
    if (probe == nullptr) {
      throw FileError(path_ + " cannot be opened: " + std::strerror(errno) + ".");
    }
    std::fclose(probe);
    throw FileError(path_ + " is not an audio file that can be read (" + reason + ").");
  }
  format_ = info.format;
  channels_ = info.channels;
  sampleRate_ = info.samplerate;
  // A non-seekable source gets -1, which turns off both the seek in Skip and the truncation test
  // in Finish.
  frames_ = info.seekable != 0 ? info.frames : -1;
  if (HeaderDeclaresMoreThanPresent(file_)) {
    sf_close(file_);
    file_ = nullptr;
    throw FileError(path_ + " is truncated: its header declares more audio than the file holds.");
  }
  if (sampleRate_ <= 0) {
    sf_close(file_);
    file_ = nullptr;
    throw FileError(path_ + " declares no sample rate.");
  }
}

AudioInput::~AudioInput() {
  if (file_ != nullptr) sf_close(file_);
}

bool AudioInput::IsPcm16() const { return (format_ & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16; }

std::string AudioInput::Describe() const {
  return FormatName(format_ & SF_FORMAT_TYPEMASK) + ", " + FormatName(format_ & SF_FORMAT_SUBMASK);
}

void AudioInput::Skip(std::int64_t frames) {
  if (frames <= 0) return;
  // A seek counts only if libsndfile lands exactly on `frames` from the start. position_ is then
  // that absolute frame.
  if (frames_ >= 0 && sf_seek(file_, frames, SEEK_SET) == frames) {
    position_ = frames;
    return;
  }
  float scratch[2048];
  // Otherwise frames are read and discarded through 2048 scratch samples, 1024 frames per read for
  // stereo. A zero read ends the loop early.
  const std::int64_t perRead = static_cast<std::int64_t>(sizeof scratch / sizeof scratch[0]) / channels_;
  std::int64_t left = frames;
  while (left > 0) {
    const std::int64_t got = Read(scratch, std::min(left, perRead));
    if (got == 0) break;
    left -= got;
  }
}

std::int64_t AudioInput::Finish(std::int64_t got, std::int64_t wanted) {
  // A negative count, or a short read with an error set, is damage; a short read without one is
  // just the end.
  if (got < 0 || (got < wanted && sf_error(file_) != SF_ERR_NO_ERROR)) {
    throw FileError(path_ + " is damaged or truncated: " + Reason(sf_strerror(file_)) + ".");
  }
  position_ += got;
  // A file declaring 1000 frames that returns 0 after 900 is reported as ending after 900 of 1000
  // frames.
  if (got == 0 && frames_ >= 0 && position_ < frames_) {
    throw FileError(path_ + " is truncated: it ends after " + std::to_string(position_) + " of " +
                    std::to_string(frames_) + " frames.");
  }
  return got;
}

std::int64_t AudioInput::Read(std::int16_t* data, std::int64_t frames) {
  return Finish(sf_readf_short(file_, data, frames), frames);
}

std::int64_t AudioInput::Read(float* data, std::int64_t frames) {
  return Finish(sf_readf_float(file_, data, frames), frames);
}

AudioOutput::AudioOutput(const std::string& finalPath, int format, std::int64_t sampleRate, bool force)
    : out_(finalPath, force) {
  SF_INFO info = {};
  info.format = format;
  info.channels = 2;
  info.samplerate = static_cast<int>(sampleRate);
  // SF_FALSE leaves the descriptor open when libsndfile closes, so the SafeOutput alone owns it.
  file_ = sf_open_fd(out_.Descriptor(), SFM_WRITE, &info, SF_FALSE);
  if (file_ == nullptr) {
    throw FileError(finalPath + " cannot be written as " +
                    FormatName(format & SF_FORMAT_TYPEMASK) + " at " +
                    std::to_string(sampleRate) + " Hz (" + Reason(sf_strerror(nullptr)) + ").");
  }
  const int sub = format & SF_FORMAT_SUBMASK;
  // Float and double files keep values beyond full scale, so only other encodings count clipped
  // float samples.
  floatFormat_ = sub == SF_FORMAT_FLOAT || sub == SF_FORMAT_DOUBLE;
  // Integer encodings clip at full scale instead of wrapping around.
  sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

AudioOutput::~AudioOutput() {
  if (file_ != nullptr) sf_close(file_);
}

void AudioOutput::Check(std::int64_t written, std::int64_t frames) {
  if (written != frames) {
    throw FileError(out_.FinalPath() + " could not be written: " + Reason(sf_strerror(file_)) + ".");
  }
}

void AudioOutput::Write(const std::int16_t* data, std::int64_t frames) {
  // Two samples per frame, since output is always stereo. Dividing by 32768 maps -32768 to exactly
  // 1.0.
  for (std::int64_t i = 0; i < 2 * frames; ++i) {
    const int s = data[i];
    const double magnitude = std::abs(s) / 32768.0;
    if (magnitude > levels_.peak) levels_.peak = magnitude;
    // The effect saturates: full scale is where clipped samples end up.
    if (s >= 32767 || s <= -32768) ++levels_.clipped;
  }
  Check(sf_writef_short(file_, data, frames), frames);
}

void AudioOutput::Write(const float* data, std::int64_t frames) {
  for (std::int64_t i = 0; i < 2 * frames; ++i) {
    const double magnitude = std::fabs(static_cast<double>(data[i]));
    if (magnitude > levels_.peak) levels_.peak = magnitude;
    if (!floatFormat_ && magnitude > 1.0) ++levels_.clipped;
  }
  Check(sf_writef_float(file_, data, frames), frames);
}

void AudioOutput::Commit() {
  SNDFILE* file = file_;
  // file_ is cleared first, so the destructor never closes the handle again, even when this close
  // fails and throws.
  file_ = nullptr;
  if (sf_close(file) != 0) {
    throw FileError(out_.FinalPath() + " could not be completed: " + Reason(sf_strerror(nullptr)) + ".");
  }
  out_.Commit();
}

}  // namespace corvane::cli
