"""Separation figures of one song: bss_eval images by least squares, fast.

The figures follow the field's definition (bss_eval images, as mir_eval's
bss_eval_images computes them): an estimate of a source image is split by
least squares into the true image, a spatial distortion (the part that
filters of the true source with 512 taps explain), an interference (the
part the other sources' filters explain) and artefacts (the rest), and

    SDR = 10 log10(|s|^2 / |e_spat + e_interf + e_artif|^2) = 10 log10(|s|^2 / |est - s|^2)
    ISR = 10 log10(|s|^2 / |e_spat|^2)
    SIR = 10 log10(|s + e_spat|^2 / |e_interf|^2)
    SAR = 10 log10(|s + e_spat + e_interf|^2 / |e_artif|^2)

What makes it fast: the Gram matrices of the delayed references belong to
the song, not to the estimate, so a Song factors them once; and since the
projections are orthogonal, every energy the figures need is a quadratic
form in the filter coefficients (|P x|^2 = c'Gc = c'd, <P_own x, s> =
<x, s>), so an estimate costs a few FFTs for its correlations with the
references and two triangular solves, and no filtering.

The vocal attenuation of an estimate is the energy of the vocal in the
input over the energy of the vocal's part of the estimate, the part that
the vocal's filters carry in the joint least-squares fit on all sources.
"""

import numpy as np
import scipy.fft
import scipy.linalg

FLEN = 512


def _db(num, den):
    if den <= 0.0:
        return float("inf")
    if num <= 0.0:
        return float("-inf")
    return float(10.0 * np.log10(num / den))


