#!/usr/bin/env python3
"""Makes the sample user track and user vehicle that ship in the game folder,
each with its spoken name (a WAVE file of the same base name beside it):

  data/Tracks/lakeside.trk, lakeside.wav
  data/Vehicles/roadster.vhc, roadster.wav, and the roadster's own engine
  loop and horn (roadster_engine.wav, roadster_horn.wav)

The names are spoken by flite and brought to the prompts' loudness, as
make_prompts.py does; the engine and horn come from the synthesizers of the
built-in sounds. Deterministic.

usage: make_user_content.py [--out data]
"""
import argparse
import os
import random
import sys
import tempfile

TOOLS = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, TOOLS)

import make_prompts  # noqa: E402
from sound import dsp, vehicles  # noqa: E402

# Lakeside: a lap of 436000 units that asks for everything the car can do.
# Rows: segment type, surface, length in thousands of distance units.
# Types: 0 straight, 1 easy left, 2 left, 3 hard left, 5 easy right, 6 right,
# 7 hard right, 8 hairpin right, 9 ambience loop, 11 ambience once.
# Surfaces: 0 asphalt, 1 gravel, 2 water.
LAKESIDE = [
    (0, 0, 40),   # start and finish straight
    (1, 0, 25),   # a fast sweep to the left
    (0, 0, 15),
    (6, 0, 30),   # right, into the woods
    (0, 1, 20),   # the road turns to gravel
    (3, 1, 20),   # a hard left on gravel: brake before it
    (5, 1, 20),   # and an easy right to get out
    (0, 0, 30),   # back on asphalt along the shore
    (9, 0, 30),   # past the harbour (ambience)
    (8, 0, 25),   # hairpin right around the harbour wall
    (0, 0, 20),
    (0, 2, 25),   # the ford: water across the road
    (2, 2, 20),   # a left still in the water
    (0, 0, 30),
    (7, 0, 25),   # hard right onto the dam
    (1, 0, 20),   # easy left off it
    (11, 0, 6),   # something passes overhead (ambience once)
    (0, 0, 35),   # home straight
]
LAKESIDE_WET = 0

# The roadster: quick, light on its feet, six gears, an inline five of its
# own with a three-tone horn, the car2 starter and the car1 intake roar.
ROADSTER = [
    ("acceleration", 14),
    ("deceleration", 45),
    ("topspeed", 19000),
    ("idlefreq", 22050),
    ("topfreq", 58000),
    ("shiftfreq", 33000),
    ("numberofgears", 6),
    ("steering", 170),
    ("steeringfactor", 60),
    ("enginesound", "roadster_engine.wav"),
    ("throttlesound", "car1"),
    ("startsound", "car2"),
    ("hornsound", "roadster_horn.wav"),
    ("haswipers", 1),
]

# Inline five: even firing, every cylinder a little different, which gives
# the warble; exhaust resonances between the four and the six of car1/car2.
ROADSTER_VOICE = vehicles.EngineVoice(
    5, vehicles.even_firing(5), [1.0, 0.88, 0.96, 0.84, 0.93], 0.55, 330.0,
    [(125.0, 2.0, 0.7), (360.0, 2.8, 0.9), (980.0, 3.2, 0.55), (2300.0, 3.0, 0.22)],
    0.32, 900.0, 0.8, 4.5, jitter=0.07, whine=((30, 0.005),))
RATE = 22050
# 12 engine cycles in 37356 samples: 7.08 cycles a second (850 rpm) at the
# idle playback rate of 22050 Hz.
ENGINE_SAMPLES = 37356
ENGINE_CYCLES = 12


def write_track(path):
    with open(path, "w", newline="\n") as out:
        for kind, surface, thousands in LAKESIDE:
            out.write(f"{kind}\n{surface}\n{thousands * 1000}\n")
        out.write(f"-1\n{LAKESIDE_WET}\n")


def write_vehicle(path):
    with open(path, "w", newline="\n") as out:
        for key, value in ROADSTER:
            out.write(f"{key}={value}\n")


def write_name(text, path, work):
    voice = make_prompts.normalise(make_prompts.speak(text, "en", os.path.join(work, "name.wav")))
    pad_in = [0.0] * int(make_prompts.LEAD_SECONDS * make_prompts.RATE)
    pad_out = [0.0] * int(make_prompts.TAIL_SECONDS * make_prompts.RATE)
    make_prompts.write_wave(path, pad_in + voice + pad_out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", default=os.path.join(TOOLS, "..", "data"))
    args = parser.parse_args()
    tracks = os.path.join(args.out, "Tracks")
    vehicle_folder = os.path.join(args.out, "Vehicles")
    os.makedirs(tracks, exist_ok=True)
    os.makedirs(vehicle_folder, exist_ok=True)

    write_track(os.path.join(tracks, "lakeside.trk"))
    write_vehicle(os.path.join(vehicle_folder, "roadster.vhc"))
    with tempfile.TemporaryDirectory() as work:
        write_name("Lakeside", os.path.join(tracks, "lakeside.wav"), work)
        write_name("Roadster", os.path.join(vehicle_folder, "roadster.wav"), work)

    rng = random.Random(5)
    engine = vehicles.engine_loop(RATE, ENGINE_SAMPLES, ENGINE_CYCLES, ROADSTER_VOICE, rng)
    dsp.write_wave(os.path.join(vehicle_folder, "roadster_engine.wav"), 1, RATE, 16,
                   [dsp.normalise(engine, 0.6)])
    rng = random.Random(6)
    horn = vehicles.horn(RATE, 2646, [330.0, 415.0, 494.0], [(900.0, 1.8, 1.0), (2300.0, 3.0, 0.5)], rng)
    dsp.write_wave(os.path.join(vehicle_folder, "roadster_horn.wav"), 1, RATE, 16, [dsp.normalise(horn, 0.6)])
    print("make_user_content: lakeside track and roadster vehicle")


if __name__ == "__main__":
    main()
