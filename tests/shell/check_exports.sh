#!/usr/bin/env bash
# The library exports exactly the functions of the public header, no more:
# the 23 and the drain of its diagnostics.
set -eu
lib="$1"
header="$2"
expected=$(grep -o 'CORVANE_CALL [A-Za-z]*(' "$header" | sed 's/CORVANE_CALL //' | tr -d '(' | sort -u)
actual=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TtWwDdBbRrVviI]$/ {print $3}' | sort -u)
if [ "$expected" != "$actual" ]; then
  echo "exports differ from the header:"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
count=$(echo "$actual" | grep -c '^Delphi')
[ "$count" -eq 23 ] || { echo "expected 23 Delphi exports, found $count"; exit 1; }
echo "23 exports and the diagnostics drain, as declared"
