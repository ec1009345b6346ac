#!/usr/bin/python3
"""Tunes a named preset on set A of the collection; sets B and C are never seen.

    /usr/bin/python3 tools/collection/tune.py --collection out/collection/A \\
        --preset karaoke|karaoke-gentle|vocals --out tuned-karaoke.json \\
        [--log tune-karaoke.jsonl] [--start 4 --duration 10] [--max-evals 100] \\
        [--balance auto] [--jobs 2]

The objectives care about the worst songs as well as the median (figures of
score.py over the songs of the set):

  karaoke         the lower quartile of the vocal attenuation of Remove,
                  less 10 x how far the median SDR of Remove (against the
                  accompaniment) falls below that of the current preset
                  on the same songs
  karaoke-gentle  median SAR + median SDR of Remove, less 10 x how far the
                  lower quartile of the attenuation falls below 12 dB
  vocals          the median SDR of Isolate (against the vocal), less 10 x
                  how far its lower quartile falls below 3 dB

The search can leave the defaults' neighbourhood: it first scores the
current preset, the effect's defaults and --random points drawn over the
whole range of every searched value (a Latin hypercube, the lifter on in
half of them), then runs coordinate descent from the best --starts of
them in turn (each value a step up and down, the lifter switch flipped;
the step halves when a pass over the values changes nothing, from 1/8 down
to 1/32), until --max-evals candidates have been scored. The mode, the
centre stage (on) and, in Remove, the gain (0 dB) are held: a preset must
not lower the vocal by turning everything down. The lifter's own values
are searched only while it is on.

Each candidate is scored on an excerpt of every song of the set (--start,
--duration), processed by corvane with the balance correction it is given
(--balance, as corvane's default), on --jobs worker processes. On two
cores a candidate takes 5 to 10 s, so the default budget fits in about
half an hour per preset.
"""

import argparse
import json
import os
import sys
import tempfile
import time

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import score  # noqa: E402

DEFAULTS = dict(zip(score.PARAMETER_NAMES,
                    [0.0, 0.5, 1.0, 0.25, 1.0, 0.2, 0.6, 0.6, 0.6, 0.0, 0.5, 0.25, 0.2, 0.3, 0.3, 0.3]))
BAND = ["BassCutoff", "TrebleCutoff", "CentreWidth", "CentreProfile", "PhaseWindow", "PhaseProfile"]
LIFTER = ["TrackLow", "TrackRange", "NodeWidth", "LongNodes", "TrackNode", "ShortNode"]
GAIN_RANGE = (0.35, 0.65)  # -6 to +6 dB


def penalty(value, floor):
    return 10.0 * max(0.0, floor - value)


def karaoke_objective(s, floor):
    return s["attenuation"]["lower_quartile"] - penalty(s["sdr"]["median"], floor)


GOALS = {
    "karaoke": dict(mode="remove", gain=False, floor_from_current=True, objective=karaoke_objective),
    "karaoke-gentle": dict(mode="remove", gain=False, floor_from_current=False,
                           objective=lambda s, _: s["sar"]["median"] + s["sdr"]["median"]
                           - penalty(s["attenuation"]["lower_quartile"], 12.0)),
    "vocals": dict(mode="isolate", gain=True, floor_from_current=False,
                   objective=lambda s, _: s["sdr"]["median"] - penalty(s["sdr"]["lower_quartile"], 3.0)),
}


def summaries(results):
    keys = sorted({k for r in results.values() for k in r if k in ("attenuation", "sdr", "sir", "sar")})
    return {k: score.summary(results, k) for k in keys}


def searched(goal, values):
    names = ["EnableLifter"] + BAND + (LIFTER if values["EnableLifter"] > 0.5 else [])
    return names + (["Gain"] if goal["gain"] else [])


