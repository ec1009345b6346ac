"""Checks of the scorer's least squares: known answers, and mir_eval's figures where it is installed.

    /usr/bin/python3 -m unittest discover -s tools/collection -p 'test_*.py'
"""

import os
import sys
import unittest

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bss  # noqa: E402


def sources(samples, seed):
    """Two stereo sources of coloured noise: a 'vocal' (nearly centred) and a 'band' (wide)."""
    rng = np.random.default_rng(seed)
    vocal = np.convolve(rng.standard_normal(samples), [1.0, 0.5, 0.25], mode="same")
    vocal = np.stack([vocal, 0.9 * vocal], axis=1)
    band = rng.standard_normal((samples, 2)) * [0.7, 0.4]
    return np.stack([vocal, band])


class KnownAnswers(unittest.TestCase):
    def test_perfect_estimate_and_silenced_vocal(self):
        refs = sources(6000, 1)
        song = bss.Song(refs, flen=32)
        vocal, band = refs
        # The accompaniment itself: no vocal left (infinite attenuation), infinite SDR.
        result = song.evaluate(band, target=1, attenuated=0)
        self.assertGreater(result["attenuation"], 100.0)
        self.assertGreater(result["sdr"], 100.0)
        # A tenth of the vocal, delayed by 3 samples (within the filters), on top: 20 dB.
        leaked = band.copy()
        leaked[3:] += 0.1 * vocal[:-3]
        result = song.evaluate(leaked, target=1, attenuated=0)
        self.assertAlmostEqual(result["attenuation"], 20.0, delta=0.01)

    def test_sdr_is_the_energy_ratio_to_the_error(self):
        refs = sources(6000, 2)
        song = bss.Song(refs, flen=32)
        vocal = refs[0]
        for gain, expected in ((0.5, 20 * np.log10(1 / 0.5)), (0.9, 20 * np.log10(1 / 0.1))):
            self.assertAlmostEqual(song.evaluate(gain * vocal, 0)["sdr"], expected, places=6)

    def test_artefacts_and_interference_are_told_apart(self):
        refs = sources(20000, 3)
        song = bss.Song(refs, flen=32)
        vocal, band = refs
        rng = np.random.default_rng(9)
        noise = rng.standard_normal(vocal.shape)
        noise *= np.sqrt(np.sum(vocal ** 2) / np.sum(noise ** 2)) * 0.1  # -20 dB
        figures = song.evaluate(vocal + noise, 0)
        self.assertAlmostEqual(figures["sar"], 20.0, delta=0.2)
        self.assertGreater(figures["sir"], 35.0)
        interfered = vocal + 0.1 * band * np.sqrt(np.sum(vocal ** 2) / np.sum(band ** 2))
        figures = song.evaluate(interfered, 0)
        self.assertAlmostEqual(figures["sir"], 20.0, delta=0.2)
        self.assertGreater(figures["sar"], 35.0)

    def test_energies_agree_with_the_decomposition(self):
        refs = sources(5000, 7)
        song = bss.Song(refs, flen=48)
        vocal, band = refs
        rng = np.random.default_rng(8)
        estimate = 0.8 * band + 0.2 * np.roll(vocal, 4, axis=0) + 0.05 * rng.standard_normal(band.shape)
        fast = song.evaluate(estimate, target=1, attenuated=0)
        full = song.figures(estimate, 1)
        for key in ("sdr", "isr", "sir", "sar"):
            self.assertAlmostEqual(fast[key], full[key], places=5, msg=key)
        parts = song.decompose(estimate, 1)[4]
        self.assertAlmostEqual(fast["attenuation"], 10 * np.log10(song.energy[0] / np.sum(parts[0] ** 2)), places=5)

    def test_best_lag_finds_a_shift(self):
        refs = sources(8000, 4)
        mix = refs.sum(axis=0)
        for shift in (0, 5, -7):
            shifted = np.roll(mix, shift, axis=0)
            self.assertEqual(bss.best_lag(mix, shifted, 64), shift)


@unittest.skipUnless(__import__("importlib").util.find_spec("mir_eval"), "mir_eval is not installed")
class AgreesWithMirEval(unittest.TestCase):
    def test_same_figures_as_bss_eval_images(self):
        import mir_eval.separation

        refs = sources(4000, 5)
        vocal, band = refs
        rng = np.random.default_rng(6)
        estimates = np.stack([
            vocal + 0.3 * np.roll(band, 2, axis=0) + 0.05 * rng.standard_normal(vocal.shape),
            band + 0.2 * vocal + np.convolve(rng.standard_normal(4000), [0.1, 0.1], "same")[:, None],
        ])
        # mir_eval's public call uses 512 taps, as the scorer does.
        sdr, isr, sir, sar, _ = mir_eval.separation.bss_eval_images(refs, estimates, compute_permutation=False)
        song = bss.Song(refs)
        for j in range(2):
            ours = song.evaluate(estimates[j], j)
            self.assertAlmostEqual(ours["sdr"], sdr[j], places=3)
            self.assertAlmostEqual(ours["isr"], isr[j], places=3)
            self.assertAlmostEqual(ours["sir"], sir[j], places=3)
            self.assertAlmostEqual(ours["sar"], sar[j], places=3)


if __name__ == "__main__":
    unittest.main()
