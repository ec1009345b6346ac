#!/usr/bin/env python3
"""Real-time factors of `corvane process` next to ffmpeg, in one run.

Generates a 60 s stereo 44.1 kHz song-like file (a harmonic line in the
centre, noise on either side) as float WAV and as 16-bit WAV, then times,
three times each, on one core unless said otherwise:

  ffmpeg -c copy                 reading and writing the file, nothing else
  ffmpeg -af surround            ffmpeg's STFT upmix, the closest peer
  corvane process                Remove, Isolate, the lifter, 16-bit in and out
  corvane process -j 2           the one file on both cores

and prints the medians: CPU seconds (user + system of the child), wall
seconds, real-time factors (60 s / CPU time; for -j 2, 60 s / wall time and
the speed-up over one core) and how many times less CPU corvane needs than
the surround filter. ffmpeg is optional: without it the corvane rows are
printed alone (--install-ffmpeg installs it with apt-get first).

The files go to /dev/shm when there is one (a memory file system: the
comparison is of processing, and writing back 10 MB to a disk can hold up a
run by more than its CPU time); --dir chooses another folder. On a machine
shared with other work, --priority runs every command with the real-time
scheduling class (chrt -f 50, as root), so that the other work cannot take
a core from it.

Usage: python3 bench/realtime_factors.py [--corvane PATH] [--runs N]
       [--seconds S] [--install-ffmpeg] [--dir DIR] [--priority]
"""

import argparse
import math
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

RATE = 44100


def write_wav(path, frames_lr, float_format):
    """Writes interleaved stereo samples (floats in -1..1) as a WAV file."""
    count = len(frames_lr) // 2
    if float_format:
        data = struct.pack("<%df" % len(frames_lr), *frames_lr)
        fmt = struct.pack("<HHIIHH", 3, 2, RATE, RATE * 8, 8, 32)
        fact = b"fact" + struct.pack("<II", 4, count)
    else:
        data = struct.pack("<%dh" % len(frames_lr), *(max(-32768, min(32767, int(round(x * 32767)))) for x in frames_lr))
        fmt = struct.pack("<HHIIHH", 1, 2, RATE, RATE * 4, 4, 16)
        fact = b""
    chunks = b"fmt " + struct.pack("<I", len(fmt)) + fmt + fact + b"data" + struct.pack("<I", len(data)) + data
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + len(chunks)) + b"WAVE" + chunks)


def song(seconds):
    """A voice-like harmonic line at 220 Hz in the centre, noise on the sides."""
    period = RATE // 5  # the line repeats every 0.2 s: 44 periods of 220 Hz
    line = []
    for i in range(period):
        t = i / RATE
        line.append(0.15 * sum(math.sin(2 * math.pi * 220 * k * t) / k for k in range(1, 13)))
    state = 1
    out = [0.0] * (2 * int(seconds * RATE))
    for i in range(int(seconds * RATE)):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        left = (state / 2147483648.0 - 0.5) * 0.2
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        right = (state / 2147483648.0 - 0.5) * 0.2
        v = line[i % period]
        out[2 * i] = v + left
        out[2 * i + 1] = v + right
    return out


