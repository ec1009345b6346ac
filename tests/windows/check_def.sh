#!/usr/bin/env bash
# The DLL's .def file names exactly the functions of the public header (the
# 23 and the diagnostics drain),
# each mapped to its stdcall symbol with the right argument size (4 bytes a
# parameter: every argument is 32 bits wide). Runs on Linux, without the
# Windows build.
set -eu
def="$1"
header="$2"
declared=$(grep -o 'CORVANE_CALL [A-Za-z]*(' "$header" | sed 's/CORVANE_CALL //' | tr -d '(' | sort -u)
listed=$(awk '$2 == "=" {print $1}' "$def" | sort -u)
if [ "$declared" != "$listed" ]; then
  echo "the .def file and the header name different functions:"
  diff <(echo "$declared") <(echo "$listed") || true
  exit 1
fi
status=0
while read -r name _ symbol; do
  # The parameter list of the declaration, joined across lines.
  params=$(tr '\n' ' ' <"$header" | grep -o "CORVANE_CALL $name([^)]*)" | sed 's/.*(\(.*\))/\1/')
  if [ "$params" = "void" ] || [ -z "$params" ]; then count=0; else count=$(echo "$params" | tr ',' '\n' | wc -l); fi
  if [ "$symbol" != "$name@$((4 * count))" ]; then
    echo "$name: the .def names $symbol, the header has $count parameters"
    status=1
  fi
done < <(awk '$2 == "=" {print $1, $2, $3}' "$def")
[ "$status" -eq 0 ] && echo "$(echo "$listed" | wc -l) plain names, each with its stdcall symbol"
exit "$status"
