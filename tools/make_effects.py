#!/usr/bin/env python3
"""Makes the nine force-feedback effect files of the game folder.

Each file is written from the table below in the keyed text format described
in data/effects/README.txt: a comment line saying what the force is, the
effect count, then the keys of every effect in a fixed order. Deterministic:
the same table gives the same files.

Levels are on SDL's 0..32767 scale; lengths and periods in milliseconds;
directions in hundredths of a degree, the side the force comes from
(0 ahead, 9000 right, 27000 left).

usage: make_effects.py [--out data/effects]
"""
import argparse
import os

LEFT = 27000
RIGHT = 9000
AHEAD = 0

# file name, description, effects (each a list of key/value pairs in order)
EFFECTS = [
    ("carstart.ffe",
     "The engine catching: a short rising pull, then a shudder that dies away.",
     [[("type", "ramp"), ("length", 400), ("direction", AHEAD), ("level", 2000), ("end", 14000)],
      [("type", "sine"), ("length", 700), ("period", 40), ("level", 9000),
       ("fadeLength", 500), ("fadeLevel", 0)]]),
    ("crash.ffe",
     "The crash: a hard jolt from the front, then a heavy shake that fades out.",
     [[("type", "constant"), ("length", 250), ("direction", AHEAD), ("level", 32767),
       ("fadeLength", 150), ("fadeLevel", 8000)],
      [("type", "sine"), ("length", 800), ("period", 70), ("level", 22000),
       ("fadeLength", 600), ("fadeLevel", 0)]]),
    ("spring.ffe",
     "The wheel's self-centring while driving; the game scales it with the speed.",
     [[("type", "spring"), ("length", "infinite"), ("level", 20000), ("saturation", 45000),
       ("deadband", 0), ("center", 0)]]),
    ("engine.ffe",
     "The engine's vibration, a fine fast hum; the game scales it with the speed.",
     [[("type", "sine"), ("length", "infinite"), ("period", 25), ("level", 3500)]]),
    ("curbleft.ffe",
     "Running over the curb on the left: a coarse rattle from the left side.",
     [[("type", "triangle"), ("length", "infinite"), ("direction", LEFT), ("period", 70),
       ("level", 11000)]]),
    ("curbright.ffe",
     "Running over the curb on the right: a coarse rattle from the right side.",
     [[("type", "triangle"), ("length", "infinite"), ("direction", RIGHT), ("period", 70),
       ("level", 11000)]]),
    ("gravel.ffe",
     "The rumble of gravel: two uneven vibrations together, so the surface feels\n"
     "rough rather than regular. The game scales it with the speed on gravel.",
     [[("type", "sawtoothup"), ("length", "infinite"), ("period", 45), ("level", 7000)],
      [("type", "sine"), ("length", "infinite"), ("period", 110), ("level", 4500)]]),
    ("bumpleft.ffe",
     "A knock from the left: a short push that fades out at once.",
     [[("type", "constant"), ("length", 150), ("direction", LEFT), ("level", 20000),
       ("fadeLength", 100), ("fadeLevel", 0)]]),
    ("bumpright.ffe",
     "A knock from the right: a short push that fades out at once.",
     [[("type", "constant"), ("length", 150), ("direction", RIGHT), ("level", 20000),
       ("fadeLength", 100), ("fadeLevel", 0)]]),
]


def render(description, effects):
    # Comment lines must not hold "=", or they would read as entries.
    assert "=" not in description
    lines = description.split("\n")
    lines.append("effects=%d" % len(effects))
    for number, keys in enumerate(effects, start=1):
        for key, value in keys:
            lines.append("effect%d.%s=%s" % (number, key, value))
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "..", "data", "effects"))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for name, description, effects in EFFECTS:
        with open(os.path.join(args.out, name), "w", newline="\n") as out:
            out.write(render(description, effects))


if __name__ == "__main__":
    main()
