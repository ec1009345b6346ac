#!/usr/bin/python3
"""Scores every named preset on the sets of the collection and writes the report.

    /usr/bin/python3 tools/collection/report.py --collection out/collection [--sets A,B,C] \\
        --markdown docs/presets.md --chart docs/presets.png \\
        [--corvane build/apps/cli/corvane] [--json figures.json] [--tuned-on A]

Every preset is scored on the whole songs of every set, with corvane's
balance correction (auto, its default) and without it (off), and with the
refinement stage (--refine on, the default for files) and without it,
beside three reference points: the effect's own defaults, a plain
left-minus-right and an oracle ratio mask from the stems (references.py).
The Markdown holds the targets (judged on the sets the presets and the
refinement's recipes were not tuned on), every run's median, lower
quartile and worst song for the vocal attenuation and the SDR, what the
refinement stage adds to each preset, the figures by condition, what the
balance correction does, what limits the figures and how they are made;
the chart shows every song.
"""

import argparse
import datetime
import json
import multiprocessing
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image, ImageDraw, ImageFont

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import references  # noqa: E402
import score  # noqa: E402

# (label, preset, mode, balance, refine): the runs of corvane, in the
# report's order. A preset's label alone is the effect's own output (the
# presets are tuned on it); ", refined" is the same through the refinement
# stage, which is what `corvane process` gives by default.
RUNS = [
    ("karaoke", "karaoke", "remove", "auto", "off"),
    ("karaoke, refined", "karaoke", "remove", "auto", "on"),
    ("karaoke, balance off", "karaoke", "remove", "off", "off"),
    # The correction by the lead's true position (from the song's record): what
    # a perfect estimate would give, the reach of the correction itself.
    ("karaoke, true balance", "karaoke", "remove", "true", "off"),
    ("karaoke-gentle", "karaoke-gentle", "remove", "auto", "off"),
    ("karaoke-gentle, refined", "karaoke-gentle", "remove", "auto", "on"),
    ("default", "default", "remove", "auto", "off"),
    ("default, refined", "default", "remove", "auto", "on"),
    ("default, balance off", "default", "remove", "off", "off"),
    ("vocals", "vocals", "isolate", "auto", "off"),
    ("vocals, refined", "vocals", "isolate", "auto", "on"),
    ("vocals, balance off", "vocals", "isolate", "off", "off"),
    ("default", "default", "isolate", "auto", "off"),
    ("default, refined", "default", "isolate", "auto", "on"),
    ("default, balance off", "default", "isolate", "off", "off"),
]
# The presets the refinement stage is judged on, and what it must add on
# the sets it was not tuned on (medians): Remove at least 0.7 dB of SDR with
# the vocal attenuation not lower, Isolate at least 1.5 dB of SDR.
REFINE_TARGETS = [("karaoke", "remove", 0.7), ("vocals", "isolate", 1.5)]
REFERENCES = [("left minus right", "remove"), ("oracle mask", "remove"), ("oracle mask", "isolate")]
TARGETS = [
    # label, mode, figure, statistic, words, at least
    ("karaoke", "remove", "attenuation", "median", "median vocal attenuation", 18.0),
    ("karaoke", "remove", "attenuation", "lower_quartile", "lower quartile of the vocal attenuation", 13.0),
    ("karaoke", "remove", "sdr", "median", "median SDR of Remove", 6.3),
    ("vocals", "isolate", "sdr", "median", "median SDR of Isolate", 5.5),
    ("vocals", "isolate", "sdr", "lower_quartile", "lower quartile of the SDR of Isolate", 3.0),
]
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
STATS = ("median", "lower_quartile", "worst")


def read_set(folder):
    songs = score.songs_in(folder)
    info = {s: json.load(open(os.path.join(folder, s, "song.json"))) for s in songs}
    return songs, info


def _reference_figures(task):
    folder, name = task
    stems = score.SongStems(os.path.join(folder, name))
    karaoke, vocal = references.oracle(stems.mix, stems.vocals, stems.accompaniment, stems.rate)
    return name, {("left minus right", "remove"): stems.measure(references.left_minus_right(stems.mix), "remove",
                                                                check_alignment=False),
                  ("oracle mask", "remove"): stems.measure(karaoke, "remove", check_alignment=False),
                  ("oracle mask", "isolate"): stems.measure(vocal, "isolate", check_alignment=False)}


