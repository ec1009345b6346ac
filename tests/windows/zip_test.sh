#!/usr/bin/env bash
# The Windows zip as a user gets it: cpack makes it from this build, it
# holds CorvaneX20.dll with its help page, corvane-host.exe, the header and
# the short text
# (with Windows line ends) in one folder and nothing else, and the host
# unpacked from it runs a file through the DLL beside it under wine.
# Usage: zip_test.sh BUILD_DIR WORK_DIR
set -eu
build="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work"
(cd "$build" && cpack -G ZIP -B "$work" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
zip=$(ls "$work"/corvane-*-win32.zip)
top=$(basename "$zip" .zip)
/usr/bin/python3 - "$zip" "$top" "$work/unpacked" <<'PY'
import sys, zipfile
path, top, out = sys.argv[1:]
with zipfile.ZipFile(path) as z:
    files = sorted(n for n in z.namelist() if not n.endswith("/"))
    expected = sorted(top + "/" + n for n in
                      ["CorvaneX20.dll", "Corvane.htm", "corvane-host.exe", "README.txt",
                       "include/corvane/CorvaneX20.h"])
    if files != expected:
        sys.exit("the zip holds %s, expected %s" % (files, expected))
    z.extractall(out)
    text = z.read(top + "/README.txt")
    if b"\r\n" not in text or b"\n" in text.replace(b"\r\n", b""):
        sys.exit("README.txt does not have Windows line ends")
    print("%s: %s" % (path.rsplit("/", 1)[-1], ", ".join(f[len(top) + 1:] for f in files)))
PY
host="$work/unpacked/$top/corvane-host.exe"
sox -n -r 44100 -c 2 -e floating-point -b 32 -t raw "$work/in.raw" synth 1 sine 220 sine 330 gain -6
wine "$host" process --format f32 --rate 44100 "$work/in.raw" "$work/out.raw"
[ "$(stat -c %s "$work/out.raw")" -eq "$(stat -c %s "$work/in.raw")" ] || { echo "the output is not as long as the input"; exit 1; }
echo "the host unpacked from the zip ran a second of audio through the DLL beside it"
