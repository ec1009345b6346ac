// An output file that appears only when it is complete. It is written under
// a hidden temporary name in the output's own directory and renamed to its
// final name by Commit; if anything fails, or the object is destroyed
// before Commit, the temporary file is removed. An existing file is never
// replaced unless the caller allows it, and then only a regular file (never
// a folder, device or pipe). While it exists the temporary file is listed
// in the table of temporary files, so that a program ending at once (a
// second Ctrl-C, an abort in a codec) removes it too. One thread at a time
// per object.
#pragma once

#include <sys/types.h>

#include <string>

namespace corvane::cli {

class SafeOutput {
 public:
  // Creates the temporary file beside `finalPath` (whose directory must
  // exist). With `force` false an existing final file is refused at once;
  // anything but a regular file or a link is refused even with `force`.
  // Throws FileError naming `finalPath`.
  SafeOutput(std::string finalPath, bool force);
  ~SafeOutput();
  SafeOutput(const SafeOutput&) = delete;
  SafeOutput& operator=(const SafeOutput&) = delete;

  // The descriptor of the temporary file, open for reading and writing.
  int Descriptor() const { return fd_; }
  const std::string& FinalPath() const { return finalPath_; }
  const std::string& TemporaryPath() const { return tempPath_; }

  // Writes all of `text` at the current position; throws FileError.
  void WriteAll(const std::string& text);
  // Flushes to disk, closes, and renames to the final name (without `force`
  // refusing a file that appeared meanwhile). Throws FileError.
  void Commit();

 private:
  void Discard() noexcept;

  std::string finalPath_;
  std::string tempPath_;
  bool force_;
  int fd_ = -1;
  bool committed_ = false;
  int listed_ = -1;  // slot in the table of temporary files
};

// What is at a path that is not a regular file, in words: "a folder", "a
// pipe", "a device", "a socket" (from the st_mode of stat or lstat).
std::string FileKindText(mode_t mode);
// The refusal of an output that is such a thing: "X is a pipe, not a
// regular file: only regular files are replaced, even with --force."
std::string NotReplaceableText(const std::string& path, mode_t mode);

// The permission bits new files get (0666 less the umask). Read once at
// start-up on the main thread, before any worker runs.
void RememberFileMode();

}  // namespace corvane::cli
