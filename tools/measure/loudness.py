"""Loudness as the ear hears it: K-weighting and gated integration after
ITU-R BS.1770-4 (the measure of EBU R128), for any sample rate.

The two K-weighting stages are designed for the file's own rate from their
analogue prototypes (a +4 dB high shelf near 1.7 kHz and a high-pass near
38 Hz), which reproduces the published 48 kHz coefficients exactly.

A prompt shorter than one 400 ms gating block is measured as one block of
its own length, so that a short word is measured by its own energy and not
diluted by silence that is not there.

usage: python3 -m measure.loudness FILE...   (prints LUFS per file)
"""
import math
import sys

import numpy as np
from scipy import signal

SHELF_HZ = 1681.974450955533
SHELF_DB = 3.999843853973347
SHELF_Q = 0.7071752369554196
HIGHPASS_HZ = 38.13547087602444
HIGHPASS_Q = 0.5003270373238773
BLOCK_SECONDS = 0.4
STEP_SECONDS = 0.1
ABSOLUTE_GATE = -70.0
RELATIVE_GATE = -10.0


def k_weighting(rate):
    """[(b, a), (b, a)]: the shelf and the high-pass at this sample rate."""
    k = math.tan(math.pi * SHELF_HZ / rate)
    vh = 10 ** (SHELF_DB / 20)
    vb = vh ** 0.4996667741545416
    a0 = 1 + k / SHELF_Q + k * k
    shelf = ([(vh + vb * k / SHELF_Q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / SHELF_Q + k * k) / a0],
             [1.0, 2 * (k * k - 1) / a0, (1 - k / SHELF_Q + k * k) / a0])
    k = math.tan(math.pi * HIGHPASS_HZ / rate)
    a0 = 1 + k / HIGHPASS_Q + k * k
    highpass = ([1.0, -2.0, 1.0], [1.0, 2 * (k * k - 1) / a0, (1 - k / HIGHPASS_Q + k * k) / a0])
    return [shelf, highpass]


def k_weighting_power(rate, frequencies):
    """|H(f)|^2 of the K-weighting at rate for the given frequencies (Hz)."""
    response = np.ones(len(frequencies))
    for b, a in k_weighting(rate):
        _, h = signal.freqz(b, a, worN=np.asarray(frequencies, dtype=np.float64), fs=rate)
        response *= np.abs(h) ** 2
    return response


def weighted(samples, rate):
    """K-weighted copy of samples[frames, channels]."""
    out = np.asarray(samples, dtype=np.float64)
    for b, a in k_weighting(rate):
        out = signal.lfilter(b, a, out, axis=0)
    return out


def block_powers(samples, rate):
    """Mean square per gating block (channels summed with weight 1)."""
    z = weighted(samples, rate) ** 2
    z = z.sum(axis=1) if z.ndim == 2 else z
    block = int(round(BLOCK_SECONDS * rate))
    step = int(round(STEP_SECONDS * rate))
    if len(z) < block:
        return np.array([z.mean()]) if len(z) else np.array([0.0])
    csum = np.concatenate(([0.0], np.cumsum(z)))
    starts = np.arange(0, len(z) - block + 1, step)
    return (csum[starts + block] - csum[starts]) / block


def lufs(power):
    return -0.691 + 10 * math.log10(power) if power > 0 else -math.inf


def integrated(samples, rate):
    """Gated loudness in LUFS (LKFS)."""
    powers = block_powers(samples, rate)
    kept = powers[powers > 10 ** ((ABSOLUTE_GATE + 0.691) / 10)]
    if not len(kept):
        return -math.inf
    gate = 10 ** ((lufs(kept.mean()) + RELATIVE_GATE + 0.691) / 10)
    kept = kept[kept > gate]
    return lufs(kept.mean())


def loop_loudness(samples, rate, pitch=1.0, output_rate=44100, gain_db=0.0):
    """Loudness of a loop played forever at pitch (playback rate / rate) and
    heard at output_rate: its power spectrum (Welch) moved up by pitch,
    what passes the output's Nyquist frequency dropped (as a band-limited
    resampler does), K-weighted at the output rate. A steady loop is not
    gated: its integrated loudness is its mean power."""
    x = np.asarray(samples, dtype=np.float64)
    x = x.sum(axis=1) / x.shape[1] if x.ndim == 2 else x
    n = len(x)
    reps = max(2, int(math.ceil(16384 / n)) + 1)
    tiled = np.tile(x, reps)
    freqs, psd = signal.welch(tiled, fs=rate, window="hann", nperseg=min(8192, len(tiled)), scaling="density")
    out_freqs = freqs * pitch
    passed = out_freqs < output_rate / 2
    # Density per hertz of the source; pitching spreads it over pitch times the band, same power.
    power = float(np.sum(psd[passed] * k_weighting_power(output_rate, out_freqs[passed])) * (freqs[1] - freqs[0]))
    return lufs(power) + gain_db


def main(paths):
    from .audio import read_sound
    for path in paths:
        rate, samples = read_sound(path)
        print(f"{integrated(samples, rate):7.2f} LUFS  {path}")


if __name__ == "__main__":
    main(sys.argv[1:])
