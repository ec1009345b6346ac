/*
 * Builds the corvane command line with CLI11, binding every option to a local variable of Run,
 * then parses it and runs the one subcommand given. params, info, editor and both preset commands
 * return before the interrupt handlers are installed; demo and process install them first. For
 * process, the parameters are resolved from a preset plus the options, each remaining option is
 * parsed and checked into ProcessOptions, the inputs are planned into jobs, and RunBatch does the
 * work. Usage and file errors thrown after parsing become one line on standard error with exit 2
 * or 1. RunCommandLine finally checks that standard output reached its reader.
 */
#include "commands/cli_app.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "audio/audio_file.h"
#include "separation/balance_correction.h"
#include "batch/batch.h"
#include "commands/cli_error.h"
#include "commands/demo.h"
#include "commands/editor_snapshot.h"
#include "commands/editor_window.h"
#include "separation/effect_session.h"
#include "batch/input_list.h"
#include "batch/interrupt.h"
#include "separation/latency.h"
#include "commands/parameter_set.h"
#include "commands/presets.h"
#include "batch/progress.h"
#include "separation/refine_recipe.h"
#include "audio/safe_output.h"
#include "separation/separation_map.h"
#include "batch/standard_output.h"
#include "commands/time_text.h"

namespace corvane::cli {
namespace {

// The parameter options of one subcommand and the text they received.
struct ParameterOptions {
  // The --preset text as given, or empty when the option was not used.
  std::string preset;
  std::string refine;  // --refine, where the subcommand has it
  // The --set values, one Name=value each, in the order given.
  std::vector<std::string> raw;
  // The strings CLI11 writes each unit option into, keyed by the entry's address in UnitOptions().
  std::map<const UnitOption*, std::string> text;
  std::map<const UnitOption*, CLI::Option*> options;

