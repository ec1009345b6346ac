#include "audio/audio_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "commands/cli_error.h"
#include "batch/interrupt.h"

namespace corvane::cli {
namespace {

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
    if (std::sscanf(line.c_str() + colon + 1, " %llu (should be %llu)", &declared, &present) == 2 &&
        declared > present && declared < 0xFFFFFFF0ull) {
      return true;
    }
  }
  return false;
}

// libsndfile's message as part of a sentence: "format not recognised".
std::string Reason(const char* message) {
  std::string text = message != nullptr ? message : "unknown error";
  while (!text.empty() && (text.back() == '.' || text.back() == ' ' || text.back() == '\n'))
    text.pop_back();
  // "System error : No space left on device": the system's own words.
  for (const char* prefix : {"System error : ", "system error : "}) {
    if (text.rfind(prefix, 0) == 0) text.erase(0, std::strlen(prefix));
  }
  // "Error : Opus only supports ..." keeps its own capitals.
  if (text.rfind("Error : ", 0) == 0) {
    text.erase(0, 8);
    return text;
  }
  if (text.size() > 1 && std::isupper(static_cast<unsigned char>(text[0])) &&
      std::islower(static_cast<unsigned char>(text[1]))) {
    text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  }
  return text;
}

// Replaces every sample that is not finite by 0; returns how many there were.
std::int64_t Silence(float* data, std::int64_t samples) {
  std::int64_t count = 0;
  for (std::int64_t i = 0; i < samples; ++i) {
    if (!std::isfinite(data[i])) {
      data[i] = 0.0f;
      ++count;
    }
  }
  return count;
}

