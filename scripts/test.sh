#!/usr/bin/env bash
# Installs what is missing, builds what the tests need (the products and
# the test programs), and runs them.
#   scripts/test.sh              the whole suite in build/ (no benchmarks)
#   scripts/test.sh --sanitize   the suite under ASan and UBSan, in build-asan/, but for the
#                                scripted tools' runs over whole songs (label `tools`: minutes
#                                each under the sanitizers, and the programs they drive are
#                                the ones the other tests cover)
#   scripts/test.sh --tsan       the race stress programs (ctest label `stress`)
#                                under ThreadSanitizer, in build-tsan/; any report fails
#   scripts/test.sh --hosts      the hosts the plug-in is tried in (Ardour, Audacity, PipeWire,
#                                jalv.gtk3; ctest label `hosts`), installed first; a host that
#                                cannot start fails the run
#   scripts/test.sh --windows    the Windows DLL, its test host and its tests, built in
#                                build-win/ and run under wine and Xvfb (the editor's picture
#                                is compared with the one of build/'s corvane, built if needed)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh "${1:-}"
if [ "${1:-}" = "--hosts" ]; then
  bash scripts/build.sh --tests
else
  bash scripts/build.sh --tests "$@"
fi
case "${1:-}" in
  --hosts) CORVANE_HOSTS_REQUIRED=1 ctest --test-dir build -L hosts --output-on-failure ;;
  --sanitize)
    # Fontconfig's process-long state is still in use at exit, not leaked.
    LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp print_suppressions=0 ${LSAN_OPTIONS:-}" \
      ctest --test-dir build-asan --output-on-failure -j2 -LE tools ;;
  --tsan) TSAN_OPTIONS="halt_on_error=1 ${TSAN_OPTIONS:-}" ctest --test-dir build-tsan -L stress --output-on-failure ;;
  --windows)
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DCORVANE_WERROR=ON -DCORVANE_BENCH=OFF >/dev/null
    cmake --build build -j2 --target corvane
    bash tests/windows/run_wine_suite.sh build-win ;;
  *) ctest --test-dir build -LE hosts --output-on-failure -j2 ;;
esac
