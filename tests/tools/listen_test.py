#!/usr/bin/env python3
"""The listening harness measured against a mix whose answers are known:
words placed at known lags and scales over noise, two words overlapping, a
key before a word, a tone cut mid-waveform and one faded out, and one sample
at full scale.

usage: listen_test.py <repository root>
"""
import os
import sys
import tempfile

import numpy as np
from scipy import signal

sys.path.insert(0, os.path.join(sys.argv[1], "tools"))
sys.path.insert(0, os.path.join(sys.argv[1], "tests", "app"))
import drivane_harness as h  # noqa: E402
from measure import listen  # noqa: E402
from measure.audio import write_wave  # noqa: E402
from measure.loudness import integrated  # noqa: E402

RATE = 44100
FILE_RATE = 22050
rng = np.random.default_rng(5)


def word_file(seconds, lead):
    """A word-like sound: noise in syllables of 4 Hz that starts and ends
    within 2 ms, after lead seconds of silence, at the files' rate."""
    n = int(seconds * FILE_RATE)
    t = np.arange(n) / FILE_RATE
    edges = np.minimum(1.0, np.minimum(t, seconds - t) / 0.002)
    voice = rng.standard_normal(n) * edges * (0.6 + 0.4 * np.sin(2 * np.pi * 4 * t))
    voice *= 0.5 / np.max(np.abs(voice))
    return np.concatenate((np.zeros(int(lead * FILE_RATE)), voice))


def write_float_wave(path, samples):
    """Stereo 32-bit float in WAVE_FORMAT_EXTENSIBLE, as the wave writer does."""
    body = samples.astype("<f4").tobytes()
    fmt = (b"\xfe\xff" + (2).to_bytes(2, "little") + RATE.to_bytes(4, "little") + (RATE * 8).to_bytes(4, "little")
           + (8).to_bytes(2, "little") + (32).to_bytes(2, "little") + (22).to_bytes(2, "little")
           + (32).to_bytes(2, "little") + (3).to_bytes(4, "little")
           + (3).to_bytes(2, "little") + b"\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71")
    with open(path, "wb") as out:
        out.write(b"RIFF" + (4 + 8 + len(fmt) + 8 + len(body)).to_bytes(4, "little") + b"WAVE")
        out.write(b"fmt " + len(fmt).to_bytes(4, "little") + fmt)
        out.write(b"data" + len(body).to_bytes(4, "little") + body)


def place(mix, stem, seconds, gains):
    start = int(round(seconds * RATE))
    mix[start:start + len(stem)] += stem[:, None] * np.asarray(gains)[None, :]


def tone(seconds, fade):
    n = int(seconds * RATE)
    x = 0.3 * np.sin(2 * np.pi * 441.5 * np.arange(n) / RATE)  # ends at a crest
    if fade:
        x[-int(fade * RATE):] *= np.linspace(1, 0, int(fade * RATE))
    return x


with tempfile.TemporaryDirectory() as work:
    sounds = os.path.join(work, "Sounds", "en")
    os.makedirs(sounds)
    files = {"a.wav": word_file(0.6, 0.010), "b.wav": word_file(0.5, 0.0), "c.wav": word_file(0.5, 0.0)}
    for name, samples in files.items():
        write_wave(os.path.join(sounds, name), FILE_RATE, samples)
    stems = {name: listen.stem_of(os.path.join(sounds, name), RATE) for name in files}

    mix = np.zeros((10 * RATE, 2))
    # The rest: noise with most of its power low down, as engines have.
    rest = signal.lfilter([0.01], [1, -0.95], rng.standard_normal((10 * RATE, 2)), axis=0)
    mix += rest
    # Word a logged at 1.000 s but heard 3 ms later, louder on the left.
    place(mix, stems["a.wav"], 1.003, (0.5, 0.3))
    # b and c overlap by 0.2 s.
    place(mix, stems["b.wav"], 3.0, (0.4, 0.4))
    place(mix, stems["c.wav"], 3.3, (0.4, 0.4))
    # A key at 5.000, word a logged and heard at 5.005: its 10 ms of silence follow.
    place(mix, stems["a.wav"], 5.005, (0.4, 0.4))
    # A tone cut dead at 6.5 s, one faded out over 10 ms by 7.5 s.
    place(mix, tone(0.5, 0), 6.0, (1, 1))
    place(mix, tone(0.5, 0.010), 7.0, (1, 1))
    mix[int(8.5 * RATE), 0] = 1.0
    write_float_wave(os.path.join(work, "mix.wav"), mix)
    with open(os.path.join(work, "log.txt"), "w") as log:
        log.write("1.000000 play Sounds/en/a.wav\n3.000000 play Sounds/en/b.wav\n3.300000 play Sounds/en/c.wav\n"
                  "5.000000 key 208\n5.005000 play Sounds/en/a.wav\n6.000000 play #1\n6.500000 stop #1\n"
                  "7.000000 play #2\n7.490000 stop #2\n")

    summary = listen.analyse(os.path.join(work, "mix.wav"), os.path.join(work, "log.txt"), work)

    words = summary["words"]
    h.check("four words fitted", len(words) == 4, repr(words))
    if len(words) == 4:
        h.check("the lag is found", abs(words[0]["lag_ms"] - 3.0) < 0.1, repr(words[0]))
        start = int(round(1.003 * RATE)) + int(0.010 * RATE)
        stem = stems["a.wav"][int(0.010 * RATE):]
        expected = integrated(stem[:, None] * np.array([[0.5, 0.3]]), RATE) - \
            integrated(rest[start:start + len(stem)], RATE)
        h.check("the word over the rest", abs(words[0]["over_rest_lu"] - expected) < 0.3,
                "%s LU, expected %.1f" % (words[0]["over_rest_lu"], expected))
    overlaps = summary["overlaps"]
    h.check("one overlap of 0.2 s", len(overlaps) == 1 and abs(summary["longest_overlap"] - 0.2) <= 0.02,
            repr(overlaps))
    latency = summary["key_latency"]
    h.check("key to onset", len(latency) == 1 and abs(latency[0]["ms"] - 15.0) < 2.5, repr(latency))
    clicks = summary["clicks"]
    h.check("the cut tone clicks, the faded one does not", [c["name"] for c in clicks] == ["#1"], repr(clicks))
    h.check("one sample at full scale", summary["full_scale_samples"] == 1, repr(summary["full_scale_samples"]))
    h.check("the peak", summary["peak_dbfs"] == 0.0, repr(summary["peak_dbfs"]))
h.finish("listening harness")
