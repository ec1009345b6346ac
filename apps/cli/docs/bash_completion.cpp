#include "bash_completion.h"

#include <algorithm>

namespace corvane::cli::docs {
namespace {

// A word in single quotes for the shell.
std::string ShellQuoted(const std::string& word) {
  std::string out = "'";
  for (char c : word) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string Join(const std::vector<std::string>& words, const std::string& separator) {
  std::string out;
  for (const std::string& w : words) {
    if (!out.empty()) out += separator;
    out += w;
  }
  return out;
}

// The kind of a value as the script names it.
std::string KindWord(ValueKind kind, const std::vector<std::string>& choices) {
  switch (kind) {
    case ValueKind::kNone: return "";
    case ValueKind::kText: return "text";
    case ValueKind::kChoice: return "choice:" + Join(choices, ",");
    case ValueKind::kFile: return "file";
    case ValueKind::kDirectory: return "dir";
    case ValueKind::kPresetOrFile: return "preset";
    case ValueKind::kSetting: return "setting";
  }
  return "text";
}

void Walk(const CommandDoc& c, std::string& subcommands, std::string& options, std::string& kinds,
          std::string& positionals) {
  const std::string key = ShellQuoted(Join(c.path, " "));
  if (!c.subcommands.empty()) {
    std::vector<std::string> names;
    for (const CommandDoc& sub : c.subcommands) names.push_back(sub.path.back());
    subcommands += "    " + key + ") words=" + ShellQuoted(Join(names, " ")) +
                   (c.needsSubcommand ? "; only=1" : "") + " ;;\n";
  }
  std::vector<std::string> names;
  for (const OptionDoc& o : c.options) {
    for (const std::string& name : o.names) {
      names.push_back(name);
      const std::string kind = KindWord(o.kind, o.choices);
      if (!kind.empty())
        kinds += "    " + ShellQuoted(Join(c.path, " ") + " " + name) +
                 ") kind=" + ShellQuoted(kind) + " ;;\n";
    }
  }
  options += "    " + key + ") words=" + ShellQuoted(Join(names, " ")) + " ;;\n";
  if (!c.positionals.empty()) {
    // Completion offers what the first positional argument takes; the
    // commands' positional arguments are all of one kind each.
    positionals +=
        "    " + key + ") kind=" + ShellQuoted(KindWord(c.positionals.front().kind, {})) + " ;;\n";
  }
  for (const CommandDoc& sub : c.subcommands) Walk(sub, subcommands, options, kinds, positionals);
}

}  // namespace

std::string RenderBashCompletion(const CommandDoc& root, const CompletionWords& words) {
  const std::string& p = words.program;
  std::string subcommands, options, kinds, positionals;
  Walk(root, subcommands, options, kinds, positionals);
  std::vector<std::string> settings;
  for (const std::string& name : words.parameters) settings.push_back(name + "=");

  std::string s;
  s += "# bash completion for " + p + "(1): commands, options, option values and the named\n";
  s += "# presets. Generated from the program's command line by corvane-docs: do not edit.\n\n";
  s += "# The commands under a command path (only=1: one of them must follow).\n";
  s += "_" + p + "_subcommands() {\n  words='' only=''\n  case $1 in\n" + subcommands +
       "  esac\n}\n\n";
  s += "# The options of a command path.\n";
  s += "_" + p + "_options() {\n  words=''\n  case $1 in\n" + options + "  esac\n}\n\n";
  s += "# What the value of an option takes (nothing for a flag).\n";
  s += "_" + p + "_option_kind() {\n  kind=''\n  case \"$1 $2\" in\n" + kinds + "  esac\n}\n\n";
  s += "# What the positional arguments of a command path take.\n";
  s += "_" + p + "_positional_kind() {\n  kind=''\n  case $1 in\n" + positionals + "  esac\n}\n\n";
  s += "# Fills COMPREPLY with the values of a kind that begin with $2.\n";
  s += "_" + p + "_values() {\n";
  s += "  local kind=$1 cur=$2\n";
  s += "  case $kind in\n";
  s += "    choice:*)\n      local choices=${kind#choice:}\n";
  s += "      mapfile -t COMPREPLY < <(compgen -W \"${choices//,/ }\" -- \"$cur\") ;;\n";
  s += "    file)\n      compopt -o filenames 2>/dev/null\n      mapfile -t COMPREPLY < <(compgen "
       "-f -- \"$cur\") ;;\n";
  s += "    dir)\n      compopt -o filenames 2>/dev/null\n      mapfile -t COMPREPLY < <(compgen "
       "-d -- \"$cur\") ;;\n";
  s += "    preset)\n      compopt -o filenames 2>/dev/null\n";
  s += "      mapfile -t COMPREPLY < <(compgen -W " + ShellQuoted(Join(words.presets, " ")) +
       " -- \"$cur\"; compgen -f -- \"$cur\") ;;\n";
  s += "    setting)\n      compopt -o nospace 2>/dev/null\n";
  s += "      mapfile -t COMPREPLY < <(compgen -W " + ShellQuoted(Join(settings, " ")) +
       " -- \"$cur\") ;;\n";
  s += "    *) COMPREPLY=() ;;\n";
  s += "  esac\n}\n\n";
  s += "_" + p + "() {\n";
  s += R"(  local cur=${COMP_WORDS[COMP_CWORD]} path='' pending='' i w words only kind
  COMPREPLY=()
  # The command path so far; the value after an option that takes one
  # (also written --option=value, which bash splits at the =) is skipped.
  for ((i = 1; i < COMP_CWORD; i++)); do
    w=${COMP_WORDS[i]}
    if [ -n "$pending" ]; then
      [ "$w" = "=" ] || pending=''
      continue
    fi
    case $w in
      -*)
        _@P@_option_kind "$path" "$w"
        [ -z "$kind" ] || pending=$kind ;;
      *)
        _@P@_subcommands "$path"
        if [[ " $words " == *" $w "* ]]; then path=${path:+$path }$w; fi ;;
    esac
  done
  if [ -n "$pending" ]; then
    [ "$cur" = "=" ] && cur=''
    _@P@_values "$pending" "$cur"
    return 0
  fi
  if [[ $cur == -* ]]; then
    _@P@_options "$path"
    mapfile -t COMPREPLY < <(compgen -W "$words" -- "$cur")
    return 0
  fi
  _@P@_subcommands "$path"
  local commands=$words
  if [ -z "$only" ]; then
    _@P@_positional_kind "$path"
    [ -z "$kind" ] || _@P@_values "$kind" "$cur"
  fi
  [ -z "$commands" ] || mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(compgen -W "$commands" -- "$cur")
  return 0
}
complete -F _@P@ @P@
)";
  std::string out;
  for (std::size_t at = 0;;) {
    const std::size_t next = s.find("@P@", at);
    out += s.substr(at, next == std::string::npos ? std::string::npos : next - at);
    if (next == std::string::npos) break;
    out += p;
    at = next + 3;
  }
  return out;
}

}  // namespace corvane::cli::docs
