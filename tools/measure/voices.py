"""Compares voices and processing for the prompts on the recogniser test.

Every candidate goes through the whole shipping path of make_prompts.py
(cleaning, loudness, limiter, Ogg Vorbis), so the figures are those of the
files a player would get. A candidate is a voice of sound/speech.py plus
make_prompts settings; the raw speech is cached per voice in --work.

usage: python3 -m measure.voices --work DIR [--language en] [--calls] [--candidates NAME ...]
"""
import argparse
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import make_prompts  # noqa: E402
from measure import recognise, texts  # noqa: E402

CANDIDATES = {
    "en": {
        "flite-slt@22050": {"voice": "flite-slt", "rate": 22050},
        "flite-slt": {"voice": "flite-slt"},
        "flite-rms": {"voice": "flite-rms"},
        "flite-awb": {"voice": "flite-awb"},
        "flite-kal16": {"voice": "flite-kal16"},
        "festival-slt-hts": {"voice": "festival-slt-hts"},
        "festival-slt-hts@22050": {"voice": "festival-slt-hts", "rate": 22050},
        "festival-kal": {"voice": "festival-kal"},
        "festival-ked": {"voice": "festival-ked"},
        "espeak-en-us": {"voice": "espeak-en-us"},
        "flite-awb@22050": {"voice": "flite-awb", "rate": 22050},
        "flite-awb-q5": {"voice": "flite-awb", "quality": "5"},
        "flite-awb-slower": {"voice": "flite-awb", "extra": ("--setf", "duration_stretch=1.1")},
        "flite-rms-slower": {"voice": "flite-rms", "extra": ("--setf", "duration_stretch=1.1")},
    },
    "de": {
        "espeak-de": {"voice": "espeak-de"},
    },
}
for variant in ("m1", "m2", "m3", "m4", "m7", "f1", "f2", "f3", "f4", "klatt", "klatt2", "klatt3", "klatt4", "klatt5",
                "klatt6"):
    CANDIDATES["de"][f"espeak-de+{variant}"] = {"voice": "espeak-de", "variant": variant}
for speed in ("135", "145", "170"):
    CANDIDATES["de"][f"espeak-de-s{speed}"] = {"voice": "espeak-de", "extra": ("-s", speed)}
    CANDIDATES["de"][f"espeak-de+klatt2-s{speed}"] = {"voice": "espeak-de", "variant": "klatt2", "extra": ("-s", speed)}


def make_candidate(name, settings, language, work, only):
    folder = os.path.join(work, name.replace("+", "_").replace("@", "_"))
    out = os.path.join(folder, "out")
    rows = [r for r in make_prompts.read_table(texts.TABLE) if r[1] == "speech"]
    merged = dict(make_prompts.LANGUAGES[language])
    merged.update({"variant": None, "extra": (), "rate": None})
    merged.update(settings)
    make_prompts.make_all(rows, out, folder, (language,), only, 2, {language: merged})
    return os.path.join(out, language)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--work", required=True)
    parser.add_argument("--language", default="en")
    parser.add_argument("--calls", action="store_true", help="only the call words")
    parser.add_argument("--candidates", nargs="*")
    parser.add_argument("--no-open", action="store_true")
    args = parser.parse_args()
    only = texts.CALL_WORDS if args.calls else None
    names = args.candidates or list(CANDIDATES[args.language])
    for name in names:
        start = time.time()
        directory = make_candidate(name, CANDIDATES[args.language][name], args.language, args.work, only)
        results = recognise.run(directory, args.language, only, args.calls, not args.no_open, True, quiet=True)
        figures = "  ".join(f"{mode} {r}/{t} = {100.0 * r / t:5.1f}%" for mode, (r, t, _) in results.items())
        misses = "; ".join(f"{f}:'{h}'" for f, _, h in results["closed"][2])
        print(f"{args.language} {name:26} {figures}  ({time.time() - start:.0f} s)  closed misses: {misses}",
              flush=True)


if __name__ == "__main__":
    main()