// Opens without blocking (a pipe with no writer would block in open) and
// refuses a directory, and with `regularOnly` anything but a regular file.
// For a pipe, waits until its writer has come, or Ctrl-C asks to stop.
// Returns a blocking descriptor; `regular` tells whether it is a regular
// file.
int OpenForReading(const std::string& path, bool regularOnly, bool& regular) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw FileError(path + " cannot be opened: " + std::strerror(errno) + ".");
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    throw FileError(path + " cannot be opened: " + std::strerror(error) + ".");
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw FileError(path + " is a directory, not an audio file.");
  }
  regular = S_ISREG(st.st_mode);
  if (regularOnly && !regular) {
    ::close(fd);
    throw FileError(path + " is " + FileKindText(st.st_mode) + ", not a regular file.");
  }
  if (S_ISFIFO(st.st_mode)) {
    pollfd watch = {fd, POLLIN, 0};
    while (!InterruptRequested()) {
      const int ready = ::poll(&watch, 1, 100);
      if (ready > 0 && (watch.revents & (POLLIN | POLLHUP | POLLERR)) != 0) break;
      if (ready < 0 && errno != EINTR) break;
    }
    if (InterruptRequested()) {
      ::close(fd);
      throw Interrupted();
    }
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

AudioInput::AudioInput(std::string path, Source source) : path_(std::move(path)) {
  fd_ = OpenForReading(path_, source == Source::kRegularFile, regular_);
  SF_INFO info = {};
  file_ = sf_open_fd(fd_, SFM_READ, &info, SF_FALSE);
  if (file_ == nullptr) {
    const std::string reason = Reason(sf_strerror(nullptr));
    Close();
    if (InterruptRequested()) throw Interrupted();
    throw FileError(path_ + " is not an audio file that can be read (" + reason + ").");
  }
  format_ = info.format;
  channels_ = info.channels;
  sampleRate_ = info.samplerate;
  // A length of SF_COUNT_MAX is a header that never learnt it (a file
  // whose writing was cut short).
  frames_ = info.seekable != 0 && info.frames >= 0 && info.frames < SF_COUNT_MAX ? info.frames : -1;
  if (HeaderDeclaresMoreThanPresent(file_)) {
    Close();
    throw FileError(path_ + " is truncated: its header declares more audio than the file holds.");
  }
  if (sampleRate_ <= 0) {
    Close();
    throw FileError(path_ + " declares no sample rate.");
  }
}

void AudioInput::Close() noexcept {
  if (file_ != nullptr) sf_close(file_);
  file_ = nullptr;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

AudioInput::~AudioInput() { Close(); }

bool AudioInput::IsPcm16() const { return (format_ & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16; }

std::string AudioInput::Describe() const {
  return FormatName(format_ & SF_FORMAT_TYPEMASK) + ", " + FormatName(format_ & SF_FORMAT_SUBMASK);
}

void AudioInput::Skip(std::int64_t frames) {
  if (frames <= 0) return;
  if (frames_ >= 0 && sf_seek(file_, frames, SEEK_SET) == frames) {
    position_ = frames;
    return;
  }
  std::vector<float> scratch(2048 * static_cast<std::size_t>(channels_));
  const std::int64_t keep = nonFinite_;  // skipped samples are not counted
  std::int64_t left = frames;
  while (left > 0) {
    const std::int64_t got = Read(scratch.data(), std::min<std::int64_t>(left, 2048));
    if (got == 0) break;
    left -= got;
  }
  nonFinite_ = keep;
}

std::int64_t AudioInput::Finish(std::int64_t got, std::int64_t wanted) {
  if (got < 0 || (got < wanted && sf_error(file_) != SF_ERR_NO_ERROR)) {
    throw FileError(path_ + " is damaged or truncated: " + Reason(sf_strerror(file_)) + ".");
  }
  position_ += got;
  if (got == 0 && frames_ >= 0 && position_ < frames_) {
    throw FileError(path_ + " is truncated: it ends after " + std::to_string(position_) + " of " +
                    std::to_string(frames_) + " frames.");
  }
  return got;
}

void AudioInput::CheckEnd(std::int64_t tailFrames) {
  if (frames_ < 0) throw FileError(path_ + " is damaged or incomplete: its length cannot be read.");
  const std::int64_t from =
      std::max<std::int64_t>(0, frames_ - std::max<std::int64_t>(1, tailFrames));
  if (sf_seek(file_, from, SEEK_SET) != from) {
    throw FileError(path_ + " is damaged or incomplete: its last " +
                    std::to_string(frames_ - from) + " frames cannot be reached.");
  }
  position_ = from;
  const std::int64_t keep = nonFinite_;  // nothing here is handed on
  std::vector<float> scratch(4096 * static_cast<std::size_t>(channels_));
  while (Read(scratch.data(), 4096) > 0) {
  }
  nonFinite_ = keep;
}

std::int64_t AudioInput::Read(std::int16_t* data, std::int64_t frames) {
  return Finish(sf_readf_short(file_, data, frames), frames);
}

std::int64_t AudioInput::Read(float* data, std::int64_t frames) {
  const std::int64_t got = Finish(sf_readf_float(file_, data, frames), frames);
  nonFinite_ += Silence(data, got * channels_);
  return got;
}

namespace {

// libsndfile's writing, done here so that the system's reason of a failed
// write is kept (an encoder may drop it, or report it as its own failure).
AudioOutput::Channel& ChannelOf(void* user) { return *static_cast<AudioOutput::Channel*>(user); }

sf_count_t ChannelLength(void* user) {
  struct stat st;
  return ::fstat(ChannelOf(user).fd, &st) == 0 ? st.st_size : -1;
}

sf_count_t ChannelSeek(sf_count_t offset, int whence, void* user) {
  AudioOutput::Channel& c = ChannelOf(user);
  const off_t at = ::lseek(c.fd, offset, whence);
  if (at < 0 && c.error == 0) c.error = errno;
  return at;
}

sf_count_t ChannelRead(void* data, sf_count_t count, void* user) {
  AudioOutput::Channel& c = ChannelOf(user);
  sf_count_t done = 0;
  while (done < count) {
    const ssize_t n =
        ::read(c.fd, static_cast<char*>(data) + done, static_cast<std::size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

sf_count_t ChannelWrite(const void* data, sf_count_t count, void* user) {
  AudioOutput::Channel& c = ChannelOf(user);
  sf_count_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(c.fd, static_cast<const char*>(data) + done,
                              static_cast<std::size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (c.error == 0) c.error = n < 0 ? errno : ENOSPC;
      break;
    }
    done += n;
  }
  return done;
}

sf_count_t ChannelTell(void* user) { return ::lseek(ChannelOf(user).fd, 0, SEEK_CUR); }

}  // namespace

AudioOutput::AudioOutput(const std::string& finalPath, int format, std::int64_t sampleRate,
                         bool force)
    : out_(finalPath, force), formatName_(FormatName(format & SF_FORMAT_TYPEMASK)) {
  channel_.fd = out_.Descriptor();
  SF_VIRTUAL_IO io = {&ChannelLength, &ChannelSeek, &ChannelRead, &ChannelWrite, &ChannelTell};
  SF_INFO info = {};
  info.format = format;
  info.channels = 2;
  info.samplerate = static_cast<int>(sampleRate);
  file_ = sf_open_virtual(&io, SFM_WRITE, &info, &channel_);
  if (file_ == nullptr) {
    if (channel_.error != 0) Fail("written", std::strerror(channel_.error));
    throw FileError(finalPath + " cannot be written as " + formatName_ + " at " +
                    std::to_string(sampleRate) + " Hz (" + Reason(sf_strerror(nullptr)) + ").");
  }
  const int sub = format & SF_FORMAT_SUBMASK;
  floatFormat_ = sub == SF_FORMAT_FLOAT || sub == SF_FORMAT_DOUBLE;
  // Integer encodings clip at full scale instead of wrapping around.
  sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

AudioOutput::~AudioOutput() {
  if (file_ != nullptr) sf_close(file_);
}

void AudioOutput::Fail(const std::string& what, const std::string& reason) {
  throw FileError(out_.FinalPath() + " could not be " + what + ": " + reason + ".");
}

void AudioOutput::Check(std::int64_t written, std::int64_t frames) {
  // The system's reason first: a full disk is a full disk, whatever the
  // encoder made of it.
  if (channel_.error != 0) Fail("written", std::strerror(channel_.error));
  if (written != frames) {
    Fail("written", sf_error(file_) != SF_ERR_NO_ERROR
                        ? Reason(sf_strerror(file_))
                        : "the " + formatName_ + " encoder did not take the samples");
  }
}

void AudioOutput::Write(const std::int16_t* data, std::int64_t frames) {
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
  const std::int64_t samples = 2 * frames;
  bool asGiven = true;
  for (std::int64_t i = 0; i < samples; ++i) {
    if (!std::isfinite(data[i])) {
      asGiven = false;
      continue;
    }
    const double magnitude = std::fabs(static_cast<double>(data[i]));
    if (magnitude > levels_.peak) levels_.peak = magnitude;
    if (!floatFormat_ && magnitude > 1.0) {
      ++levels_.clipped;
      asGiven = false;
    }
  }
  if (!asGiven) {
    // No encoder ever sees a sample that is not finite, and only a float
    // encoding sees one beyond full scale: integer encodings would clip it
    // anyway, and a lossy encoder may abort on it.
    finite_.assign(data, data + samples);
    levels_.nonFinite += Silence(finite_.data(), samples);
    if (!floatFormat_) {
      for (float& x : finite_) x = std::clamp(x, -1.0f, 1.0f);
    }
    data = finite_.data();
  }
  Check(sf_writef_float(file_, data, frames), frames);
}

void AudioOutput::Commit() {
  SNDFILE* file = file_;
  file_ = nullptr;
  const int status = sf_close(file);
  if (channel_.error != 0) Fail("written", std::strerror(channel_.error));
  if (status != 0) Fail("completed", Reason(sf_strerror(nullptr)));
  out_.Commit();
}

}  // namespace corvane::cli
