#!/usr/bin/python3
"""Finds the refinement stage's recipe for one mode on set A of the collection.

    /usr/bin/python3 tools/collection/tune_refine.py --collection out/collection/A \\
        --mode remove|isolate [--corvane build/apps/cli/corvane] [--start 7 --duration 10] \\
        [--from JSON] [--log tune-refine-remove.jsonl] [--jobs 2]

`corvane process --refine on` re-synthesises the input through a soft mask
computed, cell by cell of a short-time spectrum, from the effect's own
outputs in both modes (apps/cli/separation/spectral_refiner.h). Which mask is a recipe
(apps/cli/separation/refine_recipe.h), whose values this searches:

    gain  = (own / input) ** gain_power                          (at most 1)
          * (own**exponent / (own**exponent + (bias * other)**exponent)) ** ratio_power
    mask  = floor + (1 - floor) * gain ** shape

where own, other and input are the powers of the output's own estimate
(the Remove output for a karaoke output, the Isolate output for a vocal
one), the other estimate and the input, summed over 2 * smooth_bins + 1
bins and 2 * smooth_frames + 1 frames, and over both channels with
share_channels.

The effect's outputs are made once per song by corvane (the presets
`karaoke` and `vocals`, --refine off, the balance correction on as by
default), on the whole song, and cut to the excerpt. The masks are then
computed here in numpy with the program's own short-time spectra (frames of
2048 samples per rate factor, half a frame apart, square roots of Hann
windows, silence before the start) and scored with score.py against the
stems. Coordinate descent from --from (or the program's current recipe,
read from --current) over a grid of each value, a step up and down at a
time and on in a direction while it gains, until no step gains.

The objectives, on the medians over the songs of the set:
  remove   SDR + 0.15 x the vocal attenuation, less 3 x how far the
           attenuation falls below the effect's own plus 1 dB (a karaoke
           output must lower the vocal at least as much as the effect alone)
  isolate  SDR + 0.25 x the lower quartile of the SDR

The values the search ends with go into apps/cli/separation/refine_recipe.cpp by hand;
the report (report.sh) then scores the program itself on all sets.
"""

import argparse
import json
import multiprocessing
import os
import subprocess
import sys
import tempfile
import time

import numpy as np
import scipy.ndimage as ndi
import soundfile as sf

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import score  # noqa: E402

PRESET_OF = {"remove": "karaoke", "isolate": "vocals"}
GRID = {
    "gain_power": [0.0, 0.25, 0.5, 0.75, 0.875, 1.0, 1.25, 1.5],
    "ratio_power": [0.0, 0.25, 0.5, 0.75, 1.0, 1.5, 2.0],
    "exponent": [0.25, 0.5, 0.75, 1.0, 1.5, 2.0],
    "bias": [0.25, 0.5, 0.7, 1.0, 1.4, 2.0, 4.0],
    "smooth_bins": [0, 1, 2, 3, 4, 5, 6, 8],
    "smooth_frames": [0, 1, 2, 3, 4, 5, 6, 8, 10, 12],
    "shape": [0.5, 0.75, 1.0, 1.5, 2.0],
    "floor": [0.0, 0.02, 0.05, 0.1],
    "share_channels": [False, True],
}
START = {
    "remove": dict(gain_power=1.0, ratio_power=0.0, exponent=1.0, bias=1.0, smooth_bins=3, smooth_frames=8,
                   share_channels=True, shape=1.0, floor=0.0),
    "isolate": dict(gain_power=0.0, ratio_power=0.5, exponent=0.5, bias=2.0, smooth_bins=0, smooth_frames=4,
                    share_channels=True, shape=1.0, floor=0.0),
}
EPS = 0.0


def frame_size(rate):
    return 2048 * (1 if rate <= 50000 else 2 if rate <= 100000 else 4)


def spectra(x, n):
    """Channels x frames x bins of a stereo signal, as the program frames it."""
    hop = n // 2
    window = np.sin(np.pi * np.arange(n) / n)
    frames = (len(x) + hop - 1) // hop + 1
    padded = np.zeros((frames * hop + n, 2))
    padded[n - hop:n - hop + len(x)] = x
    out = []
    for c in range(2):
        cut = np.lib.stride_tricks.sliding_window_view(padded[:, c], n)[::hop][:frames]
        out.append(np.fft.rfft(cut * window, axis=1).astype(np.complex64))
    return np.stack(out)


