"""Loudness of every shipped prompt, the theme and the logo, per language,
against the targets of make_prompts.py: spread, worst prompts, and every
file more than 1 LU off its target.

usage: python3 -m measure.levels [--sounds data/Sounds]
"""
import argparse
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import make_prompts  # noqa: E402
from measure import loudness, texts  # noqa: E402
from measure.audio import read_sound  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TARGETS = {"speech": make_prompts.SPEECH_LUFS, "music": make_prompts.THEME_LUFS, "logo": make_prompts.LOGO_LUFS}
TOLERANCE = 1.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sounds", default=os.path.join(ROOT, "data", "Sounds"))
    args = parser.parse_args()
    off = 0
    for language in ("en", "de"):
        speech = []
        for name, kind, _, _ in texts.read_table():
            rate, x = read_sound(os.path.join(args.sounds, language, name))
            level = loudness.integrated(x, rate)
            peak = 20 * np.log10(np.abs(x).max())
            if kind == "speech":
                speech.append((level, name))
            else:
                print(f"{language} {name:18} {level:7.2f} LUFS (target {TARGETS[kind]:.1f}), peak {peak:6.2f} dBFS")
            if abs(level - TARGETS[kind]) > TOLERANCE:
                off += 1
                print(f"{language} {name}: {level:.2f} LUFS, more than {TOLERANCE} LU off {TARGETS[kind]}")
        speech.sort()
        values = [v for v, _ in speech]
        print(f"{language} speech: {len(values)} prompts, median {np.median(values):.2f} LUFS, "
              f"from {values[0]:.2f} ({speech[0][1]}) to {values[-1]:.2f} ({speech[-1][1]}), "
              f"spread {values[-1] - values[0]:.2f} LU")
    return off


if __name__ == "__main__":
    raise SystemExit(1 if main() else 0)
