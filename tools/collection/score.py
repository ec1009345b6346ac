#!/usr/bin/python3
"""Scores corvane, or any two output files per song, against a song's true stems.

    # presets of corvane on a set of songs
    /usr/bin/python3 tools/collection/score.py presets --collection out/collection/B \\
        [--preset NAME|FILE ...] [--mode own|remove|isolate|both] [--balance auto|off|DB] \\
        [--refine off|on] [--json OUT] [--corvane build/apps/cli/corvane] [--start S] [--duration S] \\
        [--jobs 2]
    # any outputs of one song (a karaoke version, a vocal version, or both)
    /usr/bin/python3 tools/collection/score.py files --song out/collection/B/03-funk \\
        [--karaoke FILE] [--vocals FILE] [--start S] [--duration S] [--json OUT]

The figures of an output, measured against the song's stems (bss.py):
  - a karaoke output (Remove): the vocal attenuation in dB (the vocal's
    energy in the input over the vocal's part of the output) and the SDR,
    SIR and SAR of the output as an estimate of the accompaniment (bass +
    drums + other);
  - a vocal output (Isolate): the SDR, SIR and SAR of the output as an
    estimate of the vocal.
An output must line up with the song and be as long (with --start and
--duration: as the excerpt); the scorer checks the alignment by
cross-correlation and reports the lag it finds.

From Python: score_outputs(song_folder, karaoke=..., vocals=...) does the
same as `files`; a Scorer processes a whole set with given values, keeping
each song's references between runs, on `jobs` worker processes.
"""

import argparse
import json
import multiprocessing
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
MAX_LAG_SECONDS = 0.1
ATTENUATION_CAP = 60.0  # dB; a vocal cancelled to rounding error counts as 60 dB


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
    """The song folders of a set, sorted."""
    found = sorted(d for d in os.listdir(collection)
                   if os.path.isfile(os.path.join(collection, d, "mix.wav")))
    if not found:
        sys.exit(f"score: no songs (NN-name/mix.wav) in {collection}")
    return found


class SongStems:
    """One song's stems (or an excerpt of them) and the least-squares references built from them."""

    def __init__(self, folder, start=0.0, duration=None):
        self.folder = folder
        self.rate = sf.info(os.path.join(folder, "mix.wav")).samplerate
        first = int(round(start * self.rate))
        last = None if duration is None else first + int(round(duration * self.rate))
        read = lambda stem: sf.read(os.path.join(folder, stem + ".wav"), dtype="float64")[0][first:last]  # noqa: E731
        self.vocals = read("vocals")
        self.accompaniment = read("bass") + read("drums") + read("other")
        self.mix = read("mix")
        self.song = bss.Song(np.stack([self.vocals, self.accompaniment]))

    def measure(self, estimate, mode, check_alignment=True):
        """The figures of an output (samples x 2) in `mode` ("remove": karaoke, "isolate": vocals)."""
        song = self.song
        if estimate.shape != (song.nsampl, song.nchan):
            raise ValueError(f"the output has {estimate.shape[0]} frames of {estimate.shape[1:]} channels, "
                             f"expected {song.nsampl} stereo frames")
        lag = 0
        if check_alignment:
            reference = self.mix if mode == "remove" else self.vocals
            lag = bss.best_lag(reference, estimate, int(MAX_LAG_SECONDS * self.rate), span=5 * self.rate)
            if lag != 0:
                estimate = np.roll(estimate, -lag, axis=0)
        if mode == "remove":
            result = song.evaluate(estimate, target=1, attenuated=0)
            result["attenuation"] = min(result["attenuation"], ATTENUATION_CAP)
        else:
            result = song.evaluate(estimate, target=0)
        result["lag"] = lag
        return result


def score_outputs(song_folder, karaoke=None, vocals=None, start=0.0, duration=None, check_alignment=True):
    """The figures of a karaoke output and/or a vocal output of one song: {"remove": {...}, "isolate": {...}}."""
    stems = SongStems(song_folder, start, duration)
    out = {}
    for mode, path in (("remove", karaoke), ("isolate", vocals)):
        if path:
            audio, rate = sf.read(path, dtype="float64", always_2d=True)
            if rate != stems.rate:
                raise ValueError(f"{path} is at {rate} Hz, the song at {stems.rate} Hz")
            out[mode] = stems.measure(audio, mode, check_alignment)
    return out


