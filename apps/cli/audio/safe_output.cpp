/*
 * Creates a hidden temporary file beside the final path (for out/song.wav, a name like
 * out/.song.wav.XXXXXX.part), lists it in the table of temporary files and gives it the permission
 * bits from gFileMode. Commit flushes and closes it, then renames it to the final name: a plain
 * rename with force, otherwise a no-replace rename, falling back to a hard link and unlink. The
 * destructor calls Discard, which closes the descriptor and unlinks the temporary file unless
 * Commit succeeded. RememberFileMode must run before the first SafeOutput, or new files keep the
 * default of 0644.
 */
#include "audio/safe_output.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "commands/cli_error.h"
#include "audio/temporary_files.h"

namespace corvane::cli {
namespace {

// Used as is until RememberFileMode replaces it from the umask.
mode_t gFileMode = 0644;

std::string SystemReason(int error) { return std::strerror(error); }

// Whether something is at `path`, and whether it is a file that may be
// replaced (a regular file, or a symbolic link, of which only the link is).
struct Existing {
  bool exists = false;
  bool replaceable = false;
  mode_t mode = 0;
};

// lstat judges a symbolic link itself, not its target; a failed lstat reads as nothing there.
Existing Look(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return {};
  return {true, S_ISREG(st.st_mode) || S_ISLNK(st.st_mode), st.st_mode};
}

}  // namespace

std::string FileKindText(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "something else";
}

std::string NotReplaceableText(const std::string& path, mode_t mode) {
  return path + " is " + FileKindText(mode) +
         ", not a regular file: only regular files are replaced, even with --force.";
}

void RememberFileMode() {
  // The umask can only be read by setting it, so it is restored at once; a umask of 027 gives 0666
  // & ~027 = 0640.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  gFileMode = 0666 & ~mask;
}

SafeOutput::SafeOutput(std::string finalPath, bool force)
    : finalPath_(std::move(finalPath)), force_(force) {
  const Existing existing = Look(finalPath_);
  if (existing.exists && !existing.replaceable) {
    throw FileError(NotReplaceableText(finalPath_, existing.mode));
  }
  if (existing.exists && !force_) {
    throw FileError(finalPath_ + " already exists: use --force to replace it.");
  }
  const std::filesystem::path final(finalPath_);
  std::filesystem::path dir = final.parent_path();
  if (dir.empty()) dir = ".";
  std::string hidden(".");
  hidden += final.filename().string();
  hidden += ".XXXXXX.part";
  const std::string pattern = (dir / hidden).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkstemps fills in the XXXXXX in the buffer and keeps the last 5 characters, ".part".
  fd_ = ::mkstemps(name.data(), 5);
  if (fd_ < 0) {
    throw FileError(finalPath_ + " cannot be written: " + SystemReason(errno) + ".");
  }
  tempPath_ = name.data();
  listed_ = AddTemporaryFile(tempPath_);
  ::fchmod(fd_, gFileMode);
}

SafeOutput::~SafeOutput() { Discard(); }

void SafeOutput::Discard() noexcept {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  // Commit clears tempPath_, so the file under its final name is never unlinked here.
  if (!committed_ && !tempPath_.empty()) {
    ::unlink(tempPath_.c_str());
    tempPath_.clear();
  }
  RemoveTemporaryFile(listed_);
  listed_ = -1;
}

void SafeOutput::WriteAll(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      throw FileError(finalPath_ +
                      " could not be written: " + SystemReason(n < 0 ? errno : ENOSPC) + ".");
    }
    done += static_cast<std::size_t>(n);
  }
}

void SafeOutput::Commit() {
  // Syncing before the rename puts the data on disk before the final name appears; a failing close
  // is reported as well.
  if (::fsync(fd_) != 0 || ::close(fd_) != 0) {
    const int error = errno;
    fd_ = -1;
    throw FileError(finalPath_ + " could not be written: " + SystemReason(error) + ".");
  }
  fd_ = -1;
  // With force, rename replaces an existing file in one step.
  if (force_) {
    if (::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) {
      throw FileError(finalPath_ + " could not be written: " + SystemReason(errno) + ".");
    }
  } else if (::renameat2(AT_FDCWD, tempPath_.c_str(), AT_FDCWD, finalPath_.c_str(),
                         RENAME_NOREPLACE) != 0) {
    const int error = errno;
    if (error == EEXIST) {
      throw FileError(finalPath_ + " already exists: use --force to replace it.");
    }
    // EINVAL or ENOSYS mean the file system or kernel lacks RENAME_NOREPLACE; any other error is
    // final.
    if (error != EINVAL && error != ENOSYS) {
      throw FileError(finalPath_ + " could not be written: " + SystemReason(error) + ".");
    }
    // The file system cannot refuse atomically: a hard link can.
    if (::link(tempPath_.c_str(), finalPath_.c_str()) != 0) {
      const int linkError = errno;
      throw FileError(finalPath_ +
                      (linkError == EEXIST
                           ? std::string(" already exists: use --force to replace it.")
                           : " could not be written: " + SystemReason(linkError) + "."));
    }
    ::unlink(tempPath_.c_str());
  }
  committed_ = true;
  tempPath_.clear();
  RemoveTemporaryFile(listed_);
  listed_ = -1;
}

}  // namespace corvane::cli
