"""Impacts, wipers, the menu click, rain and the three ambiences."""
import math

from . import dsp


def thump(rate, seconds, start_hz, end_hz, decay):
    """A heavy body blow: a sine falling in pitch under a fast decay."""
    n = int(seconds * rate)
    out = dsp.zeros(n)
    phase = 0.0
    for i in range(n):
        t = i / rate
        freq = end_hz + (start_hz - end_hz) * math.exp(-t / 0.04)
        phase += dsp.TAU * freq / rate
        out[i] = math.sin(phase) * math.exp(-t / decay) * min(1.0, t / 0.002)
    return out


def noise_burst(rate, seconds, decay, filters, rng):
    n = int(seconds * rate)
    env = dsp.decay_envelope(n, rate, 0.001, decay)
    noise = [a * b for a, b in zip(dsp.white(n, rng), env)]
    return dsp.chain(noise, filters)


def metal(rate, seconds, hits, modes, rng):
    """Sheet metal: a bank of resonant modes struck by short noise bursts.
    hits: [(time, amplitude)]; modes: [(Hz, decay seconds, gain)]."""
    n = int(seconds * rate)
    strikes = dsp.zeros(n)
    for t, amp in hits:
        burst = [rng.uniform(-1, 1) * math.exp(-i / (0.0015 * rate)) for i in range(int(0.008 * rate))]
        dsp.mix_into(strikes, burst, int(t * rate), amp)
    out = dsp.zeros(n)
    for freq, decay, gain in modes:
        # Q from the decay time: a mode at f decaying with time constant d has Q = pi f d.
        q = max(2.0, math.pi * freq * decay)
        part = dsp.chain(strikes, [dsp.bandpass(rate, freq, q)])
        out = [a + gain * b for a, b in zip(out, part)]
    return out


def crunch_hits(rng, start, end, count, amp):
    hits = []
    for k in range(count):
        t = start + (end - start) * (k / count) ** 1.6 + rng.uniform(0, 0.01)
        hits.append((t, amp * rng.uniform(0.4, 1.0) * (1 - 0.6 * k / count)))
    return hits


def glass(rate, seconds, start, rng, count=220):
    """Shards: many tiny high rings, dense at first, then a few late tinkles."""
    n = int(seconds * rate)
    out = dsp.zeros(n)
    for k in range(count):
        t = start + rng.expovariate(1.0 / 0.18) if k < count * 0.8 else start + rng.uniform(0.3, 1.6)
        freq = rng.uniform(2800.0, min(9500.0, rate * 0.45))
        tau = rng.uniform(0.004, 0.03)
        amp = rng.uniform(0.1, 1.0) * math.exp(-(t - start) / 0.8)
        dsp.mix_into(out, dsp.ring(rate, freq, tau, tau * 5, rng.uniform(0, dsp.TAU)), int(t * rate), amp)
    return out


def hubcap(rate, seconds, start, rng):
    """A hubcap rolling away, wobbling faster and softer until it lies still:
    damped tin strikes (a pressed cap does not ring like a bell) over the
    scrape of its rim."""
    hits = []
    t = start
    gap = 0.2
    amp = 0.7
    while t < seconds - 0.6 and amp > 0.04:
        hits.append((t + rng.uniform(-0.008, 0.008), amp * rng.uniform(0.8, 1.0)))
        t += gap
        gap *= 0.88
        amp *= 0.9
    modes = [(1480.0, 0.045, 1.0), (2350.0, 0.035, 0.6), (3900.0, 0.02, 0.35), (760.0, 0.05, 0.4)]
    out = metal(rate, seconds, hits, modes, rng)
    if hits:
        # the rim scraping while it rolls, fading as the wobble dies
        end = hits[-1][0]
        m = int((end - start) * rate)
        rim = dsp.chain(dsp.white(m, rng), [dsp.bandpass(rate, 2600.0, 1.5)])
        for i in range(m):
            rim[i] *= 0.12 * (1.0 - i / m) ** 1.5
        dsp.mix_into(out, rim, int(start * rate))
    return out


