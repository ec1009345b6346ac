#!/usr/bin/python3
"""Tunes a named preset on the test collection by a search over the raw values.

    /usr/bin/python3 tools/collection/tune.py --collection out/collection \
        --preset karaoke|karaoke-gentle|vocals --out tuned-karaoke.json \
        [--log tune-karaoke.jsonl] [--start 2 --duration 14] [--max-evals 160]

The search is coordinate descent: starting from the effect's defaults, it
tries each value a step up and a step down (the lifter switch: flipped),
keeps any change that improves the objective, and halves the step when a
whole pass over the values changed nothing, down to a step of 1/64. Each
candidate is scored on every song of the collection (score.py) and the
objective reads the medians over the songs:

  karaoke         median vocal attenuation, less 10 x how far the median
                  SDR of Remove (against the accompaniment) is below 6.3 dB
  karaoke-gentle  median SAR + median SDR of Remove, less 10 x how far the
                  median attenuation is below 15.5 dB
  vocals          median SDR of Isolate (against the vocal)

The mode, the centre stage (on) and, for the Remove presets, the gain (0 dB)
are held: a preset must not lower the vocal by turning everything down.
The lifter's own values are searched only while it is on. The search runs
on an excerpt of each song (--start, --duration) to be quick; the report
(report.py) scores the result on the whole songs and on a second
collection made with another seed, which the search never saw.
"""

import argparse
import json
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import score  # noqa: E402

DEFAULTS = dict(zip(score.PARAMETER_NAMES,
                    [0.0, 0.5, 1.0, 0.25, 1.0, 0.2, 0.6, 0.6, 0.6, 0.0, 0.5, 0.25, 0.2, 0.3, 0.3, 0.3]))
BAND = ["BassCutoff", "TrebleCutoff", "CentreWidth", "CentreProfile", "PhaseWindow", "PhaseProfile"]
LIFTER = ["TrackLow", "TrackRange", "NodeWidth", "LongNodes", "TrackNode", "ShortNode"]


def penalty(value, floor):
    return 10.0 * max(0.0, floor - value)


GOALS = {
    "karaoke": dict(mode="remove", gain=False,
                    objective=lambda m: m["attenuation"] - penalty(m["sdr"], 6.3)),
    "karaoke-gentle": dict(mode="remove", gain=False,
                           objective=lambda m: m["sar"] + m["sdr"] - penalty(m["attenuation"], 15.5)),
    "vocals": dict(mode="isolate", gain=True, objective=lambda m: m["sdr"]),
}
GAIN_RANGE = (0.35, 0.65)  # -6 to +6 dB


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--collection", required=True)
    parser.add_argument("--preset", required=True, choices=sorted(GOALS))
    parser.add_argument("--out", required=True, help="the best values, as a preset file")
    parser.add_argument("--log", default="", help="every candidate and its medians, one JSON a line")
    parser.add_argument("--corvane", default=score.default_corvane())
    parser.add_argument("--start", type=float, default=2.0)
    parser.add_argument("--duration", type=float, default=14.0)
    parser.add_argument("--max-evals", type=int, default=160)
    parser.add_argument("--jobs", type=int, default=2)
    args = parser.parse_args()
    goal = GOALS[args.preset]
    log = open(args.log, "a") if args.log else None

    with tempfile.TemporaryDirectory(prefix="corvane-tune-") as work:
        scorer = score.Scorer(args.collection, args.corvane, work, args.start, args.duration, args.jobs,
                              check_alignment=False)
        cache = {}

        def evaluate(values):
            key = tuple(round(values[n], 6) for n in score.PARAMETER_NAMES)
            if key not in cache:
                began = time.time()
                medians = score.medians(scorer.run(values, goal["mode"]))
                cache[key] = goal["objective"](medians)
                line = dict(preset=args.preset, values=values, medians=medians, objective=cache[key],
                            seconds=round(time.time() - began, 2), evals=len(cache))
                print(json.dumps(line), flush=True)
                if log:
                    log.write(json.dumps(line) + "\n")
                    log.flush()
            return cache[key]

        best = dict(DEFAULTS)
        best["Mode"] = 1.0 if goal["mode"] == "isolate" else 0.0
        best_score = evaluate(best)
        step = 0.125
        while step >= 1.0 / 64 and len(cache) < args.max_evals:
            improved = False
            names = ["EnableLifter"] + BAND + (LIFTER if best["EnableLifter"] > 0.5 else []) + \
                (["Gain"] if goal["gain"] else [])
            for name in names:
                if len(cache) >= args.max_evals:
                    break
                if name == "EnableLifter":
                    candidates = [1.0 - best[name]]
                else:
                    low, high = GAIN_RANGE if name == "Gain" else (0.0, 1.0)
                    candidates = [min(high, best[name] + step), max(low, best[name] - step)]
                for value in candidates:
                    if value == best[name]:
                        continue
                    trial = dict(best)
                    trial[name] = round(value, 6)
                    s = evaluate(trial)
                    if s > best_score + 1e-3:
                        best, best_score, improved = trial, s, True
                        break
            if not improved:
                step /= 2
        print(json.dumps(dict(best=best, objective=best_score, evals=len(cache))), flush=True)
        with open(args.out, "w") as f:
            json.dump(best, f, indent=2)
            f.write("\n")


if __name__ == "__main__":
    main()
