#!/usr/bin/env bash
# The library exports exactly the functions of the public header, no more.
set -eu
lib="$1"
header="$2"
expected=$(grep -o 'Delphi[A-Za-z]*(' "$header" | tr -d '(' | sort -u)
actual=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TtWwDdBbRrVviI]$/ {print $3}' | sort -u)
if [ "$expected" != "$actual" ]; then
  echo "exports differ from the header:"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
count=$(echo "$actual" | wc -l)
[ "$count" -eq 23 ] || { echo "expected 23 exports, found $count"; exit 1; }
echo "23 exports, as declared"
