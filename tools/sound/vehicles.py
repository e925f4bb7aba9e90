"""Vehicle sounds: engine and throttle loops, engine starts, horns, tyre squeal
and the rolling sounds of the three surfaces.

An engine is a train of exhaust pulses, one per cylinder firing, fed through
the resonances of its exhaust and a band of combustion noise that follows the
pulses. The game pitches an engine loop by playback rate (idle to about twice
the top frequency of the car), so the loop holds a whole number of engine
cycles and everything in it is periodic over the loop: pulses that run past
the end wrap round, filters run circularly.
"""
import math

from . import dsp


class EngineVoice:
    def __init__(self, cylinders, offsets, amplitudes, pulse_ms, body_hz, resonances,
                 noise_gain, noise_hz, noise_q, noise_ms, jitter=0.08, timing=0.004,
                 knock_gain=0.0, knock_hz=2500.0, whine=(), body_gain=0.6, muffler_hz=2400.0,
                 wander=0.06, mechanical=()):
        self.cylinders = cylinders
        self.offsets = offsets          # firing points as fractions of one engine cycle
        self.amplitudes = amplitudes    # pulse strength per cylinder (uneven banks, twins)
        self.pulse_ms = pulse_ms        # time constant of one exhaust pulse
        self.body_hz = body_hz          # low-pass of the direct pulse path
        self.body_gain = body_gain
        self.muffler_hz = muffler_hz    # final low-pass
        self.resonances = resonances    # exhaust resonances: (Hz, Q, gain)
        self.noise_gain = noise_gain
        self.noise_hz = noise_hz
        self.noise_q = noise_q
        self.noise_ms = noise_ms        # how long combustion noise lasts after a firing
        self.jitter = jitter            # cycle-to-cycle variation of pulse strength
        self.timing = timing            # variation of firing time, fraction of a cycle
        self.knock_gain = knock_gain    # diesel clatter
        self.knock_hz = knock_hz
        self.whine = whine              # mechanical partials: (multiple of cycle rate, amplitude)
        self.wander = wander            # slow cycle-to-cycle wander of combustion strength
        self.mechanical = mechanical    # steady mechanical noise bands: (Hz, Q, level re the peak)


def even_firing(cylinders):
    return [k / cylinders for k in range(cylinders)]


def _add_pulse(target, start, tau, amp, loop, length_factor=8.0):
    """p(t) = (t / tau) e^(1 - t / tau): a smooth exhaust pulse peaking at t = tau."""
    n = len(target)
    first = int(math.floor(start))
    frac = start - first
    count = int(length_factor * tau) + 2
    for k in range(1, count):
        t = k - frac
        j = first + k
        if j >= n:
            if not loop:
                break
            j %= n
        target[j] += amp * (t / tau) * math.exp(1.0 - t / tau)


def firing_events(voice, cycle_starts, rng, strength=None):
    """(time in samples, amplitude) of every firing; cycle_starts lists the
    start and length of each engine cycle in samples."""
    events = []
    for index, (start, length) in enumerate(cycle_starts):
        gain = strength[index] if strength else 1.0
        for cylinder, offset in enumerate(voice.offsets):
            t = start + (offset + rng.gauss(0.0, voice.timing)) * length
            amp = voice.amplitudes[cylinder] * gain * max(0.2, 1.0 + rng.gauss(0.0, voice.jitter))
            events.append((t, amp))
    return events


