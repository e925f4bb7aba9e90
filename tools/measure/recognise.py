"""An offline recogniser test of the spoken prompts (pocketsphinx with its
US English models, Debian packages pocketsphinx-en-us and python3-pocketsphinx).

Two figures per language:
- closed set: every prompt is recognised against a grammar whose sentences
  are all the prompt texts of the table; right when the best sentence is its
  own text (or one with the same words). This is the listener who knows the
  game's vocabulary and must not mistake one prompt for another.
- open vocabulary (English only): the general US English language model and
  dictionary; right when the words heard are the prompt's words exactly.

German has no recogniser model in Debian: its closed set runs on the English
acoustic models with a lexicon taken from espeak-ng's own German phonemes,
each mapped to the nearest English phone. It compares German voices with
each other; it is no absolute figure for a German listener.

The recogniser hears 16 kHz audio: every prompt is resampled to that rate and
framed by 0.3 s of silence, the same for every candidate.

usage: python3 -m measure.recognise --dir data/Sounds/en --language en [--calls] [--open] [--closed] [--files F..]
"""
import argparse
import math
import os
import re
import subprocess
import sys
import tempfile
import unicodedata

import numpy as np
from scipy import signal

from . import texts
from .audio import read_sound

MODEL = "/usr/share/pocketsphinx/model/en-us"
RATE = 16000
PAD_SECONDS = 0.3

# espeak-ng's German phoneme mnemonics mapped to the nearest US English phones.
GERMAN_PHONES = {
    "a": "AA", "a:": "AA", "A:": "AA", "A": "AA", "E": "EH", "E:": "EH", "e:": "EY", "e": "EY", "@": "AH",
    "3": "ER", "I": "IH", "i:": "IY", "i": "IY", "O": "AO", "o:": "OW", "o": "OW", "U": "UH", "u:": "UW",
    "u": "UW", "Y": "UH", "y:": "UW", "y": "UW", "9": "ER", "Y:": "ER", "aI": "AY", "aU": "AW", "OY": "OY",
    "UR": "UH ER", "IR": "IH ER", "ER": "EH ER", "E:R": "EH ER", "a:R": "AA ER", "aR": "AA ER", "OR": "AO ER",
    "o:R": "OW ER", "u:R": "UW ER", "i:R": "IY ER", "e:R": "EY ER", "y:R": "UW ER", "YR": "UH ER",
    "p": "P", "b": "B", "t": "T", "d": "D", "k": "K", "g": "G", "f": "F", "v": "V", "w": "V", "s": "S", "z": "Z",
    "S": "SH", "Z": "ZH", "C": "SH", "x": "HH", "X": "HH", "h": "HH", "m": "M", "n": "N", "N": "NG", "l": "L",
    "r": "R", "R": "R", "j": "Y", "ts": "T S", "pf": "P F", "pF": "P F", "tS": "CH", "dZ": "JH", "Q": "", "?": "",
    "E2": "EH", "W": "ER", "3:": "ER", "OI": "OY", "eI": "EY", ";": "",
}


