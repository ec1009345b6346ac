#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the tools need.
# Safe to run again: apt only installs what is missing. Another installer
# holding the package manager's lock is waited for, not failed on.
# Usage: scripts/deps.sh [--fuzz] [--windows] [--collection] [--package] [--slurm] [--hosts]
#   --fuzz      also clang and libFuzzer
#   --collection  also the full General MIDI sound font that the committed
#               report of the named presets is made with (120 MB)
#   --windows   also the MinGW-w64 compilers for 32-bit Windows, 32-bit wine
#               (the i386 architecture is added for it), GoogleTest's source
#               and sox: about 3.5 minutes on a fresh machine
#   --package   also what the Debian package is made and checked with:
#               dpkg-shlibdeps (dpkg-dev), file (cpack reads the binaries' types), lintian
#   --slurm     also Slurm (slurmctld, slurmd, the client commands) and munge,
#               for the test on a real scheduler: about 45 s
#   --hosts     also the hosts the plug-in is tried in: Ardour 7, Audacity,
#               PipeWire with WirePlumber (without what they recommend):
#               about a minute
# Other arguments are ignored (scripts/test.sh passes its own on).
set -euo pipefail
packages=(
  g++ cmake make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsndfile1-dev libcli11-dev nlohmann-json3-dev
  libfreetype-dev libfontconfig-dev fonts-liberation fonts-dejavu-core libpng-dev
  libx11-dev lv2-dev xvfb xauth
  libxtst-dev xdotool imagemagick
  liblilv-dev lilv-utils sordi jalv jackd2 libsuil-0-0
  clang-format-14
)
# The collection's tools and the library recipes' tests (tools/): Python
# with numpy, scipy, soundfile, mir_eval and PIL, fluidsynth with a small
# General MIDI sound font, espeak-ng (sung and spoken leads) and sox (its
# tempo change), GNU parallel. Installed without the packages they
# recommend (fluidsynth's would bring a Qt front end): about 45 s.
lean=(python3-numpy python3-scipy python3-soundfile python3-mir-eval python3-pil fluidsynth timgm6mb-soundfont
  espeak-ng sox parallel)
# The manual page's tests render it with groff and find it with man.
lean+=(groff-base man-db)
for flag in "$@"; do
  case "$flag" in
    --collection) lean+=(fluid-soundfont-gm) ;;
    --fuzz) packages+=(clang libclang-rt-14-dev) ;;
    --windows)
      packages+=(g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix mingw-w64-tools googletest wine wine32:i386 sox) ;;
    --package) lean+=(dpkg-dev file lintian) ;;
    --slurm) lean+=(slurm-wlm munge) ;;
    --hosts) lean+=(ardour audacity pipewire pipewire-bin wireplumber dbus-daemon x11-utils) ;;
  esac
done
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
missing_lean=()
for p in "${lean[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing_lean+=("$p")
done
if ((${#missing[@]} + ${#missing_lean[@]})); then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  wait_lock=(-o DPkg::Lock::Timeout=600)
  if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
  $SUDO apt-get "${wait_lock[@]}" update -qq
  if ((${#missing[@]})); then
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get "${wait_lock[@]}" install -y -qq "${missing[@]}"
  fi
  if ((${#missing_lean[@]})); then
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get "${wait_lock[@]}" install -y -qq --no-install-recommends \
      "${missing_lean[@]}"
  fi
fi