def corvane_args(corvane, values, mode, balance, start, duration, refine="off"):
    args = [corvane, "process", "--force", "--quiet", "--json", "-j", "1", "--balance", str(balance),
            "--refine", refine]
    for name in PARAMETER_NAMES:
        value = values[name]
        if name == "Mode":
            value = 1.0 if mode == "isolate" else 0.0
        args += ["--set", f"{name}={value!r}"]
    # --set over the effect's own values: the built-in default preset is not involved.
    args += ["--preset", "default"]
    if start:
        args += ["--start", repr(start)]
    if duration is not None:
        args += ["--duration", repr(duration)]
    return args


class _Worker:
    """Songs of a set that one process owns: it runs corvane on them and measures the outputs."""

    def __init__(self, collection, names, corvane, workdir, start, duration, check_alignment):
        self.collection, self.names, self.corvane = collection, names, corvane
        self.workdir, self.start, self.duration = workdir, start, duration
        self.check_alignment = check_alignment
        self.stems = {}

    def song(self, name):
        if name not in self.stems:
            self.stems[name] = SongStems(os.path.join(self.collection, name), self.start, self.duration)
        return self.stems[name]

    def run_songs(self, values, mode, balance, refine="off"):
        """Processes each song into its own output name and measures it."""
        results = {}
        with tempfile.TemporaryDirectory(prefix="out-", dir=self.workdir) as out_dir:
            for name in self.names:
                output = os.path.join(out_dir, name + ".wav")
                chosen = balance[name] if isinstance(balance, dict) else balance
                args = corvane_args(self.corvane, values, mode, chosen, self.start, self.duration, refine)
                args += ["-o", output, os.path.join(self.collection, name, "mix.wav")]
                done = subprocess.run(args, check=True, capture_output=True, text=True)
                summary = json.loads(done.stdout.splitlines()[-1])
                estimate = sf.read(output, dtype="float64")[0]
                os.remove(output)
                result = self.song(name).measure(estimate, mode, self.check_alignment)
                result["balance_corrected_db"] = summary.get("balance_corrected_db", 0.0)
                # What auto measured and why it decided as it did (numbers and the note).
                for key, value in summary.items():
                    if key.startswith("balance_") and key != "balance_corrected_db" and value is not None:
                        result[key] = value
                results[name] = result
        return results


def _serve(connection, init):
    worker = _Worker(*init)
    while True:
        task = connection.recv()
        if task is None:
            return
        try:
            connection.send(("ok", worker.run_songs(*task)))
        except Exception as e:  # noqa: BLE001 - handed to the parent, which raises it
            connection.send(("error", repr(e)))


class Scorer:
    """Processes a set of songs with given values and measures the outputs.

    The songs are shared out among `jobs` worker processes, each of which
    keeps the references of its songs (and their factored Gram matrices)
    for every later run.
    """

    def __init__(self, collection, corvane, workdir, start=0.0, duration=None, jobs=2, songs=None,
                 check_alignment=True):
        self.collection = collection
        self.names = songs or songs_in(collection)
        jobs = max(1, min(jobs, len(self.names)))
        # Deal the songs out so that the 96 kHz ones (twice the work) are spread evenly.
        rates = {n: sf.info(os.path.join(collection, n, "mix.wav")).samplerate for n in self.names}
        order = sorted(self.names, key=lambda n: -rates[n])
        shares = [order[i::jobs] for i in range(jobs)]
        context = multiprocessing.get_context("fork")
        self.workers = []
        for share in shares:
            parent, child = context.Pipe()
            process = context.Process(target=_serve, args=(child, (collection, share, corvane, workdir, start,
                                                                   duration, check_alignment)), daemon=True)
            process.start()
            self.workers.append((process, parent))

    def run(self, values, mode, balance="auto", refine="off"):
        """Per-song figures for one set of values in one mode, refined or not; `balance` is corvane's
        --balance for every song, or a dict of it by song name."""
        for _, connection in self.workers:
            connection.send((values, mode, balance, refine))
        results = {}
        for _, connection in self.workers:
            status, payload = connection.recv()
            if status != "ok":
                raise RuntimeError(f"scoring failed: {payload}")
            results.update(payload)
        return {name: results[name] for name in self.names}

    def close(self):
        for process, connection in self.workers:
            connection.send(None)
            process.join()
        self.workers = []

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def summary(results, key):
    """Median, lower quartile and worst of one figure over the songs."""
    values = np.array([r[key] for r in results.values()], dtype=float)
    return dict(median=float(np.median(values)), lower_quartile=float(np.percentile(values, 25)),
                worst=float(np.min(values)))