def score_set(name, folder, corvane, jobs):
    songs, _ = read_set(folder)
    runs = []
    with tempfile.TemporaryDirectory(prefix="corvane-report-") as work:
        with score.Scorer(folder, corvane, work, jobs=jobs) as scorer:
            for label, preset, mode, balance, refine in RUNS:
                values = score.preset_values(corvane, preset)
                given = balance
                if balance == "true":
                    truth = {s: read_set(folder)[1][s]["lead"]["right_over_left_db"] for s in songs}
                    given = {s: ("off" if db == 0 else repr(db)) for s, db in truth.items()}
                results = scorer.run(values, mode, given, refine)
                runs.append(dict(label=label, preset=preset, mode=mode, balance=balance, refine=refine,
                                 values=values, songs=results))
                print(f"set {name}: {label} ({mode}): " + describe(results, mode), flush=True)
    with multiprocessing.get_context("fork").Pool(jobs) as pool:
        figures = dict(pool.map(_reference_figures, [(folder, s) for s in songs]))
    for label, mode in REFERENCES:
        results = {s: figures[s][(label, mode)] for s in songs}
        runs.append(dict(label=label, preset=None, mode=mode, balance=None, refine=None, values=None, songs=results))
        print(f"set {name}: {label} ({mode}): " + describe(results, mode), flush=True)
    return runs


def describe(results, mode):
    keys = ["attenuation", "sdr"] if mode == "remove" else ["sdr"]
    return "; ".join(f"{k} " + ", ".join(f"{score.summary(results, k)[s]:.1f}" for s in STATS) for k in keys)


def find(runs, label, mode):
    return next(r for r in runs if r["label"] == label and r["mode"] == mode)


def pooled(figures, sets, label, mode):
    """One run's songs over several sets, keyed set/song."""
    out = {}
    for s in sets:
        for song, r in find(figures[s], label, mode)["songs"].items():
            out[f"{s}/{song}"] = r
    return out


def fmt(v):
    return "inf" if v == float("inf") else f"{v:.1f}"


def condition_of(info, key):
    c = info["conditions"]
    if key == "voice":
        lead = info["lead"]
        return {"additive": f"additive {lead.get('timbre', '')}".strip(), "gm": "GM voice",
                "espeak-sung": "espeak-ng sung", "speech": "espeak-ng speech"}[lead["kind"]]
    if key == "offset":
        return c["offset"] + " dB"
    return str(c[key])


CONDITION_KEYS = [("reverb", "reverb on the lead"), ("offset", "lead off the centre"),
                  ("voice_kind", "kind of lead"), ("more_voices", "more voices"), ("density", "arrangement"),
                  ("width", "width of the mix"), ("bass_kick", "bass and kick"), ("rate", "sample rate")]


