// corvane-host: a small Windows shell of our own for CorvaneX20.dll, to try
// the library as a host would (under wine on Linux):
//   corvane-host process [options] IN.raw OUT.raw
//       a raw interleaved stereo file through the effect
//       --format f32|s16   samples of the files (default f32)
//       --rate HZ          sample rate given to the effect (default 44100)
//       --buffer FRAMES    frames per transform call (default 8192)
//       --set INDEX=VALUE  a raw parameter value, set in the order given
//   corvane-host editor [--screenshot FILE.bmp]
//       the editor in a window of our own, driven and checked
// Both take --library PATH (default: CorvaneX20.dll beside this program)
// and --timeout SECONDS (default 120): a run that takes longer ends with
// exit code 3, so that nothing waits forever. Exit code 0 means every step
// worked, 1 a failed step, 2 a usage error.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "corvane_library.h"
#include "editor_session.h"
#include "raw_process.h"

namespace {

using corvane::host::EditorSessionRequest;
using corvane::host::ProcessRequest;

int Usage(const std::string& why) {
  std::fprintf(stderr,
               "corvane-host: %s\n"
               "usage: corvane-host process [--library DLL] [--format f32|s16] [--rate HZ] "
               "[--buffer FRAMES]\n"
               "                            [--set INDEX=VALUE]... IN.raw OUT.raw\n"
               "       corvane-host editor [--library DLL] [--screenshot FILE.bmp]\n"
               "       (both: [--timeout SECONDS])\n",
               why.c_str());
  return 2;
}

std::string DefaultLibrary() {
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string here(path, length);
  const std::size_t slash = here.find_last_of("\\/");
  return (slash == std::string::npos ? std::string() : here.substr(0, slash + 1)) +
         "CorvaneX20.dll";
}

DWORD WINAPI Watchdog(void* seconds) {
  Sleep(static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(seconds)) * 1000);
  std::fprintf(stderr, "corvane-host: timed out\n");
  std::fflush(stderr);
  ExitProcess(3);
}

bool ParseInt(const std::string& text, long low, long high, long& out) {
  char* end = nullptr;
  out = std::strtol(text.c_str(), &end, 10);
  return !text.empty() && *end == '\0' && out >= low && out <= high;
}

}  // namespace

namespace {

int Run(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage("no command");
  const std::string command = args[0];
  if (command != "process" && command != "editor") return Usage("unknown command " + command);

  std::string library = DefaultLibrary();
  long timeout = 120;
  ProcessRequest process;
  EditorSessionRequest editor;
  std::vector<std::string> files;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    const std::string value = hasValue ? args[i + 1] : std::string();
    long number = 0;
    if (a == "--library" && hasValue) {
      library = value;
    } else if (a == "--timeout" && hasValue && ParseInt(value, 1, 3600, number)) {
      timeout = number;
    } else if (command == "process" && a == "--format" && hasValue &&
               (value == "f32" || value == "s16")) {
      process.pcm16 = value == "s16";
    } else if (command == "process" && a == "--rate" && hasValue &&
               ParseInt(value, 1, 10000000, number)) {
      process.rate = static_cast<std::int32_t>(number);
    } else if (command == "process" && a == "--buffer" && hasValue &&
               ParseInt(value, 1, 1 << 22, number)) {
      process.buffer = static_cast<std::int32_t>(number);
    } else if (command == "process" && a == "--set" && hasValue &&
               value.find('=') != std::string::npos) {
      const std::size_t eq = value.find('=');
      char* end = nullptr;
      const float v = std::strtof(value.c_str() + eq + 1, &end);
      if (!ParseInt(value.substr(0, eq), 0, 31, number) || *end != '\0')
        return Usage("bad --set " + value);
      process.settings.emplace_back(static_cast<std::int32_t>(number), v);
    } else if (command == "editor" && a == "--screenshot" && hasValue) {
      editor.screenshot = value;
    } else if (!a.empty() && a[0] != '-') {
      files.push_back(a);
      continue;
    } else {
      return Usage("bad option " + a);
    }
    ++i;
  }
  CreateThread(nullptr, 0, &Watchdog, reinterpret_cast<void*>(static_cast<std::uintptr_t>(timeout)),
               0, nullptr);

  if (command == "editor") {
    if (!files.empty()) return Usage("editor takes no files");
    editor.library = library;
    return corvane::host::RunEditor(editor);
  }
  if (files.size() != 2) return Usage("process needs IN.raw and OUT.raw");
  process.input = files[0];
  process.output = files[1];
  const corvane::host::CorvaneLibrary dll(library);
  if (!dll.Loaded()) {
    std::fprintf(stderr, "corvane-host: %s\n", dll.Error().c_str());
    return 1;
  }
  return corvane::host::RunProcess(dll.Exports(), process);
}

}  // namespace

int main(int argc, char** argv) {
  // Exit code 3 belongs to the timeout: any failure that escapes is a
  // failed step, said in a sentence.
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "corvane-host: there was not enough memory\n");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "corvane-host: %s\n", e.what());
  }
  return 1;
}
