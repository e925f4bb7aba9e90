"""The menu theme (a 16-bar piece in A minor at 120 beats a minute that loops
seamlessly: notes that ring past the end continue at the start) and the
chime of the sound logo."""
import math

from . import dsp

BPM = 120
BARS = 16

# Chord of each bar: (bass root as a MIDI note, triad as MIDI notes).
AM = (45, (57, 60, 64))
F = (41, (53, 57, 60))
C = (48, (55, 60, 64))
G = (43, (55, 59, 62))
E = (40, (56, 59, 64))
PROGRESSION = [AM, F, C, G, AM, F, C, G, AM, F, G, E, AM, F, G, E]

# Melody: (beat from the start of the piece, length in beats, MIDI note).
MELODY_A = [(0, 1, 76), (1, 0.5, 81), (1.5, 0.5, 79), (2, 1, 76), (3, 0.5, 72), (3.5, 0.5, 74),
            (4, 1.5, 72), (5.5, 0.5, 69), (6, 1, 72), (7, 1, 77)]
MELODY = (
    [(16 + b, d, n) for b, d, n in MELODY_A]
    + [(24, 1, 76), (25, 0.5, 79), (25.5, 0.5, 76), (26, 1, 72), (27, 0.5, 74), (27.5, 0.5, 76),
       (28, 2, 74), (30, 1, 71), (31, 1, 67)]
    + [(32, 1.5, 81), (33.5, 0.5, 83), (34, 1, 84), (35, 0.5, 83), (35.5, 0.5, 81),
       (36, 1, 81), (37, 1, 77), (38, 1.5, 84), (39.5, 0.5, 81),
       (40, 1, 83), (41, 0.5, 86), (41.5, 0.5, 83), (42, 1, 79), (43, 0.5, 81), (43.5, 0.5, 83),
       (44, 2, 80), (46, 1, 76), (47, 1, 71)]
    + [(48 + b, d, n) for b, d, n in MELODY_A]
    + [(56, 1, 74), (57, 0.5, 79), (57.5, 0.5, 77), (58, 1, 74), (59, 0.5, 71), (59.5, 0.5, 74),
       (60, 3, 76), (63, 1, 68)]
)
# Bass line of one bar in eighths: semitones above the root.
BASS_PATTERN = [0, 0, 12, 0, 0, 12, 0, 7]


def hz(note):
    return 440.0 * 2 ** ((note - 69) / 12)


def _blep(t, dt):
    """Polynomial band-limited step correction (removes most aliasing of the
    jumps of naive saw and pulse waves)."""
    if t < dt:
        t /= dt
        return t + t - t * t - 1.0
    if t > 1.0 - dt:
        t = (t - 1.0) / dt
        return t * t + t + t + 1.0
    return 0.0


def saw(rate, freq, n, detune=1.0):
    out = [0.0] * n
    phase = 0.0
    dt = freq * detune / rate
    for i in range(n):
        out[i] = 2.0 * phase - 1.0 - _blep(phase, dt)
        phase += dt
        if phase >= 1.0:
            phase -= 1.0
    return out


def pulse(rate, freq, n, width, vibrato_hz=5.5, vibrato_depth=0.0, vibrato_delay=0.12):
    out = [0.0] * n
    phase = 0.0
    for i in range(n):
        t = i / rate
        depth = vibrato_depth * min(1.0, max(0.0, (t - vibrato_delay) / 0.2))
        dt = freq * (1.0 + depth * math.sin(dsp.TAU * vibrato_hz * t)) / rate
        value = (1.0 if phase < width else -1.0) + _blep(phase, dt)
        shifted = phase + 1.0 - width
        if shifted >= 1.0:
            shifted -= 1.0
        # A pulse of this width averages 2 width - 1: taken off, so the wave has no DC.
        out[i] = value - _blep(shifted, dt) - (2.0 * width - 1.0)
        phase += dt
        if phase >= 1.0:
            phase -= 1.0
    return out


def envelope(rate, n, attack, release_start, release):
    out = [0.0] * n
    for i in range(n):
        t = i / rate
        a = min(1.0, t / attack) if attack > 0 else 1.0
        r = 1.0 if t < release_start else max(0.0, 1.0 - (t - release_start) / release)
        out[i] = a * r
    return out


def kick(rate):
    n = int(0.35 * rate)
    out = [0.0] * n
    phase = 0.0
    for i in range(n):
        t = i / rate
        phase += dsp.TAU * (48.0 + 110.0 * math.exp(-t / 0.03)) / rate
        out[i] = math.sin(phase) * math.exp(-t / 0.12)
    return out


def snare(rate, rng):
    n = int(0.25 * rate)
    noise = dsp.chain(dsp.white(n, rng), [dsp.bandpass(rate, 2200.0, 0.8)])
    return [0.9 * noise[i] * math.exp(-i / (0.07 * rate))
            + 0.5 * math.sin(dsp.TAU * 190.0 * i / rate) * math.exp(-i / (0.04 * rate)) for i in range(n)]


def hat(rate, rng, decay):
    n = int(decay * 5 * rate)
    noise = dsp.chain(dsp.white(n, rng), [dsp.highpass(rate, 7000.0)])
    return [noise[i] * math.exp(-i / (decay * rate)) for i in range(n)]


