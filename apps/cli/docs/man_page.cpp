#include "man_page.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace corvane::cli::docs {
namespace {

// The group CLI11 puts options in unless told otherwise.
constexpr std::string_view kDefaultGroup = "Options";

bool IsHelpFlag(const OptionDoc& o) {
  return std::find(o.names.begin(), o.names.end(), "--help") != o.names.end();
}

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// Escapes one piece of text that is not at the start of a line.
std::string Escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  return out;
}

// A request line's argument in double quotes: a quote inside is written \(dq.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : Escape(text)) {
    if (c == '"') {
      out += "\\(dq";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string Bold(std::string_view text) { return "\\fB" + Escape(text) + "\\fR"; }
std::string Italic(std::string_view text) { return "\\fI" + Escape(text) + "\\fR"; }

// A positional argument in a synopsis: FILE, [IN...], DIR
std::string SynopsisArgument(const PositionalDoc& p) {
  std::string word = Italic(p.valueName) + (p.many ? "\\&..." : "");
  return p.required ? word : "[" + word + "]";
}

std::string Synopsis(const CommandDoc& c, std::string_view program) {
  std::string line = ".B " + Escape(c.Words(program)) + "\n";
  const bool hasOptions = std::any_of(c.options.begin(), c.options.end(),
                                      [](const OptionDoc& o) { return !IsHelpFlag(o); });
  std::string args;
  if (hasOptions) args += "[\\fIoptions\\fR]";
  for (const PositionalDoc& p : c.positionals) {
    if (!args.empty()) args += ' ';
    args += SynopsisArgument(p);
  }
  if (!args.empty()) line += args + "\n";
  return line;
}

// The heading line of an option in a .TP paragraph: "-o, --output OUT".
std::string OptionHeading(const OptionDoc& o) {
  std::string heading;
  for (const std::string& name : o.names) {
    if (!heading.empty()) heading += ", ";
    heading += Bold(name);
  }
  if (!o.valueName.empty()) heading += " " + Italic(o.valueName);
  return heading;
}

void AppendOption(std::string& page, const OptionDoc& o) {
  page += ".TP\n" + OptionHeading(o) + "\n" + RoffText(o.help) + "\n";
}

// Every command of the tree that can be run, depth first.
void Runnable(const CommandDoc& c, std::vector<const CommandDoc*>& out) {
  if (!c.needsSubcommand) out.push_back(&c);
  for (const CommandDoc& sub : c.subcommands) Runnable(sub, out);
}

std::string JoinWords(const std::vector<std::string>& words) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += i + 1 == words.size() ? " and " : ", ";
    out += words[i];
  }
  return out;
}

}  // namespace

std::string RoffText(std::string_view text) {
  std::string out;
  bool code = false;
  for (char c : text) {
    if (c == '`') {
      out += code ? "\\fR" : "\\fB";
      code = !code;
      continue;
    }
    out += Escape(std::string_view(&c, 1));
  }
  if (code) out += "\\fR";
  // A line that starts with a dot or a quote would be a request.
  if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
  // A line break in the text is a break in the output, never a request.
  std::string lines;
  for (char c : out) {
    lines += c;
    if (c == '\n') lines += ".br\n\\&";
  }
  return lines;
}