def markdown(figures, sets, held, tuned_on, infos, version):
    out = []
    held_text = " and ".join(held)
    first = infos[sets[0]][score.songs_in_cache[sets[0]][0]]
    out.append("# Named presets on the test collection\n")
    out.append("Generated by `bash tools/collection/report.sh`; do not edit by hand. "
               f"{version}, {datetime.date.today().isoformat()}. All figures are in dB. The presets were tuned "
               f"on set {tuned_on} only; the targets are judged on set{'s' if len(held) > 1 else ''} "
               f"{held_text}, which the tuning never saw.\n")
    out.append("Sets: " + "; ".join(f"**{s}**: {len(infos[s])} songs of {first['seconds']:g} s from seed "
                                     f"{next(iter(infos[s].values()))['seed']}" for s in sets) +
               f" (sound font {first['soundfont']}). Each set holds every condition of the generator "
               "(`tools/collection/make_songs.py`) in the same share; `manifest.json` of each set lists them "
               "song by song.\n")

    out.append(f"## Targets (sets {held_text} together, {sum(len(infos[s]) for s in held)} songs)\n")
    out.append("| preset | figure | target | reached | met | " + " | ".join(f"set {s}" for s in held) + " |")
    out.append("|---|---|---|---|---|" + "---|" * len(held))
    for label, mode, key, stat, words, floor in TARGETS:
        value = score.summary(pooled(figures, held, label, mode), key)[stat]
        per = [score.summary(find(figures[s], label, mode)["songs"], key)[stat] for s in held]
        met = "yes" if value >= floor else f"no, {floor - value:.1f} dB short"
        out.append(f"| `{label}` | {words} | ≥ {floor:g} | {fmt(value)} | {met} | " +
                   " | ".join(fmt(v) for v in per) + " |")
    out.extend(balance_targets(figures, held, infos))
    out.extend(refine_targets(figures, held))
    out.append("")

    out.append("## Every preset on every set\n")
    out.append("Median / lower quartile / worst song. Remove is measured against the accompaniment, Isolate "
               "against the vocal; the attenuation is how far the vocal is lowered in the karaoke output "
               f"(capped at {score.ATTENUATION_CAP:g} dB).\n")
    for mode, keys in (("remove", ["attenuation", "sdr"]), ("isolate", ["sdr"])):
        out.append(f"### {'Remove' if mode == 'remove' else 'Isolate'}\n")
        head = "| run |" + "".join(f" {('attenuation' if k == 'attenuation' else 'SDR')} {s} |"
                                    for k in keys for s in sets)
        out.append(head)
        out.append("|---|" + "---|" * (len(keys) * len(sets)))
        for r in [r for r in figures[sets[0]] if r["mode"] == mode]:
            cells = []
            for k in keys:
                for s in sets:
                    v = score.summary(find(figures[s], r["label"], mode)["songs"], k)
                    cells.append(" / ".join(fmt(v[t]) for t in STATS))
            name = f"`{r['label']}`" if r["preset"] else f"*{r['label']}*"
            out.append(f"| {name} | " + " | ".join(cells) + " |")
        out.append("")
    out.append("*Italic* rows are reference points, not presets: a plain left-minus-right, and the oracle "
               "ratio mask computed from the true stems (the best any mask of that resolution could do). "
               "\", refined\" rows are the same preset through the refinement stage (`--refine on`, the default "
               "for files); the others are the effect's own output (`--refine off`).\n")

    out.extend(refine_section(figures, sets, held, infos))
    out.extend(by_condition(figures, held, infos))
    out.extend(balance_section(figures, held, infos))
    out.extend(limits(figures, held, infos))
    out.append("## The presets' values\n")
    presets = [("karaoke", "remove"), ("karaoke-gentle", "remove"), ("vocals", "isolate"), ("default", "remove")]
    out.append("| parameter | " + " | ".join(f"`{p}`" for p, _ in presets) + " |")
    out.append("|---|" + "---|" * len(presets))
    for n in score.PARAMETER_NAMES:
        out.append(f"| {n} | " + " | ".join(f"{find(figures[sets[0]], p, m)['values'][n]:g}" for p, m in presets) + " |")
    out.append("")
    out.extend(method(figures, sets))
    return "\n".join(out)


def off_centre_songs(held, infos, low=1.0, high=3.0):
    return [f"{s}/{song}" for s in held for song, i in infos[s].items()
            if low <= abs(i["lead"]["right_over_left_db"]) <= high]


def balance_pairs(figures, held, label_on, label_off, mode):
    on = pooled(figures, held, label_on, mode)
    off = pooled(figures, held, label_off, mode)
    return on, off


