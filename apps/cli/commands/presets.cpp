/*
 * Reads, parses, resolves and writes presets. ResolvePreset tries the built-in names first, then
 * checks with stat that a file exists, and only then calls LoadPreset. LoadPreset reads a bounded
 * number of bytes from a regular file and hands them to ParsePreset. ParsePreset parses the JSON
 * and lays each known name's 0..1 value over the base set, turning every problem into a UsageError
 * through Refuse. PresetText writes values in table order as the shortest decimals that read back
 * as the same float. Both SavePreset and the JSON preset list use it, so the list shows exactly
 * what a saved preset would hold.
 */
#include "commands/presets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "commands/cli_error.h"
#include "params/named_presets.h"
#include "audio/safe_output.h"

namespace corvane::cli {
namespace {

// A preset is a few hundred bytes; anything far larger is not one.
constexpr std::size_t kMaxPresetBytes = 1 << 20;

// This key is checked before the parameter lookup, so it never reaches FindParameter.
constexpr const char* kRefineField = "Refine";

// Marked noreturn so callers can use it like a throw; ReadPresetFile ends on it without a return
// statement.
[[noreturn]] void Refuse(const std::string& path, const std::string& problem) {
  throw UsageError(path + " is not a usable preset: " + problem + ".");
}

// The file's bytes, at most kMaxPresetBytes of them whatever it claims to
// hold. Only a regular file is read: opening does not block (a pipe without
// a writer would), and a device or a pipe is refused unread.
std::string ReadPresetFile(const std::string& path) {
  // O_NONBLOCK keeps opening a FIFO with no writer from hanging, and O_CLOEXEC keeps the
  // descriptor out of any program this process executes.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    throw UsageError(path + " cannot be opened as a preset: " + std::strerror(errno) + ".");
  }
  // Closes the descriptor on every exit path, including each throw below.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st;
  // The type checks use fstat on the open descriptor, so the file checked is the very one read.
  if (::fstat(fd, &st) != 0) {
    throw UsageError(path + " cannot be opened as a preset: " + std::strerror(errno) + ".");
  }
  if (S_ISDIR(st.st_mode)) throw UsageError(path + " is a directory, not a preset.");
  if (!S_ISREG(st.st_mode)) Refuse(path, "it is not a regular file (a device or a pipe)");
  std::string text;
  char chunk[65536];
  // Reading stops once more than kMaxPresetBytes are held. A file of exactly 1 MiB is accepted; a
  // larger one is refused after at most one further 64 KiB chunk.
  while (text.size() <= kMaxPresetBytes) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    // A read interrupted by a signal is retried, not reported.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      throw UsageError(path + " cannot be read as a preset: " + std::strerror(errno) + ".");
    if (n == 0) return text;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  Refuse(path, "the file is far too large for a preset");
}

}  // namespace

ParameterSet LoadPreset(const std::string& path, const ParameterSet& base) {
  return ParsePreset(ReadPresetFile(path), path, base);
}

ParameterSet ParsePreset(std::string_view text, const std::string& path, const ParameterSet& base) {
  nlohmann::json json;
  try {
    // Each exception kind gets its own wording; Refuse throws, so json is only used after a
    // successful parse.
    json = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    Refuse(path, std::string("it is not valid JSON (") + e.what() + ")");
  } catch (const nlohmann::json::out_of_range& e) {
    // A number beyond the range of a double ("1e400").
    Refuse(path, std::string("it holds a number no double can hold (") + e.what() + ")");
  } catch (const nlohmann::json::exception& e) {
    Refuse(path, std::string("it cannot be read (") + e.what() + ")");
  }
  // A top-level array, string or number is refused here.
  if (!json.is_object()) Refuse(path, "it is not a JSON object of parameter names and values");

  // Only the named fields change. The other values, and refine when "Refine" is absent, keep what
  // base had.
  ParameterSet set = base;
  for (const auto& [name, value] : json.items()) {
    if (name == kRefineField) {
      if (!value.is_boolean()) Refuse(path, "the value of Refine is not true or false");
      set.refine = value.get<bool>();
      continue;
    }
    const TParameterInfo* p = FindParameter(name);
    if (p == nullptr) Refuse(path, "\"" + name + "\" is not a parameter name");
    if (!value.is_number()) Refuse(path, "the value of " + name + " is not a number");
    const double v = value.get<double>();
    // Written as a negated range test, so any value that fails either comparison is refused.
    if (!(v >= 0.0 && v <= 1.0)) Refuse(path, "the value of " + name + " is outside 0 to 1");
    // Stored as float, so a double's extra precision is dropped here.
    set.values[p->index] = static_cast<float>(v);
  }
  return set;
}

