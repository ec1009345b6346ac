#!/bin/bash
# The class-name check on a tiny tree of its own: one source added per case.
# A plain class in the library or a T class outside it fails with the file,
# the line, the name and the rule; T classes in the library, the design's
# lower-case t names there, plain classes outside and whatever is not a
# class definition (forward declarations, system structs, enums, template
# parameters, comments, strings) pass.
# Usage: check_names_test.sh SCRIPT
set -u
script=$1
python=/usr/bin/python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

make_tree() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree/src/engine" "$work/tree/apps/cli" "$work/tree/tests" "$work/tree/bench" \
           "$work/tree/fuzz"
  echo "#pragma once" > "$work/tree/src/engine/fft.h"
}

ok='all 1 class and struct names follow the convention'
none='all 0 class and struct names follow the convention'
# file | line added to it | expected exit status | text the output must hold
cases=(
  'src/engine/fft.cpp|struct TTables {};|0|'"$ok"
  'src/engine/fft.cpp|class TX11TopLevel::TState final : public TBase {|0|'"$ok"
  'src/engine/smart_buffer.h|class tSmartBuffer {|0|'"$ok"
  'src/engine/fft.cpp|struct Tables {|1|src/engine/fft.cpp:2: struct "Tables": a class of the library (src/) takes the T prefix'
  'src/engine/fft.cpp|  struct Guard : Base {|1|struct "Guard": a class of the library (src/) takes the T prefix; only the names the design gives (tBufferCalculator, tSmartBuffer) keep a lower-case t; call it TGuard'
  'src/engine/fft.cpp|struct TOuter::State {|1|src/engine/fft.cpp:2: struct "State"'
  'src/engine/fft.cpp|class tWindow {|1|class "tWindow": a class of the library'
  'src/engine/fft.cpp|template <class T, class U = int> class Pair {|1|src/engine/fft.cpp:2: class "Pair"'
  'src/engine/fft.cpp|struct stat st; struct Forward; class T; friend class Other;|0|'"$none"
  'src/engine/fft.cpp|enum class Kind : int { A }; enum struct Way { B };|0|'"$none"
  'src/engine/fft.cpp|template <> struct hash<TKey> { };|0|'"$none"
  'src/engine/fft.cpp|// struct Sink { is what it was called|0|'"$none"
  'src/engine/fft.cpp|const char* k = "class Plain {"; const char* r = R"x(struct Raw {)x";|0|'"$none"
  'apps/cli/main.cpp|struct HostWindow {|0|'"$ok"
  'apps/cli/main.cpp|class THostWindow {|1|apps/cli/main.cpp:2: class "THostWindow": a class outside the library (apps/, tests/, bench/, fuzz/, tools/) has a plain name'
  'tests/engine/fft_test.cpp|class TProbe : public TGraphicControl {|1|tests/engine/fft_test.cpp:2: class "TProbe"'
  'tests/engine/fft_test.cpp|class TestWindow : public ::testing::Test {|0|'"$ok"
  'bench/fft_bench.cpp|struct TFixture {|1|bench/fft_bench.cpp:2: struct "TFixture"'
  'fuzz/exports_fuzz.cpp|struct TInput {|1|call it Input or another plain name'
  'include/corvane/api.h|struct Plain {|0|'"$none"
)
for row in "${cases[@]}"; do
  IFS='|' read -r file line status text <<< "$row"
  make_tree
  mkdir -p "$work/tree/$(dirname "$file")"
  printf '// a source\n%s\n' "$line" >> "$work/tree/$file"
  output=$("$python" "$script" --root "$work/tree" 2>&1)
  got=$?
  if [[ $got != "$status" || $output != *"$text"* ]]; then
    echo "FAIL: $file with '$line': exit $got (expected $status), output:"
    echo "$output"
    failures=$((failures + 1))
  fi
done

# A class whose name is on the line after its keyword is read too; several
# stray names are each reported, with their count.
make_tree
printf 'class\n  Sink\n    : public Base {\n};\n' > "$work/tree/src/engine/fft.cpp"
printf 'struct TKnob {};\n' > "$work/tree/apps/cli/knob.h"
output=$("$python" "$script" --root "$work/tree" 2>&1)
if [[ $? != 1 || $output != *'src/engine/fft.cpp:1: class "Sink"'* || $output != *'apps/cli/knob.h:1: struct "TKnob"'* ||
      $output != *'check_names: 2 class name(s) against the convention'* ]]; then
  echo "FAIL: two stray names: $output"; failures=$((failures + 1))
fi
# A root without src/ is a usage error.
output=$("$python" "$script" --root "$work/none" 2>&1)
if [[ $? != 2 || $output != *'has no src folder'* ]]; then
  echo "FAIL: a root without src: $output"; failures=$((failures + 1))
fi

if ((failures > 0)); then
  echo "$failures case(s) failed"
  exit 1
fi
echo "all ${#cases[@]} name cases, two stray names at once and a tree without src behave"