  ParameterRequest Request() const {
    ParameterRequest request;
    request.presetPath = preset;
    request.rawSettings = raw;
    for (const auto& [unit, option] : options) {
      // Only options the user actually gave are passed on, so untouched ones keep the preset's
      // values. text.at finds every key, since AddParameterOptions creates a text entry for each
      // option it registers.
      if (option->count() > 0) request.unitValues.emplace_back(unit, text.at(unit));
    }
    return request;
  }
};

std::string UnitHelp(const UnitOption& o) {
  const TParameterInfo& p = kParameters[o.index];
  std::string help = std::string(p.quantity) + ": " + RangeText(p);
  // A continuous parameter without a unit is described as a knob position rather than a quantity.
  if (p.kind == ParamKind::Continuous && p.port.unit == PortUnit::None)
    help += " (the knob's position)";
  if (*p.cli.note != '\0') help += std::string("; ") + p.cli.note;
  help += "; default " + QuantityText(p, p.defaultValue);
  return help;
}

void AddParameterOptions(CLI::App* app, ParameterOptions& values, bool withMode,
                         bool withRefine = false) {
  for (const UnitOption& o : UnitOptions()) {
    // Subcommands built without withMode (demo) get no mode option.
    if (o.index == kParamMode && !withMode) continue;
    // On/off and choice parameters show their words joined by "|" as the type name; others show
    // VALUE.
    const bool words = o.kind == CliKind::OnOff || o.kind == CliKind::Choice;
    values.options[&o] = app->add_option(std::string("--") + o.flag, values.text[&o], UnitHelp(o))
                             ->group("Effect parameters")
                             ->type_name(words ? SwitchWords(kParameters[o.index], "|") : "VALUE");
  }
  app->add_option("--set", values.raw,
                  "raw 0..1 value of any parameter by its name (see `corvane params`); repeatable")
      ->group("Effect parameters")
      ->type_name("Name=value")
      ->allow_extra_args(false);
  if (withRefine) {
    app->add_option("--refine", values.refine,
                    "put the effect's output through the refinement stage, a soft mask per time "
                    "and frequency computed from the effect's Remove and Isolate outputs and "
                    "re-applied to the input (on by default for files; off gives the effect's "
                    "output as it is; a preset may carry it)")
        ->group("Effect parameters")
        ->type_name("on|off");
  }
  app->add_option("--preset", values.preset,
                  "start from a built-in preset (`corvane preset list`) or the values of a preset "
                  "file (JSON); without it `process` starts from karaoke (Remove) or vocals "
                  "(Isolate), the others from the effect's own values (--preset default)")
      ->group("Effect parameters")
      ->type_name("NAME|FILE");
}

DriveMode ParseDrive(const std::string& text) {
  const auto mode = ParseDriveMode(text);
  // An unknown drive name yields no mode and becomes a usage error naming both choices.
  if (!mode)
    throw UsageError("--drive " + text + " is not a drive mode: use direct or reblocking.");
  return *mode;
}

bool ParseRefine(const std::string& text) {
  if (text == "on") return true;
  if (text == "off") return false;
  throw UsageError("--refine " + text + " is not a setting: use on or off.");
}

double ParseTimeOption(const char* flag, const std::string& text) {
  const auto seconds = ParseTime(text);
  if (!seconds) {
    throw UsageError(std::string(flag) + " " + text +
                     " is not a time: write seconds (90, 12.5) or minutes:seconds (1:30).");
  }
  // Times past kLongestTimeSeconds are refused, and the message states the limit in hours,
  // truncated.
  if (*seconds > kLongestTimeSeconds) {
    throw UsageError(
        std::string(flag) + " " + text + " is beyond the length of any recording: times go up to " +
        FormatTime(kLongestTimeSeconds) + " (" +
        std::to_string(static_cast<long long>(kLongestTimeSeconds / 3600.0)) + " hours).");
  }
  return *seconds;
}

// An option naming a file or folder, and the words for it.
struct NameOption {
  CLI::Option* option;
  const char* label;  // as the user typed it: "-o", "preset save"
  const char* what;   // "an output file", "a folder"
};

// A name given empty ("") names nothing: it is refused rather than taken
// as not given, or as the current folder.
void RefuseEmptyNames(const std::vector<NameOption>& names) {
  for (const NameOption& n : names) {
    // Options not given are skipped; results() holds every occurrence of an option that was given.
    if (n.option->count() == 0) continue;
    for (const std::string& given : n.option->results()) {
      if (given.empty())
        throw UsageError(std::string(n.label) + " was given an empty name: name " + n.what + ".");
    }
  }
}

// Lists every parameter with its flag, unit, default, range and ends. Parameters without their own
// option show --set as their flag.
int Params() {
  const EffectIdentity identity = QueryIdentity();
  std::printf("%s: %s; %zu parameters (raw values 0 to 1)\n\n", identity.name.c_str(),
              identity.description.c_str(), kParameters.size());
  for (const TParameterInfo& p : kParameters) {
    const UnitOption* o = UnitOptionFor(p.index);
    std::printf("%-14s --%s\n", p.name, o != nullptr ? o->flag : "set");
    const char* unit = UnitText(p.port.unit);
    // The unit's text, or for unitless parameters "knob's position" when continuous and "a switch"
    // otherwise.
    std::printf("    %s; %s\n", p.quantity,
                *unit != '\0'                     ? unit
                : p.kind == ParamKind::Continuous ? "the knob's position, no unit"
                                                  : "a switch");
    std::printf("    default %s (raw %g)\n", QuantityText(p, p.defaultValue).c_str(),
                static_cast<double>(p.defaultValue));
    std::printf("    range %s\n", RangeText(p).c_str());
    std::printf("    at 0: %s; at 1: %s\n\n", p.atZero, p.atOne);
  }
  return kExitOk;
}

// Every file is reported even after a failure; each unreadable or non-stereo file sets exit code
// 1.
int Info(const std::vector<std::string>& files, DriveMode drive) {
  int exitCode = kExitOk;
  for (const std::string& path : files) {
    try {
      AudioInput in(path);
      const double rate = static_cast<double>(in.SampleRate());
      std::printf("%s\n", path.c_str());
      std::printf("  format:  %s, %d %s\n", in.Describe().c_str(), in.Channels(),
                  in.Channels() == 1 ? "channel" : "channels");
      std::printf("  rate:    %lld Hz\n", static_cast<long long>(in.SampleRate()));
      // A negative frame count means the length is unknown: a regular file is then called damaged,
      // anything else a stream read to its end.
      if (in.Frames() >= 0) {
        std::printf("  length:  %s (%lld frames)\n",
                    FormatTime(static_cast<double>(in.Frames()) / rate).c_str(),
                    static_cast<long long>(in.Frames()));
      } else if (in.IsRegularFile()) {
        std::printf(
            "  length:  unknown: the file is damaged or incomplete (its length cannot be read)\n");
      } else {
        std::printf("  length:  unknown (a pipe or device: it is read to its end)\n");
      }
      // A non-stereo file counts as a failure and gets no latency line.
      if (in.Channels() != 2) {
        std::printf("  effect:  cannot process it: only stereo files can be processed\n");
        exitCode = kExitFileFailed;
        continue;
      }
      const LatencyPlan plan = PlanLatency(in.SampleRate(), drive);
      // Latency in milliseconds is frames over rate: 1024 frames at 48000 Hz prints 21.3 ms.
      std::printf(
          "  effect:  %s buffers of %d frames, %s mode; latency %lld frames (%.1f ms), compensated "
          "in the output\n",
          in.IsPcm16() ? "16-bit" : "float", plan.bufferFrames, DriveModeName(plan.mode),
          static_cast<long long>(plan.latency), 1000.0 * static_cast<double>(plan.latency) / rate);
    } catch (const FileError& e) {
      std::fprintf(stderr, "corvane: %s\n", e.what());
      exitCode = kExitFileFailed;
    }
  }
  return exitCode;
}

// -v: what the effect reported during the run, on standard error, each
// message once with how often it came.
void PrintEffectReports() {
  std::int64_t lost = 0;
  // Takes every queued report, each message once with its count, and sets lost to the number that
  // could not be kept.
  const std::vector<EffectReport> reports = DrainEffectReports(lost);
  if (reports.empty() && lost == 0) {
    std::fprintf(stderr, "corvane: the effect reported nothing\n");
    return;
  }
  for (const EffectReport& r : reports) {
    if (r.count == 1) {
      std::fprintf(stderr, "corvane: the effect reported: %s\n", r.message.c_str());
    } else {
      std::fprintf(stderr, "corvane: the effect reported %lld times: %s\n",
                   static_cast<long long>(r.count), r.message.c_str());
    }
  }
  if (lost > 0) {
    std::fprintf(stderr, "corvane: %lld more reports came too fast to be kept\n",
                 static_cast<long long>(lost));
  }
}

// Builds the whole command tree. With a visitor it is handed over unparsed and nothing runs;
// otherwise argv is parsed and the command is run.
int Run(int argc, char** argv, const std::function<void(const CLI::App&)>* visit) {
  CLI::App app{"corvane: removes (karaoke) or isolates (vocals) the centre of stereo recordings."};
  app.name("corvane");
  // Exactly one subcommand must be given.
  app.require_subcommand(1);
  app.set_version_flag("--version", "corvane " CORVANE_VERSION);

  // process
  std::vector<std::string> inputs;
  std::string output;
  std::string outDir;
  int jobs = 1;
  bool force = false;
  bool quiet = false;
  bool verbose = false;
  bool json = false;
  std::string start;
  std::string duration;
  std::string drive = "direct";
  ParameterOptions processParams;
  std::string fromList;
  bool skipExisting = false;
  std::string mapPath;
  std::string mapSize = "1200x600";
  // Every option naming a file or folder is collected here so that RefuseEmptyNames can check them
  // all after parsing.
  std::vector<NameOption> names;
  std::string balance = "auto";
  CLI::App* process = app.add_subcommand("process", "process stereo files");
  process->add_option("inputs", inputs, "input files (any format libsndfile reads)")
      ->type_name("IN");
  names.push_back(
      {process
           ->add_option(
               "--from-list", fromList,
               "also process the files listed in FILE, one path a line (- for standard input)")
           ->type_name("FILE"),
       "--from-list", "the list's file (- for standard input)"});
  process->add_flag("--skip-existing", skipExisting,
                    "leave outputs that are already complete alone and report them as skipped (a "
                    "batch run again after an interruption does only what is missing)");
  names.push_back({process
                       ->add_option("--map", mapPath,
                                    "also draw what the effect removed (Remove) or kept (Isolate) "
                                    "over time and frequency, as a PNG picture (one input)")
                       ->type_name("FILE.png"),
                   "--map", "the picture's file"});
  process->add_option("--map-size", mapSize, "the picture's size in pixels (default 1200x600)")
      ->type_name("WxH");
  auto* outputOption = process
                           ->add_option("-o,--output", output,
                                        "output file (one input); its extension picks the format")
                           ->type_name("OUT");
  names.push_back({outputOption, "-o", "the output file"});
  names.push_back({process
                       ->add_option("--out-dir", outDir,
                                    "folder for the outputs NAME.karaoke.EXT / NAME.vocals.EXT")
                       ->type_name("DIR")
                       ->excludes(outputOption),
                   "--out-dir", "a folder"});
  process
      ->add_option("-j,--jobs", jobs,
                   "files processed at once; with fewer files than N, each file is split across N "
                   "/ files effects (one file with -j 2 uses both cores)")
      ->check(CLI::Range(1, 64));
  process->add_flag("--force", force, "replace existing output files");
  auto* quietFlag = process->add_flag("-q,--quiet", quiet, "print nothing but errors");
  process
      ->add_flag("-v,--verbose", verbose,
                 "after the run, also print what the effect reported (checks that failed inside "
                 "it, which it carried on from), or that it reported nothing")
      ->excludes(quietFlag);
  process->add_flag("--json", json, "print a JSON summary line per file on standard output");
  process->add_option("--start", start, "process from this time on (seconds or m:ss)")
      ->type_name("TIME");
  process->add_option("--duration", duration, "process this long an excerpt")->type_name("TIME");
  process
      ->add_option("--drive", drive,
                   "how buffers reach the effect: direct (whole buffers) or reblocking (host-sized "
                   "buffers, one block more latency)")
      ->type_name("direct|reblocking");
  process
      ->add_option(
          "--balance", balance,
          "centre a lead that sits off the centre before the effect and put it back after: auto "
          "(measure it in a first pass; the default), off, or the lead's position in dB, right "
          "over left (positive: right of the centre, -12 to 12); an input that cannot be read "
          "twice (standard input, a pipe) is not measured: auto is off there")
      ->type_name("auto|off|DB");
  AddParameterOptions(process, processParams, true, true);

  // info
  std::vector<std::string> infoFiles;
  std::string infoDrive = "direct";
  CLI::App* info = app.add_subcommand("info", "show format, rate, length and the effect's latency");
  info->add_option("files", infoFiles, "audio files")->required()->type_name("FILE");
  info->add_option("--drive", infoDrive, "direct or reblocking, as for process")
      ->type_name("direct|reblocking");

  // params
  CLI::App* params = app.add_subcommand("params", "list the sixteen parameters");

  // preset list, preset save
  CLI::App* preset = app.add_subcommand("preset", "list the built-in presets, write presets");
  // preset alone is refused: list or save must follow.
  preset->require_subcommand(1);
  bool presetListJson = false;
  CLI::App* presetList = preset->add_subcommand("list", "the built-in presets, one line each");
  presetList->add_flag("--json", presetListJson, "print them with their sixteen values as JSON");
  std::string presetPath;
  bool presetForce = false;
  ParameterOptions presetParams;
  CLI::App* presetSave =
      preset->add_subcommand("save", "write the parameters the options give to FILE");
  names.push_back({presetSave->add_option("file", presetPath, "preset file to write (JSON)")
                       ->required()
                       ->type_name("FILE"),
                   "preset save", "the preset file to write"});
  presetSave->add_flag("--force", presetForce, "replace an existing file");
  AddParameterOptions(presetSave, presetParams, true, true);

  // demo
  std::string demoDir = "corvane-demo";
  bool demoForce = false;
  bool demoQuiet = false;
  std::string demoDrive = "direct";
  ParameterOptions demoParams;
  CLI::App* demo = app.add_subcommand(
      "demo", "synthesise a short stereo mix, process it both ways and measure the result");
  names.push_back(
      {demo->add_option("dir", demoDir, "folder for the demo's files (default: corvane-demo)")
           ->type_name("DIR"),
       "demo", "a folder"});
  demo->add_flag("--force", demoForce, "replace the demo's files if they exist");
  demo->add_flag("-q,--quiet", demoQuiet, "print nothing but errors and the measurements");
  demo->add_option("--drive", demoDrive, "direct or reblocking, as for process")
      ->type_name("direct|reblocking");
  AddParameterOptions(demo, demoParams, false);

  // editor
  EditorRequest editorRequest;
  ParameterOptions editorParams;
  CLI::App* editor =
      app.add_subcommand("editor",
                         "open the effect's editor in a window to shape the values by hand (with "
                         "--preset FILE they are written back to FILE when the window closes with "
                         "changes; without, the options for `corvane process` are printed), or "
                         "draw it holding the given values (--png) or describe it (--json)");
  names.push_back(
      {editor->add_option("--png", editorRequest.pngPath, "write a picture of the editor to FILE")
           ->type_name("FILE"),
       "--png", "the picture's file"});
  editor->add_option("--scale", editorRequest.scale, "enlarge the picture N times (1 to 8)")
      ->check(CLI::Range(1, 8))
      ->type_name("N");
  editor->add_flag("--json", editorRequest.json,
                   "print what the editor shows: values, knobs, lamps, legends, read-out");
  editor->add_flag("--force", editorRequest.force, "replace an existing picture");
  AddParameterOptions(editor, editorParams, true);

  // With a visitor, the tree is only shown to it: nothing is parsed or run.
  if (visit != nullptr) {
    (*visit)(app);
    return kExitOk;
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // Every other parse error exits with the usage code after a hint to run --help.
    std::fprintf(stderr, "corvane: %s\nRun with --help for more information.\n", e.what());
    return kExitUsage;
  }

  try {
    // Empty names are refused before any command runs, whichever subcommand it is.
    RefuseEmptyNames(names);
    if (params->parsed()) return Params();
    if (info->parsed()) return Info(infoFiles, ParseDrive(infoDrive));
    if (editor->parsed()) {
      editorRequest.parameters = ResolveParameters(editorParams.Request());
      try {
        // Neither --png nor --json opens the window. A built-in preset name gets an empty
        // write-back path, so values are written back only to a preset file.
        if (editorRequest.pngPath.empty() && !editorRequest.json) {
          // A built-in preset has no file to write the values back to.
          return RunEditorWindow({editorRequest.parameters, IsPresetName(editorParams.preset)
                                                                ? std::string()
                                                                : editorParams.preset});
        }
        RunEditorSnapshot(editorRequest);
      } catch (const FileError& e) {
        std::fprintf(stderr, "corvane: %s\n", e.what());
        return kExitFileFailed;
      }
      return kExitOk;
    }
    if (presetList->parsed()) {
      std::fputs(PresetListText(presetListJson).c_str(), stdout);
      return kExitOk;
    }
    if (presetSave->parsed()) {
      // `--preset karaoke` always loads the built-in preset, never a file
      // ./karaoke: writing one would be a trap.
      if (IsPresetName(presetPath)) {
        throw UsageError("preset save " + presetPath + ": " + presetPath +
                         " is the name of a built-in preset, which --preset " + presetPath +
                         " always loads instead of a file of that name: name the file ./" +
                         presetPath + " or " + presetPath + ".json.");
      }
      ParameterSet set = ResolveParameters(presetParams.Request());
      // The refinement setting goes into the preset only when --refine was given.
      if (!presetParams.refine.empty()) set.refine = ParseRefine(presetParams.refine);
      try {
        SavePreset(presetPath, set, presetForce);
      } catch (const FileError& e) {
        std::fprintf(stderr, "corvane: %s\n", e.what());
        return kExitFileFailed;
      }
      return kExitOk;
    }

    // Only demo and process get past this point. From here a first Ctrl-C raises the flag their
    // loops poll.
    InstallInterruptHandlers();
    QueryIdentity();
    if (demo->parsed()) {
      ProcessOptions options;
      options.parameters = ResolveParameters(demoParams.Request());
      options.drive = ParseDrive(demoDrive);
      options.force = demoForce;
      Progress progress(DefaultProgressStyle(demoQuiet), 1);
      return RunDemo(demoDir, options, progress);
    }

    ProcessOptions options;
    ParameterRequest request = processParams.Request();
    if (request.presetPath.empty()) {
      // No preset: the built-in one that suits the mode best, with the
      // options on top; the mode is the one the options ask for.
      request.presetPath = DefaultPresetFor(ResolveParameters(request).Isolate());
      options.presetIsDefault = true;
    }
    options.preset = request.presetPath;
    options.parameters = ResolveParameters(request);
    // Refinement: the option, else the preset's setting, else the default
    // for files. The other mode's estimate comes from that mode's built-in
    // preset.
    options.refine = !processParams.refine.empty()
                         ? ParseRefine(processParams.refine)
                         : options.parameters.refine.value_or(kRefineFilesByDefault);
    // The estimate of the other mode comes from that mode's built-in preset over the effect's
    // defaults, whatever the options say.
    options.companion =
        ResolvePreset(DefaultPresetFor(!options.parameters.Isolate()), ParameterSet::Defaults());
    options.drive = ParseDrive(drive);
    options.force = force;
    options.skipExisting = skipExisting;
    options.balance = ParseBalance(balance);
    // ParseBalance yields nothing for text that is not auto, off or a position in range.
    if (!options.balance) {
      throw UsageError("--balance " + balance +
                       " is not a balance: use auto, off, or the lead's position in dB from -12 to "
                       "12 (positive: right of the centre).");
    }
    if (!start.empty()) options.startSeconds = ParseTimeOption("--start", start);
    if (!duration.empty()) {
      options.durationSeconds = ParseTimeOption("--duration", duration);
      // A zero-length excerpt is refused here, since there would be no frame to process.
      if (*options.durationSeconds <= 0.0) {
        throw UsageError("--duration " + duration + " is empty: give a length above 0.");
      }
    }
    if (!fromList.empty()) {
      // Listed paths are appended after those given on the command line, in list order.
      const std::vector<std::string> listed = ReadInputList(fromList);
      inputs.insert(inputs.end(), listed.begin(), listed.end());
    }
    if (inputs.empty()) {
      throw UsageError(
          fromList.empty()
              ? "process needs input files: name them, or list them with --from-list FILE."
              : "--from-list " + fromList + " lists no files: there is nothing to process.");
    }
    // --map names one picture, so it is refused with more than one input.
    if (!mapPath.empty() && inputs.size() != 1) {
      throw UsageError("--map names one picture: give it with a single input.");
    }
    const std::optional<MapSize> size = ParseMapSize(mapSize);
    if (!size) {
      throw UsageError("--map-size " + mapSize +
                       " is not a picture size: write WIDTHxHEIGHT, from " +
                       std::to_string(kMinMapWidth) + "x" + std::to_string(kMinMapHeight) + " to " +
                       std::to_string(kMaxMapWidth) + "x" + std::to_string(kMaxMapHeight) + ".");
    }
    options.mapSize = *size;
    std::vector<FileJob> planned = PlanJobs(inputs, output, outDir, options.parameters.Isolate());
    if (!mapPath.empty()) {
      // The picture may not overwrite the only input or its output.
      if (SameFile(mapPath, planned.front().input) || SameFile(mapPath, planned.front().output)) {
        throw UsageError("--map " + mapPath +
                         " is the input or the output itself: choose another picture file.");
      }
      planned.front().map = mapPath;
    }
    // One progress slot per file processed at once: -j 8 with 3 files gives 3 bars.
    Progress progress(DefaultProgressStyle(quiet),
                      std::min<int>(jobs, static_cast<int>(planned.size())));
    if (verbose) {
      std::int64_t before = 0;
      // Draining before the run discards earlier reports, so -v shows only what the batch
      // produced.
      DrainEffectReports(before);  // only what this run reports counts
    }
    const int code = RunBatch(planned, options, jobs, json, progress);
    if (verbose) PrintEffectReports();
    return code;
  } catch (const UsageError& e) {
    std::fprintf(stderr, "corvane: %s\n", e.what());
    return kExitUsage;
  } catch (const FileError& e) {
    std::fprintf(stderr, "corvane: %s\n", e.what());
    return kExitFileFailed;
  }
}

}  // namespace

int RunCommandLine(int argc, char** argv) {
  RememberFileMode();
  IgnoreWriteSignals();
  const int code = Run(argc, argv, nullptr);
  // Output that never reached its reader is a failure, unless the run
  // failed or was interrupted already.
  if (!FinishStandardOutput() && code == kExitOk) return kExitFileFailed;
  return code;
}

// Builds the same command tree as RunCommandLine and passes it to visit without parsing any
// arguments.
void VisitCommandLine(const std::function<void(const CLI::App&)>& visit) {
  Run(0, nullptr, &visit);
}

}  // namespace corvane::cli
