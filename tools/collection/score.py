#!/usr/bin/python3
"""Scores presets of corvane on the test collection.

    /usr/bin/python3 tools/collection/score.py --collection out/collection \
        [--preset NAME|FILE ...] [--mode remove|isolate|both] [--json OUT] \
        [--corvane build/apps/cli/corvane] [--start S] [--duration S]

For every song, corvane processes the mix (its output is aligned with the
input, which the scorer checks), and the output is measured against the
song's stems (bss.py):
  - Remove: the vocal attenuation in dB (the vocal's energy in the input
    over the vocal's part of the output) and the SDR, SIR and SAR of the
    output as an estimate of the accompaniment (bass + drums + other);
  - Isolate: the SDR, SIR and SAR of the output as an estimate of the vocal.
A preset is scored in its own mode unless --mode says otherwise. Prints a
line per song and the medians; --json writes everything.
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile

import numpy as np
import soundfile as sf

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bss  # noqa: E402

PARAMETER_NAMES = ["Mode", "Gain", "EnableCentre", "BassCutoff", "TrebleCutoff", "CentreWidth",
                   "CentreProfile", "PhaseWindow", "PhaseProfile", "EnableLifter", "TrackLow",
                   "TrackRange", "NodeWidth", "LongNodes", "TrackNode", "ShortNode"]
RATE = 44100
MAX_LAG = 4096


def default_corvane():
    here = os.path.dirname(os.path.abspath(__file__))
    return os.path.join(here, "..", "..", "build", "apps", "cli", "corvane")


def preset_values(corvane, preset):
    """The sixteen raw values of a built-in preset name or a preset file, as corvane reads them."""
    with tempfile.TemporaryDirectory(prefix="corvane-score-") as tmp:
        path = os.path.join(tmp, "preset.json")
        subprocess.run([corvane, "preset", "save", path, "--preset", preset], check=True)
        with open(path) as f:
            values = json.load(f)
    return {name: float(values[name]) for name in PARAMETER_NAMES}


def songs_in(collection):
    """The song folders of a collection, sorted."""
    found = sorted(d for d in os.listdir(collection)
                   if os.path.isfile(os.path.join(collection, d, "mix.wav")))
    if not found:
        sys.exit(f"score: no songs (NN-name/mix.wav) in {collection}")
    return found


class Scorer:
    """Processes the collection with given values and measures the outputs.

    The references of each song and their factored Gram matrices are built
    once and reused for every set of values.
    """

    def __init__(self, collection, corvane, workdir, start=0.0, duration=None, jobs=2, songs=None,
                 check_alignment=True):
        self.collection = collection
        self.corvane = corvane
        self.workdir = workdir
        self.start = start
        self.duration = duration
        self.jobs = jobs
        self.check_alignment = check_alignment
        self.names = songs or songs_in(collection)
        self.inputs = os.path.join(workdir, "inputs")
        os.makedirs(self.inputs, exist_ok=True)
        for name in self.names:
            link = os.path.join(self.inputs, name + ".wav")
            if not os.path.lexists(link):
                os.symlink(os.path.abspath(os.path.join(collection, name, "mix.wav")), link)
        self._songs = {}
        self._mix = {}

    def _excerpt(self, audio):
        first = int(round(self.start * RATE))
        last = None if self.duration is None else first + int(round(self.duration * RATE))
        return audio[first:last]

    def song(self, name):
        if name not in self._songs:
            folder = os.path.join(self.collection, name)
            read = lambda stem: self._excerpt(sf.read(os.path.join(folder, stem + ".wav"), dtype="float64")[0])
            vocals = read("vocals")
            accompaniment = read("bass") + read("drums") + read("other")
            self._mix[name] = read("mix")
            self._songs[name] = bss.Song(np.stack([vocals, accompaniment]))
        return self._songs[name]

    def process(self, values, mode, out_dir):
        """Runs corvane over every song with the sixteen values; returns the output paths."""
        os.makedirs(out_dir, exist_ok=True)
        args = [self.corvane, "process", "--out-dir", out_dir, "--force", "--quiet", "-j", str(self.jobs)]
        for name in PARAMETER_NAMES:
            value = values[name]
            if name == "Mode":
                value = 1.0 if mode == "isolate" else 0.0
            args += ["--set", f"{name}={value!r}"]
        if self.start:
            args += ["--start", repr(self.start)]
        if self.duration is not None:
            args += ["--duration", repr(self.duration)]
        args += [os.path.join(self.inputs, n + ".wav") for n in self.names]
        subprocess.run(args, check=True)
        suffix = ".vocals.wav" if mode == "isolate" else ".karaoke.wav"
        return {n: os.path.join(out_dir, n + suffix) for n in self.names}

    def measure(self, name, output_path, mode):
        song = self.song(name)
        estimate = sf.read(output_path, dtype="float64")[0]
        if estimate.shape != (song.nsampl, song.nchan):
            raise RuntimeError(f"{output_path}: {estimate.shape}, expected {(song.nsampl, song.nchan)}")
        # The output must line up with the input: the effect's latency is
        # compensated by corvane. A shift would show as a best lag off 0.
        lag = 0
        if self.check_alignment:
            reference = self._mix[name] if mode == "remove" else song.refs[0]
            lag = bss.best_lag(reference, estimate, MAX_LAG, span=5 * RATE)
            if lag != 0:
                estimate = np.roll(estimate, -lag, axis=0)
        if mode == "remove":
            result = song.evaluate(estimate, target=1, attenuated=0)
        else:
            result = song.evaluate(estimate, target=0)
        result["lag"] = lag
        return result

    def run(self, values, mode):
        """Per-song figures for one set of values in one mode."""
        with tempfile.TemporaryDirectory(prefix="out-", dir=self.workdir) as out_dir:
            outputs = self.process(values, mode, out_dir)
            return {name: self.measure(name, outputs[name], mode) for name in self.names}


def medians(results):
    keys = sorted({k for r in results.values() for k in r if k != "lag"})
    return {k: float(np.median([r[k] for r in results.values()])) for k in keys}


def print_results(label, mode, results):
    print(f"\n{label} ({mode})")
    cols = ["attenuation", "sdr", "sir", "sar"] if mode == "remove" else ["sdr", "sir", "sar"]
    print("  " + "song".ljust(24) + "".join(c.rjust(13) for c in cols))
    for name, r in results.items():
        print("  " + name.ljust(24) + "".join(f"{r[c]:13.2f}" for c in cols))
    m = medians(results)
    print("  " + "median".ljust(24) + "".join(f"{m[c]:13.2f}" for c in cols))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--collection", required=True)
    parser.add_argument("--preset", action="append", default=[], help="a built-in name or a preset file")
    parser.add_argument("--mode", choices=["own", "remove", "isolate", "both"], default="own")
    parser.add_argument("--corvane", default=default_corvane())
    parser.add_argument("--json", default="", help="write the figures to this file")
    parser.add_argument("--start", type=float, default=0.0)
    parser.add_argument("--duration", type=float, default=None)
    parser.add_argument("--jobs", type=int, default=2)
    args = parser.parse_args()
    presets = args.preset or ["default"]
    report = {"collection": os.path.abspath(args.collection), "presets": []}
    with tempfile.TemporaryDirectory(prefix="corvane-score-") as work:
        scorer = Scorer(args.collection, args.corvane, work, args.start, args.duration, args.jobs)
        for preset in presets:
            values = preset_values(args.corvane, preset)
            own = "isolate" if values["Mode"] > 0.5 else "remove"
            modes = {"own": [own], "both": ["remove", "isolate"]}.get(args.mode, [args.mode])
            for mode in modes:
                results = scorer.run(values, mode)
                print_results(preset, mode, results)
                report["presets"].append(dict(preset=preset, mode=mode, values=values, songs=results,
                                              medians=medians(results)))
    if args.json:
        with open(args.json, "w") as f:
            json.dump(report, f, indent=1)


if __name__ == "__main__":
    main()