def balance_targets(figures, held, infos):
    on, off = balance_pairs(figures, held, "karaoke", "karaoke, balance off", "remove")
    songs = off_centre_songs(held, infos)
    out = []
    if songs:
        true, _ = balance_pairs(figures, held, "karaoke, true balance", "karaoke, balance off", "remove")
        don, doff = balance_pairs(figures, held, "default", "default, balance off", "remove")
        for label, a, b, note in (("karaoke", on, off, ""), ("default", don, doff, ""),
                                  ("karaoke", true, off, " (by the lead's true position: the reach of the "
                                                         "correction itself)")):
            gain = float(np.median([a[s]["attenuation"] - b[s]["attenuation"] for s in songs]))
            met = "yes" if gain >= 3.0 else f"no, {3.0 - gain:.1f} dB short"
            out.append(f"| `{label}` | attenuation gained by the balance correction{note}, median over the "
                       f"{len(songs)} songs whose lead is 1-3 dB off the centre | ≥ 3 | {fmt(gain)} | {met} |" +
                       " |" * len(held))
    worst = []
    for label, twin, mode in (("karaoke", "karaoke, balance off", "remove"), ("vocals", "vocals, balance off", "isolate"),
                              ("default", "default, balance off", "remove")):
        a, b = balance_pairs(figures, held, label, twin, mode)
        worst.append(min(a[s]["sdr"] - b[s]["sdr"] for s in a))
    w = min(worst)
    out.append(f"| all | SDR change from the balance correction, worst song (karaoke, vocals, default) | ≥ -0.2 | "
               f"{w:+.2f} | {'yes' if w >= -0.2 else f'no, {-0.2 - w:.2f} dB more'} |" + " |" * len(held))
    return out


def refine_targets(figures, held):
    """Target rows of the refinement stage: the medians on the held-out sets, with and without it."""
    out = []
    for preset, mode, floor in REFINE_TARGETS:
        plain = pooled(figures, held, preset, mode)
        refined = pooled(figures, held, f"{preset}, refined", mode)
        gain = score.summary(refined, "sdr")["median"] - score.summary(plain, "sdr")["median"]
        per = [score.summary(find(figures[s], f"{preset}, refined", mode)["songs"], "sdr")["median"] -
               score.summary(find(figures[s], preset, mode)["songs"], "sdr")["median"] for s in held]
        met = "yes" if gain >= floor else f"no, {floor - gain:.1f} dB short"
        out.append(f"| `{preset}, refined` | median SDR of {'Remove' if mode == 'remove' else 'Isolate'} above "
                   f"`{preset}` without refinement | ≥ +{floor:g} | {gain:+.1f} | {met} | " +
                   " | ".join(f"{v:+.1f}" for v in per) + " |")
        if mode == "remove":
            change = score.summary(refined, "attenuation")["median"] - score.summary(plain, "attenuation")["median"]
            per = [score.summary(find(figures[s], f"{preset}, refined", mode)["songs"], "attenuation")["median"] -
                   score.summary(find(figures[s], preset, mode)["songs"], "attenuation")["median"] for s in held]
            met = "yes" if change >= 0.0 else f"no, {-change:.1f} dB lower"
            out.append(f"| `{preset}, refined` | median vocal attenuation against `{preset}` without refinement | "
                       f"≥ +0 | {change:+.1f} | {met} | " + " | ".join(f"{v:+.1f}" for v in per) + " |")
    return out


