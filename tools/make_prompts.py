#!/usr/bin/python3
"""Makes every spoken prompt of the game from tools/prompts.tsv, with the menu
theme and the sound logo.

English is spoken by flite's awb voice, German by espeak-ng's Klatt voice
(variant klatt2): tools/measure/voices.py compares the voices Debian offers
on a recogniser test, and these measured best (English: every call word
heard as itself, closed set over all prompts 99.6%; German: 80.8% of the call
words on the English-model proxy, against 48.8% for the default voice). Each prompt keeps
its engine's own sample rate (no resampling), loses its sub-audible rumble
and its silence at either end (it speaks within 5 ms of its first sample), and is brought to one loudness as the ear
hears it (K-weighted, gated, ITU-R BS.1770) with a look-ahead peak limiter
that rarely has anything to do. Ogg Vorbis by oggenc; the level of each file
is checked after decoding and corrected once if the encoder moved it.

The rows of kind "music" and "logo" are made from the WAVE files that
synth_sounds.py left in the work folder, set against the speech level on
purpose: the menu plays the theme at volume 90 (10 dB down) under the
prompts, and the logo stands alone at the start.

Deterministic: the same table and tools give the same files (oggenc gets a
fixed stream serial number per file). Needs Debian's python3 with numpy and
scipy (tools/setup_tools.sh).

usage: make_prompts.py --work DIR --out data/Sounds [--only NAME ...] [--language en|de]
"""
import argparse
import concurrent.futures
import math
import os
import sys
import zlib

import numpy as np
from scipy import ndimage, signal

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from measure import loudness  # noqa: E402
from measure.audio import read_sound, write_wave  # noqa: E402
from sound import dsp, speech  # noqa: E402

# Loudness targets in LUFS. Speech is the reference of the whole game's mix
# (synth_sounds.py sets the engines against it). The theme plays at volume 90
# in the menu, 10 dB down: -14 LUFS in the file is -24 under the prompts'
# -16, clearly behind them. The logo plays alone, as loud as the speech.
SPEECH_LUFS = -16.0
THEME_LUFS = -14.0
LOGO_LUFS = -16.0
CEILING_DB = -1.5          # sample peak before encoding: Vorbis overshoots a little
LEAD_SECONDS = 0.002       # kept before the first millisecond of speech: a prompt speaks at once
FADE_IN_SECONDS = 0.002
TAIL_SECONDS = 0.04
HIGHPASS_HZ = 70.0
TRIM_DB = -36.0            # relative to the loudest 20 ms: what is quieter at either end is silence
                           # or the voice's breath noise (awb has a floor about 45 dB down)
OGG_QUALITY = "3"

# Voice of each language: the engine voice of sound/speech.py, an espeak-ng
# variant, extra engine options and the output sample rate (None: the engine's own).
LANGUAGES = {
    "en": {"voice": "flite-awb", "variant": None, "extra": (), "rate": None, "quality": OGG_QUALITY},
    "de": {"voice": "espeak-de", "variant": "klatt2", "extra": (), "rate": None, "quality": OGG_QUALITY},
}


def read_table(path):
    rows = []
    with open(path, encoding="utf-8") as table:
        for line in table:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            name, kind, english, german = line.split("\t")
            rows.append((name, kind, english, german))
    return rows


def parts(text):
    """A text like "@0.0 Get ready | @3.8 Three" places each part at its time: [(seconds, words)]."""
    if not text.startswith("@"):
        return [(0.0, text)]
    out = []
    for part in text.split("|"):
        at, words = part.strip()[1:].split(" ", 1)
        out.append((float(at), words.strip()))
    return out


def synthesize(texts, language, work, settings):
    """Speaks every distinct text once (Festival in one batch); {text: wav path}."""
    folder = os.path.join(work, "raw_" + language)
    os.makedirs(folder, exist_ok=True)
    paths = {}
    jobs = []
    for text in sorted(set(texts)):
        path = os.path.join(folder, f"{zlib.crc32(text.encode()):08x}.wav")
        paths[text] = path
        if not os.path.exists(path):
            jobs.append((text, path))
    if jobs:
        speech.speak_all(settings["voice"], jobs, settings["variant"], settings["extra"])
    return paths