def render_engine(rate, n, events, voice, rng, loop):
    excitation = dsp.zeros(n)
    envelope = dsp.zeros(n)
    knocks = dsp.zeros(n)
    tau = voice.pulse_ms * 0.001 * rate
    noise_tau = voice.noise_ms * 0.001 * rate
    for t, amp in events:
        if not loop and (t < 0 or t >= n):
            continue
        t = t % n if loop else t
        _add_pulse(excitation, t, tau, amp, loop)
        _add_pulse(envelope, t, noise_tau, amp, loop, 6.0)
        if voice.knock_gain:
            _add_pulse(knocks, t + tau * 0.5, 0.00025 * rate, amp, loop, 10.0)
    out = dsp.scale(dsp.chain(excitation, [dsp.lowpass(rate, voice.body_hz)], loop), voice.body_gain)
    for freq, q, gain in voice.resonances:
        part = dsp.chain(excitation, [dsp.bandpass(rate, freq, q)], loop)
        out = [a + gain * b for a, b in zip(out, part)]
    noise = dsp.white(n, rng)
    combustion = [a * b for a, b in zip(noise, envelope)]
    combustion = dsp.chain(combustion, [dsp.bandpass(rate, voice.noise_hz, voice.noise_q)], loop)
    out = [a + voice.noise_gain * b for a, b in zip(out, combustion)]
    if voice.knock_gain:
        clatter = [a * b for a, b in zip(dsp.white(n, rng), knocks)]
        clatter = dsp.chain(clatter, [dsp.bandpass(rate, voice.knock_hz, 1.5)], loop)
        out = [a + voice.knock_gain * b for a, b in zip(out, clatter)]
    # Pulses are one-sided: remove the constant part and the sub-audible rumble;
    # the muffler takes the edge off what the game pitches up several times.
    return dsp.chain(out, [dsp.highpass(rate, 18.0), dsp.lowpass(rate, voice.muffler_hz, 0.6)], loop)


def cycle_wander(cycles, depth, rng):
    """Strength of each cycle: a slow random wander around 1, periodic over
    the loop (no cycle is a copy of another, and the loop point has no jump)."""
    raw = [rng.gauss(0.0, 1.0) for _ in range(cycles)]
    kernel = [1.0, 2.0, 3.0, 2.0, 1.0]
    smooth = [sum(k * raw[(c + j - 2) % cycles] for j, k in enumerate(kernel)) for c in range(cycles)]
    top = max(abs(v) for v in smooth) or 1.0
    return [1.0 + depth * v / top for v in smooth]


def mechanical_floor(rate, n, cycles, voice, rng):
    """Valve train, chains and gears: steady noise bands that fill the gaps
    between the firings, a little louder on each firing's stroke."""
    out = dsp.zeros(n)
    cycle_hz = rate * cycles / n
    for freq, q, gain in voice.mechanical:
        band = dsp.normalise(dsp.chain(dsp.white(n, rng), [dsp.bandpass(rate, freq, q)], loop=True), 1.0)
        for i in range(n):
            phase = dsp.TAU * cycle_hz * i / rate
            out[i] += gain * band[i] * (0.8 + 0.2 * math.cos(phase * voice.cylinders))
    return out


def engine_loop(rate, n, cycles, voice, rng, whine_gain=1.0):
    length = n / cycles
    strength = cycle_wander(cycles, voice.wander, rng) if voice.wander else None
    events = firing_events(voice, [(c * length, length) for c in range(cycles)], rng, strength)
    out = render_engine(rate, n, events, voice, rng, loop=True)
    if voice.mechanical:
        top = dsp.peak(out)
        floor = mechanical_floor(rate, n, cycles, voice, rng)
        out = [a + top * b for a, b in zip(out, floor)]
    cycle_hz = rate * cycles / n
    partials = [(cycle_hz * multiple, amp * whine_gain) for multiple, amp in voice.whine]
    if partials:
        top = dsp.peak(out)
        whine = dsp.harmonic_tone(n, rate, partials, [rng.uniform(0, dsp.TAU) for _ in partials])
        out = [a + top * b for a, b in zip(out, whine)]
    return out