def to_16k(samples, rate):
    x = np.asarray(samples, dtype=np.float64)
    x = x.mean(axis=1) if x.ndim == 2 else x
    g = math.gcd(RATE, rate)
    y = signal.resample_poly(x, RATE // g, rate // g)
    pad = np.zeros(int(PAD_SECONDS * RATE))
    y = np.concatenate([pad, y, pad])
    return (np.clip(y, -1.0, 1.0) * 32767).astype("<i2").tobytes()


def token(word):
    """A word as grammar and dictionary token: lower-case ASCII."""
    word = word.replace("ß", "ss").replace("ä", "ae").replace("ö", "oe").replace("ü", "ue")
    return unicodedata.normalize("NFKD", word).encode("ascii", "ignore").decode()


def german_phones(word):
    out = subprocess.run(["espeak-ng", "-q", "-v", "de", "-x", "--sep= ", word], capture_output=True, text=True,
                         check=True).stdout.split()
    phones = []
    for ph in out:
        ph = ph.lstrip("',").replace("#", "")
        if not ph or ph.startswith("_") or ph.startswith("("):
            continue
        if ph not in GERMAN_PHONES:
            base = ph.rstrip(":")
            if base in GERMAN_PHONES:
                ph = base
            else:
                raise KeyError(f"no English phone for German '{ph}' in '{word}'")
        phones.extend(GERMAN_PHONES[ph].split())
    return " ".join(phones)


class Recogniser:
    def __init__(self, language, sentences):
        """sentences: every heard_words text of the closed set."""
        from pocketsphinx import Decoder
        self.language = language
        self.work = tempfile.mkdtemp()
        words = sorted({w for s in sentences for w in s.split()})
        dictionary = os.path.join(MODEL, "cmudict-en-us.dict")
        if language == "de":
            dictionary = os.path.join(self.work, "german.dict")
            with open(dictionary, "w") as d:
                for w in words:
                    d.write(f"{token(w)} {german_phones(w)}\n")
        alternatives = sorted({" ".join(token(w) for w in s.split()) for s in sentences})
        grammar = os.path.join(self.work, "prompts.gram")
        with open(grammar, "w") as g:
            g.write("#JSGF V1.0;\ngrammar prompts;\npublic <prompt> = " + " | ".join(
                f"( {a} )" for a in alternatives) + ";\n")
        config = Decoder.default_config()
        config.set_string("-hmm", os.path.join(MODEL, "en-us"))
        config.set_string("-dict", dictionary)
        config.set_string("-logfn", os.devnull)
        self.decoder = Decoder(config)
        if language == "en":
            for w in words:
                if not self.decoder.lookup_word(w):
                    self.decoder.add_word(w, self.compound(w), True)
            self.decoder.set_lm_file("open", os.path.join(MODEL, "en-us.lm.bin"))
        self.decoder.set_jsgf_file("closed", grammar)

    def compound(self, word):
        """Phones of a word missing from the dictionary that is two words of it (hairpin)."""
        for cut in range(2, len(word) - 1):
            first, second = self.decoder.lookup_word(word[:cut]), self.decoder.lookup_word(word[cut:])
            if first and second:
                return first + " " + second
        raise KeyError(f"'{word}' is not in the recogniser's dictionary")

    def hear(self, samples, rate, search):
        self.decoder.set_search(search)
        self.decoder.start_utt()
        self.decoder.process_raw(to_16k(samples, rate), False, True)
        self.decoder.end_utt()
        hyp = self.decoder.hyp()
        return hyp.hypstr.strip() if hyp else ""


def run(directory, language, files=None, calls=False, open_vocabulary=True, closed=True, quiet=False):
    """Returns {"closed": (right, total, misses), "open": (...)}; prints every miss."""
    rows = [r for r in texts.read_table() if r[1] == "speech"]
    index = 2 if language == "en" else 3
    expected = {r[0]: texts.heard_words(r[index], language) for r in rows}
    recogniser = Recogniser(language, list(expected.values()))
    chosen = [r[0] for r in rows]
    if calls:
        chosen = [f for f in chosen if f in texts.CALL_WORDS]
    if files:
        chosen = [f for f in chosen if f in files]
    modes = []
    if closed:
        modes.append("closed")
    if open_vocabulary and language == "en":
        modes.append("open")
    results = {m: [0, 0, []] for m in modes}
    for name in chosen:
        rate, samples = read_sound(os.path.join(directory, name))
        want = " ".join(token(w) for w in expected[name].split())
        for mode in modes:
            heard = recogniser.hear(samples, rate, mode)
            ok = texts.same_words(heard, want)
            results[mode][0] += ok
            results[mode][1] += 1
            if not ok:
                results[mode][2].append((name, want, heard))
                if not quiet:
                    print(f"  {mode:6} {name:28} wanted '{want}' heard '{heard}'", flush=True)
    return {m: tuple(v) for m, v in results.items()}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--language", default="en")
    parser.add_argument("--calls", action="store_true", help="only the call words")
    parser.add_argument("--files", nargs="*")
    parser.add_argument("--no-open", action="store_true")
    parser.add_argument("--no-closed", action="store_true")
    parser.add_argument("--goal", type=float, help="closed-set percentage below which the exit code is 1")
    args = parser.parse_args()
    results = run(args.dir, args.language, args.files, args.calls, not args.no_open, not args.no_closed)
    for mode, (right, total, _) in results.items():
        print(f"{args.language} {mode:6}: {right}/{total} = {100.0 * right / max(1, total):.1f}%")
    if args.goal is not None and "closed" in results:
        right, total, _ = results["closed"]
        return 100.0 * right / max(1, total) < args.goal
    return False


if __name__ == "__main__":
    raise SystemExit(1 if main() else 0)
