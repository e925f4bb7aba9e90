"""Signal building blocks for the sound synthesizer: plain Python lists of floats
(full scale = 1.0), filters from the audio-EQ cookbook, and WAVE writing.

Loops are made seamless by construction: every partial of a loop is a whole
number of cycles over the loop, noise is generated once per loop and filtered
circularly (the filter runs over the loop several times and only its last,
settled pass is kept, which is the periodic steady state), and events that run
past the loop's end wrap around to its start.
"""
import array
import math
import sys
import wave

TAU = 2.0 * math.pi


def zeros(n):
    return [0.0] * n


def mix_into(target, source, start=0, gain=1.0, wrap=False):
    """Adds source into target at start; with wrap, what runs past the end
    continues at the beginning (for loops)."""
    n = len(target)
    for i, s in enumerate(source):
        j = start + i
        if j >= n or j < 0:
            if not wrap:
                continue
            j %= n
        target[j] += s * gain


def scale(samples, gain):
    return [s * gain for s in samples]


def add(*signals):
    return [sum(values) for values in zip(*signals)]


def peak(samples):
    return max(abs(s) for s in samples) if samples else 0.0


def normalise(samples, level):
    top = peak(samples)
    return scale(samples, level / top) if top > 0 else samples


def white(n, rng):
    return [rng.uniform(-1.0, 1.0) for _ in range(n)]


# Biquad coefficients (b0, b1, b2, a1, a2), normalised by a0.
def _biquad(b0, b1, b2, a0, a1, a2):
    return (b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0)


def lowpass(rate, freq, q=0.7071):
    w = TAU * min(freq, rate * 0.49) / rate
    alpha = math.sin(w) / (2 * q)
    c = math.cos(w)
    return _biquad((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha)


def highpass(rate, freq, q=0.7071):
    w = TAU * min(freq, rate * 0.49) / rate
    alpha = math.sin(w) / (2 * q)
    c = math.cos(w)
    return _biquad((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha)


def bandpass(rate, freq, q):
    """Band-pass with 0 dB gain at the centre."""
    w = TAU * min(freq, rate * 0.49) / rate
    alpha = math.sin(w) / (2 * q)
    c = math.cos(w)
    return _biquad(alpha, 0.0, -alpha, 1 + alpha, -2 * c, 1 - alpha)


def peaking(rate, freq, q, gain_db):
    a = 10 ** (gain_db / 40)
    w = TAU * min(freq, rate * 0.49) / rate
    alpha = math.sin(w) / (2 * q)
    c = math.cos(w)
    return _biquad(1 + alpha * a, -2 * c, 1 - alpha * a, 1 + alpha / a, -2 * c, 1 - alpha / a)


def _run(coefficients, x, state):
    b0, b1, b2, a1, a2 = coefficients
    z1, z2 = state
    y = [0.0] * len(x)
    for i, v in enumerate(x):
        out = b0 * v + z1
        z1 = b1 * v - a1 * out + z2
        z2 = b2 * v - a2 * out
        y[i] = out
    return y, (z1, z2)


def filt(coefficients, x):
    return _run(coefficients, x, (0.0, 0.0))[0]


def filt_loop(coefficients, x, passes=3):
    """Circular filtering: the periodic steady state of the filter fed with x
    repeated forever, so the result loops without a seam."""
    state = (0.0, 0.0)
    y = x
    for _ in range(passes):
        y, state = _run(coefficients, x, state)
    return y


def chain(x, filters, loop=False, passes=3):
    for coefficients in filters:
        x = filt_loop(coefficients, x, passes) if loop else filt(coefficients, x)
    return x


def one_pole_smooth(x, rate, freq, loop=False):
    """First-order low-pass, for envelopes."""
    k = 1.0 - math.exp(-TAU * freq / rate)
    y = [0.0] * len(x)
    level = 0.0
    for _ in range(3 if loop else 1):
        for i, v in enumerate(x):
            level += k * (v - level)
            y[i] = level
    return y


def varying_lowpass(x, cutoffs, rate, loop=False):
    """One-pole low-pass whose cutoff (Hz) changes per sample."""
    y = [0.0] * len(x)
    level = 0.0
    ks = [1.0 - math.exp(-TAU * c / rate) for c in cutoffs]
    for _ in range(3 if loop else 1):
        for i, v in enumerate(x):
            level += ks[i] * (v - level)
            y[i] = level
    return y


def decay_envelope(n, rate, attack, decay):
    """Linear attack over attack seconds, then exponential decay with time constant decay."""
    a = max(1, int(attack * rate))
    out = [0.0] * n
    for i in range(n):
        out[i] = i / a if i < a else math.exp(-(i - a) / (decay * rate))
    return out


def fade(samples, rate, fade_in=0.0, fade_out=0.0):
    out = list(samples)
    n = len(out)
    a = int(fade_in * rate)
    b = int(fade_out * rate)
    for i in range(min(a, n)):
        out[i] *= 0.5 - 0.5 * math.cos(math.pi * i / a)
    for i in range(min(b, n)):
        out[n - 1 - i] *= 0.5 - 0.5 * math.cos(math.pi * i / b)
    return out


def ring(rate, freq, tau, length, phase=0.0):
    """A decaying sine: one mode of a struck object."""
    n = int(length * rate)
    w = TAU * freq / rate
    k = 1.0 / (tau * rate)
    return [math.sin(w * i + phase) * math.exp(-i * k) for i in range(n)]


def harmonic_tone(n, rate, partials, phases=None):
    """Sum of sines; partials = [(frequency, amplitude)]. For a loop of n samples
    each frequency must be a multiple of rate / n."""
    out = [0.0] * n
    for index, (freq, amp) in enumerate(partials):
        w = TAU * freq / rate
        p = phases[index] if phases else 0.0
        for i in range(n):
            out[i] += amp * math.sin(w * i + p)
    return out


def loop_frequency(rate, n, approximate):
    """The nearest frequency to approximate that fits a whole number of cycles into n samples."""
    base = rate / n
    return max(1, round(approximate / base)) * base


def write_wave(path, channels, rate, bits, frames):
    """frames: one list per channel (full scale 1.0). 8-bit is unsigned PCM."""
    length = len(frames[0])
    if bits == 8:
        data = bytearray(length * channels)
        for i in range(length):
            for c in range(channels):
                v = int(round(frames[c][i] * 127.0)) + 128
                data[i * channels + c] = max(1, min(254, v))
        payload = bytes(data)
    else:
        data = array.array("h", [0] * (length * channels))
        for i in range(length):
            for c in range(channels):
                v = int(round(frames[c][i] * 32767.0))
                data[i * channels + c] = max(-32766, min(32766, v))
        if sys.byteorder == "big":
            data.byteswap()
        payload = data.tobytes()
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(bits // 8)
        w.setframerate(rate)
        w.writeframes(payload)
