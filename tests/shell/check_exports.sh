#!/usr/bin/env bash
# The library exports exactly the functions of the public headers, no more:
# the 23 of CorvaneX20.h and, on Linux, the drain of its diagnostics
# (corvane_diagnostics.h, beside it).
set -eu
lib="$1"
header="$2"
extension="$(dirname "$header")/corvane_diagnostics.h"
expected=$( (grep -o 'CORVANE_CALL Delphi[A-Za-z]*(' "$header" | sed 's/CORVANE_CALL //'
             grep -o 'Corvane[A-Za-z]*(' "$extension") | tr -d '(' | sort -u)
actual=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TtWwDdBbRrVviI]$/ {print $3}' | sort -u)
if [ "$expected" != "$actual" ]; then
  echo "exports differ from the headers:"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
count=$(echo "$actual" | grep -c '^Delphi')
[ "$count" -eq 23 ] || { echo "expected 23 Delphi exports, found $count"; exit 1; }
echo "23 exports and the diagnostics drain, as declared"
