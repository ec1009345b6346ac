#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the tools need.
# Safe to run again: apt only installs what is missing. Another installer
# holding the package manager's lock is waited for, not failed on.
# Usage: scripts/deps.sh [--fuzz]   (--fuzz: also clang and libFuzzer)
set -euo pipefail
packages=(
  g++ cmake make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsndfile1-dev libcli11-dev nlohmann-json3-dev
  libfreetype-dev libfontconfig-dev fonts-liberation fonts-dejavu-core libpng-dev
  libx11-dev lv2-dev xvfb xauth
  libxtst-dev xdotool imagemagick
  liblilv-dev lilv-utils sordi jalv jackd2 libsuil-0-0
)
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang libclang-rt-14-dev)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  wait_lock=(-o DPkg::Lock::Timeout=600)
  $SUDO apt-get "${wait_lock[@]}" update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get "${wait_lock[@]}" install -y -qq "${missing[@]}"
fi
