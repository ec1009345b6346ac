"""Reference points for the report: what other separations of the same songs score.

  - left_minus_right: the oldest karaoke trick, the left channel minus the
    right one in both channels; it cancels exactly what is identical in
    both and keeps the rest, coloured.
  - oracle: the ideal ratio mask computed from the true stems, per channel
    and per bin of a short-time spectrum (window of 4096 samples per rate
    factor, hop a quarter), |V|^2 / (|V|^2 + |A|^2) for the vocal and the
    rest for the accompaniment, applied to the mix. No separation that
    looks at the mix alone knows the stems, so this is a ceiling for a
    mask of that resolution, not a method.
"""

import numpy as np
from scipy import signal


def left_minus_right(mix):
    difference = mix[:, 0] - mix[:, 1]
    return np.stack([difference, difference], axis=1)


def oracle(mix, vocals, accompaniment, rate):
    """The oracle karaoke and vocal outputs (each samples x 2, as long as the mix)."""
    factor = 1 if rate <= 50000 else 2 if rate <= 100000 else 4
    size = 4096 * factor
    hop = size // 4
    karaoke = np.zeros_like(mix)
    vocal = np.zeros_like(mix)
    for c in range(2):
        spectra = [signal.stft(x[:, c], nperseg=size, noverlap=size - hop, boundary="even", padded=True)[2]
                   for x in (mix, vocals, accompaniment)]
        m, v, a = spectra
        pv, pa = np.abs(v) ** 2, np.abs(a) ** 2
        mask = pv / (pv + pa + 1e-20)
        for out, gain in ((vocal, mask), (karaoke, 1.0 - mask)):
            _, y = signal.istft(m * gain, nperseg=size, noverlap=size - hop, boundary=True)
            n = min(len(y), len(mix))
            out[:n, c] = y[:n]
    return karaoke, vocal