bool IsPresetName(std::string_view text) { return FindNamedPreset(text) != nullptr; }

const char* DefaultPresetFor(bool isolate) { return isolate ? "vocals" : "karaoke"; }

std::optional<bool> RefineOfNamedPreset(std::string_view name) {
  // Only "default" carries a refinement setting (off); every other built-in leaves it to the
  // command line.
  if (name == "default") return false;
  return std::nullopt;
}

std::string PresetNamesText() {
  std::string text;
  for (std::size_t i = 0; i < kNamedPresets.size(); ++i) {
    // Four names give "a, b, c and d", two give "a and b", and one gives just the name.
    if (i > 0) text += i + 1 == kNamedPresets.size() ? " and " : ", ";
    text += kNamedPresets[i].name;
  }
  return text;
}

ParameterSet ResolvePreset(const std::string& nameOrPath, const ParameterSet& base) {
  // Names are tried first, so a built-in name wins over a file of the same name.
  if (const TNamedPreset* named = FindNamedPreset(nameOrPath)) {
    ParameterSet set = base;
    set.values = named->values;
    set.refine = RefineOfNamedPreset(named->name);
    return set;
  }
  struct stat st;
  // Only a missing path (ENOENT or ENOTDIR) gets the list of names. Other stat failures, such as
  // EACCES, fall through to LoadPreset, whose open reports the errno.
  if (::stat(nameOrPath.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
    throw UsageError(
        "--preset " + nameOrPath +
        " is neither a built-in preset nor an existing file: the built-in presets are " +
        PresetNamesText() + " (`corvane preset list` describes them).");
  }
  return LoadPreset(nameOrPath, base);
}

std::string PresetListText(bool json) {
  if (json) {
    // ordered_json keeps insertion order, so each entry reads name, description, values, and the
    // values stay in table order.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const TNamedPreset& preset : kNamedPresets) {
      ParameterSet set;
      set.values = preset.values;
      set.refine = RefineOfNamedPreset(preset.name);
      nlohmann::ordered_json entry;
      entry["name"] = preset.name;
      entry["description"] = preset.description;
      // The values are parsed back from PresetText, so they match a saved preset digit for digit.
      entry["values"] = nlohmann::ordered_json::parse(PresetText(set));
      list.push_back(entry);
    }
    return list.dump(2) + "\n";
  }
  // Every name is padded to the longest name's width plus two spaces, so the descriptions line up
  // in one column.
  std::size_t width = 0;
  for (const TNamedPreset& preset : kNamedPresets)
    width = std::max(width, std::strlen(preset.name));
  std::string text;
  for (const TNamedPreset& preset : kNamedPresets) {
    text += preset.name + std::string(width + 2 - std::strlen(preset.name), ' ') +
            preset.description + "\n";
  }
  return text;
}

std::string PresetText(const ParameterSet& set) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  for (const TParameterInfo& p : kParameters) {
    // The shortest decimal that reads back as the same float: 0.2, not
    // 0.20000000298023224.
    char text[32];
    // std::to_chars with no format gives the shortest text that reads back as the same float.
    // strtod then turns that text into the double that dump prints.
    const auto result = std::to_chars(text, text + sizeof text, set.values[p.index]);
    json[p.name] = std::strtod(std::string(text, result.ptr).c_str(), nullptr);
  }
  // "Refine" is written only when the set holds a setting.
  if (set.refine) json[kRefineField] = *set.refine;
  return json.dump(2) + "\n";
}

void SavePreset(const std::string& path, const ParameterSet& set, bool force) {
  SafeOutput out(path, force);
  // Commit is reached only after WriteAll returns, so a throw while writing skips it.
  out.WriteAll(PresetText(set));
  out.Commit();
}

}  // namespace corvane::cli