def resynthesise(spectrum, n, length):
    hop = n // 2
    window = np.sin(np.pi * np.arange(n) / n)
    frames = spectrum.shape[1]
    y = np.zeros((frames * hop + n, 2))
    for c in range(2):
        t = np.fft.irfft(spectrum[c], n=n, axis=1) * window
        for j in range(2):
            part = t[j::2].reshape(-1)  # frames j, j + 2, ... lie end to end
            y[j * hop:j * hop + len(part), c] += part
    return y[n - hop:n - hop + length]


def smoothed(power, bins, frames):
    """Sums over 2 bins + 1 bins (edges repeated) and 2 frames + 1 frames (silence beyond), as the program."""
    if bins:
        power = ndi.uniform_filter1d(power, 2 * bins + 1, axis=-1, mode="nearest") * (2 * bins + 1)
    if frames:
        power = ndi.uniform_filter1d(power, 2 * frames + 1, axis=-2, mode="constant") * (2 * frames + 1)
    return np.maximum(power, 0.0)


def mask(song, recipe, mode):
    """The gain per channel, frame and bin of a recipe for an output of `mode`."""
    share = recipe["share_channels"]
    own_p, other_p = (song.remove, song.isolate) if mode == "remove" else (song.isolate, song.remove)
    powers = [song.input, own_p, other_p]
    if share:
        powers = [p.sum(axis=0, keepdims=True) for p in powers]
    x, own, other = (smoothed(p, recipe["smooth_bins"], recipe["smooth_frames"]) for p in powers)
    gain = np.ones_like(own)
    if recipe["gain_power"]:
        with np.errstate(divide="ignore", invalid="ignore"):
            g = np.where(x > 0, np.minimum(1.0, own / x), 0.0)
        gain *= g ** recipe["gain_power"]
    if recipe["ratio_power"]:
        a = own ** recipe["exponent"]
        o = (recipe["bias"] * other) ** recipe["exponent"]
        with np.errstate(divide="ignore", invalid="ignore"):
            w = np.where(a + o > 0, a / (a + o), 0.0)
        gain *= w ** recipe["ratio_power"]
    gain = recipe["floor"] + (1.0 - recipe["floor"]) * gain ** recipe["shape"]
    if share:
        gain = np.repeat(gain, 2, axis=0)
    return gain.astype(np.float32)


class Song:
    """One song's excerpt: stems, the input's spectra and the powers of the effect's two outputs."""

    def __init__(self, folder, outputs, start, duration):
        self.stems = score.SongStems(folder, start, duration)
        rate = self.stems.rate
        first = int(round(start * rate))
        last = None if duration is None else first + int(round(duration * rate))
        self.n = frame_size(rate)
        self.length = len(self.stems.mix)
        self.spectrum = spectra(self.stems.mix, self.n)
        self.input = np.abs(self.spectrum).astype(np.float64) ** 2
        read = lambda path: sf.read(path, dtype="float64")[0][first:last]  # noqa: E731
        self.remove = np.abs(spectra(read(outputs["remove"]), self.n)).astype(np.float64) ** 2
        self.isolate = np.abs(spectra(read(outputs["isolate"]), self.n)).astype(np.float64) ** 2
        self.effect = {"remove": read(outputs["remove"]), "isolate": read(outputs["isolate"])}

    def figures(self, recipe, mode):
        if recipe is None:
            return self.stems.measure(self.effect[mode], mode, check_alignment=False)
        out = resynthesise(self.spectrum * mask(self, recipe, mode), self.n, self.length)
        return self.stems.measure(out, mode, check_alignment=False)


def _serve(connection, songs, mode, start, duration):
    data = {name: Song(folder, outputs, start, duration) for name, (folder, outputs) in songs.items()}
    connection.send("ready")
    while True:
        recipe = connection.recv()
        if recipe == "stop":
            return
        connection.send({name: song.figures(recipe, mode) for name, song in data.items()})


