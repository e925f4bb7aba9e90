#!/usr/bin/env python3
"""Makes every spoken prompt of the game from tools/prompts.tsv.

English is spoken by flite, German by espeak-ng. Each prompt is resampled to
22050 Hz mono, trimmed, brought to one loudness (gated RMS) with a look-ahead
peak limiter, and encoded with oggenc at quality 3. The rows of kind "music"
and "logo" are made from the WAVE files that synth_sounds.py left in the work
folder. Deterministic: same table and same tools give the same files (oggenc
gets a fixed stream serial number per file).

usage: make_prompts.py --work DIR --out data/Sounds [--only NAME ...]
"""
import argparse
import array
import concurrent.futures
import math
import os
import subprocess
import sys
import wave
import zlib

RATE = 22050
TARGET_RMS_DB = -16.0    # gated RMS of speech, dB relative to full scale
CEILING = 10 ** (-3.0 / 20)  # peak ceiling before encoding: Vorbis overshoots a little
LEAD_SECONDS = 0.015
TAIL_SECONDS = 0.04
ENGLISH_VOICE = "slt"
GERMAN_VOICE = "de"
GERMAN_WORDS_PER_MINUTE = "155"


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


def read_mono(path):
    with wave.open(path, "rb") as w:
        assert w.getsampwidth() == 2 and w.getnchannels() == 1, path
        data = array.array("h", w.readframes(w.getnframes()))
    if sys.byteorder == "big":
        data.byteswap()
    return [s / 32768.0 for s in data]


def write_wave(path, samples, channels=1, rate=RATE):
    data = array.array("h", (max(-32767, min(32767, int(round(s * 32767)))) for s in samples))
    if sys.byteorder == "big":
        data.byteswap()
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(data.tobytes())


def speak(text, language, wav_path):
    """Raw speech to wav_path, then resampled, high-passed and trimmed by sox."""
    raw = wav_path + ".raw.wav"
    if language == "en":
        subprocess.run(["flite", "-voice", ENGLISH_VOICE, "-t", text, "-o", raw], check=True)
    else:
        subprocess.run(["espeak-ng", "-v", GERMAN_VOICE, "-s", GERMAN_WORDS_PER_MINUTE, "-w", raw, text],
                       check=True)
    # silence effect twice with reverse: strips leading and trailing silence.
    subprocess.run(["sox", "-R", "-D", "-G", raw, "-r", str(RATE), "-c", "1", "-b", "16", wav_path,
                    "highpass", "70", "silence", "1", "0.005", "-50d",
                    "reverse", "silence", "1", "0.005", "-50d", "reverse"], check=True)
    os.remove(raw)
    return read_mono(wav_path)


def gated_rms(samples):
    """RMS over the 10 ms frames that are within 30 dB of the loudest frame."""
    frame = RATE // 100
    energies = []
    for start in range(0, len(samples) - frame + 1, frame):
        chunk = samples[start:start + frame]
        energies.append(sum(s * s for s in chunk) / frame)
    if not energies:
        energies = [sum(s * s for s in samples) / max(1, len(samples))]
    gate = max(energies) * 10 ** (-30 / 10)
    kept = [e for e in energies if e >= gate]
    return math.sqrt(sum(kept) / len(kept)) if kept else 0.0


def limit(samples, ceiling=CEILING, window=int(0.003 * RATE)):
    """Look-ahead limiter: the gain each sample needs, min-filtered over +-window
    and then box-averaged over window, never lets a peak pass the ceiling and
    moves the gain smoothly (no distortion clicks)."""
    need = [min(1.0, ceiling / abs(s)) if s else 1.0 for s in samples]
    n = len(need)
    if min(need) >= 1.0:
        return samples
    floor = [min(need[max(0, i - window):i + window + 1]) for i in range(n)]
    half = window // 2
    smooth = []
    for i in range(n):
        part = floor[max(0, i - half):i + half + 1]
        smooth.append(sum(part) / len(part))
    return [s * g for s, g in zip(samples, smooth)]


def normalise(samples, target_db=TARGET_RMS_DB):
    rms = gated_rms(samples)
    if rms <= 0:
        return samples
    gain = 10 ** (target_db / 20) / rms
    return limit([s * gain for s in samples])


def compose(text, language, tmp):
    """A text like "@0.0 Get ready | @3.8 Three" places each part at its time."""
    if not text.startswith("@"):
        return speak(text, language, tmp)
    out = []
    for index, part in enumerate(text.split("|")):
        at, words = part.strip()[1:].split(" ", 1)
        # Each word is centred on its mark's onset: speech starts at the mark.
        voice = speak(words.strip(), language, f"{tmp}.{index}.wav")
        os.remove(f"{tmp}.{index}.wav")
        begin = int(float(at) * RATE)
        if len(out) < begin + len(voice):
            out.extend([0.0] * (begin + len(voice) - len(out)))
        for i, s in enumerate(voice):
            out[begin + i] += s
    return out


def encode(wav_path, ogg_path, name, quality="3"):
    serial = str(zlib.crc32(os.path.basename(ogg_path).encode()) & 0x7FFFFFFF)
    subprocess.run(["oggenc", "--quiet", "-q", quality, "-s", serial, "-o", ogg_path, wav_path], check=True)


def make_speech(name, text, language, work, out_dir):
    tmp = os.path.join(work, f"{language}_{name}.wav")
    voice = normalise(compose(text, language, tmp))
    pad_in = [0.0] * int(LEAD_SECONDS * RATE)
    pad_out = [0.0] * int(TAIL_SECONDS * RATE)
    write_wave(tmp, pad_in + voice + pad_out)
    encode(tmp, os.path.join(out_dir, name), name)
    os.remove(tmp)


def make_logo(name, text, language, work, out_dir):
    """The chime made by synth_sounds.py with the maker's name spoken over its tail."""
    chime = read_mono(os.path.join(work, "logo_chime.wav"))
    tmp = os.path.join(work, f"{language}_{name}.wav")
    voice = normalise(speak(text, language, tmp))
    start = int(1.1 * RATE)
    out = chime + [0.0] * max(0, start + len(voice) + int(0.3 * RATE) - len(chime))
    for i, s in enumerate(voice):
        out[start + i] += s
    write_wave(tmp, limit(out))
    encode(tmp, os.path.join(out_dir, name), name)
    os.remove(tmp)


def make_music(name, work, out_dir):
    encode(os.path.join(work, "theme.wav"), os.path.join(out_dir, name), name, quality="3")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--table", default=os.path.join(os.path.dirname(__file__), "prompts.tsv"))
    parser.add_argument("--work", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--only", nargs="*")
    parser.add_argument("--jobs", type=int, default=2)
    args = parser.parse_args()
    rows = read_table(args.table)
    jobs = []
    for language in ("en", "de"):
        out_dir = os.path.join(args.out, language)
        os.makedirs(out_dir, exist_ok=True)
        for name, kind, english, german in rows:
            if args.only and name not in args.only:
                continue
            text = english if language == "en" else german
            if kind == "speech":
                jobs.append((make_speech, (name, text, language, args.work, out_dir)))
            elif kind == "logo":
                jobs.append((make_logo, (name, text, language, args.work, out_dir)))
            elif kind == "music":
                jobs.append((make_music, (name, args.work, out_dir)))
            else:
                sys.exit(f"unknown kind {kind} for {name}")
    with concurrent.futures.ProcessPoolExecutor(args.jobs) as pool:
        for future in [pool.submit(function, *arguments) for function, arguments in jobs]:
            future.result()
    print(f"make_prompts: {len(jobs)} files")


if __name__ == "__main__":
    main()