def refine_section(figures, sets, held, infos):
    """What the refinement stage adds to each preset: medians with and without it, song by song changes."""
    out = [f"## The refinement stage (sets {' and '.join(held)})\n",
           "`corvane process` puts files through a second stage by default (`--refine on`): the effect's outputs "
           "in both modes are taken as estimates of the accompaniment and the vocal, and the input is "
           "re-synthesised through a soft mask computed from them per cell of a short-time spectrum "
           "(`apps/cli/separation/spectral_refiner.h`; the recipe of each mode in `apps/cli/separation/refine_recipe.cpp`, found on "
           f"set {', '.join(s for s in sets if s not in held) or sets[0]} by `tools/collection/tune_refine.py`). "
           "Medians over the songs without and with it, the change of the medians, and how many songs gain "
           "or lose, with the largest loss.\n",
           "| preset | mode | figure | without | with | change | songs better / worse | largest loss |",
           "|---|---|---|---|---|---|---|---|"]
    for preset, mode in (("karaoke", "remove"), ("karaoke-gentle", "remove"), ("default", "remove"),
                         ("vocals", "isolate"), ("default", "isolate")):
        plain = pooled(figures, held, preset, mode)
        refined = pooled(figures, held, f"{preset}, refined", mode)
        for key in (["attenuation", "sdr"] if mode == "remove" else ["sdr"]):
            a = score.summary(plain, key)["median"]
            b = score.summary(refined, key)["median"]
            changes = [refined[s][key] - plain[s][key] for s in plain]
            better = sum(1 for c in changes if c > 0.05)
            worse = sum(1 for c in changes if c < -0.05)
            out.append(f"| `{preset}` | {'Remove' if mode == 'remove' else 'Isolate'} | "
                       f"{'attenuation' if key == 'attenuation' else 'SDR'} | {fmt(a)} | {fmt(b)} | {b - a:+.1f} | "
                       f"{better} / {worse} | {min(changes):+.1f} |")
    out.append("")
    out.append("What limits the stage: its masks can only weigh again what the effect's two outputs already tell "
               "apart. Where the effect leaves part of the vocal in its Remove output and keeps it out of its "
               "Isolate output alike (doubles and backing vocals off the centre, a reverb tail longer than the "
               "masks' 0.4 s), no mask built from them takes it out; the oracle mask at a similar resolution shows "
               "that the resolution is not the limit. Remove's mask is the effect's own gain held steady over "
               "0.4 s, which takes out more of the voice but also some of the accompaniment beside a moving voice "
               "(the karaoke output is 1 to 2 dB quieter), so its SDR gains less than its attenuation; the median "
               "over both sets together also lies below the two sets' own gains.\n")
    return out


def by_condition(figures, held, infos):
    out = [f"## By condition (sets {' and '.join(held)})\n",
           "Medians over the songs of each condition (songs in brackets). The conditions are spread "
           "independently over the songs, so each row mixes the other conditions.\n"]
    cols = [("karaoke", "remove", "attenuation", "`karaoke` attenuation"),
            ("karaoke, refined", "remove", "attenuation", "… refined"),
            ("karaoke, balance off", "remove", "attenuation", "… balance off"),
            ("default", "remove", "attenuation", "`default` attenuation"),
            ("oracle mask", "remove", "attenuation", "*oracle* attenuation"),
            ("karaoke", "remove", "sdr", "`karaoke` SDR"),
            ("karaoke, refined", "remove", "sdr", "… refined"),
            ("vocals", "isolate", "sdr", "`vocals` SDR"),
            ("vocals, refined", "isolate", "sdr", "… refined"),
            ("oracle mask", "isolate", "sdr", "*oracle* Isolate SDR")]
    data = {c: pooled(figures, held, c[0], c[1]) for c in cols}
    for key, words in CONDITION_KEYS:
        groups = {}
        for s in held:
            for song, info in infos[s].items():
                groups.setdefault(condition_of(info, key if key != "voice_kind" else "voice"), []).append(f"{s}/{song}")
        out.append(f"### {words.capitalize()}\n")
        out.append("| condition | " + " | ".join(c[3] for c in cols) + " |")
        out.append("|---|" + "---|" * len(cols))
        for level in sorted(groups):
            members = groups[level]
            cells = [fmt(float(np.median([data[c][m][c[2]] for m in members]))) for c in cols]
            out.append(f"| {level} ({len(members)}) | " + " | ".join(cells) + " |")
        out.append("")
    return out


