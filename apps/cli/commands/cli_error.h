// The failures the command line reports, each as one sentence, and its exit
// codes. A UsageError means the command line itself is wrong (nothing is
// processed); a FileError ends the work on one file while a batch goes on.
// Any thread.
#pragma once

#include <stdexcept>
#include <string>

namespace corvane::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFileFailed = 1;  // some file could not be processed
inline constexpr int kExitUsage = 2;       // the command line is wrong
inline constexpr int kExitInterrupted = 130;

class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& sentence) : std::runtime_error(sentence) {}
};

class FileError : public std::runtime_error {
 public:
  explicit FileError(const std::string& sentence) : std::runtime_error(sentence) {}
};

// Thrown when Ctrl-C or a termination request stopped the work.
class Interrupted : public std::runtime_error {
 public:
  Interrupted() : std::runtime_error("interrupted") {}
};

}  // namespace corvane::cli