std::string RenderManPage(const CommandDoc& root, const ManPageExtras& extras) {
  const std::string& program = extras.program;
  std::vector<const CommandDoc*> commands;
  Runnable(root, commands);

  std::string page;
  page += ".\\\" Generated from the program's command line by corvane-docs: do not edit.\n";
  page += ".TH " + Upper(program) + " 1 \"\" " + Quoted(program + " " + extras.version) +
          " \"User Commands\"\n";
  page += ".SH NAME\n" + Escape(program) + " \\- " + RoffText(extras.summary) + "\n";

  page += ".SH SYNOPSIS\n";
  for (std::size_t i = 0; i < commands.size(); ++i) {
    if (i > 0) page += ".br\n";
    page += Synopsis(*commands[i], program);
  }

  // "corvane: removes ..." reads "corvane removes ...", the name in bold.
  std::string description = root.description;
  if (description.starts_with(program + ": "))
    description.replace(0, program.size() + 1, "`" + program + "`");
  page += ".SH DESCRIPTION\n" + RoffText(description) + "\n";
  for (const std::string& paragraph : extras.description)
    page += ".PP\n" + RoffText(paragraph) + "\n";
  page += ".PP\nEvery command prints its own help with " + Bold("--help") + ".\n";
  if (!root.options.empty()) {
    page += ".SH OPTIONS\n";
    for (const OptionDoc& o : root.options) AppendOption(page, o);
  }

  // The options of the named groups, in the order they first appear, and
  // the commands that take each group.
  std::vector<std::string> groups;
  std::map<std::string, std::vector<const OptionDoc*>> groupOptions;
  for (const CommandDoc* c : commands) {
    if (c == &root) continue;
    for (const OptionDoc& o : c->options) {
      if (o.group == kDefaultGroup || IsHelpFlag(o)) continue;
      if (!groupOptions.contains(o.group)) groups.push_back(o.group);
      auto& list = groupOptions[o.group];
      const bool known = std::any_of(list.begin(), list.end(),
                                     [&](const OptionDoc* seen) { return seen->names == o.names; });
      if (!known) list.push_back(&o);
    }
  }

  page += ".SH COMMANDS\n";
  for (const CommandDoc* c : commands) {
    if (c == &root) continue;
    std::string heading = c->Words(program);
    page += ".SS " + Quoted(heading) + "\n" + RoffText(c->description) + "\n";
    for (const PositionalDoc& p : c->positionals) {
      page +=
          ".TP\n" + Italic(p.valueName) + (p.many ? "\\&..." : "") + "\n" + RoffText(p.help) + "\n";
    }
    std::vector<std::string> taken;
    for (const OptionDoc& o : c->options) {
      if (IsHelpFlag(o)) continue;
      if (o.group != kDefaultGroup) {
        if (std::find(taken.begin(), taken.end(), o.group) == taken.end()) taken.push_back(o.group);
        continue;
      }
      AppendOption(page, o);
    }
    for (const std::string& group : taken) {
      std::vector<std::string> missing;
      for (const OptionDoc* o : groupOptions[group]) {
        const bool has = std::any_of(c->options.begin(), c->options.end(),
                                     [&](const OptionDoc& own) { return own.names == o->names; });
        if (!has) missing.push_back("\\fB" + Escape(o->names.back()) + "\\fR");
      }
      page += ".PP\nAnd the " +
              Escape(std::string(1, static_cast<char>(std::tolower(group[0]))) + group.substr(1)) +
              " (" + Upper(group) + " below)";
      page += missing.empty() ? std::string(".\n") : ", except " + JoinWords(missing) + ".\n";
    }
  }

  for (const std::string& group : groups) {
    page += ".SH " + Quoted(Upper(group)) + "\n";
    std::vector<std::string> takers;
    for (const CommandDoc* c : commands) {
      const bool takes = std::any_of(c->options.begin(), c->options.end(),
                                     [&](const OptionDoc& o) { return o.group == group; });
      if (takes) takers.push_back("\\fB" + Escape(c->Words(program)) + "\\fR");
    }
    page += "Taken by " + JoinWords(takers) + ".\n";
    for (const OptionDoc* o : groupOptions[group]) AppendOption(page, *o);
  }

  if (!extras.presets.empty()) {
    page += ".SH \"NAMED PRESETS\"\n";
    page +=
        "Wherever a preset file can be named (" + Bold("--preset") +
        "), these names pick a built\\-in starting point; options given with it take precedence.\n";
    for (const auto& [name, description] : extras.presets) {
      page += ".TP\n" + Bold(name) + "\n" + RoffText(description) + "\n";
    }
  }
  if (!extras.exitCodes.empty()) {
    page += ".SH \"EXIT STATUS\"\n";
    for (const auto& [code, meaning] : extras.exitCodes) {
      page += ".TP\n" + Bold(std::to_string(code)) + "\n" + RoffText(meaning) + "\n";
    }
  }
  if (!extras.files.empty()) {
    page += ".SH FILES\n";
    for (const auto& [path, what] : extras.files)
      page += ".TP\n" + Italic(path) + "\n" + RoffText(what) + "\n";
  }
  if (!extras.examples.empty()) {
    page += ".SH EXAMPLES\n";
    for (const auto& [what, command] : extras.examples) {
      page += ".PP\n" + RoffText(what) + "\n.PP\n.RS\n.nf\n" + RoffText(command) + "\n.fi\n.RE\n";
    }
  }
  if (!extras.seeAlso.empty()) {
    page += ".SH \"SEE ALSO\"\n";
    for (std::size_t i = 0; i < extras.seeAlso.size(); ++i) {
      const std::string& ref = extras.seeAlso[i];
      const std::size_t paren = ref.find('(');
      page += ".BR " + Escape(ref.substr(0, paren)) + " " + ref.substr(paren) +
              (i + 1 < extras.seeAlso.size() ? "," : "") + "\n";
    }
  }
  return page;
}

}  // namespace corvane::cli::docs
