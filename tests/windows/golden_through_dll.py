#!/usr/bin/env python3
"""The stored golden outputs of the whole effect (tests/golden_audio/audio),
reproduced by CorvaneX20.dll under wine through corvane-host.exe.

For each stored case the generated mix of the golden test is written as a
raw interleaved file (16-bit or float, as the case), processed by
`corvane-host process` with the case's buffer size and parameters, and the
output compared with the stored WAV file, which sox turns into raw samples:
sample for sample, bit for bit without the lifter and within 1e-6 with it.

Usage: golden_through_dll.py HOST_EXE GOLDEN_DIR WORK_DIR [CASE...]
Wine's environment (WINEPREFIX and so on) comes from the caller.
"""
import array
import os
import subprocess
import sys

# The cases of tests/golden_audio/golden_audio_test.cpp: name, rate, 16-bit,
# frames per buffer, seconds, isolate, lifter, further (index, value)
# settings. Parameter indices: 0 Mode, 1 Gain, 3 BassCutoff, 4 TrebleCutoff,
# 5 CentreWidth, 6 CentreProfile, 7 PhaseWindow, 8 PhaseProfile,
# 9 EnableLifter, 10 TrackLow, 11 TrackRange, 12 NodeWidth, 13 LongNodes,
# 14 TrackNode, 15 ShortNode.
CASES = [
    ("remove_f32_44k", 44100, False, 8192, 1.0, False, False, []),
    ("isolate_f32_44k", 44100, False, 8192, 1.0, True, False, []),
    ("remove_lifter_f32_44k", 44100, False, 8192, 1.0, False, True, []),
    ("isolate_lifter_f32_44k", 44100, False, 8192, 1.0, True, True, []),
    ("remove_s16_44k", 44100, True, 8192, 1.2, False, False, []),
    ("isolate_lifter_s16_44k", 44100, True, 8192, 1.2, True, True, []),
    ("remove_settings_reblocking_s16_44k", 44100, True, 1000, 1.2, False, False,
     [(1, 0.6), (3, 0.6), (4, 0.3), (5, 0.45), (6, 0.3), (7, 0.8), (8, 0.75)]),
    ("remove_lifter_nodes_s16_44k", 44100, True, 8192, 1.2, False, True,
     [(10, 0.3), (11, 0.5), (12, 0.0), (13, 1.0), (14, 0.6), (15, 0.1)]),
    ("remove_lifter_s16_96k", 96000, True, 16384, 0.8, False, True, []),
    ("isolate_f32_96k", 96000, False, 16384, 0.8, True, False, []),
]


def tdiv(a, b):
    """C++ integer division (towards zero)."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


def half_sine(x):
    p = 65536
    q = x * (p - x)
    return 16 * q * 32768 // (5 * p * p - 4 * q)


def int_sine(phase):
    x = (phase >> 15) & 0xFFFF
    return -half_sine(x) if phase & 0x80000000 else half_sine(x)


def mix(rate, seconds):
    """The golden test's mix as 24-bit integers, interleaved (Mix in
    golden_audio_test.cpp, in integer arithmetic only)."""
    frames = int(rate * seconds)
    out = [0] * (2 * frames)
    silent = rate // 5
    quiet_from = frames - rate // 5
    voice = pluck = drone = 0
    noise = 12345
    mask = 0xFFFFFFFF
    pluck_step = ((330 << 32) // rate) & mask
    drone_step = ((55 << 32) // rate) & mask
    half = rate // 2
    for t in range(silent, frames):
        cycle = (t * 1000 // rate) % 800
        milli_hz = 160000 + 140000 * (cycle if cycle < 400 else 800 - cycle) // 400
        voice = (voice + ((milli_hz << 32) // (1000 * rate))) & mask
        pluck = (pluck + pluck_step) & mask
        drone = (drone + drone_step) & mask
        noise = (noise * 1664525 + 1013904223) & mask
        v = 0
        for k in range(1, 11):
            v += tdiv(int_sine((voice * k) & mask), k)
        decay = 256 - ((t % half) * 256) // half
        p = tdiv((int_sine(pluck) + tdiv(int_sine((pluck * 2) & mask), 2)) * decay, 256)
        d = int_sine(drone)
        n = (noise >> 17) - 16384
        left = 40 * v + 60 * p + 30 * d
        right = 38 * v + 90 * n - 30 * d
        if t >= quiet_from:
            left = tdiv(left, 4096)
            right = tdiv(right, 4096)
        out[2 * t] = left
        out[2 * t + 1] = right
    return out


def raw_input(samples, pcm16):
    if pcm16:
        return array.array("h", [s >> 8 for s in samples])
    return array.array("f", [s / 8388608.0 for s in samples])


def wav_samples(path, pcm16):
    """The samples of a WAV file: 16-bit PCM, or 32-bit float read as they
    are (sox would carry float samples through 32-bit integers, rounding
    the small ones and clipping those beyond full scale)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(path + " is not a WAV file")
    at = 12
    while at + 8 <= len(data):
        chunk, size = data[at:at + 4], int.from_bytes(data[at + 4:at + 8], "little")
        if chunk == b"data":
            samples = array.array("h" if pcm16 else "f")
            samples.frombytes(data[at + 8:at + 8 + size])
            return samples
        at += 8 + size + (size & 1)
    raise ValueError(path + " has no data")


