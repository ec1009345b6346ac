"""Lead lines from espeak-ng for the song generator: spoken phrases, and
syllables sung onto a melody.

Sung syllables: every note is one syllable rendered by espeak-ng with a
voice variant whose pitch is held flat at the note's frequency (a variant's
`pitch BASE RANGE` with BASE = RANGE flattens the intonation; espeak-ng
sings about 9 Hz below the base it is given, which is corrected), trimmed
to its voiced part, stretched or shortened to the note by sox's `tempo`
(which keeps the pitch) and faded at both ends. espeak-ng cannot hold a
pitch above about 245 Hz, so melodies for it stay below that.

Spoken phrases: espeak-ng reads a line of words with its own intonation,
at a speed and base pitch drawn for the song.

Where Debian installs mbrola and a voice for it (`mbrola-us1` and the
like; Debian 12's main archive has none), speech can use it (`mb-us1`).

Everything random comes from the generator passed in; the audio is
deterministic for one version of espeak-ng and sox.
"""

import os
import shutil
import subprocess
import tempfile

import numpy as np
import soundfile as sf
from scipy import signal

ESPEAK_RATE = 22050
# espeak-ng's data folder; variants are written into a private copy of it
# (links to everything but the variants' folder).
DATA_DIRS = ["/usr/lib/x86_64-linux-gnu/espeak-ng-data", "/usr/share/espeak-ng-data"]
# Variants whose formants the sung and spoken lines start from.
SUNG_BASES = ["m1", "m3", "m7", "f1", "f2", "f4"]
SPOKEN_VARIANTS = ["m1", "m2", "m3", "m4", "m6", "f1", "f2", "f3", "f5"]
SYLLABLES = ["laa", "noo", "mee", "yeah", "oh", "day", "high", "love", "home", "sky", "way", "see", "go",
             "rain", "light", "night", "more", "sun", "true", "fall", "you", "me", "dream", "stay"]
WORDS = ("the night is long and I am on my way home tonight we can run away from every "
         "little thing you said to me under city lights I see your face again and again so tell me "
         "what you want now I know it was real we keep moving on through the rain and the fire "
         "nothing ever stays the same").split()
PITCH_OFFSET_HZ = 9.2  # espeak-ng sings this far below a variant's base
MAX_SUNG_HZ = 245.0


def mbrola_voices():
    """The mbrola voices espeak-ng can use on this machine."""
    if shutil.which("mbrola") is None:
        return []
    return [v for v in ("us1", "us2", "us3", "en1") if os.path.exists(f"/usr/share/mbrola/{v}/{v}")]


def version():
    out = subprocess.run(["espeak-ng", "--version"], capture_output=True, text=True, check=True).stdout
    return out.strip().split("\n")[0]