def theme(rate, rng):
    beat = 60.0 / BPM
    beat_n = int(round(beat * rate))
    total = beat_n * 4 * BARS
    left = dsp.zeros(total)
    right = dsp.zeros(total)

    def both(signal, start, gain, pan=0.0):
        # Constant-power pan, -1 left to +1 right.
        angle = (pan + 1.0) * math.pi / 4
        dsp.mix_into(left, signal, start, gain * math.cos(angle), wrap=True)
        dsp.mix_into(right, signal, start, gain * math.sin(angle), wrap=True)

    # Drums: kick on 1 and 3 (and the "and" of 3 every second bar), snare on
    # 2 and 4, hi-hat eighths with the off-beats open. The first bar's drums
    # are the same as every other bar's, so the loop keeps its groove.
    k = kick(rate)
    s = snare(rate, rng)
    closed = hat(rate, rng, 0.02)
    opened = hat(rate, rng, 0.06)
    for bar in range(BARS):
        start = bar * 4 * beat_n
        both(k, start, 0.9)
        both(k, start + 2 * beat_n, 0.9)
        if bar % 2 == 1:
            both(k, start + 2 * beat_n + beat_n // 2, 0.6)
        both(s, start + beat_n, 0.45, -0.1)
        both(s, start + 3 * beat_n, 0.45, -0.1)
        if bar % 4 == 3:
            both(s, start + 3 * beat_n + beat_n // 2, 0.25, -0.1)
        for eighth in range(8):
            both(opened if eighth % 2 else closed, start + eighth * beat_n // 2, 0.16 if eighth % 2 else 0.1, 0.35)

    # Bass: a plucked saw, low-passed with a falling cutoff.
    eighth_n = beat_n // 2
    for bar, (root, _) in enumerate(PROGRESSION):
        for step, interval in enumerate(BASS_PATTERN):
            note = hz(root + interval)
            m = int(eighth_n * 0.95)
            raw = saw(rate, note, m)
            cut = [200.0 + 1400.0 * math.exp(-i / (0.05 * rate)) for i in range(m)]
            tone = dsp.varying_lowpass(dsp.varying_lowpass(raw, cut, rate), cut, rate)
            env = envelope(rate, m, 0.004, m / rate - 0.03, 0.03)
            both([a * b for a, b in zip(tone, env)], bar * 4 * beat_n + step * eighth_n, 0.75)

    # Pad: the chord on two slightly detuned saws, one each side, soft and dark.
    bar_n = 4 * beat_n
    for bar, (_, triad) in enumerate(PROGRESSION):
        m = bar_n + int(0.4 * rate)
        env = envelope(rate, m, 0.25, bar_n / rate, 0.4)
        for side, detune in ((-0.8, 0.997), (0.8, 1.003)):
            voice = dsp.zeros(m)
            for note in triad:
                wave = saw(rate, hz(note), m, detune)
                voice = [a + b for a, b in zip(voice, wave)]
            voice = dsp.chain(voice, [dsp.lowpass(rate, 1300.0), dsp.lowpass(rate, 1800.0)])
            both([a * b for a, b in zip(voice, env)], bar * bar_n, 0.07, side)

    # Lead: a soft pulse wave with delayed vibrato, and a ping-pong echo of
    # a dotted eighth.
    lead = dsp.zeros(total)
    for start_beat, length, note in MELODY:
        m = int((length * beat - 0.02) * rate)
        tone = pulse(rate, hz(note), m, 0.35, vibrato_depth=0.006)
        tone = dsp.chain(tone, [dsp.lowpass(rate, 2600.0)])
        env = envelope(rate, m, 0.012, m / rate - 0.06, 0.06)
        dsp.mix_into(lead, [a * b for a, b in zip(tone, env)], int(start_beat * beat_n), wrap=True)
    echo = int(0.75 * beat_n)
    both(lead, 0, 0.32, 0.0)
    both(lead, echo, 0.12, -0.7)
    both(lead, 2 * echo, 0.06, 0.7)

    # No DC and no sub-audible rumble: a circular high-pass keeps the loop seamless.
    left = dsp.chain(left, [dsp.highpass(rate, 20.0)], loop=True, passes=2)
    right = dsp.chain(right, [dsp.highpass(rate, 20.0)], loop=True, passes=2)
    top = max(dsp.peak(left), dsp.peak(right))
    return dsp.scale(left, 0.8 / top), dsp.scale(right, 0.8 / top)


def bell(rate, freq, seconds):
    n = int(seconds * rate)
    out = [0.0] * n
    # Partials of a small bell, relative to its pitch, with their decay times.
    for ratio, amp, decay in ((1.0, 1.0, 1.2), (2.0, 0.5, 0.8), (2.76, 0.35, 0.5), (5.4, 0.2, 0.25), (8.93, 0.1, 0.12)):
        f = freq * ratio
        if f > rate * 0.45:
            continue
        for i in range(n):
            t = i / rate
            out[i] += amp * math.sin(dsp.TAU * f * t) * math.exp(-t / decay) * min(1.0, t / 0.002)
    return out


def logo_chime(rate, rng):
    """Three rising bell notes over a soft swelling chord; ends in silence."""
    seconds = 2.6
    n = int(seconds * rate)
    out = dsp.zeros(n)
    for k, note in enumerate((76, 83, 88)):
        dsp.mix_into(out, bell(rate, hz(note), seconds), int(k * 0.16 * rate), 0.5)
    m = n
    swell = dsp.zeros(m)
    for note in (64, 71, 76):
        swell = [a + b for a, b in zip(swell, saw(rate, hz(note), m))]
    swell = dsp.chain(swell, [dsp.lowpass(rate, 1500.0)])
    env = [min(1.0, (i / rate) / 0.6) * max(0.0, 1.0 - (i / rate) / seconds) ** 2 for i in range(m)]
    dsp.mix_into(out, [a * b for a, b in zip(swell, env)], 0, 0.05)
    return dsp.fade(dsp.normalise(out, 0.8), rate, 0.0, 0.2)