def debris(rate, seconds, start, end, count, rng):
    """Small pieces falling and settling: short damped knocks, fewer and
    softer toward the end."""
    n = int(seconds * rate)
    out = dsp.zeros(n)
    for k in range(count):
        x = (k + rng.random()) / count
        t = start + (end - start) * x ** 1.4
        freq = rng.uniform(700.0, 3200.0)
        tau = rng.uniform(0.003, 0.012)
        amp = rng.uniform(0.3, 1.0) * (1.0 - x) ** 2
        knock = dsp.ring(rate, freq, tau, tau * 5, rng.uniform(0, dsp.TAU))
        for i in range(min(len(knock), int(0.004 * rate))):
            knock[i] += rng.uniform(-1, 1) * 0.3 * math.exp(-i / (0.001 * rate))
        dsp.mix_into(out, knock, int(t * rate), amp)
    return out


def scrape(rate, seconds, start, length, freq, rng):
    n = int(seconds * rate)
    out = dsp.zeros(n)
    m = int(length * rate)
    noise = dsp.chain(dsp.white(m, rng), [dsp.bandpass(rate, freq, 1.2)])
    for i in range(m):
        t = i / m
        noise[i] *= math.sin(math.pi * t) ** 0.5 * (1 - t) * (0.7 + 0.3 * math.sin(dsp.TAU * 17 * i / rate))
    dsp.mix_into(out, noise, int(start * rate))
    return out


def crumple_modes(rng, count, low, high):
    """Resonances of bent sheet metal: many, and damped within a tenth of a second."""
    return [(rng.uniform(low, high), rng.uniform(0.015, 0.09), rng.uniform(0.3, 1.0)) for _ in range(count)]


def player_crash(rate, seconds, rng):
    """The player's crash, in stereo: impact, crumpling body, glass, debris and
    a hubcap rolling away to the right, all dying away before the end."""
    n = int(seconds * rate)
    impact = dsp.normalise(thump(rate, 1.2, 110.0, 38.0, 0.22), 1.0)
    burst = dsp.normalise(noise_burst(rate, 0.5, 0.08, [dsp.lowpass(rate, 900.0)], rng), 0.7)
    modes = crumple_modes(rng, 22, 300.0, 4200.0)
    body_l = dsp.normalise(metal(rate, 1.8, crunch_hits(rng, 0.0, 0.45, 30, 1.0), modes, rng), 0.8)
    body_r = dsp.normalise(metal(rate, 1.8, crunch_hits(rng, 0.01, 0.5, 30, 1.0), modes, rng), 0.8)
    glass_l = dsp.normalise(glass(rate, 2.2, 0.04, rng), 0.5)
    glass_r = dsp.normalise(glass(rate, 2.2, 0.05, rng), 0.5)
    cap = dsp.normalise(hubcap(rate, seconds, 1.0, rng), 0.3)
    grind = dsp.normalise(scrape(rate, seconds, 0.3, 1.2, 1100.0, rng), 0.3)
    bits_l = dsp.normalise(debris(rate, seconds, 0.6, 3.3, 30, rng), 0.18)
    bits_r = dsp.normalise(debris(rate, seconds, 0.6, 3.3, 30, rng), 0.18)
    left = dsp.zeros(n)
    right = dsp.zeros(n)
    for target, body, shards, cap_gain, bits in ((left, body_l, glass_l, 0.35, bits_l),
                                                 (right, body_r, glass_r, 1.0, bits_r)):
        dsp.mix_into(target, impact)
        dsp.mix_into(target, burst)
        dsp.mix_into(target, body)
        dsp.mix_into(target, shards)
        dsp.mix_into(target, cap, 0, cap_gain)
        dsp.mix_into(target, grind)
        dsp.mix_into(target, bits)
    left = dsp.fade(left, rate, 0.0, 0.3)
    right = dsp.fade(right, rate, 0.0, 0.3)
    return left, right