def timed(cmd):
    """Runs cmd; returns (CPU seconds of the child, wall seconds)."""
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    err = proc.stderr.read().decode(errors="replace")
    proc.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("failed: %s\n%s" % (" ".join(cmd), err))
    return usage.ru_utime + usage.ru_stime, wall


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--corvane", default=os.path.join(here, "..", "build", "apps", "cli", "corvane"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=60.0)
    parser.add_argument("--install-ffmpeg", action="store_true")
    parser.add_argument("--dir", help="folder for the generated files (default: /dev/shm or the temporary folder)")
    parser.add_argument("--priority", action="store_true", help="run every command under chrt -f 50")
    args = parser.parse_args()

    if args.install_ffmpeg and shutil.which("ffmpeg") is None:
        sudo = [] if os.geteuid() == 0 else ["sudo"]
        subprocess.run(sudo + ["apt-get", "install", "-y", "-qq", "ffmpeg"], check=True)
    ffmpeg = shutil.which("ffmpeg")
    corvane = os.path.abspath(args.corvane)
    if not os.access(corvane, os.X_OK):
        sys.exit("no corvane at %s: build it first (bash scripts/build.sh) or give --corvane" % corvane)

    parent = args.dir or ("/dev/shm" if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK) else None)
    folder = tempfile.mkdtemp(prefix="corvane-rt-", dir=parent)
    src_float = os.path.join(folder, "song-float.wav")
    src_16 = os.path.join(folder, "song-16.wav")
    out = os.path.join(folder, "out.wav")
    print("generating %g s of stereo at %d Hz in %s ..." % (args.seconds, RATE, folder), flush=True)
    samples = song(args.seconds)
    write_wav(src_float, samples, True)
    write_wav(src_16, samples, False)
    del samples

    rows = []  # (label, command, threads)
    if ffmpeg:
        one = ["-threads", "1", "-filter_threads", "1"]
        rows.append(("ffmpeg copy (read + write only)", [ffmpeg, "-nostdin", "-loglevel", "error", "-y", "-threads", "1",
                                                         "-i", src_float, "-c", "copy", out], 1))
        rows.append(("ffmpeg -af surround", [ffmpeg, "-nostdin", "-loglevel", "error", "-y"] + one +
                     ["-i", src_float, "-af", "surround", "-c:a", "pcm_f32le", out], 1))
    # The effect at its own values, without the balance correction's first pass.
    base = [corvane, "process", "-o", out, "--force", "--quiet", "--preset", "default", "--balance", "off"]
    rows.append(("corvane Remove, float", base + [src_float], 1))
    rows.append(("corvane Isolate, float", base + [src_float, "--mode", "isolate"], 1))
    rows.append(("corvane Remove + lifter, float", base + [src_float, "--lifter", "on"], 1))
    rows.append(("corvane Isolate + lifter, float", base + [src_float, "--mode", "isolate", "--lifter", "on"], 1))
    rows.append(("corvane Remove, 16-bit", base + [src_16], 1))
    rows.append(("corvane Remove, float, -j 2", base + [src_float, "-j", "2"], 2))
    rows.append(("corvane as run by default, float", [corvane, "process", "-o", out, "--force", "--quiet", src_float], 1))

    prefix = ["chrt", "-f", "50"] if args.priority else []
    results = {}
    for label, cmd, _ in rows:
        runs = [timed(prefix + cmd) for _ in range(args.runs)]
        results[label] = (statistics.median(r[0] for r in runs), statistics.median(r[1] for r in runs))

    surround = results.get("ffmpeg -af surround")
    single_wall = results["corvane Remove, float"][1]
    print("\n%g s of audio, median of %d runs; x real time = audio seconds per CPU second "
          "(per wall second for -j 2)\n" % (args.seconds, args.runs))
    print("%-34s %8s %8s %14s %16s" % ("", "CPU s", "wall s", "x real time", "CPU vs surround"))
    for label, _, threads in rows:
        cpu, wall = results[label]
        factor = args.seconds / (wall if threads > 1 else cpu)
        versus = "%.1fx less" % (surround[0] / cpu) if surround and label.startswith("corvane") else ""
        extra = ""
        if threads > 1:
            extra = "   %.2fx faster than one core (wall)" % (single_wall / wall)
        print("%-34s %8.3f %8.3f %14.0f %16s%s" % (label, cpu, wall, factor, versus, extra))
    float_cpu = results["corvane Remove, float"][0]
    print("\n16-bit in and out takes %.0f%% of the float run's CPU time." % (100 * results["corvane Remove, 16-bit"][0] / float_cpu))
    shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