def medians(results):
    keys = sorted({k for r in results.values() for k, v in r.items()
                   if k != "lag" and isinstance(v, (int, float)) and not isinstance(v, bool)})
    return {k: float(np.median([r[k] for r in results.values() if k in r])) for k in keys}


def print_results(label, mode, results):
    print(f"\n{label} ({mode})")
    cols = ["attenuation", "sdr", "sir", "sar"] if mode == "remove" else ["sdr", "sir", "sar"]
    print("  " + "song".ljust(24) + "".join(c.rjust(13) for c in cols))
    for name, r in results.items():
        print("  " + name.ljust(24) + "".join(f"{r[c]:13.2f}" for c in cols))
    for what in ("median", "lower_quartile", "worst"):
        print("  " + what.replace("_", " ").ljust(24) + "".join(f"{summary(results, c)[what]:13.2f}" for c in cols))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    sub = parser.add_subparsers(dest="command", required=True)
    p = sub.add_parser("presets", help="score presets of corvane on a set of songs")
    p.add_argument("--collection", required=True, help="a set's folder (NN-name/mix.wav and stems)")
    p.add_argument("--preset", action="append", default=[], help="a built-in name or a preset file")
    p.add_argument("--mode", choices=["own", "remove", "isolate", "both"], default="own")
    p.add_argument("--balance", default="auto", help="corvane's --balance: auto, off or DB")
    p.add_argument("--refine", default="off", choices=["off", "on"],
                   help="corvane's --refine (off: the effect's own output, what the presets are tuned for)")
    p.add_argument("--corvane", default=default_corvane())
    p.add_argument("--json", default="", help="write the figures to this file")
    p.add_argument("--start", type=float, default=0.0)
    p.add_argument("--duration", type=float, default=None)
    p.add_argument("--jobs", type=int, default=2)
    f = sub.add_parser("files", help="score outputs of one song made by anything")
    f.add_argument("--song", required=True, help="the song's folder (mix.wav and its stems)")
    f.add_argument("--karaoke", default="", help="an output without the vocal, as long as the song")
    f.add_argument("--vocals", default="", help="an output of the vocal alone, as long as the song")
    f.add_argument("--start", type=float, default=0.0, help="the outputs are of an excerpt from here")
    f.add_argument("--duration", type=float, default=None, help="... this long")
    f.add_argument("--json", default="")
    args = parser.parse_args()

    if args.command == "files":
        if not args.karaoke and not args.vocals:
            sys.exit("score: give --karaoke FILE, --vocals FILE or both")
        figures = score_outputs(args.song, args.karaoke or None, args.vocals or None, args.start, args.duration)
        for mode, r in figures.items():
            print(f"{mode}: " + ", ".join(f"{k} {v:.2f}" for k, v in r.items()))
        if args.json:
            with open(args.json, "w") as out:
                json.dump(dict(song=os.path.abspath(args.song), **figures), out, indent=1)
        return

    presets = args.preset or ["karaoke", "vocals"]
    report = {"collection": os.path.abspath(args.collection), "balance": args.balance, "refine": args.refine,
              "presets": []}
    with tempfile.TemporaryDirectory(prefix="corvane-score-") as work:
        with Scorer(args.collection, args.corvane, work, args.start, args.duration, args.jobs) as scorer:
            for preset in presets:
                values = preset_values(args.corvane, preset)
                own = "isolate" if values["Mode"] > 0.5 else "remove"
                modes = {"own": [own], "both": ["remove", "isolate"]}.get(args.mode, [args.mode])
                for mode in modes:
                    results = scorer.run(values, mode, args.balance, args.refine)
                    print_results(preset + (", refined" if args.refine == "on" else ""), mode, results)
                    report["presets"].append(dict(preset=preset, mode=mode, refine=args.refine, values=values,
                                                  songs=results, medians=medians(results)))
    if args.json:
        with open(args.json, "w") as out:
            json.dump(report, out, indent=1)


if __name__ == "__main__":
    main()