def opponent_crash(rate, seconds, rng):
    """Another car crashing: a skid, the hit, then the car rolling over and
    sliding to a stop. Every blow lands on another part of the car (roof,
    side, wheel), so each has its own pitch, weight and rattle. No glass, so
    it is never mistaken for the player's own crash."""
    n = int(seconds * rate)
    out = dsp.zeros(n)
    skid_n = int(0.45 * rate)
    skid = []
    for i in range(skid_n):
        t = i / rate
        f = 1100.0 - 250.0 * t
        skid.append(math.sin(dsp.TAU * f * t + 2.0 * math.sin(dsp.TAU * 9 * t)) * min(1.0, t / 0.05))
    skid = dsp.fade(skid, rate, 0.0, 0.08)
    dsp.mix_into(out, skid, 0, 0.35)
    # (time, strength, thump start and end Hz, thump decay, metal band, crunch hits, rattle length)
    blows = [(0.42, 1.0, 95.0, 45.0, 0.15, (180.0, 2600.0), 10, 0.18),
             (1.02, 0.72, 125.0, 62.0, 0.09, (400.0, 3600.0), 6, 0.1),
             (1.5, 0.5, 80.0, 40.0, 0.12, (150.0, 1600.0), 9, 0.22),
             (1.88, 0.3, 140.0, 75.0, 0.06, (600.0, 4200.0), 4, 0.07)]
    for t, amp, f0, f1, decay, band, count, spread in blows:
        dsp.mix_into(out, dsp.normalise(thump(rate, 0.7, f0, f1, decay), 1.0), int(t * rate), amp)
        modes = crumple_modes(rng, 12, *band)
        hits = crunch_hits(rng, 0.0, spread, count, 1.0)
        rattle = dsp.normalise(metal(rate, 0.9, hits, modes, rng), 0.6)
        dsp.mix_into(out, rattle, int(t * rate), amp)
    slide = scrape(rate, seconds, 2.0, 1.0, 600.0, rng)
    dsp.mix_into(out, dsp.normalise(slide, 0.35))
    dsp.mix_into(out, dsp.normalise(debris(rate, seconds, 1.95, 2.95, 14, rng), 0.12))
    return dsp.fade(out, rate, 0.0, 0.2)


def light_crash(rate, seconds, rng):
    """Glancing off the road edge: a thud, a plastic knock, a short scrape."""
    n = int(seconds * rate)
    out = dsp.zeros(n)
    dsp.mix_into(out, dsp.normalise(thump(rate, seconds, 140.0, 60.0, 0.06), 0.9))
    knock = metal(rate, seconds, [(0.0, 1.0), (0.035, 0.4)], [(520.0, 0.03, 1.0), (1240.0, 0.02, 0.6), (2900.0, 0.012, 0.3)], rng)
    dsp.mix_into(out, dsp.normalise(knock, 0.6))
    dsp.mix_into(out, dsp.normalise(scrape(rate, seconds, 0.02, 0.3, 2000.0, rng), 0.3))
    return dsp.fade(out, rate, 0.0, 0.05)


def bump(rate, seconds, rng):
    """Two cars touching: a hollow body-panel bonk."""
    n = int(seconds * rate)
    strike = dsp.zeros(n)
    dsp.mix_into(strike, [math.exp(-i / (0.0008 * rate)) for i in range(int(0.006 * rate))])
    out = dsp.zeros(n)
    for freq, q, gain in ((118.0, 6.0, 1.0), (236.0, 9.0, 0.6), (410.0, 12.0, 0.35), (1650.0, 20.0, 0.08)):
        part = dsp.chain(strike, [dsp.bandpass(rate, freq, q)])
        out = [a + gain * b for a, b in zip(out, part)]
    return dsp.fade(out, rate, 0.0, 0.06)


