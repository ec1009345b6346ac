#!/bin/bash
# The include-order check on a tiny tree of its own: one header in each
# layer, then one include line added per case. A lower layer including a
# higher one, or side-by-side folders including each other, fail with the
# file, the line and both layers named; includes that go down pass; a
# known exception passes, and one that matches nothing any more fails.
# Usage: check_layers_test.sh SCRIPT
set -u
script=$1
python=/usr/bin/python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

make_tree() {
  rm -rf "$work/tree"
  for f in src/platform/fp_mask.h src/platform/ui/widgets/form.h src/platform/guid_text.h src/engine/fft.h \
           src/params/parameters.h src/effect/corvane.h src/controls/knob.h src/editor/form.h \
           src/host/plugin_base.h include/corvane/api.h apps/cli/commands/cli_app.h; do
    mkdir -p "$work/tree/$(dirname "$f")"
    echo "#pragma once" > "$work/tree/$f"
  done
}

# file | line added to it | expected exit status | text the output must hold
cases=(
  'src/engine/fft.cpp|#include "engine/fft.h"|0|the include order holds'
  'src/engine/fft.cpp|#include "fft.h"|0|the include order holds'
  'src/engine/fft.cpp|#include "platform/fp_mask.h"|0|the include order holds'
  'src/engine/fft.cpp|#include "platform/guid_text.h"|1|src/engine/fft.cpp:2: includes "platform/guid_text.h" (src/engine includes src/platform): src/engine may take only'
  'src/engine/fft.cpp|#include "platform/ui/widgets/form.h"|1|src/engine/fft.cpp:2: includes "platform/ui/widgets/form.h"'
  'src/platform/ui/widgets/form.cpp|#include "corvane/api.h"|1|(src/platform includes include): src/platform is below include'
  'src/engine/fft.cpp|#include "params/parameters.h"|1|src/engine and src/params are side by side'
  'src/effect/corvane.cpp|#include "editor/form.h"|1|src/effect/corvane.cpp:2: includes "editor/form.h" (src/effect includes src/editor): src/effect is below src/editor'
  'src/effect/corvane.cpp|#include "params/parameters.h"|0|the include order holds'
  'src/controls/knob.cpp|#include "effect/corvane.h"|1|src/controls and src/effect are side by side'
  'src/editor/form.cpp|#include "controls/knob.h"|0|the include order holds'
  'src/editor/form.cpp|#include "host/plugin_base.h"|1|src/editor is below src/host'
  'src/host/exports.cpp|#include "corvane/api.h"|0|the include order holds'
  'src/host/exports.cpp|#include "cli_app.h"|0|the include order holds'
  'src/host/exports.cpp|#include "../../apps/cli/commands/cli_app.h"|1|(src/host includes apps): src/host is below apps'
  'apps/cli/main.cpp|#include "host/plugin_base.h"|0|the include order holds'
  'include/corvane/api.h|#include "host/plugin_base.h"|1|include/corvane/api.h:3: includes "host/plugin_base.h" (include includes src/host)'
)
for row in "${cases[@]}"; do
  IFS='|' read -r file line status text <<< "$row"
  make_tree
  mkdir -p "$work/tree/$(dirname "$file")"
  printf '// a source\n%s\n' "$line" >> "$work/tree/$file"
  : > "$work/none"
  output=$("$python" "$script" --root "$work/tree" --exceptions "$work/none" 2>&1)
  got=$?
  if [[ $got != "$status" || $output != *"$text"* ]]; then
    echo "FAIL: $file with '$line': exit $got (expected $status), output:"
    echo "$output"
    failures=$((failures + 1))
  fi
done

# Known exceptions: one that matches lets its include pass; one that matches
# nothing any more fails and says so; a malformed line is a usage error.
make_tree
printf '#include "editor/form.h"\n' > "$work/tree/src/effect/corvane.cpp"
echo 'src/effect/corvane.cpp|editor/form.h|the form has not moved yet' > "$work/known"
output=$("$python" "$script" --root "$work/tree" --exceptions "$work/known" 2>&1)
if [[ $? != 0 || $output != *"1 known exception"* ]]; then
  echo "FAIL: a matching known exception: $output"; failures=$((failures + 1))
fi
rm "$work/tree/src/effect/corvane.cpp"
output=$("$python" "$script" --root "$work/tree" --exceptions "$work/known" 2>&1)
if [[ $? != 1 || $output != *'the known exception for "editor/form.h" (the form has not moved yet) is no longer needed'* ]]; then
  echo "FAIL: a stale known exception: $output"; failures=$((failures + 1))
fi
echo 'src/effect/corvane.cpp|editor/form.h' > "$work/bad"
output=$("$python" "$script" --root "$work/tree" --exceptions "$work/bad" 2>&1)
if [[ $? != 2 || $output != *'expected "file|included path|reason"'* ]]; then
  echo "FAIL: a malformed exception line: $output"; failures=$((failures + 1))
fi

if ((failures > 0)); then
  echo "$failures case(s) failed"
  exit 1
fi
echo "all ${#cases[@]} include cases and the known exceptions behave"
