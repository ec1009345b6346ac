#!/usr/bin/python3
"""Writes the test collection: sets of short stereo songs with their true stems.

    /usr/bin/python3 tools/collection/make_songs.py --out out/collection --sets A,B,C
        [--count 12] [--seconds 24] [--only 1,6] [--soundfont FILE] [--jobs 2]
    /usr/bin/python3 tools/collection/make_songs.py --out DIR --seed N [...]

--sets writes one folder per set (A, B and C are made from seeds 11, 12
and 13, so that presets can be tuned on one set and judged on the others);
--seed writes one set of that seed straight into DIR. Each song is a
folder NN-style/ with mix.wav and its stems vocals.wav, bass.wav,
drums.wav and other.wav (32-bit float WAV, stereo), and song.json with
every condition it was made under; each set's manifest.json lists them
all. The stems add up to the mix exactly: every stem is held on a grid of
2^-20 so that their float sum is exact.

The conditions are spread over the songs of a set so that each set holds
all of them, each in the same share (a set of twelve: every value of every
condition below at least twice), in an order drawn from the set's seed:
  - the lead: the additive singer (voice.py) in five timbres and four
    ranges, a General MIDI voice rendered by fluidsynth, espeak-ng's
    syllables sung onto the melody, or espeak-ng's speech (speech.py);
  - reverb on the lead: none, room, plate, long hall or stereo delay (our
    own convolution with generated impulse responses), at several amounts;
  - where the lead sits: 0, 0.3-1, 1-2 or 2-3 dB louder in one channel;
  - more voices: none, a double on the lead's position, two doubles
    spread left and right, or backing "oohs" in harmony left and right;
  - the arrangement: dense (every part) or sparse (bass, drums and one
    more part), a narrow, normal or wide mix, and ordinary or loud centred
    bass and kick;
  - the sample rate: 44.1, 48 or 96 kHz.
The other instruments are General MIDI parts rendered one at a time by
fluidsynth (reverb and chorus off) and panned across the field; pads are
made stereo with a decorrelating filter. Deterministic: the same seed,
song count, length, sound font and versions of fluidsynth, espeak-ng and
sox give the same files.
"""

import argparse
import json
import multiprocessing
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
import speech  # noqa: E402
import voice  # noqa: E402

GRID = 2.0 ** -20
SOUNDFONTS = ["/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2"]
SETS = {"A": 11, "B": 12, "C": 13}

MAJOR = [0, 2, 4, 5, 7, 9, 11]
MINOR = [0, 2, 3, 5, 7, 8, 10]
PROGRESSIONS = [[0, 5, 3, 4], [0, 4, 5, 3], [5, 3, 0, 4], [0, 3, 4, 4], [0, 5, 1, 4], [0, 6, 5, 4]]

