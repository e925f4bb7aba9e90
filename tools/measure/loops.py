"""Loop repetition and seams of the built-in WAVE sounds, the mechanical floor
of the engines, the endings of the crashes and the theme's DC offset.

A loop's repetition period is the shortest lag of 20 ms or more at which the
loop correlates with itself (circularly) by 0.9 or more; the whole loop
always does. The game pitches many loops up (engines up to twice the
vehicle's top frequency in a manual gear, rolling sounds with speed), so the
period is divided by the highest pitch the game gives the sound: what is
left must be at least half a second, or the repetition is heard as a flutter.
Horns are steady tones: every partial is a whole number of cycles of the
loop, so they repeat at their pitch and have no texture that could.

usage: python3 -m measure.loops [--resources resources/sounds] [--sounds data/Sounds/en]
"""
import argparse
import os

import numpy as np

from .audio import read_sound

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# Highest playback frequency (Hz) the game gives each looping sound.
MAX_PLAYBACK_HZ = {
    133: 33075,                    # tyre squeal: 11025 + 22050 at top speed
    137: 120000, 138: 120000,      # cycle engines: twice the top frequency of 60000
    144: 110000, 176: 110000,      # car1 engine and throttle: twice 55000
    145: 120000, 174: 120000,      # car2: twice 60000
    162: 50000,                    # car3: twice 25000
    163: 160000,                   # car4: twice 80000
    149: 200000,                   # asphalt: 10 x speed, limited to 200000
    155: 130000, 173: 130000,      # water, gravel: 5 x speed 26000 (car4)
}
LOOPS = [133, 137, 138, 144, 145, 146, 147, 149, 155, 156, 157, 162, 163, 166, 167, 168, 169, 173, 174, 176]
TONES = {166, 167, 168, 169}
ENGINES = [137, 138, 144, 145, 162, 163]
CRASHES = [134, 160]
MIN_LAG_SECONDS = 0.02
SAME = 0.9


def circular_correlation(x):
    x = x - x.mean()
    spectrum = np.fft.rfft(x)
    r = np.fft.irfft(np.abs(spectrum) ** 2, len(x))
    return r / r[0]


def repetition(samples, rate):
    """(period in seconds, correlation there)."""
    x = samples.mean(axis=1)
    r = circular_correlation(x)
    n = len(x)
    lo = int(MIN_LAG_SECONDS * rate)
    lags = np.arange(lo, n - lo + 1)
    same = lags[r[lags] >= SAME]
    if len(same):
        return same[0] / rate, float(r[same[0]])
    return n / rate, 1.0


def highest_inner(samples, rate):
    """Highest correlation at any lag inside the loop (20 ms from either end)."""
    x = samples.mean(axis=1)
    r = circular_correlation(x)
    lo = int(MIN_LAG_SECONDS * rate)
    inner = r[lo:len(x) - lo + 1]
    k = int(np.argmax(inner))
    return float(inner[k]), (k + lo) / rate


def seam(samples):
    """Largest step inside the loop and the step over the loop point, per channel, worst ratio."""
    worst = 0.0
    for c in range(samples.shape[1]):
        x = samples[:, c]
        inside = np.abs(np.diff(x)).max()
        worst = max(worst, abs(x[0] - x[-1]) / inside if inside else 0.0)
    return worst


def short_levels(x, rate, seconds, circular=False):
    w = max(1, int(seconds * rate))
    y = np.concatenate([x, x[:w]]) if circular else x
    power = np.convolve(y * y, np.ones(w) / w, "valid")
    return 10 * np.log10(np.maximum(power[:len(x)] if circular else power, 1e-20))


def floor_db(samples, rate):
    """Quietest 5 ms of the loop relative to the loudest."""
    levels = short_levels(samples.mean(axis=1), rate, 0.005, circular=True)
    return float(levels.min() - levels.max())


def tail(samples, rate):
    """Level from 0.8 to 0.5 s before the end (before any final fade), and of
    each 0.25 s of the last 1.5 s, relative to the loudest 50 ms."""
    x = samples.mean(axis=1)
    peak = short_levels(x, rate, 0.05).max()
    last = 10 * np.log10(np.mean(x[-int(0.8 * rate):-int(0.5 * rate)] ** 2) + 1e-20) - peak
    steps = []
    for k in range(6, 0, -1):
        part = x[len(x) - int(0.25 * k * rate):len(x) - int(0.25 * (k - 1) * rate)]
        steps.append(10 * np.log10(np.mean(part ** 2) + 1e-20) - peak)
    return last, steps


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--resources", default=os.path.join(ROOT, "resources", "sounds"))
    parser.add_argument("--sounds", default=os.path.join(ROOT, "data", "Sounds", "en"))
    args = parser.parse_args()
    failures = 0
    print("loop  length  top pitch  repeats every (at top pitch)  inner corr   seam   floor")
    for sound_id in LOOPS:
        rate, x = read_sound(os.path.join(args.resources, f"{sound_id}.wav"))
        pitch = MAX_PLAYBACK_HZ.get(sound_id, rate) / rate
        period, _ = repetition(x, rate)
        inner, at = highest_inner(x, rate)
        heard = period / pitch
        ok = sound_id in TONES or heard >= 0.5
        s = seam(x)
        ok = ok and s <= 1.0
        floor = floor_db(x, rate) if sound_id in ENGINES else None
        if floor is not None and floor < -40:
            ok = False
        failures += not ok
        print(f"{sound_id:4} {len(x) / rate:6.2f} s {pitch:6.2f}x   {period:6.3f} s ({heard:5.2f} s)"
              f"{'  tone' if sound_id in TONES else '      '}   {inner:5.2f} @{at:5.3f} s  {s:5.2f}"
              + (f"  {floor:6.1f} dB" if floor is not None else "") + ("" if ok else "  <-- FAIL"))
    for sound_id in CRASHES:
        rate, x = read_sound(os.path.join(args.resources, f"{sound_id}.wav"))
        last, steps = tail(x, rate)
        failures += last > -40
        print(f"crash {sound_id}: {last:6.1f} dB under its peak half a second before the end; last 1.5 s by quarters: "
              + " ".join(f"{v:6.1f}" for v in steps))
    rate, theme = read_sound(os.path.join(args.sounds, "theme.ogg"))
    second = rate
    windows = [theme[i:i + second].mean(axis=0) for i in range(0, len(theme) - second + 1, second)]
    worst = max(float(np.abs(w).max()) for w in windows)
    print(f"theme: DC {np.abs(theme.mean(axis=0)).max():.4f} over the whole loop, at most {worst:.4f} in any second")
    return failures


if __name__ == "__main__":
    raise SystemExit(1 if main() else 0)
