#!/usr/bin/env bash
# Checks that every C++ file of the tree is laid out as .clang-format says
# (100 columns), without changing any file. Lists the files that differ and
# exits 1; exits 0 when all agree. To lay a file out: clang-format-14 -i FILE.
#   scripts/check_format.sh [ROOT]
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"
formatter=$(command -v clang-format-14 || true)
if [ -z "$formatter" ]; then
  echo "check_format.sh: clang-format-14 is not installed (bash scripts/deps.sh installs it)" >&2
  exit 2
fi
if [ -e .git ]; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t files < <(find src apps include tests bench fuzz tools -name '*.cpp' -o -name '*.h' 2>/dev/null | sort)
fi
# One run over all files; each line out of place is reported as
# "FILE:LINE:COLUMN: error: code should be clang-formatted".
mapfile -t differ < <("$formatter" --dry-run --Werror "${files[@]}" 2>&1 |
  sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if ((${#differ[@]})); then
  printf '%s\n' "${differ[@]}"
  echo "check_format.sh: ${#differ[@]} of ${#files[@]} files are not laid out as .clang-format says; run clang-format-14 -i on them" >&2
  exit 1
fi
echo "check_format.sh: all ${#files[@]} files are laid out as .clang-format says"