# The built-in engines. Firing rate at playback pitch 1 (the recorded speed):
# car1 35.7 Hz (idle at 22050 Hz playback), car2 45.2 Hz, car3 114 Hz (played at
# a quarter of its rate at idle), car4 66.7 Hz, cycle1 two uneven pulses per
# 9.2 Hz cycle, cycle2 45.5 Hz.
VOICES = {
    "car1": EngineVoice(4, even_firing(4), [1.0, 0.93, 0.97, 0.9], 0.6, 300.0,
                        [(110.0, 2.0, 0.7), (320.0, 2.5, 0.9), (850.0, 3.0, 0.55), (2000.0, 3.0, 0.2)],
                        0.35, 750.0, 0.8, 5.0, whine=((24, 0.006),)),
    "car2": EngineVoice(6, even_firing(6), [1.0, 0.95, 0.9, 1.0, 0.92, 0.97], 0.5, 350.0,
                        [(140.0, 2.0, 0.7), (400.0, 3.0, 0.9), (1100.0, 3.5, 0.6), (2600.0, 3.0, 0.25)],
                        0.3, 1000.0, 0.8, 4.0, whine=((36, 0.008),)),
    # car3 is heard at a quarter of its recorded rate at idle, so its sample
    # is bright: idle brings it down to a muffled diesel clatter.
    "car3": EngineVoice(4, even_firing(4), [1.0, 0.9, 0.95, 0.88], 0.3, 500.0,
                        [(300.0, 2.0, 0.6), (900.0, 2.5, 0.9), (2200.0, 3.0, 0.6), (4500.0, 3.0, 0.3)],
                        0.35, 2500.0, 0.8, 2.0, jitter=0.1, knock_gain=1.2, knock_hz=5000.0, muffler_hz=7000.0),
    # Cross-plane V8: each bank fires unevenly, which gives the burble.
    "car4": EngineVoice(8, [0.0, 0.118, 0.25, 0.382, 0.5, 0.618, 0.75, 0.882],
                        [1.0, 0.72, 0.9, 0.68, 0.97, 0.75, 0.86, 0.7], 0.5, 400.0,
                        [(160.0, 2.0, 0.7), (480.0, 3.0, 0.9), (1300.0, 3.5, 0.55), (3000.0, 3.0, 0.2)],
                        0.35, 1200.0, 1.0, 3.0, jitter=0.09, timing=0.006, wander=0.12,
                        mechanical=((1800.0, 1.0, 0.015),)),
    # V-twin: two firings 315 and 405 degrees of crank apart.
    "cycle1": EngineVoice(2, [0.0, 0.4375], [1.0, 0.9], 0.8, 250.0,
                          [(90.0, 2.0, 0.8), (260.0, 2.5, 0.9), (700.0, 3.0, 0.5), (1800.0, 3.0, 0.2)],
                          0.4, 700.0, 0.8, 7.0, jitter=0.1, timing=0.006,
                          mechanical=((2200.0, 1.2, 0.05), (650.0, 1.5, 0.045)), whine=((23, 0.004),)),
    "cycle2": EngineVoice(4, even_firing(4), [1.0, 0.96, 0.98, 0.94], 0.4, 450.0,
                          [(170.0, 2.5, 0.7), (520.0, 3.0, 0.9), (1500.0, 3.5, 0.6), (3200.0, 3.0, 0.25)],
                          0.3, 1500.0, 1.0, 3.0, jitter=0.05, whine=((16, 0.01), (32, 0.006))),
}

# Throttle loops: the same engines under load, heard through the intake.
THROTTLE_VOICES = {
    "car1": EngineVoice(4, even_firing(4), [1.0, 0.95, 0.98, 0.93], 1.2, 500.0,
                        [(260.0, 1.5, 0.8), (700.0, 2.5, 0.7), (1600.0, 3.0, 0.35)],
                        1.3, 500.0, 0.7, 9.0, jitter=0.12),
    "car2": EngineVoice(6, even_firing(6), [1.0, 0.95, 0.92, 1.0, 0.94, 0.97], 1.0, 600.0,
                        [(300.0, 1.5, 0.8), (850.0, 2.5, 0.7), (2000.0, 3.0, 0.35)],
                        1.2, 650.0, 0.7, 7.0, jitter=0.12),
}


def engine(name, rate, n, cycles, rng):
    return engine_loop(rate, n, cycles, VOICES[name], rng)


def throttle(name, rate, n, cycles, rng):
    return engine_loop(rate, n, cycles, THROTTLE_VOICES[name], rng)


