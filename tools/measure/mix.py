"""The race mix: the co-pilot's speech against each vehicle's engine.

The game plays engines at volume 100 while driving and the throttle sound up
to volume 100 (both at the engine's frequency), and the surface loops at
volume 90 (10 dB down). Speech plays at volume 100. Loudness of a loop at a
pitch is measured as it reaches the output (its spectrum moved up by the
pitch, what passes the output's Nyquist frequency dropped, K-weighted at
44100 Hz); speech is measured as shipped. The margin of a vehicle is the
quietest prompt of both languages minus its engine (with throttle) at the
frequency in question.

usage: python3 -m measure.mix [--resources DIR] [--sounds DIR]
"""
import argparse
import math
import os

import numpy as np

from . import loudness, texts
from .audio import read_sound

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# name: engine id, throttle id, idle Hz, top Hz, maximum speed
VEHICLES = {
    "car1": (144, 176, 22050, 55000, 17000),
    "car2": (145, 174, 22050, 60000, 18000),
    "car3": (162, None, 6000, 25000, 15100),
    "car4": (163, None, 14050, 80000, 26000),
    "cycle1": (137, None, 22050, 60000, 20000),
    "cycle2": (138, None, 22050, 60000, 22000),
}
SURFACES = {"asphalt": (149, 10), "gravel": (173, 5), "water": (155, 5)}
MAX_HZ = 200000
SURFACE_VOLUME_DB = -10.0


def power_sum(*levels):
    return 10 * math.log10(sum(10 ** (v / 10) for v in levels if v > -math.inf))


def speech_levels(sounds_root):
    """{(language, file): LUFS} of every speech prompt."""
    levels = {}
    for language in ("en", "de"):
        for name, kind, _, _ in texts.read_table():
            if kind == "speech":
                rate, x = read_sound(os.path.join(sounds_root, language, name))
                levels[(language, name)] = loudness.integrated(x, rate)
    return levels


def engine_level(resources, engine, throttle, hertz):
    rate, x = read_sound(os.path.join(resources, f"{engine}.wav"))
    hertz = min(hertz, MAX_HZ)
    level = loudness.loop_loudness(x, rate, hertz / rate)
    if throttle is not None:
        rate, t = read_sound(os.path.join(resources, f"{throttle}.wav"))
        level = power_sum(level, loudness.loop_loudness(t, rate, hertz / rate))
    return level


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--resources", default=os.path.join(ROOT, "resources", "sounds"))
    parser.add_argument("--sounds", default=os.path.join(ROOT, "data", "Sounds"))
    args = parser.parse_args()
    speech = speech_levels(args.sounds)
    quietest = min(speech.values())
    calls = [v for (language, name), v in speech.items() if name in texts.CALL_WORDS]
    print(f"speech: {len(speech)} prompts from {quietest:.2f} to {max(speech.values()):.2f} LUFS "
          f"(call words from {min(calls):.2f})")
    worst = math.inf
    print("vehicle   engine (+throttle) LUFS at idle / top / 2 x top     margin of the quietest prompt at top / 2 x top")
    for name, (engine, throttle, idle, top, speed) in VEHICLES.items():
        idle_l, top_l, over_l = (engine_level(args.resources, engine, throttle, f) for f in (idle, top, 2 * top))
        # the loudest point anywhere between idle and twice the top frequency
        sweep = max(engine_level(args.resources, engine, throttle, f) for f in np.linspace(idle / 2, 2 * top, 12))
        worst = min(worst, quietest - top_l)
        print(f"{name:8} {idle_l:7.2f} / {top_l:7.2f} / {over_l:7.2f}  (loudest {sweep:7.2f})"
              f"       {quietest - top_l:5.2f} / {quietest - over_l:5.2f} LU")
    print("surface loops at volume 90 and top speed (car4, 26000):")
    for name, (sound, factor) in SURFACES.items():
        rate, x = read_sound(os.path.join(args.resources, f"{sound}.wav"))
        level = loudness.loop_loudness(x, rate, min(factor * 26000, MAX_HZ) / rate, gain_db=SURFACE_VOLUME_DB)
        print(f"  {name:8} {level:7.2f} LUFS")
    print(f"smallest margin of speech over an engine at its top frequency: {worst:.2f} LU")
    return worst


if __name__ == "__main__":
    raise SystemExit(0 if main() >= 6.0 else 1)
