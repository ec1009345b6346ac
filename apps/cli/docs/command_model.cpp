/*
 * Walks a CLI11 App tree and copies it into plain CommandDoc records, which the manual page and
 * the completion renderers read without CLI11. DescribeCommand starts at the root with an empty
 * path, and Describe recurses into every subcommand, adding that subcommand's name to the path.
 * Each option becomes either a PositionalDoc or an OptionDoc. SplitTypeName first moves any
 * validator text after the colon into the help. KindOfValue then classifies the remaining value
 * name so the completion knows what to offer.
 */
#include "command_model.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>

namespace corvane::cli::docs {
namespace {

// Splitting "a||b" gives {"a", "", "b"}, and splitting an empty text gives one empty part: a piece
// is emitted before each separator and once more after the last one.
std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    parts.emplace_back(
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// An empty alternative fails this test, so "on||off" is never taken as a choice.
bool IsLowerWord(std::string_view word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

// CLI11 names a value "INT:INT in [1 - 64]" when a validator checks it:
// the name is what comes before the colon, the rest goes with the help.
void SplitTypeName(const std::string& typeName, std::string& name, std::string& help) {
  // With no colon, substr(0, npos) keeps the whole name and the help is left untouched.
  const std::size_t colon = typeName.find(':');
  name = typeName.substr(0, colon);
  if (colon != std::string::npos) help += " (" + typeName.substr(colon + 1) + ")";
}

}  // namespace

ValueKind KindOfValue(std::string_view valueName, std::vector<std::string>* choices) {
  const std::vector<std::string> alternatives = Split(valueName, '|');
  // Only two or more all-lowercase alternatives make a choice: "on|off" qualifies, "NAME|FILE"
  // fails on its capitals, and a single word such as "off" falls through to the kinds below.
  if (alternatives.size() > 1 &&
      std::all_of(alternatives.begin(), alternatives.end(), IsLowerWord)) {
    if (choices != nullptr) *choices = alternatives;
    return ValueKind::kChoice;
  }
  const auto has = [&](std::string_view word) {
    return std::find(alternatives.begin(), alternatives.end(), word) != alternatives.end();
  };
  // "NAME|FILE" reaches this test only after failing the lowercase test above.
  if (has("NAME") && has("FILE")) return ValueKind::kPresetOrFile;
  if (valueName == "Name=value") return ValueKind::kSetting;
  if (valueName == "DIR") return ValueKind::kDirectory;
  if (valueName == "FILE" || valueName == "IN" || valueName == "OUT" ||
      valueName.starts_with("FILE.")) {
    return ValueKind::kFile;
  }
  return ValueKind::kText;
}

std::string CommandDoc::Words(std::string_view program) const {
  std::string words(program);
  for (const std::string& word : path) words += " " + word;
  return words;
}

namespace {

CommandDoc Describe(const CLI::App& app, std::vector<std::string> path) {
  CommandDoc doc;
  doc.path = std::move(path);
  doc.description = app.get_description();
  doc.needsSubcommand = app.get_require_subcommand_min() > 0;
  for (const CLI::Option* option : app.get_options()) {
    // A positional that also has an option name is documented as an option instead.
    if (option->get_positional() && !option->nonpositional()) {
      PositionalDoc positional;
      positional.help = option->get_description();
      SplitTypeName(option->get_type_name(), positional.valueName, positional.help);
      positional.required = option->get_required();
      // Any maximum above one, such as an unlimited list, marks the argument as taking many
      // values.
      positional.many = option->get_items_expected_max() > 1;
      positional.kind = KindOfValue(positional.valueName, nullptr);
      doc.positionals.push_back(std::move(positional));
      continue;
    }
    OptionDoc entry;
    for (const std::string& name : option->get_snames()) entry.names.push_back("-" + name);
    for (const std::string& name : option->get_lnames()) entry.names.push_back("--" + name);
    entry.help = option->get_description();
    entry.group = option->get_group();
    // A flag keeps an empty valueName and ValueKind::kNone.
    if (option->get_expected_max() != 0) {  // a flag expects no value
      SplitTypeName(option->get_type_name(), entry.valueName, entry.help);
      entry.kind = KindOfValue(entry.valueName, &entry.choices);
    }
    doc.options.push_back(std::move(entry));
  }
  // The predicate accepts every App, so all subcommands are listed, not only those that were
  // parsed.
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    std::vector<std::string> subPath = doc.path;
    subPath.push_back(sub->get_name());
    doc.subcommands.push_back(Describe(*sub, std::move(subPath)));
  }
  return doc;
}

}  // namespace

CommandDoc DescribeCommand(const CLI::App& app) { return Describe(app, {}); }

}  // namespace corvane::cli::docs
