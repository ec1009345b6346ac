"""A sung-like lead line for the song generator.

Additive synthesis of a harmonic voice: a pitch line that glides between
notes, scoops into them and carries vibrato and a little jitter; harmonics
shaped by a glottal tilt and vowel formants that move from syllable to
syllable; breath noise; and consonants (fricatives and plosives) as
filtered noise bursts at syllable onsets. Everything random comes from the
generator passed in, so a seed fixes the result.
"""

import numpy as np
from scipy import signal

# Formant frequencies and bandwidths (Hz) of five sung vowels.
VOWELS = {
    "a": ([800, 1150, 2900, 3900], [80, 90, 120, 130]),
    "e": ([450, 1900, 2600, 3400], [70, 100, 120, 130]),
    "i": ([300, 2250, 3000, 3700], [50, 100, 120, 150]),
    "o": ([450, 800, 2830, 3800], [70, 80, 100, 130]),
    "u": ([325, 700, 2530, 3500], [50, 60, 170, 180]),
}
CONSONANTS = ["", "", "s", "t", "k", "sh", "f", "", "p", "h"]

CONTROL_HOP = 64  # samples between control points of the pitch and the formants


def _smooth_noise(rng, n, cutoff_hz, rate):
    """Low-passed white noise of unit standard deviation."""
    white = rng.standard_normal(n + 4096)
    b, a = signal.butter(2, cutoff_hz / (rate / 2))
    out = signal.lfilter(b, a, white)[4096:]
    return out / (np.std(out) + 1e-12)


def _formant_gain(freqs, formants, bandwidths, singer_boost):
    """Gain of parallel vowel resonances at the given frequencies (2-D: time x harmonic)."""
    weights = (1.0, 0.7, 0.35, 0.25)
    gain = np.full_like(freqs, 0.04)
    for w, f, bw in zip(weights, formants, bandwidths):
        x = (freqs - f[:, None]) / (0.5 * bw[:, None])
        gain += w / np.sqrt(1.0 + x * x)
    # The singer's formant: a broad lift near 3 kHz.
    gain *= 1.0 + singer_boost * np.exp(-(((freqs - 3000.0) / 600.0) ** 2))
    return gain


# Timbres of the additive singer: formant scale (the size of the vocal
# tract), spectral tilt (1 bright .. 1.5 dark), breath noise, vibrato depth
# (semitones) and the singer's formant near 3 kHz.
TIMBRES = {
    "tenor": dict(formant_shift=1.0, tilt=(1.0, 1.2), breath=0.04, vibrato=(0.25, 0.45), singer_boost=(0.8, 1.5)),
    "baritone": dict(formant_shift=0.93, tilt=(1.1, 1.3), breath=0.03, vibrato=(0.2, 0.4), singer_boost=(0.5, 1.2)),
    "soprano": dict(formant_shift=1.1, tilt=(0.9, 1.1), breath=0.05, vibrato=(0.35, 0.55), singer_boost=(0.3, 0.8)),
    "breathy-alto": dict(formant_shift=1.05, tilt=(1.3, 1.5), breath=0.14, vibrato=(0.1, 0.25), singer_boost=(0.0, 0.4)),
    "pop-belt": dict(formant_shift=1.02, tilt=(0.8, 1.0), breath=0.06, vibrato=(0.05, 0.2), singer_boost=(1.0, 2.0)),
}


