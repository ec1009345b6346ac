// corvane: removes (karaoke) or isolates (vocals) the centre of stereo
// recordings, through the effect library's exports.
#include "cli_app.h"

int main(int argc, char** argv) { return corvane::cli::RunCommandLine(argc, argv); }
