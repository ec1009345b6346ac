#!/usr/bin/env bash
# The bash completion as bash runs it: for each line typed so far, the
# words offered for its last word. Run in a folder of a few files, so that
# file and folder completion can be told apart.
#   completion_test.sh COMPLETION_SCRIPT
set -u
script=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir albums kept
touch song.wav kfile.json

# check EXPECTED WORD... : completes the last WORD after the others (the
# words as bash splits them: --mode=is is --mode = is).
failures=0
check() {
  local expected=$1
  shift
  local got
  got=$(bash --norc --noprofile -c '
    source "$0" || exit 1
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    _corvane
    printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' "$script" "$@" 2>&1)
  got=${got% }
  if [ "$got" != "$expected" ]; then
    echo "FAILED: '$*' offered '$got', expected '$expected'"
    failures=$((failures + 1))
  fi
}

check "demo editor info params preset process" corvane ""
check "preset process" corvane pr
check "--help --version" corvane --
check "list save" corvane preset ""
check "save" corvane preset s
check "--from-list" corvane process --from
check "--mode" corvane process --mo
check "isolate remove" corvane process --mode ""
check "isolate" corvane process --mode = i
check "off on" corvane process --lifter ""
check "reblocking" corvane info --drive r
check "karaoke karaoke-gentle kept kfile.json" corvane process --preset k
check "karaoke karaoke-gentle kept kfile.json" corvane preset save x.json --preset k
check "Gain=" corvane process --set G
check "albums kept" corvane process song.wav --out-dir ""
check "song.wav" corvane process s
check "albums kept kfile.json song.wav" corvane process ""
check "albums kept" corvane demo ""
check "" corvane process --gain-db ""
check "" corvane process --start ""
# demo takes the effect parameters but not --mode.
check "" corvane demo --mo
# A value is not taken for a command, an option's value is skipped.
check "--lifter" corvane process --mode isolate --lif
check "--lifter" corvane process --mode = isolate --lif
check "--json" corvane preset list --j
check "--force" corvane preset save x.json --width 0.3 --fo
check "list save" corvane preset --help ""

# Loaded the way bash-completion loads it: sourced inside a function.
loaded=$(bash --norc --noprofile -c 'load() { source "$1"; }; load "$0"; complete -p corvane' "$script" 2>&1)
[ "$loaded" = "complete -F _corvane corvane" ] || { echo "FAILED: loaded from a function: $loaded"; failures=$((failures + 1)); }
bash -n "$script" || { echo "FAILED: bash -n"; failures=$((failures + 1)); }

if ((failures)); then
  echo "$failures completion checks failed"
  exit 1
fi
echo "bash completion: every line completes as expected"