def gear_grind(rate, seconds, rng):
    """Gear teeth grinding: a jittery train of metal clicks through gearbox resonances, after a clunk."""
    n = int(seconds * rate)
    clicks = dsp.zeros(n)
    t = 0.015
    while t < seconds - 0.03:
        env = min(1.0, t / 0.02) * max(0.0, 1.0 - (t - 0.18) / 0.08 if t > 0.18 else 1.0)
        clicks[int(t * rate)] += env * rng.uniform(0.5, 1.0)
        t += 1.0 / rng.uniform(120.0, 170.0)
    out = dsp.zeros(n)
    for freq, q, gain in ((1150.0, 18.0, 1.0), (2300.0, 22.0, 0.7), (3650.0, 25.0, 0.45), (640.0, 10.0, 0.5)):
        part = dsp.chain(clicks, [dsp.bandpass(rate, freq, q)])
        out = [a + gain * b for a, b in zip(out, part)]
    out = dsp.normalise(out, 0.8)
    clunk = dsp.normalise(thump(rate, 0.12, 180.0, 90.0, 0.025), 0.7)
    dsp.mix_into(out, clunk)
    return dsp.fade(out, rate, 0.0, 0.03)


def wipers(rate, n, rng):
    """Two strokes per loop: a rubbery swish, a soft knock at each end of the
    stroke, and the motor's hum underneath."""
    base = rate / n
    swish = dsp.chain(dsp.white(n, rng), [dsp.bandpass(rate, 1500.0, 1.1), dsp.peaking(rate, 3200.0, 2.0, 4.0)],
                      loop=True)
    swish = dsp.normalise(swish, 1.0)
    out = dsp.zeros(n)
    half = n // 2
    for i in range(n):
        stroke = (i % half) / half
        # the blade is fastest mid-stroke: the swish follows sin(pi x)
        out[i] = 0.55 * swish[i] * math.sin(math.pi * stroke) ** 1.5
    knock = [math.sin(dsp.TAU * 160.0 * i / rate) * math.exp(-i / (0.012 * rate)) for i in range(int(0.06 * rate))]
    for k in range(2):
        dsp.mix_into(out, knock, k * half, 0.45, wrap=True)
    motor = dsp.loop_frequency(rate, n, 118.0)
    hum = dsp.harmonic_tone(n, rate, [(motor, 0.05), (2 * motor, 0.03), (3 * motor, 0.015)])
    wobble = [1.0 + 0.3 * math.sin(dsp.TAU * 2 * base * i / rate) for i in range(n)]
    return [a + b * w for a, b, w in zip(out, hum, wobble)]


def menu_click(rate, seconds):
    n = int(seconds * rate)
    out = dsp.zeros(n)
    for i in range(n):
        t = i / rate
        out[i] = (0.8 * math.sin(dsp.TAU * 1320.0 * t) + 0.3 * math.sin(dsp.TAU * 2640.0 * t + 0.3)) \
            * math.exp(-t / 0.012) * min(1.0, t / 0.0008)
    return dsp.fade(out, rate, 0.0, 0.01)


def rain(rate, n, rng):
    """Rain on the roof and windscreen, stereo: a hiss, many small drops and a
    few heavier ones; each channel has its own drops."""
    channels = []
    for _ in range(2):
        hiss = dsp.chain(dsp.white(n, rng), [dsp.highpass(rate, 600.0), dsp.lowpass(rate, 7000.0)], loop=True)
        out = dsp.scale(dsp.normalise(hiss, 1.0), 0.22)
        for _ in range(int(700 * n / rate)):
            freq = rng.uniform(1800.0, 6500.0)
            tau = rng.uniform(0.0015, 0.004)
            drop = dsp.ring(rate, freq, tau, tau * 5, rng.uniform(0, dsp.TAU))
            dsp.mix_into(out, drop, rng.randrange(n), rng.expovariate(1.0) * 0.12, wrap=True)
        for _ in range(int(45 * n / rate)):
            freq = rng.uniform(300.0, 800.0)
            tau = rng.uniform(0.006, 0.015)
            drop = dsp.ring(rate, freq, tau, tau * 5, 0.0)
            dsp.mix_into(out, drop, rng.randrange(n), rng.uniform(0.15, 0.4), wrap=True)
        channels.append(dsp.chain(out, [dsp.highpass(rate, 80.0)], loop=True))
    return channels


