"""What a host did to the audio, measured against the command line's output
of the same input (both stereo files, float):

  audio_check.py OUT REF --lag N [--residual-db D] [--ignore-end FRAMES]
      OUT lags REF by exactly N frames (the cross-correlation's peak) and,
      shifted back, differs from it by a residual at least -D dB below
      REF's level (default -20: the same effect on the same samples; a
      frame out of place leaves a residual near 0 dB). The last FRAMES of
      REF, which a host may cut, are left out.
  audio_check.py centre IN OUT [--lag N] [--sides-db D]
      the centre ((L+R)/2) of OUT, aligned with IN, is at least 6 dB below
      IN's while the sides ((L-R)/2) stay within D dB (1 by default).

Prints what it measured; exit 1 with the reason when the check fails.
"""
import argparse
import sys

import numpy as np
import soundfile as sf


def read(path):
    data, rate = sf.read(path, dtype="float64", always_2d=True)
    if data.shape[1] != 2:
        sys.exit(f"{path}: {data.shape[1]} channels, not stereo")
    return data, rate


def peak_lag(out, ref):
    """The shift of `out` against `ref` where their cross-correlation peaks."""
    n = len(out) + len(ref)
    size = 1 << (n - 1).bit_length()
    spectrum = np.fft.rfft(out[:, 0] + out[:, 1], size) * np.conj(np.fft.rfft(ref[:, 0] + ref[:, 1], size))
    corr = np.fft.irfft(spectrum, size)
    corr = np.concatenate([corr[-(len(ref) - 1):], corr[:len(out)]])
    return int(np.argmax(corr)) - (len(ref) - 1)


def level_db(x):
    return 10 * np.log10(np.mean(x * x) + 1e-30)


def aligned(args):
    out, rate_out = read(args.out)
    ref, rate_ref = read(args.ref)
    if rate_out != rate_ref:
        sys.exit(f"rates differ: {rate_out} against {rate_ref}")
    lag = peak_lag(out, ref)
    print(f"measured lag: {lag} frames (expected {args.lag})")
    if lag != args.lag:
        sys.exit(f"the output lags by {lag} frames, not {args.lag}")
    length = min(len(out) - lag, len(ref) - args.ignore_end)
    if length <= 0:
        sys.exit("nothing left to compare")
    a, b = out[lag:lag + length], ref[:length]
    diff = np.abs(a - b).max()
    residual = level_db(a - b) - level_db(b)
    print(f"over {length} frames: largest difference {diff:.3g}, residual {residual:.1f} dB")
    if not residual <= args.residual_db:
        sys.exit(f"the output differs from the command line's: residual {residual:.1f} dB")


def centre(args):
    inp, _ = read(args.inp)
    out, _ = read(args.out)
    lag = args.lag if args.lag is not None else peak_lag(out, inp)
    length = min(len(inp), len(out) - lag)
    a, b = inp[:length], out[lag:lag + length]
    drop = level_db((a[:, 0] + a[:, 1]) / 2) - level_db((b[:, 0] + b[:, 1]) / 2)
    sides = level_db((b[:, 0] - b[:, 1]) / 2) - level_db((a[:, 0] - a[:, 1]) / 2)
    print(f"centre {drop:.1f} dB lower, sides {sides:+.2f} dB")
    if drop < 6 or abs(sides) > args.sides_db:
        sys.exit("the centre was not removed as expected")


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "centre":
        parser = argparse.ArgumentParser()
        parser.add_argument("command")
        parser.add_argument("inp")
        parser.add_argument("out")
        parser.add_argument("--lag", type=int)
        parser.add_argument("--sides-db", type=float, default=1.0)
        centre(parser.parse_args())
        return
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("ref")
    parser.add_argument("--lag", type=int, required=True)
    parser.add_argument("--residual-db", type=float, default=-20.0)
    parser.add_argument("--ignore-end", type=int, default=0)
    aligned(parser.parse_args())


if __name__ == "__main__":
    main()