# The twelve arrangements. Parts: (role, GM program, pan -1..1 or "stereo", level dB).
# Drums are three parts on channel 10: kick, snare, hats (or ride).
STYLES = [
    dict(style="pop-piano", tempo=(96, 112), meter=4,
         parts=[("chords", 0, -0.45, -3), ("pad", 48, "stereo", -9), ("bass", 33, 0.0, -3),
                ("kick", 36, 0.0, -4), ("snare", 38, 0.1, -8), ("hats", 42, 0.45, -16)]),
    dict(style="ballad", tempo=(68, 80), meter=4,
         parts=[("arp", 0, 0.35, -5), ("pad", 49, "stereo", -7), ("bass", 32, 0.05, -5),
                ("kick", 36, 0.0, -8), ("hats", 42, -0.3, -20)]),
    dict(style="rock", tempo=(118, 134), meter=4,
         parts=[("chords", 29, -0.75, -4), ("riff", 30, 0.75, -5), ("bass", 34, 0.0, -2),
                ("kick", 36, 0.0, -2), ("snare", 38, -0.05, -5), ("hats", 42, 0.3, -13)]),
    dict(style="funk", tempo=(100, 112), meter=4,
         parts=[("chords", 4, -0.5, -5), ("riff", 7, 0.6, -7), ("stabs", 61, -0.3, -9),
                ("bass", 36, 0.05, -2), ("kick", 36, 0.0, -4), ("snare", 38, 0.1, -6),
                ("hats", 42, 0.5, -14)]),
    dict(style="folk", tempo=(84, 98), meter=4,
         parts=[("arp", 24, -0.6, -4), ("chords", 25, 0.55, -6), ("lead", 73, 0.3, -10),
                ("bass", 32, -0.05, -5), ("hats", 70, 0.4, -18)]),
    dict(style="synth-pop", tempo=(108, 124), meter=4,
         parts=[("lead", 80, 0.55, -11), ("pad", 89, "stereo", -7), ("arp", 81, -0.5, -10),
                ("bass", 38, 0.0, -3), ("kick", 36, 0.0, -3), ("snare", 39, 0.0, -7),
                ("hats", 42, -0.4, -15)]),
    dict(style="indie", tempo=(100, 116), meter=4,
         parts=[("chords", 27, -0.6, -5), ("arp", 26, 0.6, -7), ("bass", 33, 0.0, -3),
                ("kick", 36, 0.0, -4), ("snare", 38, 0.05, -7), ("hats", 42, 0.35, -16)]),
    dict(style="soft-rock", tempo=(90, 104), meter=4,
         parts=[("chords", 0, -0.5, -4), ("pad", 48, "stereo", -10), ("lead", 71, 0.55, -11),
                ("bass", 33, 0.0, -3), ("kick", 36, 0.0, -5), ("snare", 38, 0.05, -8),
                ("hats", 42, -0.4, -17)]),
    dict(style="organ-soul", tempo=(76, 90), meter=4,
         parts=[("pad", 16, "stereo", -7), ("riff", 27, 0.65, -8), ("bass", 33, 0.05, -3),
                ("kick", 36, 0.0, -5), ("snare", 38, -0.1, -8), ("hats", 42, 0.4, -17)]),
    dict(style="waltz", tempo=(132, 150), meter=3,
         parts=[("pad", 48, "stereo", -6), ("arp", 46, -0.55, -6), ("lead", 68, 0.5, -12),
                ("bass", 32, 0.0, -4)]),
    dict(style="jazz", tempo=(120, 140), meter=4,
         parts=[("chords", 0, 0.4, -5), ("lead", 65, -0.6, -11), ("walk", 32, -0.1, -3),
                ("ride", 51, 0.35, -15), ("kick", 36, 0.0, -12)]),
    dict(style="electronic", tempo=(120, 128), meter=4,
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


def compose(rng, recipe, bars, beats_per_bar, voice_range):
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
    scale_keys_low, scale_keys_high = voice_range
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
    return parts, sung, dict(root=root, scale="major" if scale is MAJOR else "minor", progression=prog,
                             bar_chord=bar_chord, scale_steps=scale)


# The conditions and their shares in a set (a list is repeated to the set's
# size and shuffled with the set's seed).
CONDITIONS = {
    "voice_kind": ["additive"] * 4 + ["gm"] * 3 + ["espeak-sung"] * 3 + ["speech"] * 2,
    "reverb": ["none"] * 4 + ["room", "plate", "hall", "delay"] * 2,
    "offset": ["0"] * 3 + ["0.3-1"] * 3 + ["1-2"] * 3 + ["2-3"] * 3,
    "more_voices": ["none"] * 5 + ["double"] * 3 + ["split-doubles"] * 2 + ["backing"] * 2,
    "density": ["dense", "sparse"] * 6,
    "width": ["narrow", "normal", "wide"] * 4,
    "bass_kick": ["ordinary"] * 8 + ["loud"] * 4,
    "rate": [44100, 48000, 96000] * 4,
}
OFFSET_BANDS = {"0": (0.0, 0.0), "0.3-1": (0.3, 1.0), "1-2": (1.0, 2.0), "2-3": (2.0, 3.0)}
# Wet level of each reverb against the dry lead (dB).
REVERB_AMOUNTS = {"room": (-16.0, -8.0), "plate": (-15.0, -7.0), "hall": (-16.0, -8.0), "delay": (-14.0, -7.0)}
WIDTHS = {"narrow": (0.35, 0.3), "normal": (1.0, 0.8), "wide": (1.4, 1.0)}  # pan scale, pad width
RANGES = {"low": (45, 60), "mid": (50, 65), "high": (57, 72), "soprano": (62, 77)}
TIMBRE_RANGES = {"tenor": "high", "baritone": "low", "soprano": "soprano", "breathy-alto": "mid",
                 "pop-belt": "high"}
GM_LEADS = [(53, "Voice Oohs"), (54, "Synth Voice"), (52, "Choir Aahs"), (85, "Lead 6 (voice)"),
            (65, "Alto Sax"), (73, "Flute")]
ESPEAK_RANGE = (45, 58)  # espeak-ng holds a pitch up to about 245 Hz


def plan_set(seed, count):
    """The conditions of every song of a set: each list repeated to `count` and shuffled."""
    rng = np.random.default_rng([seed, 7919])
    plan = [dict() for _ in range(count)]
    for name, levels in CONDITIONS.items():
        deck = [levels[i % len(levels)] for i in range(count)]
        order = rng.permutation(count)
        for i in range(count):
            plan[i][name] = deck[order[i]]
    styles = rng.permutation(len(STYLES))
    for i in range(count):
        plan[i]["style"] = int(styles[i % len(STYLES)])
    return plan



def parts_key(recipe, role):
    for r, program, *_ in recipe["parts"]:
        if r == role:
            return program
    raise KeyError(role)


def render(notes, tempo, program, drums, soundfont, workdir, name, length, rate):
    """Renders a part with fluidsynth and returns it as float64 stereo (length x 2)."""
    mid = os.path.join(workdir, name + ".mid")
    wav = os.path.join(workdir, name + ".wav")
    midi.write_part(mid, notes, tempo, program, channel=9 if drums else 0)
    subprocess.run(["fluidsynth", "-ni", "-q", "-R", "0", "-C", "0", "-g", "0.6", "-r", str(rate),
                    "-O", "float", "-T", "wav", "-F", wav, soundfont, mid],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    audio, got = sf.read(wav, dtype="float64", always_2d=True)
    assert got == rate
    out = np.zeros((length, 2))
    n = min(length, audio.shape[0])
    out[:n] = audio[:n, :2] if audio.shape[1] >= 2 else np.repeat(audio[:n], 2, axis=1)
    return out


def pan(mono, position):
    """Constant-power pan; 0 puts exactly the same signal in both channels."""
    theta = (position + 1.0) * np.pi / 4.0
    return np.stack([mono * np.cos(theta), mono * np.sin(theta)], axis=1) * np.sqrt(2.0)


def off_centre(mono, right_over_left_db):
    """The signal in both channels, the right one louder by the given dB (the power of pan(x, 0))."""
    ratio = 10.0 ** (right_over_left_db / 20.0)
    left = np.sqrt(2.0 / (1.0 + ratio * ratio))
    return np.stack([mono * left, mono * left * ratio], axis=1)


def decorrelate(mono, rng, width, rate):
    """A stereo version of a part: the right channel through a short decorrelating filter."""
    n = int(0.025 * rate)
    ir = rng.standard_normal(n) * np.exp(-np.arange(n) / (0.006 * rate))
    ir /= np.sqrt(np.sum(ir ** 2))
    other = signal.fftconvolve(mono, ir)[: len(mono)]
    mid, side = (mono + other) / 2, (mono - other) / 2
    return np.stack([mid + width * side, mid - width * side], axis=1)


def impulse_response(kind, rng, rate, beat_seconds):
    """A stereo impulse response of one kind of reverb (samples x 2), and what it is."""
    def tail(rt60, seconds, lowpass_hz, highpass_hz=150.0, build_up=0.0):
        n = int(seconds * rate)
        t = np.arange(n) / rate
        envelope = np.exp(-6.9 * t / rt60)
        if build_up > 0:
            envelope *= 1.0 - np.exp(-t / build_up)
        sos = signal.butter(2, [highpass_hz, lowpass_hz], "bandpass", fs=rate, output="sos")
        return np.stack([signal.sosfilt(sos, rng.standard_normal(n)) * envelope for _ in range(2)], axis=1)

    if kind == "room":
        rt60 = rng.uniform(0.3, 0.6)
        ir = tail(rt60, rt60 * 1.1, 7000.0)
        for _ in range(int(rng.integers(6, 11))):  # early reflections, different in each channel
            for c in range(2):
                at = int(rng.uniform(0.003, 0.035) * rate)
                ir[at, c] += rng.uniform(-1.0, 1.0) * 20.0
        return ir, dict(rt60_s=round(rt60, 2))
    if kind == "plate":
        rt60 = rng.uniform(1.2, 2.2)
        pre = int(rng.uniform(0.001, 0.004) * rate)
        ir = tail(rt60, rt60 * 1.1, 11000.0, 250.0)
        return np.concatenate([np.zeros((pre, 2)), ir]), dict(rt60_s=round(rt60, 2))
    if kind == "hall":
        rt60 = rng.uniform(2.5, 3.8)
        pre = int(rng.uniform(0.02, 0.05) * rate)
        ir = tail(rt60, rt60 * 1.1, 5000.0, 120.0, build_up=rng.uniform(0.04, 0.1))
        return np.concatenate([np.zeros((pre, 2)), ir]), dict(rt60_s=round(rt60, 2), predelay_ms=round(1000 * pre / rate))
    if kind == "delay":
        step = beat_seconds * (0.75 if rng.random() < 0.5 else 0.5)
        feedback = rng.uniform(0.35, 0.55)
        echoes = int(rng.integers(4, 7))
        n = int((echoes + 1) * step * rate) + 1
        ir = np.zeros((n, 2))
        for k in range(1, echoes + 1):  # ping-pong: the echoes alternate between the channels
            ir[int(round(k * step * rate)), (k + 1) % 2] = feedback ** (k - 1)
        sos = signal.butter(2, [300.0, 4500.0], "bandpass", fs=rate, output="sos")
        ir = signal.sosfilt(sos, ir, axis=0)
        diffuse = tail(0.8, 0.9, 6000.0)
        diffuse *= 0.25 * np.sqrt(np.sum(ir ** 2) / np.sum(diffuse ** 2))
        m = max(len(ir), len(diffuse))
        out = np.zeros((m, 2))
        out[: len(ir)] += ir
        out[: len(diffuse)] += diffuse
        return out, dict(echo_s=round(step, 3), feedback=round(feedback, 2), echoes=echoes)
    raise ValueError(kind)


def reverb(dry, ir, wet_db):
    """The stereo wet signal of a mono dry one, at wet_db relative to the dry energy."""
    wet = np.stack([signal.fftconvolve(dry, ir[:, c])[: len(dry)] for c in range(2)], axis=1)
    scale = np.sqrt(np.sum(dry ** 2) * 2 * 10 ** (wet_db / 10) / (np.sum(wet ** 2) + 1e-20))
    return wet * scale


def rms_db(x):
    return 10 * np.log10(np.mean(x ** 2) + 1e-20)


def at_level(x, db):
    return x * 10 ** ((db - rms_db(x)) / 20)


def phrases_of(sung):
    """(start, slot) of each phrase of the sung line: notes closer than half a second belong together."""
    out = []
    for t, d, *_ in sung:
        if out and t - (out[-1][0] + out[-1][1]) < 0.5:
            out[-1] = (out[-1][0], t + d - out[-1][0])
        else:
            out.append((t, d))
    return out


class Lead:
    """Renders lines of one voice kind (the lead, its doubles) with the song's choices."""

    def __init__(self, kind, rng, rate, length, soundfont, work, espeak):
        self.kind, self.rate, self.length = kind, rate, length
        self.soundfont, self.work, self.espeak = soundfont, work, espeak
        self.takes = 0
        if kind == "additive":
            self.timbre = list(voice.TIMBRES)[int(rng.integers(0, len(voice.TIMBRES)))]
            self.range = TIMBRE_RANGES[self.timbre]
            self.about = dict(timbre=self.timbre, range=self.range)
        elif kind == "gm":
            self.program, name = GM_LEADS[int(rng.integers(0, len(GM_LEADS)))]
            self.range = ["mid", "high"][int(rng.integers(0, 2))]
            self.about = dict(program=self.program, instrument=name, range=self.range)
        elif kind == "espeak-sung":
            self.base = speech.SUNG_BASES[int(rng.integers(0, len(speech.SUNG_BASES)))]
            self.range = "espeak"
            self.syllable_seed = int(rng.integers(0, 2 ** 31))
            self.about = dict(variant=self.base, engine=speech.version())
        else:
            mbrola = speech.mbrola_voices()
            if mbrola and rng.random() < 0.5:
                self.voice = "mb-" + mbrola[int(rng.integers(0, len(mbrola)))]
            else:
                self.voice = "en+" + speech.SPOKEN_VARIANTS[int(rng.integers(0, len(speech.SPOKEN_VARIANTS)))]
            self.speed = int(rng.integers(140, 176))
            self.pitch = int(rng.integers(30, 71))
            self.range = "mid"
            self.text_seed = int(rng.integers(0, 2 ** 31))
            self.about = dict(voice=self.voice, speed_wpm=self.speed, pitch=self.pitch, engine=speech.version(),
                              mbrola_installed=bool(mbrola))

    def keys(self):
        return ESPEAK_RANGE if self.kind == "espeak-sung" else RANGES[self.range]

    def line(self, notes, rng, take_jitter=0.0):
        """Mono audio of the notes (start_s, dur_s, key, vowel, consonant, legato); with take_jitter,
        another take whose timing and tuning wander by that many seconds."""
        self.takes += 1
        if take_jitter > 0:
            notes = [(t + rng.uniform(-take_jitter, take_jitter), d, k + rng.uniform(-0.08, 0.08), v, c, lg)
                     for t, d, k, v, c, lg in notes]
            notes = [(max(0.0, t), d, k, v, c, lg) for t, d, k, v, c, lg in notes]
        if self.kind == "additive":
            return voice.sing(notes, self.rate, self.length, rng, timbre=self.timbre)
        if self.kind == "gm":
            events = [(t, d, int(round(k)), int(rng.integers(80, 100))) for t, d, k, *_ in notes]
            audio = render(events, 60.0, self.program, False, self.soundfont, self.work,
                           f"lead{self.takes}", self.length, self.rate)
            return audio.mean(axis=1)
        if self.kind == "espeak-sung":
            return speech.sung(self.espeak, notes, self.rate, self.length,
                               np.random.default_rng(self.syllable_seed), self.base)
        delay = rng.uniform(0.01, 0.025) if take_jitter > 0 else 0.0
        phrases = [(t + delay, d) for t, d in phrases_of(notes)]
        return speech.spoken(self.espeak, phrases, self.rate, self.length, np.random.default_rng(self.text_seed),
                             self.voice, self.speed + (int(rng.integers(-6, 7)) if take_jitter > 0 else 0),
                             self.pitch)


def backing_lines(sung, harmony, keys_range):
    """Two harmony lines of sustained "oohs" over every other phrase: a third above and below."""
    root, steps = harmony["root"], harmony["scale_steps"]
    keys = [k for k in range(36, 90) if (k - root) % 12 in steps]
    phrases = phrases_of(sung)
    lines = ([], [])
    for p, (start, slot) in enumerate(phrases):
        if p % 2 == 0:
            continue
        for t, d, k, *_ in sung:
            if start <= t < start + slot:
                near = min(keys, key=lambda x: abs(x - k))
                i = keys.index(near)
                for line, step in zip(lines, (2, -2)):
                    line.append((t, d, keys[min(max(i + step, 0), len(keys) - 1)], "u", "", False))
    return lines


def make_song(task):
    index, conditions, args, soundfont, out_dir = task
    recipe = STYLES[conditions["style"]]
    rate = conditions["rate"]
    rng = np.random.default_rng([args.seed, index])
    tempo = float(rng.integers(recipe["tempo"][0], recipe["tempo"][1] + 1))
    beats_per_bar = recipe["meter"]
    length = int(args.seconds * rate)
    bars = int(np.ceil(args.seconds * tempo / 60.0 / beats_per_bar)) + 1

    with tempfile.TemporaryDirectory(prefix="corvane-song-") as work:
        espeak = None
        if conditions["voice_kind"] in ("espeak-sung", "speech"):
            espeak = speech.Espeak(work)
        lead = Lead(conditions["voice_kind"], rng, rate, length, soundfont, work, espeak)
        parts, sung, harmony = compose(rng, recipe, bars, beats_per_bar, lead.keys())

        # The arrangement: sparse keeps the bass, the kick and snare and the first harmonic part.
        chosen = list(recipe["parts"])
        if conditions["density"] == "sparse":
            harmonic = [p for p in chosen if p[0] in ("chords", "pad", "arp", "riff")][:1]
            chosen = [p for p in chosen if p[0] in ("bass", "walk", "kick", "snare")] + harmonic
        pan_scale, pad_width = WIDTHS[conditions["width"]]
        loud = 6.0 if conditions["bass_kick"] == "loud" else 0.0

        stems = {name: np.zeros((length, 2)) for name in ("vocals", "bass", "drums", "other")}
        for role, program, position, level_db in chosen:
            drums = role in ("kick", "snare", "hats", "ride")
            audio = render(parts[role], tempo, program, drums, soundfont, work, role, length, rate)
            mono = audio.mean(axis=1)
            if role in ("bass", "walk", "kick"):
                level_db += loud
            mono = at_level(mono, level_db - 16.0)
            if position == "stereo":
                stereo = decorrelate(mono, rng, pad_width, rate)
            else:
                stereo = pan(mono, float(np.clip(position * pan_scale, -1.0, 1.0)))
            stem = "drums" if drums else "bass" if role in ("bass", "walk") else "other"
            stems[stem] += stereo

        seconds_per_beat = 60.0 / tempo
        notes = [(t * seconds_per_beat, d * seconds_per_beat, k, v, c, lg) for t, d, k, v, c, lg in sung]
        dry = lead.line(notes, rng)
        accompaniment_db = rms_db(stems["bass"] + stems["drums"] + stems["other"])
        vocal_over_band = rng.uniform(-1.0, 3.0)
        gain = 10 ** ((accompaniment_db + vocal_over_band - rms_db(dry)) / 20)
        dry *= gain

        low, high = OFFSET_BANDS[conditions["offset"]]
        side = 1.0 if rng.random() < 0.5 else -1.0
        offset_db = side * rng.uniform(low, high) if high > 0 else 0.0
        vocals = off_centre(dry, offset_db)
        to_reverb = dry.copy()
        more = dict(kind=conditions["more_voices"])
        if conditions["more_voices"] == "double":
            double = lead.line(notes, rng, take_jitter=0.015)
            double = at_level(double, rms_db(dry) - rng.uniform(5.0, 8.0))
            vocals += off_centre(double, offset_db)
            to_reverb += double
            more.update(level_db=round(rms_db(double) - rms_db(dry), 1), position="with the lead")
        elif conditions["more_voices"] == "split-doubles":
            spread = rng.uniform(0.5, 0.8)
            for position in (-spread, spread):
                double = lead.line(notes, rng, take_jitter=0.015)
                double = at_level(double, rms_db(dry) - rng.uniform(8.0, 11.0))
                vocals += pan(double, position)
                to_reverb += double
            more.update(pan=round(spread, 2))
        elif conditions["more_voices"] == "backing":
            spread = rng.uniform(0.4, 0.8)
            timbre = ["breathy-alto", "tenor", "soprano"][int(rng.integers(0, 3))]
            level = rng.uniform(9.0, 13.0)
            for line, position in zip(backing_lines(notes, harmony, lead.keys()), (-spread, spread)):
                if not line:
                    continue
                oohs = voice.sing(line, rate, length, rng, timbre=timbre, vowels_only=True)
                oohs = at_level(oohs, rms_db(dry) - level)
                vocals += pan(oohs, position)
                to_reverb += oohs
            more.update(pan=round(spread, 2), timbre=timbre, level_db=round(-level, 1))

        room = dict(kind=conditions["reverb"])
        if conditions["reverb"] != "none":
            ir, about = impulse_response(conditions["reverb"], rng, rate, seconds_per_beat)
            wet_db = rng.uniform(*REVERB_AMOUNTS[conditions["reverb"]])
            vocals += reverb(to_reverb, ir, wet_db)
            room.update(wet_db=round(wet_db, 1), **about)
        stems["vocals"] = vocals

    # A short fade at both ends, the same for every stem.
    fade = np.ones(length)
    ramp = int(0.5 * rate)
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
    sf.write(os.path.join(folder, "mix.wav"), mix32, rate, subtype="FLOAT")
    for name, stem in stems.items():
        sf.write(os.path.join(folder, name + ".wav"), stem.astype(np.float32), rate, subtype="FLOAT")
    info = dict(index=index + 1, name=os.path.basename(folder), style=recipe["style"], seed=args.seed,
                seconds=args.seconds, sample_rate=rate, tempo=tempo, meter=beats_per_bar,
                conditions={k: v for k, v in conditions.items() if k != "style"},
                lead=dict(kind=lead.kind, **lead.about, right_over_left_db=round(offset_db, 2),
                          over_accompaniment_db=round(vocal_over_band, 2)),
                reverb=room, more_voices=more,
                parts=[dict(role=r, program=p, pan=pos if pos == "stereo" else round(float(np.clip(pos * pan_scale, -1, 1)), 2),
                            level_db=l + (loud if r in ("bass", "walk", "kick") else 0.0)) for r, p, pos, l in chosen],
                soundfont=os.path.basename(soundfont),
                **{k: v for k, v in harmony.items() if k in ("root", "scale", "progression")})
    with open(os.path.join(folder, "song.json"), "w") as f:
        json.dump(info, f, indent=1)
    return folder, info


def make_set(out_dir, seed, args, soundfont):
    os.makedirs(out_dir, exist_ok=True)
    args = argparse.Namespace(**{**vars(args), "seed": seed})
    plan = plan_set(seed, args.count)
    wanted = [int(s) - 1 for s in args.only.split(",") if s] or list(range(args.count))
    tasks = [(i, plan[i], args, soundfont, out_dir) for i in wanted]
    infos = {}
    if args.jobs > 1 and len(tasks) > 1:
        with multiprocessing.Pool(args.jobs) as pool:
            for folder, info in pool.imap_unordered(make_song, tasks):
                print(f"wrote {folder}", flush=True)
                infos[info["index"]] = info
    else:
        for task in tasks:
            folder, info = make_song(task)
            print(f"wrote {folder}", flush=True)
            infos[info["index"]] = info
    manifest = os.path.join(out_dir, "manifest.json")
    songs = {}
    if os.path.exists(manifest):
        with open(manifest) as f:
            songs = {s["index"]: s for s in json.load(f).get("songs", [])}
    songs.update(infos)
    with open(manifest, "w") as f:
        json.dump(dict(seed=seed, count=args.count, seconds=args.seconds, soundfont=os.path.basename(soundfont),
                       conditions=CONDITIONS, songs=[songs[k] for k in sorted(songs)]), f, indent=1)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--out", required=True, help="folder for the songs (with --sets: for the sets' folders)")
    parser.add_argument("--sets", default="", help="comma-separated set names of " + ", ".join(SETS))
    parser.add_argument("--seed", type=int, default=None, help="one set of this seed, straight into --out")
    parser.add_argument("--count", type=int, default=12, help="songs per set")
    parser.add_argument("--seconds", type=float, default=24.0)
    parser.add_argument("--only", default="", help="comma-separated song numbers (1-based) to make")
    parser.add_argument("--soundfont", default="", help="a General MIDI sound font (.sf2)")
    parser.add_argument("--jobs", type=int, default=2, help="songs made at once")
    args = parser.parse_args()
    for tool, package in (("fluidsynth", "fluidsynth"), ("espeak-ng", "espeak-ng"), ("sox", "sox")):
        if shutil.which(tool) is None:
            sys.exit(f"make_songs: {tool} is not installed (apt-get install {package})")
    soundfont = args.soundfont or next((s for s in SOUNDFONTS if os.path.exists(s)), "")
    if not soundfont or not os.path.exists(soundfont):
        sys.exit("make_songs: no General MIDI sound font (apt-get install fluid-soundfont-gm)")
    if not 1 <= args.count <= 120:
        sys.exit("make_songs: --count must be 1 to 120")
    if not 4.0 <= args.seconds <= 60.0:
        sys.exit("make_songs: --seconds must be 4 to 60")
    names = [s for s in args.sets.split(",") if s]
    if bool(names) == (args.seed is not None):
        sys.exit("make_songs: give either --sets (" + ", ".join(SETS) + ") or --seed")
    for name in names:
        if name not in SETS:
            sys.exit(f"make_songs: there is no set {name}: the sets are " + ", ".join(SETS))
    if args.seed is not None:
        make_set(args.out, args.seed, args, soundfont)
    for name in names:
        make_set(os.path.join(args.out, name), SETS[name], args, soundfont)


if __name__ == "__main__":
    main()