def crowd(rate, n, rng):
    """Rally spectators at the roadside, stereo: a cheering roar of many
    voices, a few held calls, clapping and a whistle. Periodic over the loop."""
    base = rate / n
    channels = []
    for channel in range(2):
        roar = dsp.chain(dsp.white(n, rng), [dsp.bandpass(rate, 650.0, 1.2)], loop=True)
        roar2 = dsp.chain(dsp.white(n, rng), [dsp.bandpass(rate, 1150.0, 2.0)], loop=True)
        roar3 = dsp.chain(dsp.white(n, rng), [dsp.bandpass(rate, 2600.0, 3.0)], loop=True)
        roar = [a + 0.6 * b + 0.25 * c for a, b, c in zip(roar, roar2, roar3)]
        roar = dsp.normalise(roar, 1.0)
        swell = [0.75 + 0.25 * math.sin(dsp.TAU * base * i / rate + channel) for i in range(n)]
        out = [0.5 * a * b for a, b in zip(roar, swell)]
        # Held "hey" and "woo" calls: voiced tones with vowel colour.
        for _ in range(6):
            f0 = dsp.loop_frequency(rate, n, rng.uniform(130.0, 320.0))
            partials = [(f0 * k, 1.0 / k) for k in range(1, 12) if f0 * k < 4000.0]
            tone = dsp.harmonic_tone(n, rate, partials)
            vowel = rng.choice(((700.0, 1200.0), (500.0, 1700.0), (400.0, 900.0)))
            tone = [a + b for a, b in zip(dsp.chain(tone, [dsp.bandpass(rate, vowel[0], 4.0)], loop=True),
                                          dsp.chain(tone, [dsp.bandpass(rate, vowel[1], 5.0)], loop=True))]
            tone = dsp.normalise(tone, 1.0)
            k = rng.randrange(1, 3)
            offset = rng.uniform(0, dsp.TAU)
            level = rng.uniform(0.06, 0.14)
            for i in range(n):
                shape = max(0.0, math.sin(dsp.TAU * k * base * i / rate + offset))
                out[i] += level * tone[i] * shape
        # Clapping: short bright bursts.
        for _ in range(int(40 * n / rate)):
            m = int(0.012 * rate)
            clap = [rng.uniform(-1, 1) * math.exp(-i / (0.0025 * rate)) for i in range(m)]
            clap = dsp.chain(clap, [dsp.bandpass(rate, rng.uniform(1200.0, 2500.0), 1.5)])
            dsp.mix_into(out, clap, rng.randrange(n), rng.uniform(0.2, 0.5), wrap=True)
        channels.append(out)
    # A whistle in the right channel, a rising-falling two-finger whistle.
    whistle_n = int(0.45 * rate)
    start = int(0.3 * n)
    for i in range(whistle_n):
        t = i / rate
        f = 2300.0 + 500.0 * math.sin(math.pi * t / 0.45)
        env = math.sin(math.pi * t / 0.45) ** 0.6
        channels[1][(start + i) % n] += 0.15 * env * math.sin(dsp.TAU * f * t)
    return channels


