#!/usr/bin/env bash
# Configures and builds one of the trees (warnings are errors in each):
#   scripts/build.sh              build/: the products (the library, corvane, the LV2 bundle,
#                                 the gallery, the manual page and the bash completion), then
#                                 prints where each one is
#   scripts/build.sh --tests      build/: the same and every test (what scripts/test.sh runs)
#   scripts/build.sh --cli        build/: corvane and the library only (what scripts/run.sh runs)
#   scripts/build.sh --bench      build/: the products and the benchmarks
#   scripts/build.sh --sanitize   build-asan/: the tests under AddressSanitizer and UndefinedBehaviorSanitizer
#   scripts/build.sh --tsan       build-tsan/: ThreadSanitizer, the race stress programs only
#   scripts/build.sh --windows    build-win/: CorvaneX20.dll and corvane-host.exe, cross-built with
#                                 MinGW-w64 (scripts/deps.sh --windows); with --tests the Windows tests too
# Further arguments are passed to cmake (-D options).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build
opts=(-DCMAKE_BUILD_TYPE=Release -DCORVANE_WERROR=ON -DCORVANE_BENCH=OFF)
targets=(--target corvane_products)
tests=0
print=1
while (($#)); do
  case "$1" in
    --tests) tests=1 ;;
    --cli) targets=(--target corvane); print=0 ;;
    --bench)
      opts=(-DCMAKE_BUILD_TYPE=Release -DCORVANE_WERROR=ON -DCORVANE_BENCH=ON)
      targets=(--target corvane_products corvane_bench) ;;
    --sanitize)
      dir=build-asan
      opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_WERROR=ON -DCORVANE_SANITIZE=ON -DCORVANE_BENCH=OFF)
      tests=1 ;;
    --tsan)
      dir=build-tsan
      opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_WERROR=ON -DCORVANE_TSAN=ON -DCORVANE_BENCH=OFF)
      targets=(--target corvane_stress)
      print=0 ;;
    --windows)
      dir=build-win
      opts=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake -DCMAKE_BUILD_TYPE=Release -DCORVANE_WERROR=ON) ;;
    *) break ;;
  esac
  shift
done
if ((tests)) && [ "$dir" != build-tsan ]; then
  targets=()  # everything
fi
cmake -S . -B "$dir" "${opts[@]}" "$@" >/dev/null
cmake --build "$dir" -j2 "${targets[@]}"
if ((print)); then
  echo
  echo "The products, in $dir/:"
  sed -e 's/^/  /' -e "s|$PWD/||g" "$dir/products.txt"
  if [ "$dir" = build ]; then
    echo "Install them with: cmake --install $dir --prefix ~/.local (or, as root, cmake --install $dir for /usr/local)"
  fi
fi