def balance_section(figures, held, infos):
    on, off = balance_pairs(figures, held, "karaoke", "karaoke, balance off", "remove")
    von, voff = balance_pairs(figures, held, "vocals", "vocals, balance off", "isolate")
    out = [f"## The balance correction (sets {' and '.join(held)})\n",
           "Every song, `karaoke` and `vocals` with the correction (`--balance auto`, the default) and without "
           "(`--balance off`): where the lead really is, what corvane measured, what `karaoke` decided and "
           "corrected (`vocals` measures the same and decides with its own tolerance), what changed (auto minus "
           "off), and the attenuation a correction by the lead's true position gives.\n",
           "| song | lead (dB, right over left) | measured | decision | corrected | attenuation off → auto (true) | "
           "SDR change | Isolate SDR change |", "|---|---|---|---|---|---|---|---|"]
    true = pooled(figures, held, "karaoke, true balance", "remove")
    for s in held:
        for song, info in infos[s].items():
            key = f"{s}/{song}"
            r = on[key]
            measured = r.get("balance_estimate_db")
            out.append(f"| {key} | {info['lead']['right_over_left_db']:+.2f} | "
                       f"{'–' if measured is None else f'{measured:+.2f}'} | {r.get('balance_decision', '–')} | "
                       f"{r['balance_corrected_db']:+.2f} | "
                       f"{fmt(off[key]['attenuation'])} → {fmt(r['attenuation'])} ({fmt(true[key]['attenuation'])}) | "
                       f"{r['sdr'] - off[key]['sdr']:+.2f} | {von[key]['sdr'] - voff[key]['sdr']:+.2f} |")
    out.append("")
    out.append("The decisions: `corrected`; `centred` (within 0.5 dB); `unclear` (less than 35 % of the in-phase "
               "energy within 1 dB of the peak: the peak may be an instrument's); `too-far` (beyond 4 dB: an "
               "instrument); `too-short` (less than 8 s measured); `would-pull-others` (centring the lead would "
               "bring another source on its side inside the preset's level tolerance, so the effect would take "
               "it with the lead).\n")
    return out


def limits(figures, held, infos):
    k = pooled(figures, held, "karaoke", "remove")
    o = pooled(figures, held, "oracle mask", "remove")
    v = pooled(figures, held, "vocals", "isolate")

    def group(predicate):
        return [f"{s}/{song}" for s in held for song, i in infos[s].items() if predicate(i)]

    def med(data, members, key):
        return float(np.median([data[m][key] for m in members])) if members else float("nan")

    out = ["## What limits the figures\n",
           "The effect decides bin by bin whether a sound is in the centre (the same level and phase in both "
           "channels): everything in the centre goes together, nothing off the centre goes at all. The songs that "
           "break that rule set the limits (medians of `karaoke` on the held-out sets; the oracle mask on the same "
           "songs in brackets):\n"]
    spread = group(lambda i: i["more_voices"]["kind"] in ("split-doubles", "backing"))
    if spread:
        out.append(f"- **Voices off the centre** (split doubles or backing vocals, {len(spread)} songs): they "
                   "belong to the vocal stem, and a centre remover leaves them: attenuation "
                   f"{med(k, spread, 'attenuation'):.1f} dB ({med(o, spread, 'attenuation'):.1f}), Isolate SDR "
                   f"{med(v, spread, 'sdr'):.1f} dB.")
    wet = group(lambda i: i["reverb"]["kind"] in ("hall", "plate", "delay"))
    if wet:
        out.append(f"- **Long reverbs and delays on the lead** ({len(wet)} songs): the tail is different in the two "
                   "channels, so it is not in the centre and stays in the karaoke output and out of the vocal one: "
                   f"attenuation {med(k, wet, 'attenuation'):.1f} dB ({med(o, wet, 'attenuation'):.1f}), Isolate SDR "
                   f"{med(v, wet, 'sdr'):.1f} dB.")
    far = group(lambda i: abs(i["lead"]["right_over_left_db"]) >= 1.0)
    if far:
        t = pooled(figures, held, "karaoke, true balance", "remove")
        off = pooled(figures, held, "karaoke, balance off", "remove")
        out.append(f"- **A lead off the centre** (1-3 dB, {len(far)} songs): attenuation "
                   f"{med(k, far, 'attenuation'):.1f} dB with the correction, {med(off, far, 'attenuation'):.1f} "
                   f"without, {med(t, far, 'attenuation'):.1f} corrected by the lead's true position. `karaoke` takes "
                   "level differences up to about 5 dB as centre, so it already takes most of such a lead; what "
                   "stays is the louder channel's excess (2.6 % of the lead's energy at 2 dB off the centre), "
                   "which the correction removes, but the lead's reverb tail, doubles and backing voices, which "
                   "are not in the centre either way, set the attenuation. The effect's defaults (1.4 dB of "
                   "tolerance) gain far more from it.")
    narrow = group(lambda i: i["conditions"]["width"] == "narrow")
    if narrow:
        out.append(f"- **A narrow mix** ({len(narrow)} songs): instruments near the centre go with the voice "
                   f"(SDR of Remove {med(k, narrow, 'sdr'):.1f} dB), and they also mislead the balance estimate "
                   "when one of them is stronger than the lead.")
    out.append("")
    return out


