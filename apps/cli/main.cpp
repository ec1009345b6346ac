// corvane: removes (karaoke) or isolates (vocals) the centre of stereo
// recordings, through the effect library's exports.
#include "commands/cli_app.h"
#include "commands/cli_error.h"
#include "batch/interrupt.h"

int main(int argc, char** argv) {
  const int code = corvane::cli::RunCommandLine(argc, argv);
  // An interrupted run ends with 128 + the signal's number (143 for SIGTERM).
  return code == corvane::cli::kExitInterrupted ? corvane::cli::InterruptExitCode() : code;
}
