// libFuzzer target: the preset reader on arbitrary text. Whatever the text,
// the result is a parameter set whose every value is within 0..1, or a
// UsageError (one sentence); nothing else escapes.
#include <cstdint>
#include <string_view>

#include "commands/cli_error.h"
#include "commands/parameter_set.h"
#include "commands/presets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const corvane::cli::ParameterSet base = corvane::cli::ParameterSet::Defaults();
  try {
    const corvane::cli::ParameterSet set = corvane::cli::ParsePreset(text, "fuzz.json", base);
    for (float v : set.values) {
      if (!(v >= 0.0f && v <= 1.0f)) __builtin_trap();
    }
    // What is read back is what would be saved: the text of the set reads
    // back as the same set.
    const corvane::cli::ParameterSet again =
        corvane::cli::ParsePreset(corvane::cli::PresetText(set), "again.json", base);
    if (again.values != set.values) __builtin_trap();
  } catch (const corvane::cli::UsageError&) {
  }
  return 0;
}