def engine_start(name, rate, seconds, crank_seconds, profile, idle_cycle_hz, rng):
    """Starter motor, then the engine catches, revs and settles to idle.
    profile: [(time, engine cycles per second)], linear in between, from the
    moment the engine catches; the last value should be the idle rate of the
    engine loop so that the loop takes over without a jump."""
    voice = VOICES[name]
    n = int(seconds * rate)
    out = dsp.zeros(n)
    # Starter: a geared motor whine whose speed sags on every compression,
    # with the engine turning over at about 3.3 cycles a second.
    crank_n = int((crank_seconds + 0.08) * rate)
    crank_cycle = 3.3
    phase = 0.0
    motor_phase = 0.0
    starter = dsp.zeros(crank_n)
    for i in range(crank_n):
        t = i / rate
        compression = 0.5 + 0.5 * math.cos(dsp.TAU * crank_cycle * voice.cylinders / 2 * t)
        speed = 1.0 - 0.25 * compression
        motor_phase += dsp.TAU * 260.0 * speed / rate
        phase += dsp.TAU * crank_cycle * speed / rate
        level = min(1.0, t / 0.03) * (0.6 + 0.4 * compression)
        starter[i] = level * (math.sin(motor_phase) * 0.5 + math.sin(2 * motor_phase) * 0.3
                              + math.sin(3 * motor_phase + 0.5) * 0.15)
    starter = dsp.chain(starter, [dsp.bandpass(rate, 800.0, 0.6)])
    grind = dsp.chain(dsp.white(crank_n, rng), [dsp.bandpass(rate, 2200.0, 2.0)])
    for i in range(crank_n):
        t = i / rate
        tail = max(0.0, min(1.0, (crank_seconds + 0.08 - t) / 0.08))
        starter[i] = (starter[i] * 1.8 + grind[i] * 0.1) * tail
    # Engine cycles after the catch, following the profile.
    cycles = []
    t = crank_seconds
    while t < seconds:
        rel = t - crank_seconds
        hz = profile[-1][1]
        for (t0, h0), (t1, h1) in zip(profile, profile[1:]):
            if t0 <= rel <= t1:
                hz = h0 + (h1 - h0) * (rel - t0) / (t1 - t0)
                break
        length = rate / hz
        cycles.append((t * rate, length))
        t += 1.0 / hz
    strength = [min(1.0, 0.55 + 0.15 * k) for k in range(len(cycles))]
    events = firing_events(voice, cycles, rng, strength)
    running = render_engine(rate, n, events, voice, rng, loop=False)
    running = dsp.normalise(running, 1.0)
    starter = dsp.normalise(starter, 0.45)
    dsp.mix_into(out, starter)
    for i in range(n):
        out[i] += running[i]
    return dsp.fade(out, rate, 0.005, 0.1)


def horn(rate, n, tones, formants, rng):
    """A buzzing horn: each tone a band-limited rich wave, coloured by the
    horn's resonances. All partials are whole cycles of the loop."""
    out = dsp.zeros(n)
    for base in tones:
        freq = dsp.loop_frequency(rate, n, base)
        partials = []
        k = 1
        while freq * k < min(rate * 0.45, 6000.0):
            partials.append((freq * k, 1.0 / k ** 0.8))
            k += 1
        tone = dsp.harmonic_tone(n, rate, partials, [rng.uniform(0, dsp.TAU) for _ in partials])
        out = [a + b for a, b in zip(out, tone)]
    filtered = dsp.zeros(n)
    for freq, q, gain in formants:
        part = dsp.chain(out, [dsp.bandpass(rate, freq, q)], loop=True)
        filtered = [a + gain * b for a, b in zip(filtered, part)]
    return filtered


def loop_wander(rate, n, rng, harmonics=6, lowest=1):
    """A smooth random curve in -1..1, periodic over the loop: the sum of
    the loop's lowest harmonics with random amplitudes and phases."""
    base = rate / n
    parts = [(rng.uniform(0.3, 1.0) / k, k * base, rng.uniform(0, dsp.TAU)) for k in range(lowest, lowest + harmonics)]
    curve = [sum(a * math.sin(dsp.TAU * f * i / rate + p) for a, f, p in parts) for i in range(n)]
    return dsp.normalise(curve, 1.0)