class Espeak:
    """A private espeak-ng data folder in which pitch-flattened variants are made on demand."""

    def __init__(self, workdir):
        if shutil.which("espeak-ng") is None:
            raise RuntimeError("espeak-ng is not installed (apt-get install espeak-ng)")
        if shutil.which("sox") is None:
            raise RuntimeError("sox is not installed (apt-get install sox)")
        source = next((d for d in DATA_DIRS if os.path.isdir(d)), None)
        if source is None:
            raise RuntimeError("espeak-ng's data folder was not found")
        self.source = source
        self.root = os.path.join(workdir, "espeak")
        data = os.path.join(self.root, "espeak-ng-data")
        os.makedirs(os.path.join(data, "voices", "!v"), exist_ok=True)
        for entry in os.listdir(source):
            if entry != "voices":
                os.symlink(os.path.join(source, entry), os.path.join(data, entry))
        for entry in os.listdir(os.path.join(source, "voices")):
            if entry != "!v":
                os.symlink(os.path.join(source, "voices", entry), os.path.join(data, "voices", entry))
        self.variants = os.path.join(data, "voices", "!v")
        for entry in os.listdir(os.path.join(source, "voices", "!v")):
            os.symlink(os.path.join(source, "voices", "!v", entry), os.path.join(self.variants, entry))
        self.workdir = workdir
        self.count = 0

    def flat_variant(self, base, hz):
        """A variant of `base` that sings at `hz` without intonation; its name."""
        setting = int(round(min(hz, MAX_SUNG_HZ) + PITCH_OFFSET_HZ))
        name = f"{base}-flat{setting}"
        path = os.path.join(self.variants, name)
        if not os.path.exists(path):
            with open(os.path.join(self.source, "voices", "!v", base)) as f:
                lines = [ln for ln in f.read().split("\n") if not ln.startswith("pitch")]
            lines.insert(2, f"pitch {setting} {setting}")
            with open(path, "w") as f:
                f.write("\n".join(lines) + "\n")
        return name

    def render(self, text, voice, speed, pitch=None):
        """espeak-ng's audio of `text` (float64 mono at ESPEAK_RATE)."""
        self.count += 1
        wav = os.path.join(self.workdir, f"espeak-{self.count}.wav")
        cmd = ["espeak-ng", "--path", self.root, "-v", voice, "-s", str(int(speed)), "-w", wav]
        if pitch is not None:
            cmd += ["-p", str(int(pitch))]
        subprocess.run(cmd + [text], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        audio, rate = sf.read(wav, dtype="float64")
        os.remove(wav)
        assert rate == ESPEAK_RATE
        return audio

    def stretch(self, audio, factor):
        """sox's tempo change (pitch kept): factor > 1 shortens."""
        self.count += 1
        src = os.path.join(self.workdir, f"stretch-{self.count}-in.wav")
        dst = os.path.join(self.workdir, f"stretch-{self.count}-out.wav")
        sf.write(src, audio, ESPEAK_RATE, subtype="FLOAT")
        subprocess.run(["sox", "-D", src, dst, "tempo", "-s", f"{factor:.6f}"], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        out, _ = sf.read(dst, dtype="float64")
        os.remove(src)
        os.remove(dst)
        return out


def _trim(audio, threshold=0.02):
    """The audio between the first and the last sample above threshold x its peak."""
    peak = np.max(np.abs(audio)) if len(audio) else 0.0
    if peak <= 0.0:
        return audio[:0]
    loud = np.nonzero(np.abs(audio) > threshold * peak)[0]
    return audio[loud[0]:loud[-1] + 1]


def _to_rate(audio, rate):
    g = np.gcd(ESPEAK_RATE, rate)
    return signal.resample_poly(audio, rate // g, ESPEAK_RATE // g)


def _fade(x, rate, attack=0.015, release=0.04):
    n = len(x)
    a = min(n // 2, int(attack * rate))
    r = min(n // 2, int(release * rate))
    if a > 0:
        x[:a] *= np.linspace(0.0, 1.0, a)
    if r > 0:
        x[n - r:] *= np.linspace(1.0, 0.0, r)
    return x


def sung(engine, notes, rate, length, rng, base):
    """A melody sung by espeak-ng: notes are (start_s, dur_s, midi_key, ...), one syllable each."""
    out = np.zeros(length)
    for start, dur, key, *_ in notes:
        hz = 440.0 * 2.0 ** ((key - 69.0) / 12.0)
        voice = "en+" + engine.flat_variant(base, hz)
        syllable = SYLLABLES[int(rng.integers(0, len(SYLLABLES)))]
        audio = _trim(engine.render(syllable, voice, speed=100))
        if len(audio) < 64:
            continue
        target = max(0.08, dur)
        factor = float(np.clip(len(audio) / ESPEAK_RATE / target, 0.2, 5.0))
        audio = engine.stretch(audio, factor)
        audio = _to_rate(audio, rate)[: int(target * rate)]
        audio = _fade(audio, rate)
        begin = int(round(start * rate))
        end = min(length, begin + len(audio))
        if end > begin:
            out[begin:end] += audio[: end - begin]
    return out


def spoken(engine, phrases, rate, length, rng, voice, speed, pitch):
    """Spoken lines: phrases are (start_s, slot_s); each gets a line of words that fits its slot."""
    out = np.zeros(length)
    for start, slot in phrases:
        words = int(np.clip(round(slot * speed / 60.0 * 0.8), 2, 14))
        first = int(rng.integers(0, len(WORDS) - words))
        text = " ".join(WORDS[first:first + words])
        audio = _trim(engine.render(text, voice, speed=speed, pitch=pitch))
        audio = _to_rate(audio, rate)[: int(slot * rate)]
        audio = _fade(audio, rate, 0.005, 0.08)
        begin = int(round(start * rate))
        end = min(length, begin + len(audio))
        if end > begin:
            out[begin:end] += audio[: end - begin]
    return out


def make_engine(workdir=None):
    """An Espeak in a folder of its own (removed with the returned TemporaryDirectory)."""
    holder = tempfile.TemporaryDirectory(prefix="corvane-espeak-", dir=workdir)
    return Espeak(holder.name), holder