def run_case(host, golden_dir, work, case, mixes):
    name, rate, pcm16, buffer, seconds, isolate, lifter, settings = case
    key = (rate, seconds)
    if key not in mixes:
        mixes[key] = mix(rate, seconds)
    source = os.path.join(work, name + ".in.raw")
    result = os.path.join(work, name + ".out.raw")
    with open(source, "wb") as f:
        raw_input(mixes[key], pcm16).tofile(f)
    command = [
        "wine", host, "process", "--format", "s16" if pcm16 else "f32", "--rate", str(rate), "--buffer",
        str(buffer), "--set", "0=%s" % (1.0 if isolate else 0.0), "--set", "9=%s" % (1.0 if lifter else 0.0)
    ]
    for index, value in settings:
        command += ["--set", "%d=%r" % (index, value)]
    command += [source, result]
    done = subprocess.run(command, capture_output=True, text=True, timeout=300)
    if done.returncode != 0:
        return "corvane-host failed (%d): %s" % (done.returncode, done.stderr.strip())
    with open(result, "rb") as f:
        out = array.array("h" if pcm16 else "f")
        out.frombytes(f.read())
    golden = wav_samples(os.path.join(golden_dir, name + ".wav"), pcm16)
    if len(out) != len(golden):
        return "%d samples, the stored file has %d" % (len(out), len(golden))
    scale = 32768.0 if pcm16 else 1.0
    tolerance = 1e-6 if lifter else 0.0
    differing = 0
    first = None
    worst = 0.0
    for i, (a, b) in enumerate(zip(out, golden)):
        if a == b and (pcm16 or (str(a)[0] == "-") == (str(b)[0] == "-")):
            continue
        d = abs(a - b) / scale
        worst = max(worst, d)
        if d > tolerance or (tolerance == 0.0):
            differing += 1
            if first is None:
                first = i
    if differing:
        return "%d of %d samples differ; the first is sample %d, the largest difference %g" % (
            differing, len(out), first, worst)
    if max(abs(x) for x in golden) / scale < 0.05:
        return "the stored output is nearly silent"
    return None


def main():
    if len(sys.argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    host, golden_dir, work = sys.argv[1:4]
    wanted = set(sys.argv[4:])
    os.makedirs(work, exist_ok=True)
    mixes = {}
    passed = failed = 0
    for case in CASES:
        if wanted and case[0] not in wanted:
            continue
        problem = run_case(host, golden_dir, work, case, mixes)
        if problem is None:
            passed += 1
            print("ok      %s" % case[0])
        else:
            failed += 1
            print("FAILED  %s: %s" % (case[0], problem))
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed or not passed else 0


if __name__ == "__main__":
    sys.exit(main())
