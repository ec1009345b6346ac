/*
 * Reads and writes presets, which are JSON objects of parameter names and raw values. LoadPreset
 * checks the file's size, reads it whole, parses it, and checks each entry before laying it over a
 * copy of the base set. Every problem it finds becomes a UsageError through Refuse. PresetText
 * writes every parameter in table order with the shortest float text, and SavePreset hands that
 * text to SafeOutput, committing after the write.
 */
#include "presets.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli_error.h"
#include "safe_output.h"

namespace corvane::cli {
namespace {

// A preset is a few hundred bytes; anything far larger is not one.
constexpr std::streamoff kMaxPresetBytes = 1 << 20;

[[noreturn]] void Refuse(const std::string& path, const std::string& problem) {
  throw UsageError(path + " is not a usable preset: " + problem + ".");
}

}  // namespace

ParameterSet LoadPreset(const std::string& path, const ParameterSet& base) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw UsageError(path + " cannot be opened as a preset: no such readable file.");
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // tellg returns -1 when the size cannot be found, and that case is refused too. The cap of 1 <<
  // 20 bytes is 1 MiB.
  if (size < 0 || size > kMaxPresetBytes) Refuse(path, "the file is far too large for a preset");
  // The stream is rewound after measuring, so the whole file is read from the start.
  in.seekg(0, std::ios::beg);
  std::ostringstream text;
  text << in.rdbuf();

  nlohmann::json json;
  try {
    json = nlohmann::json::parse(text.str());
  } catch (const nlohmann::json::parse_error& e) {
    Refuse(path, std::string("it is not valid JSON (") + e.what() + ")");
  }
  if (!json.is_object()) Refuse(path, "it is not a JSON object of parameter names and values");

  ParameterSet set = base;
  // Entries are applied one at a time onto the copy, so a refused entry leaves the base untouched
  // and the exception discards the partial set.
  for (const auto& [name, value] : json.items()) {
    const ParameterInfo* p = FindParameter(name);
    if (p == nullptr) Refuse(path, "\"" + name + "\" is not a parameter name");
    if (!value.is_number()) Refuse(path, "the value of " + name + " is not a number");
    const double v = value.get<double>();
    // The test is written negated so that anything not within 0..1 inclusive is refused.
    if (!(v >= 0.0 && v <= 1.0)) Refuse(path, "the value of " + name + " is outside 0 to 1");
    set.values[p->index] = static_cast<float>(v);
  }
  return set;
}

std::string PresetText(const ParameterSet& set) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  for (const ParameterInfo& p : kParameters) {
    // The shortest decimal that reads back as the same float: 0.2, not
    // 0.20000000298023224.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, set.values[p.index]);
    // std::to_chars gives the shortest text that reads back as the same float. Parsing that text
    // as a double makes the dump print it in that short form.
    json[p.name] = std::strtod(std::string(text, result.ptr).c_str(), nullptr);
  }
  return json.dump(2) + "\n";
}

void SavePreset(const std::string& path, const ParameterSet& set, bool force) {
  SafeOutput out(path, force);
  out.WriteAll(PresetText(set));
  // Commit runs only after the whole text is written, so a failed write never replaces the target.
  out.Commit();
}

}  // namespace corvane::cli