def latin_hypercube(rng, count, goal, base):
    """`count` points spread over the whole range of every searched value."""
    names = BAND + LIFTER + (["Gain"] if goal["gain"] else [])
    columns = {n: (rng.permutation(count) + rng.random(count)) / count for n in names}
    lifter = rng.permutation(count) % 2
    points = []
    for i in range(count):
        p = dict(base)
        for n in names:
            low, high = GAIN_RANGE if n == "Gain" else (0.0, 1.0)
            p[n] = round(low + (high - low) * float(columns[n][i]), 4)
        p["EnableLifter"] = float(lifter[i])
        points.append(p)
    return points


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--collection", required=True, help="set A's folder")
    parser.add_argument("--preset", required=True, choices=sorted(GOALS))
    parser.add_argument("--out", required=True, help="the best values, as a preset file")
    parser.add_argument("--log", default="", help="every candidate and its figures, one JSON a line")
    parser.add_argument("--corvane", default=score.default_corvane())
    parser.add_argument("--start", type=float, default=4.0)
    parser.add_argument("--duration", type=float, default=10.0)
    parser.add_argument("--max-evals", type=int, default=100)
    parser.add_argument("--random", type=int, default=20, help="random starting points")
    parser.add_argument("--starts", type=int, default=3, help="descents, from the best points")
    parser.add_argument("--balance", default="auto")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=2)
    args = parser.parse_args()
    goal = GOALS[args.preset]
    log = open(args.log, "a") if args.log else None
    rng = np.random.default_rng(args.seed)
    current = score.preset_values(args.corvane, args.preset)

    with tempfile.TemporaryDirectory(prefix="corvane-tune-") as work, \
            score.Scorer(args.collection, args.corvane, work, args.start, args.duration, args.jobs,
                         check_alignment=False) as scorer:
        cache = {}
        floor = None

        def evaluate(values, stage):
            key = tuple(round(values[n], 6) for n in score.PARAMETER_NAMES)
            if key not in cache:
                began = time.time()
                figures = summaries(scorer.run(values, goal["mode"], args.balance))
                cache[key] = goal["objective"](figures, floor)
                line = dict(preset=args.preset, stage=stage, values=values, figures=figures,
                            objective=cache[key], seconds=round(time.time() - began, 2), evals=len(cache))
                print(json.dumps(line), flush=True)
                if log:
                    log.write(json.dumps(line) + "\n")
                    log.flush()
            return cache[key]

        base = dict(DEFAULTS)
        base["Mode"] = 1.0 if goal["mode"] == "isolate" else 0.0
        if goal["floor_from_current"]:
            figures = summaries(scorer.run(current, goal["mode"], args.balance))
            floor = figures["sdr"]["median"]
            print(json.dumps(dict(preset=args.preset, current=current, figures=figures, sdr_floor=floor)), flush=True)
        starts = [dict(current), base] + latin_hypercube(rng, args.random, goal, base)
        scored = [(evaluate(p, "start"), i, p) for i, p in enumerate(starts)]
        scored.sort(key=lambda t: -t[0])
        best_score, _, best = scored[0]

        # The budget left is shared equally by the descents.
        share = max(1, (args.max_evals - len(cache)) // max(1, args.starts))
        for n, (_, _, point) in enumerate(scored[:args.starts]):
            limit = min(args.max_evals, len(cache) + share) if n + 1 < args.starts else args.max_evals
            here, here_score = dict(point), evaluate(point, "start")
            step = 0.125
            while step >= 1.0 / 32 and len(cache) < limit:
                improved = False
                for name in searched(goal, here):
                    if len(cache) >= limit:
                        break
                    if name == "EnableLifter":
                        candidates = [1.0 - here[name]]
                    else:
                        low, high = GAIN_RANGE if name == "Gain" else (0.0, 1.0)
                        candidates = [min(high, here[name] + step), max(low, here[name] - step)]
                    for value in candidates:
                        if value == here[name]:
                            continue
                        trial = dict(here)
                        trial[name] = round(value, 6)
                        s = evaluate(trial, "descent")
                        if s > here_score + 1e-3:
                            here, here_score, improved = trial, s, True
                            break
                if not improved:
                    step /= 2
            if here_score > best_score:
                best, best_score = here, here_score
        print(json.dumps(dict(best=best, objective=best_score, evals=len(cache), sdr_floor=floor)), flush=True)
        with open(args.out, "w") as f:
            json.dump(best, f, indent=2)
            f.write("\n")


if __name__ == "__main__":
    main()