def clean(path, settings):
    """The engine's output: high-passed, silence trimmed, at the output rate. (rate, mono samples)"""
    rate, samples = read_sound(path)
    x = samples.mean(axis=1)
    out_rate = settings["rate"] or rate
    if out_rate != rate:
        g = math.gcd(out_rate, rate)
        x = signal.resample_poly(x, out_rate // g, rate // g)
        rate = out_rate
    sos = signal.butter(2, HIGHPASS_HZ, "highpass", fs=rate, output="sos")
    x = signal.sosfilt(sos, x)
    window = max(1, int(0.02 * rate))
    envelope = np.sqrt(np.maximum(ndimage.uniform_filter1d(x * x, window), 0.0))
    floor = envelope.max() * 10 ** (TRIM_DB / 20)
    loud = np.nonzero(envelope > floor)[0]
    if len(loud):
        # The start is found on a 1 ms envelope, so that the word begins within
        # LEAD_SECONDS of the file's start: leading silence is latency.
        short = max(1, int(0.001 * rate))
        onset_envelope = np.sqrt(np.maximum(ndimage.uniform_filter1d(x * x, short), 0.0))
        # Searched from where the 20 ms envelope rises, so that a click of
        # breath noise well before the word does not count as its start.
        search = max(0, loud[0] - window)
        onset = np.nonzero(onset_envelope[search:] > floor)[0]
        begin = search + onset[0] if len(onset) else loud[0]
        first = max(0, begin - int(LEAD_SECONDS * rate))
        last = min(len(x), loud[-1] + int(0.03 * rate))
        x = x[first:last]
    # Raised-cosine fades at both ends, so that no prompt starts or stops with a click.
    return rate, np.asarray(dsp.fade(x, rate, FADE_IN_SECONDS, 0.003))


def limit(x, rate, ceiling_db=CEILING_DB):
    """Look-ahead limiter: the gain each sample needs, min-filtered over
    +-3 ms and then averaged over 3 ms, never lets a peak past the ceiling
    and moves smoothly (no distortion clicks)."""
    ceiling = 10 ** (ceiling_db / 20)
    magnitude = np.abs(x)
    if magnitude.max() <= ceiling:
        return x
    need = np.minimum(1.0, ceiling / np.maximum(magnitude, 1e-12))
    window = max(1, int(0.003 * rate))
    floor = ndimage.minimum_filter1d(need, 2 * window + 1)
    smooth = ndimage.uniform_filter1d(floor, window)
    return x * smooth  # each average covers only gains at most the sample's own need


def level(x, rate, target):
    """Gain to the target loudness, then the limiter; again until the level
    holds, since limiting a word with a sharp burst takes a little away."""
    channels = x if x.ndim == 2 else x[:, None]
    for _ in range(8):
        error = target - loudness.integrated(channels, rate)
        if abs(error) < 0.05:
            break
        channels = channels * 10 ** (error / 20)
        channels = np.stack([limit(c, rate) for c in channels.T], axis=1)
    return channels if x.ndim == 2 else channels[:, 0]


def limit_all(samples, rate, ceiling_db):
    channels = samples if samples.ndim == 2 else samples[:, None]
    out = np.stack([limit(c, rate, ceiling_db) for c in channels.T], axis=1)
    return out if samples.ndim == 2 else out[:, 0]


def encode(samples, rate, ogg_path, target, work, quality=OGG_QUALITY):
    """Writes the Ogg file. If decoding shows that the encoder moved the
    loudness by more than 0.1 LU, or overshot a peak to within 0.5 dB of full
    scale, the input is corrected (gain, a lower limiter ceiling) and encoded
    again, three times at most."""
    import subprocess
    serial = str(zlib.crc32(os.path.basename(ogg_path).encode()) & 0x7FFFFFFF)
    tmp = os.path.join(work, os.path.basename(os.path.dirname(ogg_path)) + "_" + os.path.basename(ogg_path) + ".wav")
    ceiling = CEILING_DB
    for attempt in range(4):
        write_wave(tmp, rate, samples)
        subprocess.run(["oggenc", "--quiet", "-q", quality, "-s", serial, "-o", ogg_path, tmp], check=True)
        decoded_rate, decoded = read_sound(ogg_path)
        error = loudness.integrated(decoded, decoded_rate) - target
        overshoot = 20 * np.log10(np.abs(decoded).max()) + 0.5
        if (abs(error) <= 0.1 and overshoot < 0) or attempt == 3:
            break
        samples = samples * 10 ** (-error / 20)
        if overshoot >= 0:
            ceiling -= overshoot + 0.5
        if np.abs(samples).max() > 10 ** (ceiling / 20):
            samples = limit_all(samples, rate, ceiling)
    os.remove(tmp)


def compose(text, raw, settings):
    """The prompt's speech: its parts cleaned and placed at their times. (rate, samples)"""
    pieces = []
    for at, words in parts(text):
        rate, voice = clean(raw[words], settings)
        pieces.append((at, voice))
    begin = [int(at * rate) for at, _ in pieces]
    out = np.zeros(max(b + len(v) for b, (_, v) in zip(begin, pieces)))
    for b, (_, v) in zip(begin, pieces):
        out[b:b + len(v)] += v
    return rate, out


def make_speech(name, text, raw, settings, out_dir, work, target=SPEECH_LUFS):
    rate, voice = compose(text, raw, settings)
    voice = level(voice, rate, target)
    padded = np.concatenate([voice, np.zeros(int(TAIL_SECONDS * rate))])
    encode(padded, rate, os.path.join(out_dir, name), target, work, settings["quality"])


def make_logo(name, text, raw, settings, out_dir, work):
    """The chime made by synth_sounds.py with the maker's name spoken over its tail."""
    rate, voice = compose(text, raw, settings)
    chime_rate, chime = read_sound(os.path.join(work, "logo_chime.wav"))
    chime = chime[:, 0]
    if chime_rate != rate:
        g = math.gcd(rate, chime_rate)
        chime = signal.resample_poly(chime, rate // g, chime_rate // g)
    voice = level(voice, rate, SPEECH_LUFS)
    start = int(1.1 * rate)
    out = np.zeros(max(len(chime), start + len(voice) + int(0.3 * rate)))
    out[:len(chime)] += chime * 10 ** (-6 / 20)
    out[start:start + len(voice)] += voice
    encode(level(out, rate, LOGO_LUFS), rate, os.path.join(out_dir, name), LOGO_LUFS, work, settings["quality"])


def make_music(name, out_dir, work):
    rate, theme = read_sound(os.path.join(work, "theme.wav"))
    encode(level(theme, rate, THEME_LUFS), rate, os.path.join(out_dir, name), THEME_LUFS, work)


def make_all(rows, out_root, work, languages=("en", "de"), only=None, jobs=2, settings=None):
    tasks = []
    for language in languages:
        chosen = dict(LANGUAGES[language], **(settings or {}).get(language, {}))
        out_dir = os.path.join(out_root, language)
        os.makedirs(out_dir, exist_ok=True)
        selected = [r for r in rows if not only or r[0] in only]
        texts = []
        for name, kind, english, german in selected:
            if kind in ("speech", "logo"):
                texts += [words for _, words in parts(english if language == "en" else german)]
        raw = synthesize(texts, language, work, chosen)
        for name, kind, english, german in selected:
            text = english if language == "en" else german
            if kind == "speech":
                tasks.append((make_speech, (name, text, raw, chosen, out_dir, work)))
            elif kind == "logo":
                tasks.append((make_logo, (name, text, raw, chosen, out_dir, work)))
            elif kind == "music":
                tasks.append((make_music, (name, out_dir, work)))
            else:
                sys.exit(f"unknown kind {kind} for {name}")
    with concurrent.futures.ProcessPoolExecutor(jobs) as pool:
        for future in [pool.submit(function, *arguments) for function, arguments in tasks]:
            future.result()
    return len(tasks)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--table", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "prompts.tsv"))
    parser.add_argument("--work", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--only", nargs="*")
    parser.add_argument("--language", choices=("en", "de"))
    parser.add_argument("--jobs", type=int, default=2)
    args = parser.parse_args()
    languages = (args.language,) if args.language else ("en", "de")
    count = make_all(read_table(args.table), args.out, args.work, languages, args.only, args.jobs)
    print(f"make_prompts: {count} files")


if __name__ == "__main__":
    main()