def tyre_squeal(rate, n, rng):
    """Rubber stick-slip: a whistle whose pitch wanders irregularly, with a
    fast wobble and flutter and a hiss; nothing in it repeats inside the loop."""
    base = rate / n
    carrier = dsp.loop_frequency(rate, n, 950.0)
    wobble = round(10.0 / base) * base       # pitch wobble, about 10 Hz
    flutter = round(28.0 / base) * base      # stick-slip flutter, about 28 Hz
    drift = loop_wander(rate, n, rng)        # slow, irregular pitch drift
    depth = loop_wander(rate, n, rng, 5, 3)  # the wobble's depth changes too
    loudness = loop_wander(rate, n, rng, 8, 2)
    # The drift enters as phase, a whole number of loop harmonics, so it stays periodic.
    out = dsp.zeros(n)
    for i in range(n):
        t = i / rate
        p = dsp.TAU * carrier * t + 9.0 * drift[i] + (2.6 + 1.2 * depth[i]) * math.sin(dsp.TAU * wobble * t) \
            + 0.5 * math.sin(dsp.TAU * flutter * t + 1.0)
        amp = 1.0 + 0.2 * loudness[i]
        out[i] = amp * (math.sin(p) + 0.3 * math.sin(2 * p + 0.4) + 0.1 * math.sin(3 * p + 1.1))
    hiss = dsp.chain(dsp.white(n, rng), [dsp.bandpass(rate, 2200.0, 1.0)], loop=True)
    return [a + 0.35 * b for a, b in zip(out, hiss)]


def asphalt(rate, n, rng):
    """Tyre roar: low road noise and the hum of the tread pattern (its pitch,
    like the loop's, is proportional to speed), with the slow unevenness of
    the road surface."""
    roar = dsp.chain(dsp.white(n, rng), [dsp.lowpass(rate, 420.0), dsp.peaking(rate, 220.0, 1.2, 6.0),
                                         dsp.highpass(rate, 40.0)], loop=True)
    tread = dsp.loop_frequency(rate, n, 95.0)
    hum = dsp.harmonic_tone(n, rate, [(tread, 1.0), (2 * tread, 0.5), (3 * tread, 0.2)])
    road = loop_wander(rate, n, rng, 8, 2)
    top = dsp.peak(roar)
    return [(a + 0.18 * top * b) * (1.0 + 0.12 * c) for a, b, c in zip(roar, hum, road)]


def gravel(rate, n, rng):
    """Stones crunching under the tyres: many short resonant grains over a rumble."""
    out = dsp.chain(dsp.white(n, rng), [dsp.lowpass(rate, 300.0), dsp.highpass(rate, 40.0)], loop=True)
    out = dsp.normalise(out, 0.35)
    grains = int(260 * n / rate)
    for _ in range(grains):
        start = rng.randrange(n)
        freq = rng.uniform(380.0, 1800.0)
        tau = rng.uniform(0.002, 0.008)
        amp = rng.expovariate(1.0) * 0.12
        grain = dsp.ring(rate, freq, tau, tau * 5, rng.uniform(0, dsp.TAU))
        dsp.mix_into(out, grain, start, amp, wrap=True)
    return dsp.chain(out, [dsp.highpass(rate, 30.0)], loop=True)


def water(rate, n, rng):
    """Spray and slosh, with bubbles."""
    base = rate / n
    spray = dsp.chain(dsp.white(n, rng), [dsp.bandpass(rate, 900.0, 0.6)], loop=True)
    slosh = dsp.chain(dsp.white(n, rng), [dsp.lowpass(rate, 220.0), dsp.highpass(rate, 40.0)], loop=True)
    slosh = dsp.normalise(slosh, 1.0)
    spray = dsp.normalise(spray, 1.0)
    out = dsp.zeros(n)
    for i in range(n):
        t = i / rate
        a = 0.7 + 0.3 * math.sin(dsp.TAU * 3 * base * t) * math.sin(dsp.TAU * 5 * base * t + 0.7)
        b = 0.7 + 0.3 * math.sin(dsp.TAU * 2 * base * t + 2.0)
        out[i] = 0.5 * a * spray[i] + 0.45 * b * slosh[i]
    for _ in range(int(90 * n / rate)):
        start = rng.randrange(n)
        f0 = rng.uniform(600.0, 1500.0)
        tau = rng.uniform(0.006, 0.015)
        length = int(tau * 5 * rate)
        bubble = [math.sin(dsp.TAU * f0 * (i / rate) * (1 + 0.15 * i / length))
                  * math.exp(-i / (tau * rate)) for i in range(length)]
        dsp.mix_into(out, bubble, start, rng.uniform(0.05, 0.2), wrap=True)
    return out