class Song:
    """The references of one song: sources x samples x channels (float64)."""

    def __init__(self, references, flen=FLEN):
        refs = np.asarray(references, dtype=np.float64)
        if refs.ndim != 3:
            raise ValueError("references must be sources x samples x channels")
        self.refs = refs
        self.nsrc, self.nsampl, self.nchan = refs.shape
        self.flen = flen
        self.nfft = scipy.fft.next_fast_len(self.nsampl + flen - 1, real=True)
        # Rows: (source, channel) pairs, source-major.
        rows = refs.transpose(0, 2, 1).reshape(self.nsrc * self.nchan, self.nsampl)
        self.rows = rows
        self.spectra = scipy.fft.rfft(rows, n=self.nfft, axis=1)
        self.energy = np.sum(refs ** 2, axis=(1, 2))
        n = rows.shape[0]
        gram = np.zeros((n * flen, n * flen))
        for i in range(n):
            for j in range(i + 1):
                r = scipy.fft.irfft(self.spectra[i] * np.conj(self.spectra[j]), n=self.nfft)
                # <row_i delayed by a, row_j delayed by b> = r[a - b] (circular index).
                block = scipy.linalg.toeplitz(np.concatenate(([r[0]], r[-1:-flen:-1])), r[:flen])
                gram[i * flen:(i + 1) * flen, j * flen:(j + 1) * flen] = block
                gram[j * flen:(j + 1) * flen, i * flen:(i + 1) * flen] = block.T
        self.gram = gram
        self._all = self._factor(gram)
        per = self.nchan * flen
        self._own = [self._factor(gram[s * per:(s + 1) * per, s * per:(s + 1) * per]) for s in range(self.nsrc)]

    @staticmethod
    def _factor(gram):
        # A tiny ridge keeps silent stretches (a zero row) from making the
        # matrix singular; it changes nothing measurable otherwise.
        ridge = 1e-10 * max(np.trace(gram) / gram.shape[0], 1e-30)
        return scipy.linalg.cho_factor(gram + ridge * np.eye(gram.shape[0]), lower=True, check_finite=False)

    def _correlations(self, estimate, rows):
        """D[(row, delay), channel] = <row delayed by delay, estimate channel>."""
        est = scipy.fft.rfft(estimate.T, n=self.nfft, axis=1, workers=-1)
        x = scipy.fft.irfft(self.spectra[rows][:, None, :] * np.conj(est)[None, :, :], n=self.nfft, axis=-1,
                            workers=-1)
        lags = np.concatenate(([0], np.arange(self.nfft - 1, self.nfft - self.flen, -1)))
        # d[(k, a), c] = x[k, c, -a]
        return x[:, :, lags].transpose(0, 2, 1).reshape(len(rows) * self.flen, self.nchan)

    def _filtered(self, coefficients, rows):
        """Each channel: the sum over rows of the row filtered by its coefficients (nsampl + flen - 1)."""
        out = np.zeros((self.nchan, self.nsampl + self.flen - 1))
        for c in range(self.nchan):
            acc = np.zeros(self.nfft // 2 + 1, dtype=complex)
            for k, row in enumerate(rows):
                h = coefficients[k * self.flen:(k + 1) * self.flen, c]
                acc += scipy.fft.rfft(h, n=self.nfft) * self.spectra[row]
            out[c] = scipy.fft.irfft(acc, n=self.nfft)[: self.nsampl + self.flen - 1]
        return out

    def _rows_of(self, source):
        return list(range(source * self.nchan, (source + 1) * self.nchan))

    def decompose(self, estimate, target):
        """The four bss_eval images components of an estimate (samples x channels) of source `target`.

        Returns (s_true, e_spat, e_interf, e_artif, parts): the components as
        channels x (samples + flen - 1), and parts[s], the share of the joint
        fit that source s's filters carry.
        """
        estimate = np.asarray(estimate, dtype=np.float64)
        if estimate.shape != (self.nsampl, self.nchan):
            raise ValueError(f"estimate has shape {estimate.shape}, expected {(self.nsampl, self.nchan)}")
        all_rows = list(range(self.nsrc * self.nchan))
        own_rows = self._rows_of(target)
        d_all = self._correlations(estimate, all_rows)
        c_all = scipy.linalg.cho_solve(self._all, d_all, check_finite=False)
        per = self.nchan * self.flen
        d_own = d_all[target * per:(target + 1) * per]
        c_own = scipy.linalg.cho_solve(self._own[target], d_own, check_finite=False)
        parts = [self._filtered(c_all[s * per:(s + 1) * per], self._rows_of(s)) for s in range(self.nsrc)]
        p_all = sum(parts)
        p_own = self._filtered(c_own, own_rows)
        pad = np.zeros((self.nchan, self.flen - 1))
        s_true = np.hstack((self.refs[target].T, pad))
        est = np.hstack((estimate.T, pad))
        e_spat = p_own - s_true
        e_interf = p_all - p_own
        e_artif = est - p_all
        return s_true, e_spat, e_interf, e_artif, parts

    def figures(self, estimate, target):
        """SDR, ISR, SIR, SAR (dB) of an estimate of source `target` (full signals; see evaluate)."""
        s, spat, interf, artif, _ = self.decompose(estimate, target)
        return dict(sdr=_db(np.sum(s ** 2), np.sum((spat + interf + artif) ** 2)),
                    isr=_db(np.sum(s ** 2), np.sum(spat ** 2)),
                    sir=_db(np.sum((s + spat) ** 2), np.sum(interf ** 2)),
                    sar=_db(np.sum((s + spat + interf) ** 2), np.sum(artif ** 2)))

    def evaluate(self, estimate, target, attenuated=None):
        """The figures of figures() from energies alone, plus the attenuation of source `attenuated`."""
        estimate = np.asarray(estimate, dtype=np.float64)
        if estimate.shape != (self.nsampl, self.nchan):
            raise ValueError(f"estimate has shape {estimate.shape}, expected {(self.nsampl, self.nchan)}")
        per = self.nchan * self.flen
        d_all = self._correlations(estimate, list(range(self.nsrc * self.nchan)))
        c_all = scipy.linalg.cho_solve(self._all, d_all, check_finite=False)
        d_own = d_all[target * per:(target + 1) * per]
        c_own = scipy.linalg.cho_solve(self._own[target], d_own, check_finite=False)
        ref = self.refs[target]
        est_energy = float(np.sum(estimate ** 2))
        ref_energy = float(self.energy[target])
        cross = float(np.sum(estimate * ref))                  # <x, s> = <P_own x, s>
        all_energy = float(np.sum(c_all * d_all))              # |P_all x|^2
        own_energy = float(np.sum(c_own * d_own))              # |P_own x|^2 = |s + e_spat|^2
        error = est_energy - 2 * cross + ref_energy            # |x - s|^2
        spat = own_energy - 2 * cross + ref_energy             # |P_own x - s|^2
        out = dict(sdr=_db(ref_energy, error), isr=_db(ref_energy, max(spat, 0.0)),
                   sir=_db(own_energy, max(all_energy - own_energy, 0.0)),
                   sar=_db(all_energy, max(est_energy - all_energy, 0.0)))
        if attenuated is not None:
            c = c_all[attenuated * per:(attenuated + 1) * per]
            g = self.gram[attenuated * per:(attenuated + 1) * per, attenuated * per:(attenuated + 1) * per]
            part = float(np.sum(c * (g @ c)))                  # |sum of the source's filtered channels|^2
            out["attenuation"] = _db(self.energy[attenuated], max(part, 0.0))
        return out


def best_lag(reference, estimate, max_lag, span=None):
    """The shift (samples, within +-max_lag) at which the estimate best matches the reference.

    With `span`, only that many samples from the middle are compared.
    """
    a = np.asarray(reference, dtype=np.float64).sum(axis=1)
    b = np.asarray(estimate, dtype=np.float64).sum(axis=1)
    if span is not None and len(a) > span:
        first = (len(a) - span) // 2
        a = a[first:first + span]
        b = b[first:first + span]
    n = scipy.fft.next_fast_len(len(a) + len(b), real=True)
    x = scipy.fft.irfft(scipy.fft.rfft(b, n) * np.conj(scipy.fft.rfft(a, n)), n)
    lags = np.concatenate((np.arange(0, max_lag + 1), np.arange(-max_lag, 0)))
    values = np.concatenate((x[: max_lag + 1], x[-max_lag:]))
    return int(lags[np.argmax(np.abs(values))])
