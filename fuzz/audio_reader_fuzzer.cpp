// libFuzzer target: the command line's audio reader on arbitrary bytes. The
// bytes become a file (in memory, opened by its /proc path, as corvane
// opens any path), which AudioInput opens, describes, skips into and reads
// to the end in the sample type corvane would use, as `corvane process`
// and `corvane info` do; then it is opened again as an existing output is
// by --skip-existing (a regular file only) and its end is read. Failures
// must be FileErrors (one sentence); no other exception, crash or sanitizer
// report; samples handed on are finite.
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/audio_file.h"
#include "commands/cli_error.h"

namespace {

// Bounds that keep one input quick: corvane streams any length, and the
// reader's work per frame does not change with it.
constexpr std::int64_t kMaxFrames = 1 << 18;

int Memory() {
  static const int fd = memfd_create("corvane-fuzz-audio", MFD_CLOEXEC);
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = Memory();
  if (fd < 0) std::abort();
  if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
    std::abort();
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  try {
    corvane::cli::AudioInput in(path);
    (void)in.Describe();
    if (in.Channels() <= 0 || in.Channels() > 64) return 0;
    const std::size_t channels = static_cast<std::size_t>(in.Channels());
    if (size > 0 && data[0] % 4 == 0) in.Skip(data[size - 1]);
    std::int64_t total = 0;
    if (in.IsPcm16()) {
      std::vector<std::int16_t> buffer(1024 * channels);
      while (total < kMaxFrames) {
        const std::int64_t got = in.Read(buffer.data(), 1024);
        if (got == 0) break;
        total += got;
      }
    } else {
      std::vector<float> buffer(1024 * channels);
      while (total < kMaxFrames) {
        const std::int64_t got = in.Read(buffer.data(), 1024);
        if (got == 0) break;
        for (std::size_t i = 0; i < static_cast<std::size_t>(got) * channels; ++i) {
          if (!std::isfinite(buffer[i])) __builtin_trap();  // the reader silences them
        }
        total += got;
      }
    }
  } catch (const corvane::cli::FileError&) {
  }
  try {
    corvane::cli::AudioInput existing(path, corvane::cli::AudioInput::Source::kRegularFile);
    if (existing.Channels() > 0 && existing.Channels() <= 64 && existing.Frames() <= kMaxFrames) {
      existing.CheckEnd(16384);
    }
  } catch (const corvane::cli::FileError&) {
  }
  return 0;
}
