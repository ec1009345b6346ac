#!/usr/bin/env bash
# A Windows binary's tables as objdump reads them: a DLL exports exactly the
# 23 plain names of the public header (no decorated name beside them), and
# any binary imports system DLLs only (the C and C++ runtimes and the
# threads are linked in statically).
# Usage: check_dll.sh OBJDUMP BINARY [HEADER]   (HEADER: check the exports)
set -eu
objdump="$1"
binary="$2"
header="${3:-}"
table=$("$objdump" -p "$binary")
status=0
imports=$(echo "$table" | awk '/DLL Name:/ {print tolower($3)}' | sort -u)
for dll in $imports; do
  case "$dll" in
    kernel32.dll | user32.dll | gdi32.dll | msvcrt.dll | advapi32.dll | ole32.dll) ;;
    *) echo "$(basename "$binary") imports $dll, which is not a system DLL"; status=1 ;;
  esac
done
if [ -n "$header" ]; then
  expected=$(grep -o 'Delphi[A-Za-z]*(' "$header" | tr -d '(' | sort -u)
  actual=$(echo "$table" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk '/\[ *[0-9]+\]/ {print $NF}' | sort -u)
  if [ "$expected" != "$actual" ]; then
    echo "the exports differ from the header:"
    diff <(echo "$expected") <(echo "$actual") || true
    status=1
  fi
fi
if [ "$status" -eq 0 ]; then
  echo "$(basename "$binary"): imports $(echo $imports)${header:+; exports the 23 plain names of the header}"
fi
exit "$status"