def surf(rate, n, rng):
    """Waves breaking on a shore, two per loop, with a gull's call."""
    noise = dsp.white(n, rng)
    half = n // 2
    cutoffs = []
    amps = []
    for i in range(n):
        x = (i % half) / half
        # Build-up, break at 0.3 of the wave, then the long fizzing wash.
        if x < 0.3:
            level = 0.25 + 0.75 * (x / 0.3) ** 2
        else:
            level = 0.25 + 0.75 * math.exp(-(x - 0.3) / 0.22)
        amps.append(level)
        cutoffs.append(250.0 + 2600.0 * level ** 1.5)
    wash = dsp.varying_lowpass(noise, cutoffs, rate, loop=True)
    wash = dsp.varying_lowpass(wash, cutoffs, rate, loop=True)
    wash = dsp.normalise(dsp.chain(wash, [dsp.highpass(rate, 60.0)], loop=True), 1.0)
    out = [a * b for a, b in zip(wash, amps)]
    rumble = dsp.normalise(dsp.chain(dsp.white(n, rng), [dsp.lowpass(rate, 120.0), dsp.highpass(rate, 35.0)],
                                     loop=True), 1.0)
    out = [a + 0.25 * b * c for a, b, c in zip(out, rumble, amps)]
    gull = []
    for call in range(3):
        m = int(0.32 * rate)
        for i in range(m):
            t = i / rate
            f = 1500.0 - 600.0 * (t / 0.32) + 200.0 * math.sin(math.pi * t / 0.32)
            env = math.sin(math.pi * t / 0.32) ** 0.5
            gull.append(env * (math.sin(dsp.TAU * f * t) + 0.5 * math.sin(dsp.TAU * 2 * f * t + 0.3)))
        gull.extend([0.0] * int(0.12 * rate))
    dsp.mix_into(out, gull, int(0.62 * n), 0.09, wrap=True)
    return out


def jet_flyover(rate, seconds, rng):
    """An airliner passing low overhead from left to right: turbine whine with
    its Doppler drop, a roar that swells and fades, stereo."""
    n = int(seconds * rate)
    mid = seconds * 0.42
    noise_l = dsp.white(n, rng)
    noise_r = dsp.white(n, rng)
    gains = []
    pans = []
    cutoffs = []
    whine = []
    phase = 0.0
    for i in range(n):
        t = i / rate
        d = (t - mid) * 45.0  # metres along the path at 45 m/s, 40 m overhead
        distance = math.sqrt(40.0 ** 2 + d * d)
        gain = 40.0 / distance
        gains.append(gain)
        pans.append(0.5 + 0.5 * d / distance)
        cutoffs.append(300.0 + 5000.0 * gain ** 2)
        # Doppler: approaching raises the pitch, leaving lowers it (speed of sound 343 m/s).
        radial = 45.0 * d / distance
        freq = 3100.0 * 343.0 / (343.0 + radial)
        phase += dsp.TAU * freq / rate
        whine.append(math.sin(phase) + 0.4 * math.sin(2 * phase + 1.0))
    left = dsp.varying_lowpass(noise_l, cutoffs, rate)
    right = dsp.varying_lowpass(noise_r, cutoffs, rate)
    left = dsp.varying_lowpass(left, cutoffs, rate)
    right = dsp.varying_lowpass(right, cutoffs, rate)
    rumble_l = dsp.chain(dsp.white(n, rng), [dsp.lowpass(rate, 150.0)])
    rumble_r = dsp.chain(dsp.white(n, rng), [dsp.lowpass(rate, 150.0)])
    left = dsp.normalise(left, 1.0)
    right = dsp.normalise(right, 1.0)
    rumble_l = dsp.normalise(rumble_l, 1.0)
    rumble_r = dsp.normalise(rumble_r, 1.0)
    out_l = dsp.zeros(n)
    out_r = dsp.zeros(n)
    for i in range(n):
        g = gains[i]
        p = pans[i]
        roar_l = (0.8 * left[i] + 0.5 * rumble_l[i]) * g
        roar_r = (0.8 * right[i] + 0.5 * rumble_r[i]) * g
        w = 0.12 * whine[i] * g ** 1.5
        out_l[i] = roar_l * math.sqrt(1.2 - p) + w * math.sqrt(1.0 - p)
        out_r[i] = roar_r * math.sqrt(0.2 + p) + w * math.sqrt(p)
    return dsp.fade(out_l, rate, 0.8, 1.5), dsp.fade(out_r, rate, 0.8, 1.5)