def effect_outputs(collection, names, corvane, work):
    """Runs corvane once per song and mode (the preset of the mode, no refinement)."""
    outputs = {}
    for name in names:
        mix = os.path.join(collection, name, "mix.wav")
        outputs[name] = {}
        for mode, preset in PRESET_OF.items():
            path = os.path.join(work, f"{name}.{mode}.wav")
            subprocess.run([corvane, "process", mix, "-o", path, "--preset", preset, "--refine", "off", "--quiet",
                            "--force"], check=True)
            outputs[name][mode] = path
    return outputs


def objective(results, mode, base):
    sdr = score.summary(results, "sdr")
    if mode == "remove":
        att = score.summary(results, "attenuation")["median"]
        return sdr["median"] + 0.15 * att - 3.0 * max(0.0, base["attenuation"] + 1.0 - att)
    return sdr["median"] + 0.25 * sdr["lower_quartile"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--collection", required=True, help="the tuning set's folder (set A)")
    parser.add_argument("--mode", required=True, choices=["remove", "isolate"])
    parser.add_argument("--corvane", default=score.default_corvane())
    parser.add_argument("--start", type=float, default=7.0)
    parser.add_argument("--duration", type=float, default=10.0)
    parser.add_argument("--from", dest="start_recipe", default="", help="the recipe to start from (JSON)")
    parser.add_argument("--log", default="", help="one JSON line per candidate")
    parser.add_argument("--jobs", type=int, default=2)
    args = parser.parse_args()

    names = score.songs_in(args.collection)
    recipe = dict(START[args.mode], **(json.loads(args.start_recipe) if args.start_recipe else {}))
    with tempfile.TemporaryDirectory(prefix="corvane-tune-refine-") as work:
        outputs = effect_outputs(args.collection, names, args.corvane, work)
        context = multiprocessing.get_context("fork")
        workers = []
        for i in range(max(1, min(args.jobs, len(names)))):
            share = {n: (os.path.join(args.collection, n), outputs[n]) for n in names[i::args.jobs]}
            parent, child = context.Pipe()
            process = context.Process(target=_serve, args=(child, share, args.mode, args.start, args.duration),
                                      daemon=True)
            process.start()
            workers.append((process, parent))
        for _, connection in workers:
            connection.recv()

        def run(candidate):
            for _, connection in workers:
                connection.send(candidate)
            results = {}
            for _, connection in workers:
                results.update(connection.recv())
            return results

        effect = run(None)
        base = {k: score.summary(effect, k)["median"] for k in ("sdr", "attenuation") if k in next(iter(effect.values()))}
        print(f"the effect alone: " + ", ".join(f"{k} {v:.2f}" for k, v in base.items()), flush=True)
        seen = {}

        def evaluate(candidate):
            key = json.dumps(candidate, sort_keys=True)
            if key not in seen:
                began = time.time()
                results = run(candidate)
                seen[key] = objective(results, args.mode, base)
                line = dict(recipe=candidate, objective=seen[key],
                            medians={k: score.summary(results, k)["median"] for k in base},
                            lower_quartiles={k: score.summary(results, k)["lower_quartile"] for k in base})
                print(json.dumps(line), f"({time.time() - began:.0f} s)", flush=True)
                if args.log:
                    with open(args.log, "a") as log:
                        log.write(json.dumps(line) + "\n")
            return seen[key]

        best = evaluate(recipe)
        improved = True
        while improved:
            improved = False
            for key, values in GRID.items():
                if key in ("exponent", "bias") and recipe["ratio_power"] == 0.0:
                    continue
                at = values.index(recipe[key])
                for step in (-1, 1):
                    j = at + step
                    while 0 <= j < len(values):
                        candidate = dict(recipe, **{key: values[j]})
                        if candidate["gain_power"] == 0.0 and candidate["ratio_power"] == 0.0:
                            break
                        value = evaluate(candidate)
                        if value <= best + 0.01:
                            break
                        recipe, best, improved = candidate, value, True
                        j += step
                    if improved and recipe[key] != values[at]:
                        break
        for _, connection in workers:
            connection.send("stop")
    print("best:", json.dumps(recipe), f"objective {best:.3f}")


if __name__ == "__main__":
    main()