def method(figures, sets):
    lags = {r["songs"][s].get("lag", 0) for runs in figures.values() for r in runs if r["preset"] for s in r["songs"]}
    return [
        "## How the figures are made\n",
        "- **The songs** (`tools/collection/make_songs.py`): three sets of short songs from their own seeds, each "
        "with every condition in the same share (the docstring lists them); the stems (vocals, bass, drums, "
        "other) add up to the mix exactly. The vocal stem holds the whole vocal: the lead, its reverb, doubles "
        "and backing vocals.",
        "- **The outputs** are those of `corvane process` on each mix, whole; they line up with the input sample "
        "for sample, which the scorer checks by cross-correlation (best lag found: "
        f"{', '.join(str(l) for l in sorted(lags))} samples).",
        "- **Vocal attenuation** (Remove): the vocal's energy in the input over the energy of the vocal's part of "
        "the output, the part that filters of the vocal stem (512 taps per channel pair) carry in a least-squares "
        "fit of the output on both stems.",
        "- **SDR, SIR, SAR** (bss_eval images, as `mir_eval.separation.bss_eval_images` defines them, 512 taps): "
        "Remove's output against the accompaniment (bass + drums + other), Isolate's against the vocal stem. "
        "`tools/collection/test_bss.py` checks the fast least squares against known answers and against mir_eval. "
        "`score.py files --song DIR --karaoke F --vocals F` scores the outputs of anything else the same way.",
        "- **The search** (`tools/collection/tune.py`, set A only): the current preset, the defaults and random "
        "points over the whole range first, then coordinate descent from the best of them; each candidate scored "
        "on an excerpt of every song of set A with the balance correction on. The objectives are in "
        "`src/params/named_presets.cpp` beside the values.",
        "- **The refinement's recipes** (`tools/collection/tune_refine.py`, set A only): the effect's outputs "
        "with the presets `karaoke` and `vocals` are computed once, and the masks of candidate recipes are "
        "applied to them in Python, the same short-time spectra and mask as the program's; coordinate descent "
        "over the recipe's values, each candidate scored on an excerpt of every song of set A. The program's "
        "own outputs give the figures above.",
        "",
    ]


