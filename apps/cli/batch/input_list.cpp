/*
 * Reads the whole list into memory in 64 KiB chunks and refuses it if it cannot be read, grows
 * past 64 MiB or holds a NUL byte. It then splits the text at newlines into paths, dropping one
 * trailing carriage return per line and every empty line.
 */
#include "batch/input_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "commands/cli_error.h"

namespace corvane::cli {
namespace {

// A library of a million songs fits many times over.
constexpr std::size_t kMaxListBytes = std::size_t{64} << 20;

}  // namespace

std::vector<std::string> ReadInputList(const std::string& path) {
  const bool standardInput = path == "-";
  const std::string name = standardInput ? "the list on standard input" : "--from-list " + path;
  // Standard input is read but never closed: the Closer below only closes a descriptor that this
  // function opened itself.
  const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw UsageError(name + " cannot be read: " + std::strerror(errno) + ".");
  struct Closer {
    int fd;
    bool close;
    ~Closer() {
      if (close) ::close(fd);
    }
  } closer{fd, !standardInput};

  std::string text;
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    // A read cut short by a signal is tried again rather than reported as a failure.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw UsageError(name + " cannot be read: " + std::strerror(errno) + ".");
    if (n == 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
    // The size is checked after each chunk is appended, so a list of exactly 64 MiB passes.
    if (text.size() > kMaxListBytes) throw UsageError(name + " is larger than 64 MiB: split it.");
  }
  if (text.find('\0') != std::string::npos) {
    throw UsageError(name + " holds a NUL byte: it is not a list of paths, one a line.");
  }
  std::vector<std::string> paths;
  std::size_t start = 0;
  // For example, "a\r\n\nb" gives "a" and "b". A last line without a newline is kept, and a
  // trailing newline adds no empty path.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) paths.push_back(std::move(line));
    start = end + 1;
  }
  return paths;
}

}  // namespace corvane::cli
