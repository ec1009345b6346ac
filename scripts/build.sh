#!/usr/bin/env bash
# Configures and builds one of the trees (warnings are errors in each):
#   scripts/build.sh              build/: Release, everything but the benchmarks
#   scripts/build.sh --bench      build/: the same and the benchmarks
#   scripts/build.sh --sanitize   build-asan/: AddressSanitizer and UndefinedBehaviorSanitizer
#   scripts/build.sh --tsan       build-tsan/: ThreadSanitizer, the race stress programs only
#   scripts/build.sh --windows    build-win/: CorvaneX20.dll, corvane-host.exe and the Windows
#                                 tests, cross-built with MinGW-w64 (scripts/deps.sh --windows)
# Further arguments are passed to cmake (-D options).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build
opts=(-DCMAKE_BUILD_TYPE=Release -DCORVANE_WERROR=ON -DCORVANE_BENCH=OFF)
targets=()
case "${1:-}" in
  --bench)
    shift
    opts=(-DCMAKE_BUILD_TYPE=Release -DCORVANE_WERROR=ON -DCORVANE_BENCH=ON)
    ;;
  --sanitize)
    shift
    dir=build-asan
    opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_WERROR=ON -DCORVANE_SANITIZE=ON -DCORVANE_BENCH=OFF)
    ;;
  --tsan)
    shift
    dir=build-tsan
    opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_WERROR=ON -DCORVANE_TSAN=ON -DCORVANE_BENCH=OFF)
    targets=(--target corvane_stress)
    ;;
  --windows)
    shift
    dir=build-win
    opts=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake -DCMAKE_BUILD_TYPE=Release -DCORVANE_WERROR=ON)
    ;;
esac
cmake -S . -B "$dir" "${opts[@]}" "$@" >/dev/null
cmake --build "$dir" -j2 "${targets[@]}"