def sing(notes, rate, length, rng, low_voice=False, timbre=None, vowels_only=False):
    """Renders the line as a mono float64 signal of `length` samples.

    notes: list of (start_s, dur_s, midi_key, vowel, consonant, legato), sorted;
    legato joins a note to the previous one without a new attack. `timbre`
    is a name of TIMBRES (without one, a tenor or, with low_voice, a
    baritone of the first collection's kind); `vowels_only` leaves out the
    consonants (backing "oohs").
    """
    n_ctrl = length // CONTROL_HOP + 2
    t_ctrl = np.arange(n_ctrl) * CONTROL_HOP / rate

    # Pitch (MIDI units), amplitude and vowel targets on the control grid.
    pitch = np.full(n_ctrl, np.nan)
    amp = np.zeros(n_ctrl)
    formants = np.zeros((4, n_ctrl))
    bands = np.zeros((4, n_ctrl))
    shape = TIMBRES[timbre] if timbre else None
    vib_rate = rng.uniform(5.0, 6.3)
    vib_depth = rng.uniform(*shape["vibrato"]) if shape else rng.uniform(0.25, 0.45)  # semitones at full depth
    for i, (start, dur, key, vowel, _, legato) in enumerate(notes):
        sel = (t_ctrl >= start) & (t_ctrl < start + dur)
        tt = t_ctrl[sel] - start
        # Scoop into the note unless it is joined to the one before.
        scoop = 0.0 if legato else -0.6 * np.exp(-tt / 0.05)
        depth = vib_depth * np.clip((tt - 0.18) / 0.35, 0.0, 1.0)
        pitch[sel] = key + scoop + depth * np.sin(2 * np.pi * vib_rate * tt + rng.uniform(0, 2 * np.pi))
        attack = 1.0 if legato else np.clip(tt / 0.04, 0.0, 1.0)
        release = np.clip((dur - tt) / 0.07, 0.0, 1.0)
        accent = rng.uniform(0.75, 1.0)
        amp[sel] = accent * attack * release * (1.0 - 0.15 * tt / max(dur, 1e-3))
        fr, bw = VOWELS[vowel]
        shift = shape["formant_shift"] if shape else 0.93 if low_voice else 1.05
        for k in range(4):
            formants[k, sel] = fr[k] * shift
            bands[k, sel] = bw[k]
    # Hold pitch and vowel through rests so that glides and transitions are
    # smooth; the amplitude is what silences the rests.
    valid = ~np.isnan(pitch)
    if not valid.any():
        return np.zeros(length)
    idx = np.where(valid, np.arange(n_ctrl), 0)
    np.maximum.accumulate(idx, out=idx)
    first = np.argmax(valid)
    idx[:first] = first
    pitch = pitch[idx]
    formants = formants[:, idx]
    bands = bands[:, idx]
    # Portamento and formant transitions: a one-pole glide of about 30 ms.
    glide = np.exp(-CONTROL_HOP / rate / 0.03)
    pitch = signal.lfilter([1 - glide], [1, -glide], pitch - pitch[0]) + pitch[0]
    for k in range(4):
        formants[k] = signal.lfilter([1 - glide], [1, -glide], formants[k] - formants[k, 0]) + formants[k, 0]
    smooth_amp = np.exp(-CONTROL_HOP / rate / 0.012)
    amp = signal.lfilter([1 - smooth_amp], [1, -smooth_amp], amp)
    # Jitter: a few cents of slow wander.
    pitch = pitch + 0.06 * _smooth_noise(rng, n_ctrl, 8.0, rate / CONTROL_HOP)

    f0_ctrl = 440.0 * 2.0 ** ((pitch - 69.0) / 12.0)
    t = np.arange(length)
    f0 = np.interp(t, np.arange(n_ctrl) * CONTROL_HOP, f0_ctrl)
    env = np.interp(t, np.arange(n_ctrl) * CONTROL_HOP, amp)
    phase = 2 * np.pi * np.cumsum(f0) / rate

    tilt = rng.uniform(*shape["tilt"]) if shape else rng.uniform(1.0, 1.3)
    singer_boost = rng.uniform(*shape["singer_boost"]) if shape else rng.uniform(0.5, 1.5)
    max_harm = int(min(12000.0, 0.45 * rate) / f0_ctrl.min())
    k = np.arange(1, max_harm + 1)
    freqs = f0_ctrl[:, None] * k[None, :]
    gains = _formant_gain(freqs, formants, bands, singer_boost) / k[None, :] ** tilt
    gains *= np.clip((0.45 * rate - freqs) / 500.0, 0.0, 1.0)  # fade out below Nyquist
    gains /= np.sqrt(np.mean(np.sum(gains ** 2, axis=1))) + 1e-12

    voice = np.zeros(length)
    chunk = 1 << 16
    ctrl_pos = np.arange(n_ctrl) * CONTROL_HOP
    for s in range(0, length, chunk):
        e = min(length, s + chunk)
        seg = t[s:e]
        ph = phase[s:e]
        # Harmonic gains interpolated from the control grid, one harmonic at a time.
        c0 = s // CONTROL_HOP
        c1 = min(n_ctrl, e // CONTROL_HOP + 2)
        for h in range(max_harm):
            g = np.interp(seg, ctrl_pos[c0:c1], gains[c0:c1, h])
            if g.max() <= 0.0:
                continue
            voice[s:e] += g * np.sin((h + 1) * ph)
    voice *= env

    # Breath: noise in the upper band, following the voice's level.
    breath = signal.sosfilt(signal.butter(4, [1500, 9000], "bandpass", fs=rate, output="sos"),
                            rng.standard_normal(length))
    voice += (shape["breath"] if shape else 0.04) * rng.uniform(0.5, 1.5) * breath * env
    if vowels_only:
        return voice

    # Consonants: noise bursts just before the vowel of a syllable.
    shapes = {
        "s": (0.09, [5000, 11000], 0.35),
        "sh": (0.10, [2200, 6500], 0.35),
        "f": (0.07, [1500, 10000], 0.15),
        "h": (0.06, [600, 5000], 0.10),
        "t": (0.022, [3000, 9000], 0.55),
        "k": (0.025, [1500, 4000], 0.50),
        "p": (0.018, [400, 3000], 0.45),
    }
    for start, _, _, _, consonant, _ in notes:
        if not consonant:
            continue
        dur, band, level = shapes[consonant]
        n = int(dur * rate)
        begin = int(start * rate) - n + int(0.01 * rate)
        if begin < 0 or begin + n > length:
            continue
        burst = signal.sosfilt(signal.butter(4, band, "bandpass", fs=rate, output="sos"),
                               rng.standard_normal(n + 512))[512:]
        burst_env = np.hanning(n) if dur > 0.03 else np.exp(-np.arange(n) / (0.3 * n))
        voice[begin:begin + n] += level * burst_env * burst / (np.std(burst) + 1e-12)
    return voice