def chart(figures, sets, held, path):
    rows = [("Remove: vocal attenuation (dB)", "remove", "attenuation",
             ["karaoke", "karaoke, refined", "karaoke, balance off", "karaoke-gentle", "default", "left minus right",
              "oracle mask"],
             [("median", 18.0), ("lower quartile", 13.0)]),
            ("Remove: SDR against the accompaniment (dB)", "remove", "sdr",
             ["karaoke", "karaoke, refined", "karaoke, balance off", "karaoke-gentle", "default", "left minus right",
              "oracle mask"],
             [("median", 6.3)]),
            ("Isolate: SDR against the vocal (dB)", "isolate", "sdr",
             ["vocals", "vocals, refined", "vocals, balance off", "default", "oracle mask"],
             [("median", 5.5), ("lower quartile", 3.0)])]
    # The plot ends short of the right edge so that the targets' labels sit
    # in a margin of their own, clear of every dot.
    width, panel_h, top, left, margin = 1600, 380, 70, 70, 190
    right = width - margin
    height = top + panel_h * len(rows) + 20
    img = Image.new("RGB", (width, height), "white")
    d = ImageDraw.Draw(img)
    big = ImageFont.truetype(FONT, 22)
    font = ImageFont.truetype(FONT, 14)
    small = ImageFont.truetype(FONT, 12)
    d.text((20, 16), "Every song of every set: dots are songs, the bar is the median, the tick the lower quartile; "
                     "sets " + ", ".join(sets) + f" (tuned on {sets[0]})", fill="black", font=big)
    colours = {sets[0]: (150, 150, 150)}
    palette = [(214, 96, 28), (40, 110, 200), (60, 160, 80)]
    for i, s in enumerate(sets[1:]):
        colours[s] = palette[i % len(palette)]
    for p, (title, mode, key, labels, targets) in enumerate(rows):
        y0 = top + p * panel_h
        y1 = y0 + panel_h - 70
        values = [r[key] for s in sets for label in labels for r in find(figures[s], label, mode)["songs"].values()]
        lo = min(0.0, np.floor(min(values) / 5) * 5)
        hi = max(10.0, np.ceil(max(values) / 5) * 5)
        to_y = lambda v: y1 - (min(max(v, lo), hi) - lo) / (hi - lo) * (y1 - y0 - 30)  # noqa: E731
        d.text((left, y0), title, fill="black", font=font)
        for v in np.arange(lo, hi + 0.1, 5 if hi - lo <= 40 else 10):
            y = to_y(v)
            d.line([(left, y), (right, y)], fill=(230, 230, 230))
            d.text((left - 40, y - 7), f"{v:g}", fill="black", font=small)
        for name, floor in targets:
            y = to_y(floor)
            d.line([(left, y), (right, y)], fill=(200, 40, 40), width=1)
            d.text((right + 8, y - 8), f"target: {name} ≥ {floor:g}", fill=(200, 40, 40), font=small)
        group_w = (right - left) / len(labels)
        # The sets' columns stay close to their group's centre, so that a
        # group's name, centred under it, is never nearer another group.
        span = min(group_w - 70, 130.0)
        for g, label in enumerate(labels):
            gx = left + g * group_w
            centre = gx + group_w / 2
            if g:
                d.line([(gx, y0 + 24), (gx, y1 + 44)], fill=(215, 215, 215))
            d.text((centre - d.textlength(label, font=font) / 2, y1 + 8), label, fill="black", font=font)
            for j, s in enumerate(sets):
                songs = list(find(figures[s], label, mode)["songs"].values())
                vals = np.array([r[key] for r in songs])
                cx = centre - span / 2 + j * span / (len(sets) - 1) if len(sets) > 1 else centre
                for k, v in enumerate(vals):
                    x = cx - 12 + (k % 5) * 6
                    y = to_y(v)
                    d.ellipse([x - 3, y - 3, x + 3, y + 3], fill=colours[s])
                m = float(np.median(vals))
                q = float(np.percentile(vals, 25))
                d.line([(cx - 18, to_y(m)), (cx + 18, to_y(m))], fill="black", width=3)
                d.line([(cx - 10, to_y(q)), (cx + 10, to_y(q))], fill="black", width=1)
                d.text((cx - d.textlength(s, font=small) / 2, y1 + 28), s, fill=colours[s], font=small)
    img.save(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--collection", required=True, help="the folder holding the sets' folders")
    parser.add_argument("--sets", default="A,B,C")
    parser.add_argument("--tuned-on", default="A", help="the set the presets were tuned on")
    parser.add_argument("--markdown", required=True)
    parser.add_argument("--chart", required=True)
    parser.add_argument("--json", default="")
    parser.add_argument("--corvane", default=score.default_corvane())
    parser.add_argument("--jobs", type=int, default=2)
    args = parser.parse_args()
    sets = [s for s in args.sets.split(",") if s]
    held = [s for s in sets if s != args.tuned_on] or sets
    figures = {}
    infos = {}
    score.songs_in_cache = {}
    for s in sets:
        folder = os.path.join(args.collection, s)
        songs, info = read_set(folder)
        score.songs_in_cache[s] = songs
        infos[s] = info
        figures[s] = score_set(s, folder, args.corvane, args.jobs)
    version = subprocess.run([args.corvane, "--version"], capture_output=True, text=True).stdout.strip()
    text = markdown(figures, sets, held, args.tuned_on, infos, version)
    with open(args.markdown, "w") as f:
        f.write(text + "\n")
    chart(figures, sets, held, args.chart)
    if args.json:
        with open(args.json, "w") as f:
            json.dump(dict(sets={s: figures[s] for s in sets}, held_out=held, tuned_on=args.tuned_on), f, indent=1)


if __name__ == "__main__":
    main()
