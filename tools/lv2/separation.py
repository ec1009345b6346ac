#!/usr/bin/python3
"""Separation of the LV2 plug-in against the command line, on songs with stems.

    /usr/bin/python3 tools/lv2/separation.py --collection out/collection/A \\
        [--preset NAME ...] [--corvane build/apps/cli/corvane] [--lv2-path build/lv2] \\
        [--json OUT] [--max-difference DB]

Every song of a set of the collection (tools/collection/make_songs.py
writes them, at 44.1, 48 or 96 kHz) is processed by `corvane process`
(aligned by the command line, without its lead-balance correction, which
the plug-in does not have) and by the
plug-in through lilv's lv2apply (one frame per run(); the plug-in's output
is the same for any host blocks), with the input padded by the latency the
plug-in reports and that many frames dropped from the output's start. Both
outputs are scored against the stems as tools/collection/score.py scores
them: in Remove mode the vocal attenuation and the SDR against the
accompaniment, in Isolate mode the SDR against the vocal. Each preset (the
command line's names; `default` is the effect's own defaults) runs in both
modes; its values reach the plug-in as the controls' values that
`corvane editor --json` shows. Prints a line per song and the medians; with
--max-difference, exits with 1 when a median SDR of the plug-in is more
than that many dB below the command line's.
"""

import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

import numpy as np
import soundfile as sf

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "collection"))
import bss  # noqa: E402

URI = "urn:corvane:plugins:vocal-remover"


def latency(rate):
    """The plug-in's latency: the engine's delay and one step, 1536 frames per rate factor."""
    factor = 4 if rate > 100000 else 2 if rate > 50000 else 1
    return (1280 + 256) * factor


def songs_in(collection):
    found = sorted(d for d in os.listdir(collection) if os.path.isfile(os.path.join(collection, d, "mix.wav")))
    if not found:
        sys.exit(f"separation: no songs (NN-name/mix.wav) in {collection}")
    return found


def control_values(corvane, preset, mode):
    """The plug-in's control values (by port symbol) for a preset in a mode, as the editor shows them."""
    listing = subprocess.run([corvane, "params"], check=True, capture_output=True, text=True).stdout
    symbols = dict(re.findall(r"^(\w+) +--([\w-]+)$", listing, re.MULTILINE))
    shown = json.loads(subprocess.run([corvane, "editor", "--json", "--preset", preset, "--mode", mode],
                                      check=True, capture_output=True, text=True).stdout)["values"]
    words = {"remove": 0.0, "isolate": 1.0, "off": 0.0, "on": 1.0}
    return {symbols[name].replace("-", "_"): words.get(value, value) for name, value in shown.items()}


def run_cli(corvane, mix, out, preset, mode):
    subprocess.run([corvane, "process", mix, "-o", out, "--preset", preset, "--mode", mode, "--balance", "off",
                    "--quiet", "--force"], check=True)
    return sf.read(out, dtype="float64")[0]


def run_plugin(lv2_path, mix, work, controls):
    audio, rate = sf.read(mix, dtype="float32")
    delay = latency(rate)
    padded = os.path.join(work, "padded.wav")
    out = os.path.join(work, "plugin.wav")
    sf.write(padded, np.concatenate([audio, np.zeros((delay, 2), dtype=np.float32)]), rate, subtype="FLOAT")
    args = ["lv2apply", "-i", padded, "-o", out]
    for symbol, value in controls.items():
        args += ["-c", symbol, repr(float(value))]
    subprocess.run(args + [URI], check=True, env=dict(os.environ, LV2_PATH=lv2_path))
    return sf.read(out, dtype="float64")[0][delay:]


def measure(song, mix, rate, estimate, mode):
    """The figures of an output as it is (both are aligned with the input), and the lag at which it best
    matches the input (Remove) or the vocal (Isolate), which shows a misalignment."""
    reference = mix if mode == "remove" else song.refs[0]
    result = song.evaluate(estimate, target=1, attenuated=0) if mode == "remove" else song.evaluate(estimate, target=0)
    result["lag"] = bss.best_lag(reference, estimate, rate // 10, span=5 * rate)
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--collection", required=True)
    parser.add_argument("--preset", action="append", default=[])
    parser.add_argument("--corvane", default=os.path.join(HERE, "..", "..", "build", "apps", "cli", "corvane"))
    parser.add_argument("--lv2-path", default=os.path.join(HERE, "..", "..", "build", "lv2"))
    parser.add_argument("--json", default="")
    parser.add_argument("--max-difference", type=float, default=None)
    args = parser.parse_args()
    corvane = os.path.abspath(args.corvane)
    lv2_path = os.path.abspath(args.lv2_path)
    names = songs_in(args.collection)
    songs = {}
    for name in names:
        folder = os.path.join(args.collection, name)
        read = lambda stem: sf.read(os.path.join(folder, stem + ".wav"), dtype="float64")[0]
        songs[name] = (bss.Song(np.stack([read("vocals"), read("bass") + read("drums") + read("other")])),
                       read("mix"), sf.info(os.path.join(folder, "mix.wav")).samplerate)
    report = []
    failed = False
    with tempfile.TemporaryDirectory(prefix="corvane-lv2-separation-") as work:
        for preset in args.preset or ["default"]:
            for mode in ("remove", "isolate"):
                controls = control_values(corvane, preset, mode)
                rows = {}
                for name in names:
                    song, mix, rate = songs[name]
                    path = os.path.join(args.collection, name, "mix.wav")
                    cli = measure(song, mix, rate,
                                  run_cli(corvane, path, os.path.join(work, "cli.wav"), preset, mode), mode)
                    plugin = measure(song, mix, rate, run_plugin(lv2_path, path, work, controls), mode)
                    rows[name] = dict(cli=cli, plugin=plugin)
                keys = ["attenuation", "sdr"] if mode == "remove" else ["sdr"]
                print(f"\n{preset} ({mode}): command line | plug-in")
                print("  " + "song".ljust(24) + "".join(f"{k:>12} {k:>12}" for k in keys))
                for name, r in rows.items():
                    print("  " + name.ljust(24) +
                          "".join(f"{r['cli'][k]:12.2f} {r['plugin'][k]:12.2f}" for k in keys))
                medians = {side: {k: float(np.median([r[side][k] for r in rows.values()])) for k in keys}
                           for side in ("cli", "plugin")}
                lags = {side: sorted({r[side]["lag"] for r in rows.values()}) for side in ("cli", "plugin")}
                print(f"  best lags against the {'input' if mode == 'remove' else 'vocal'}: command line "
                      f"{lags['cli']}, plug-in {lags['plugin']}")
                print("  " + "median".ljust(24) +
                      "".join(f"{medians['cli'][k]:12.2f} {medians['plugin'][k]:12.2f}" for k in keys))
                difference = medians["plugin"]["sdr"] - medians["cli"]["sdr"]
                print(f"  median SDR of the plug-in minus the command line's: {difference:+.2f} dB")
                if args.max_difference is not None and difference < -args.max_difference:
                    failed = True
                report.append(dict(preset=preset, mode=mode, songs=rows, medians=medians))
    if args.json:
        with open(args.json, "w") as f:
            json.dump(report, f, indent=1)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
