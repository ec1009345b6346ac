#!/usr/bin/python3
"""Writes the test collection: short stereo songs with their true stems.

    /usr/bin/python3 tools/collection/make_songs.py --out out/collection [--seed 1]
        [--count 12] [--seconds 24] [--only 0,6] [--soundfont FILE]

Each song is a folder NN-style/ with mix.wav and its stems vocals.wav,
bass.wav, drums.wav and other.wav (32-bit float WAV, stereo, 44.1 kHz), and
song.json describing it. The stems add up to the mix exactly: every stem
is held on a grid of 2^-20 so that their float sum is exact.

The lead is a synthesised sung line (voice.py) panned to the centre, with a
little stereo reverb in some songs and a hard-panned double in one. Bass
and kick sit near the centre; the other instruments are General MIDI
parts rendered by fluidsynth (reverb and chorus off) and panned across the
field; pads are made stereo with a decorrelating filter; one song is a
mono-ish mix. Deterministic: the same seed, song count, length and sound
font give the same files.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np
import soundfile as sf
from scipy import signal

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import midi  # noqa: E402
import voice  # noqa: E402

RATE = 44100
GRID = 2.0 ** -20
SOUNDFONTS = ["/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2"]

MAJOR = [0, 2, 4, 5, 7, 9, 11]
MINOR = [0, 2, 3, 5, 7, 8, 10]
PROGRESSIONS = [[0, 5, 3, 4], [0, 4, 5, 3], [5, 3, 0, 4], [0, 3, 4, 4], [0, 5, 1, 4], [0, 6, 5, 4]]

# The twelve recipes. Parts: (role, GM program, pan -1..1 or "stereo", level dB).
# Drums are three parts on channel 10: kick, snare, hats (or ride).
RECIPES = [
    dict(style="pop-piano", tempo=(96, 112), meter=4, voice="high", reverb=None,
         parts=[("chords", 0, -0.45, -3), ("pad", 48, "stereo", -9), ("bass", 33, 0.0, -3),
                ("kick", 36, 0.0, -4), ("snare", 38, 0.1, -8), ("hats", 42, 0.45, -16)]),
    dict(style="ballad-reverb", tempo=(68, 80), meter=4, voice="low", reverb=-14,
         parts=[("arp", 0, 0.35, -5), ("pad", 49, "stereo", -7), ("bass", 32, 0.05, -5),
                ("kick", 36, 0.0, -8), ("hats", 42, -0.3, -20)]),
    dict(style="rock", tempo=(118, 134), meter=4, voice="high", reverb=None,
         parts=[("chords", 29, -0.75, -4), ("riff", 30, 0.75, -5), ("bass", 34, 0.0, -2),
                ("kick", 36, 0.0, -2), ("snare", 38, -0.05, -5), ("hats", 42, 0.3, -13)]),
    dict(style="funk", tempo=(100, 112), meter=4, voice="low", reverb=None,
         parts=[("chords", 4, -0.5, -5), ("riff", 7, 0.6, -7), ("stabs", 61, -0.3, -9),
                ("bass", 36, 0.05, -2), ("kick", 36, 0.0, -4), ("snare", 38, 0.1, -6),
                ("hats", 42, 0.5, -14)]),
    dict(style="folk-reverb", tempo=(84, 98), meter=4, voice="high", reverb=-13,
         parts=[("arp", 24, -0.6, -4), ("chords", 25, 0.55, -6), ("lead", 73, 0.3, -10),
                ("bass", 32, -0.05, -5), ("hats", 70, 0.4, -18)]),
    dict(style="synth-pop", tempo=(108, 124), meter=4, voice="high", reverb=None,
         parts=[("lead", 80, 0.55, -11), ("pad", 89, "stereo", -7), ("arp", 81, -0.5, -10),
                ("bass", 38, 0.0, -3), ("kick", 36, 0.0, -3), ("snare", 39, 0.0, -7),
                ("hats", 42, -0.4, -15)]),
    dict(style="vocal-double", tempo=(100, 116), meter=4, voice="low", reverb=None, double=True,
         parts=[("chords", 27, -0.6, -5), ("arp", 26, 0.6, -7), ("bass", 33, 0.0, -3),
                ("kick", 36, 0.0, -4), ("snare", 38, 0.05, -7), ("hats", 42, 0.35, -16)]),
    dict(style="mono-ish", tempo=(90, 104), meter=4, voice="high", reverb=None, mono=True,
         parts=[("chords", 0, -0.08, -4), ("pad", 48, "stereo", -10), ("lead", 71, 0.06, -11),
                ("bass", 33, 0.0, -3), ("kick", 36, 0.0, -5), ("snare", 38, 0.03, -8),
                ("hats", 42, -0.05, -17)]),
    dict(style="organ-soul-reverb", tempo=(76, 90), meter=4, voice="low", reverb=-15,
         parts=[("pad", 16, "stereo", -7), ("riff", 27, 0.65, -8), ("bass", 33, 0.05, -3),
                ("kick", 36, 0.0, -5), ("snare", 38, -0.1, -8), ("hats", 42, 0.4, -17)]),
    dict(style="waltz", tempo=(132, 150), meter=3, voice="high", reverb=None,
         parts=[("pad", 48, "stereo", -6), ("arp", 46, -0.55, -6), ("lead", 68, 0.5, -12),
                ("bass", 32, 0.0, -4)]),
    dict(style="jazz-reverb", tempo=(120, 140), meter=4, voice="low", reverb=-16,
         parts=[("chords", 0, 0.4, -5), ("lead", 65, -0.6, -11), ("walk", 32, -0.1, -3),
                ("ride", 51, 0.35, -15), ("kick", 36, 0.0, -12)]),
    dict(style="electronic", tempo=(120, 128), meter=4, voice="high", reverb=None,
         parts=[("pad", 90, "stereo", -8), ("arp", 84, 0.45, -11), ("riff", 87, -0.45, -12),
                ("bass", 38, 0.0, -2), ("kick", 36, 0.0, -2), ("snare", 40, 0.0, -8),
                ("hats", 42, 0.6, -15)]),
]


def chord_keys(root, scale, degree, low, high):
    """The keys of the triad on a scale degree that fall in low..high."""
    pcs = {(root + scale[(degree + step) % 7]) % 12 for step in (0, 2, 4)}
    return [k for k in range(low, high + 1) if k % 12 in pcs]


def bass_key(root, scale, degree):
    pc = (root + scale[degree % 7]) % 12
    return 33 + (pc - 33) % 12  # A1 .. G#2


def compose(rng, recipe, bars, beats_per_bar):
    """The notes of every part and of the voice, in beats."""
    root = int(rng.integers(0, 12))
    scale = MAJOR if rng.random() < 0.6 else MINOR
    prog = PROGRESSIONS[int(rng.integers(0, len(PROGRESSIONS)))]
    bar_chord = [prog[b % len(prog)] for b in range(bars)]
    parts = {}
    for role, *_ in recipe["parts"]:
        notes = []
        for b in range(bars):
            t0 = b * beats_per_bar
            deg = bar_chord[b]
            if role == "chords":
                keys = chord_keys(root, scale, deg, 55, 71)[:4]
                hits = [0, 1.5, 2, 3] if beats_per_bar == 4 else [0, 1, 2]
                for h in hits:
                    notes += [(t0 + h, 0.9 if h != 1.5 else 0.45, k, int(rng.integers(70, 90))) for k in keys]
            elif role == "pad":
                keys = chord_keys(root, scale, deg, 48, 67)[:4]
                notes += [(t0, beats_per_bar - 0.05, k, 70) for k in keys]
            elif role == "arp":
                keys = chord_keys(root, scale, deg, 60, 79)
                for s in range(beats_per_bar * 2):
                    notes.append((t0 + s / 2, 0.5, keys[(s * 2 + b) % len(keys)], int(rng.integers(65, 85))))
            elif role == "riff":
                keys = chord_keys(root, scale, deg, 52, 67)
                for s in (0, 0.75, 1.5, 2.5, 3.0):
                    if s < beats_per_bar:
                        notes.append((t0 + s, 0.4, keys[int(rng.integers(0, len(keys)))], int(rng.integers(75, 95))))
            elif role == "stabs":
                keys = chord_keys(root, scale, deg, 60, 74)[:3]
                notes += [(t0 + 1.5, 0.3, k, 90) for k in keys] + [(t0 + 3.5, 0.3, k, 85) for k in keys]
            elif role == "lead":
                # A counter line in the second half of every other bar, while the voice breathes.
                if b % 2 == 1:
                    keys = [k for k in range(67, 85) if (k - root) % 12 in scale]
                    k = keys[int(rng.integers(0, len(keys)))]
                    for s in range(4):
                        k = keys[int(np.clip(keys.index(k) + rng.integers(-2, 3), 0, len(keys) - 1))]
                        notes.append((t0 + beats_per_bar / 2 + s * 0.5, 0.45, k, 80))
            elif role == "bass":
                k = bass_key(root, scale, deg)
                hits = [(0, 1.4), (1.5, 0.4), (2, 0.9), (3, 0.4), (3.5, 0.4)] if beats_per_bar == 4 else \
                       [(0, 0.9), (1, 0.4), (2, 0.4)]
                for h, d in hits:
                    kk = k + (12 if rng.random() < 0.15 else 0) + (7 if h == 3.5 else 0)
                    notes.append((t0 + h, d, kk, int(rng.integers(85, 105))))
            elif role == "walk":
                k = bass_key(root, scale, deg)
                for s in range(beats_per_bar):
                    notes.append((t0 + s, 0.9, k + [0, 4, 7, 5][s % 4] - (12 if k > 40 else 0), 95))
            elif role == "kick":
                hits = [0, 2] if beats_per_bar == 4 else [0]
                if recipe["style"] == "electronic":
                    hits = [0, 1, 2, 3]
                notes += [(t0 + h, 0.2, 36, 110) for h in hits]
            elif role == "snare":
                if beats_per_bar == 4:
                    notes += [(t0 + h, 0.2, parts_key(recipe, role), 100) for h in (1, 3)]
            elif role in ("hats", "ride"):
                key = parts_key(recipe, role)
                for s in range(beats_per_bar * 2):
                    notes.append((t0 + s / 2, 0.1, key, 95 if s % 2 == 0 else 70))
        parts[role] = notes

    # The voice: two-bar phrases from bar 1 on, resting in the last bar of every four.
    scale_keys_low, scale_keys_high = (50, 65) if recipe["voice"] == "low" else (58, 74)
    keys = [k for k in range(scale_keys_low, scale_keys_high + 1) if (k - root) % 12 in scale]
    rhythms = [[1, 0.5, 0.5, 1, 1, 1.5, 0.5, 2], [0.5, 0.5, 1, 1, 1, 2, 2], [1, 1, 1, 1, 1.5, 0.5, 2],
               [1.5, 0.5, 1, 1, 0.5, 0.5, 1, 2]]
    sung = []
    k = keys[len(keys) // 2]
    b = 1
    while b < bars - 1:
        if b % 4 == 3:
            b += 1
            continue
        rhythm = rhythms[int(rng.integers(0, len(rhythms)))]
        span = 2 * beats_per_bar
        t = b * beats_per_bar
        end = t + span - 1.0
        for d in rhythm:
            if t >= end:
                break
            d = min(d, end - t)
            chord = chord_keys(root, scale, bar_chord[int(t // beats_per_bar)], keys[0], keys[-1])
            step = int(rng.integers(-2, 3))
            k = keys[int(np.clip(keys.index(k) + step, 0, len(keys) - 1))]
            if t % 1 == 0 and chord and rng.random() < 0.6:
                k = min(chord, key=lambda c: abs(c - k))
            legato = bool(sung) and rng.random() < 0.25 and abs(sung[-1][0] + sung[-1][1] - t) < 1e-9
            vowel = "aeiou"[int(rng.integers(0, 5))] if not legato else sung[-1][3]
            consonant = "" if legato else voice.CONSONANTS[int(rng.integers(0, len(voice.CONSONANTS)))]
            sung.append((t, d * 0.97, k, vowel, consonant, legato))
            t += d
        b += 2
    return parts, sung, dict(root=root, scale="major" if scale is MAJOR else "minor", progression=prog)


def parts_key(recipe, role):
    for r, program, *_ in recipe["parts"]:
        if r == role:
            return program
    raise KeyError(role)


def render(notes, tempo, program, drums, soundfont, workdir, name, length):
    """Renders a part with fluidsynth and returns it as float64 stereo (length x 2)."""
    mid = os.path.join(workdir, name + ".mid")
    wav = os.path.join(workdir, name + ".wav")
    midi.write_part(mid, notes, tempo, program, channel=9 if drums else 0)
    subprocess.run(["fluidsynth", "-ni", "-q", "-R", "0", "-C", "0", "-g", "0.6", "-r", str(RATE),
                    "-O", "float", "-T", "wav", "-F", wav, soundfont, mid],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    audio, rate = sf.read(wav, dtype="float64", always_2d=True)
    assert rate == RATE
    out = np.zeros((length, 2))
    n = min(length, audio.shape[0])
    out[:n] = audio[:n, :2] if audio.shape[1] >= 2 else np.repeat(audio[:n], 2, axis=1)
    return out


def pan(mono, position):
    """Constant-power pan; 0 puts exactly the same signal in both channels."""
    theta = (position + 1.0) * np.pi / 4.0
    return np.stack([mono * np.cos(theta), mono * np.sin(theta)], axis=1) * np.sqrt(2.0)


def decorrelate(mono, rng, width):
    """A stereo version of a part: the right channel through a short decorrelating filter."""
    n = int(0.025 * RATE)
    ir = rng.standard_normal(n) * np.exp(-np.arange(n) / (0.006 * RATE))
    ir /= np.sqrt(np.sum(ir ** 2))
    other = signal.fftconvolve(mono, ir)[: len(mono)]
    mid, side = (mono + other) / 2, (mono - other) / 2
    return np.stack([mid + width * side, mid - width * side], axis=1)


def reverb(dry, rng, wet_db):
    """A stereo reverb tail of a mono signal, at wet_db relative to the dry energy."""
    rt60 = rng.uniform(1.2, 2.0)
    n = int(rt60 * RATE)
    decay = np.exp(-6.9 * np.arange(n) / n)
    pre = int(0.025 * RATE)
    lowpass = signal.butter(2, 6000, fs=RATE, output="sos")
    wet = []
    for _ in range(2):
        ir = np.concatenate([np.zeros(pre), signal.sosfilt(lowpass, rng.standard_normal(n)) * decay])
        wet.append(signal.fftconvolve(dry, ir)[: len(dry)])
    wet = np.stack(wet, axis=1)
    scale = np.sqrt(np.sum(dry ** 2) * 2 * 10 ** (wet_db / 10) / (np.sum(wet ** 2) + 1e-20))
    return wet * scale


def rms_db(x):
    return 10 * np.log10(np.mean(x ** 2) + 1e-20)


def make_song(index, recipe, args, soundfont, out_dir):
    rng = np.random.default_rng([args.seed, index])
    tempo = float(rng.integers(recipe["tempo"][0], recipe["tempo"][1] + 1))
    beats_per_bar = recipe["meter"]
    length = int(args.seconds * RATE)
    bars = int(np.ceil(args.seconds * tempo / 60.0 / beats_per_bar)) + 1
    parts, sung, harmony = compose(rng, recipe, bars, beats_per_bar)

    stems = {name: np.zeros((length, 2)) for name in ("vocals", "bass", "drums", "other")}
    with tempfile.TemporaryDirectory(prefix="corvane-song-") as work:
        for role, program, position, level_db in recipe["parts"]:
            drums = role in ("kick", "snare", "hats", "ride")
            audio = render(parts[role], tempo, program, drums, soundfont, work, role, length)
            mono = audio.mean(axis=1)
            mono *= 10 ** ((level_db - 16.0 - rms_db(mono)) / 20)
            if position == "stereo":
                stereo = decorrelate(mono, rng, 0.15 if recipe.get("mono") else 1.0)
            else:
                stereo = pan(mono, position)
            stem = "drums" if drums else "bass" if role in ("bass", "walk") else "other"
            stems[stem] += stereo

    seconds_per_beat = 60.0 / tempo
    notes = [(t * seconds_per_beat, d * seconds_per_beat, k, v, c, lg) for t, d, k, v, c, lg in sung]
    lead = voice.sing(notes, RATE, length, rng, low_voice=recipe["voice"] == "low")
    accompaniment_db = rms_db(stems["bass"] + stems["drums"] + stems["other"])
    vocal_over_band = rng.uniform(0.0, 3.0)
    lead *= 10 ** ((accompaniment_db + vocal_over_band - rms_db(lead)) / 20)
    vocals = pan(lead, 0.0)
    if recipe.get("reverb") is not None:
        vocals += reverb(lead, rng, recipe["reverb"])
    if recipe.get("double"):
        shift = int(rng.uniform(0.012, 0.025) * RATE)
        take = [(t + rng.uniform(-0.015, 0.015), d, k + rng.uniform(-0.08, 0.08), v, c, lg)
                for t, d, k, v, c, lg in notes]
        double = voice.sing(take, RATE, length, rng, low_voice=recipe["voice"] == "low")
        double = np.concatenate([np.zeros(shift), double[:-shift]])
        double *= 10 ** ((rms_db(lead) - 4.0 - rms_db(double)) / 20)
        vocals[:, 1] += double  # hard right
    stems["vocals"] = vocals

    # A short fade at both ends, the same for every stem.
    fade = np.ones(length)
    ramp = int(0.5 * RATE)
    fade[:ramp // 10] = np.linspace(0, 1, ramp // 10)
    fade[-ramp:] = np.linspace(1, 0, ramp)
    total = sum(stems.values())
    scale = 0.89 / (np.max(np.abs(total * fade[:, None])) + 1e-12)
    mix = np.zeros((length, 2))
    for name in stems:
        stems[name] = np.round(stems[name] * fade[:, None] * scale / GRID) * GRID
        mix += stems[name]
    mix32 = mix.astype(np.float32)
    assert np.array_equal(mix32.astype(np.float64), mix), "the stems must add up to the mix exactly"

    folder = os.path.join(out_dir, f"{index + 1:02d}-{recipe['style']}")
    os.makedirs(folder, exist_ok=True)
    sf.write(os.path.join(folder, "mix.wav"), mix32, RATE, subtype="FLOAT")
    for name, stem in stems.items():
        sf.write(os.path.join(folder, name + ".wav"), stem.astype(np.float32), RATE, subtype="FLOAT")
    info = dict(index=index + 1, style=recipe["style"], tempo=tempo, meter=beats_per_bar,
                seconds=args.seconds, voice=recipe["voice"], vocal_reverb_db=recipe.get("reverb"),
                vocal_double=bool(recipe.get("double")), mono_ish=bool(recipe.get("mono")),
                vocal_over_accompaniment_db=round(vocal_over_band, 2),
                parts=[dict(role=r, program=p, pan=pos, level_db=l) for r, p, pos, l in recipe["parts"]],
                soundfont=os.path.basename(soundfont), seed=args.seed, **harmony)
    with open(os.path.join(folder, "song.json"), "w") as f:
        json.dump(info, f, indent=1)
    return folder


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--out", required=True, help="folder for the songs")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--count", type=int, default=12, help="songs, at most %d" % len(RECIPES))
    parser.add_argument("--seconds", type=float, default=24.0)
    parser.add_argument("--only", default="", help="comma-separated song numbers (1-based) to make")
    parser.add_argument("--soundfont", default="", help="a General MIDI sound font (.sf2)")
    args = parser.parse_args()
    if shutil.which("fluidsynth") is None:
        sys.exit("make_songs: fluidsynth is not installed (apt-get install fluidsynth)")
    soundfont = args.soundfont or next((s for s in SOUNDFONTS if os.path.exists(s)), "")
    if not soundfont or not os.path.exists(soundfont):
        sys.exit("make_songs: no General MIDI sound font (apt-get install fluid-soundfont-gm)")
    if not 1 <= args.count <= len(RECIPES):
        sys.exit(f"make_songs: --count must be 1 to {len(RECIPES)}")
    if not 2.0 <= args.seconds <= 60.0:
        sys.exit("make_songs: --seconds must be 2 to 60")
    wanted = [int(s) - 1 for s in args.only.split(",") if s] or list(range(args.count))
    os.makedirs(args.out, exist_ok=True)
    for index in wanted:
        folder = make_song(index, RECIPES[index], args, soundfont, args.out)
        print(f"wrote {folder}", flush=True)


if __name__ == "__main__":
    main()
