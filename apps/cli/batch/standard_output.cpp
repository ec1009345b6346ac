#include "batch/standard_output.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace corvane::cli {
namespace {

std::mutex gMutex;
bool gFailed = false;    // a write to standard output failed
bool gReported = false;  // and it was said on standard error
int gError = 0;          // the system's reason of the first failure

void NoteFailure() {
  if (!gFailed) gError = errno;
  gFailed = true;
}

}  // namespace

void IgnoreWriteSignals() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

PrintResult PrintLine(const std::string& line) {
  std::lock_guard lock(gMutex);
  if (gFailed) return PrintResult::kFailedBefore;
  errno = 0;
  if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() ||
      std::fputc('\n', stdout) == EOF || std::fflush(stdout) != 0) {
    NoteFailure();
    gReported = true;  // by the caller, who knows what it means for the run
    return PrintResult::kFailedNow;
  }
  return PrintResult::kPrinted;
}

std::string StandardOutputFailure(const std::string& consequence) {
  const int error = gError;
  std::string reason = error == EPIPE ? std::string("standard output was closed")
                                      : std::string("standard output could not be written");
  if (error != 0) reason += std::string(" (") + std::strerror(error) + ")";
  return consequence.empty() ? reason + "." : reason + ": " + consequence;
}

bool FinishStandardOutput() {
  std::lock_guard lock(gMutex);
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) NoteFailure();
  if (gFailed && !gReported) {
    gReported = true;
    std::fprintf(stderr, "corvane: %s\n",
                 StandardOutputFailure("what was printed there is incomplete.").c_str());
  }
  return !gFailed;
}

}  // namespace corvane::cli
