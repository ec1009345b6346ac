// corvane-docs: writes the manual page corvane(1) and the bash completion
// of corvane, both rendered from the command line the program parses
// (VisitCommandLine) and from the named presets' and the parameters' tables.
// Run at build time:
//   corvane-docs --man corvane.1 --completion corvane
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "bash_completion.h"
#include "commands/cli_app.h"
#include "commands/cli_error.h"
#include "command_model.h"
#include "params/named_presets.h"
#include "params/parameters.h"
#include "man_page.h"

namespace {

using namespace corvane::cli;
using namespace corvane::cli::docs;

// Written under a temporary name and renamed, so that a failed run leaves
// the previous file, never half of one.
bool WriteFile(const std::string& path, const std::string& text) {
  // The temporary file sits beside the target as path.part, so the final std::rename stays within
  // the same folder. The trunc mode overwrites any .part file left by an earlier run.
  const std::string temporary = path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing the stream flushes it before the check, so a failure on the final write also shows
    // up in !out.
    out.close();
    if (!out) {
      std::fprintf(stderr, "corvane-docs: %s could not be written\n", temporary.c_str());
      std::remove(temporary.c_str());
      return false;
    }
  }
  // The target is replaced only after a complete write. On failure the .part file is removed and
  // the old target stays as it was.
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::fprintf(stderr, "corvane-docs: %s could not be renamed to %s\n", temporary.c_str(),
                 path.c_str());
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

// "corvane: removes ... recordings." -> "removes ... recordings"
std::string Summary(std::string description, std::string_view program) {
  // With program "corvane", "corvane: removes vocals." becomes "removes vocals". A description
  // without the prefix only loses its final full stop.
  const std::string prefix = std::string(program) + ": ";
  if (description.starts_with(prefix)) description.erase(0, prefix.size());
  if (description.ends_with('.')) description.pop_back();
  return description;
}

ManPageExtras Extras(const CommandDoc& root) {
  ManPageExtras extras;
  extras.program = "corvane";
  extras.version = CORVANE_VERSION;
  extras.summary = Summary(root.description, extras.program);
  extras.description = {
      "In Remove mode (karaoke) it takes out what sits in the centre of the stereo image, in "
      "practice the lead vocal; in Isolate mode (vocals) it keeps only that. Every output is "
      "exactly as long as its input and lines up with it sample for sample: the effect's delay is "
      "compensated.",
      "Outputs are written under a hidden temporary name in the output folder and renamed when "
      "complete, so that a failure or Ctrl-C leaves no partial file; an existing output is "
      "replaced only with `--force`, and an output that is an input is always refused.",
  };
  // The preset names come from the same kNamedPresets table that main reads for the completion
  // words, so both outputs list the same presets.
  for (const corvane::TNamedPreset& preset : corvane::kNamedPresets) {
    extras.presets.emplace_back(preset.name, preset.description);
  }
  // 128 plus the signal number is the shell convention for a process ended by a signal.
  extras.exitCodes = {
      {kExitOk, "every file was processed, or skipped as already complete"},
      {kExitFileFailed, "some file could not be processed (the others were)"},
      {kExitUsage, "the command line is wrong, a bad preset too; nothing was processed"},
      {kExitInterrupted, "interrupted by Ctrl-C; no partial output is left"},
      {128 + SIGTERM, "terminated (SIGTERM); no partial output is left"},
  };
  extras.examples = {
      {"A karaoke version beside the input (song.karaoke.flac):", "corvane process song.flac"},
      {"The vocals of a whole folder into another one, two files at a time:",
       "corvane process --mode isolate --out-dir vocals -j 2 *.wav"},
      {"A library listed in a file, done again after an interruption without redoing what is "
       "complete:",
       "find music -name '*.flac' > library.txt\ncorvane process --from-list library.txt "
       "--skip-existing --preset karaoke"},
      {"A preset of one's own, then used:",
       "corvane preset save soft.json --width 0.3 --bass-hz 150\ncorvane process song.wav --preset "
       "soft.json"},
      {"The built-in demo: a synthesised mix processed both ways, and how far its centre line "
       "dropped:",
       "corvane demo /tmp/corvane-demo"},
  };
  extras.seeAlso = {"lv2ls(1)", "parallel(1)", "sbatch(1)"};
  return extras;
}

}  // namespace

int main(int argc, char** argv) {
  std::string manPath;
  std::string completionPath;
  // Arguments are read in pairs from argv[1]. An unknown flag is skipped together with its value,
  // and a lone trailing word is never read.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view flag = argv[i];
    if (flag == "--man") {
      manPath = argv[i + 1];
    } else if (flag == "--completion") {
      completionPath = argv[i + 1];
    }
  }
  // Both paths must be set and argc must be exactly 5, which admits only --man FILE and
  // --completion FILE, in either order. If a flag is given twice, the other path stays empty and
  // the check fails.
  if (manPath.empty() || completionPath.empty() || argc != 5) {
    std::fprintf(stderr, "usage: corvane-docs --man FILE --completion FILE\n");
    return 2;
  }
  CommandDoc root;
  // root is filled inside the callback; if the callback never runs, root stays an empty
  // CommandDoc.
  VisitCommandLine([&](const CLI::App& app) { root = DescribeCommand(app); });

  CompletionWords words;
  words.program = "corvane";
  for (const corvane::TNamedPreset& preset : corvane::kNamedPresets)
    words.presets.emplace_back(preset.name);
  for (const corvane::TParameterInfo& p : corvane::kParameters)
    words.parameters.emplace_back(p.name);

  // The && short-circuits: if the manual page cannot be written, the completion is not written
  // either, and its old file stays.
  const bool written = WriteFile(manPath, RenderManPage(root, Extras(root))) &&
                       WriteFile(completionPath, RenderBashCompletion(root, words));
  // The exit status is 0 when both files were written, 1 when a write failed, and 2 for a usage
  // error.
  return written ? 0 : 1;
}
