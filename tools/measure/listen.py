"""Listening to the game as a player hears it.

Runs the whole game from an input script with the sound library's wave
writer as its device and the game's sound log (every play, stop and key on
the mixer's clock), then measures the recording against the log:

- overlaps of speech: two speech sounds audible together, and for how long;
- what plays while the start word is said;
- each word's loudness over the rest of the mix (LU): every word's stem is
  rebuilt from its file and its start in the log, its lag and its scale in
  each channel are fitted to the mix by cross-correlation and least squares,
  and the rest is the mix without the fitted words;
- key-to-onset latency: a key in the log to the first audible sample of the
  prompt it started;
- samples at or above full scale;
- clicks at stops: a stop whose short-window level of the high band jumps
  above its surroundings.

usage:
  python3 -m measure.listen run --binary build/app/drivane --data data \\
      --script walk.txt --seconds 25 [--until PATTERN SECONDS] [--config Ducking=6 ...] \\
      [--settings FILE] [--json out.json] [--keep DIR]
  python3 -m measure.listen analyse --wave out.wav --log sound-log.txt --data data [--json out.json]

runs/ holds the input scripts of the measured runs (from tools/, Debian's python3):
  quick-start.txt    the quick start (4 opponents): throttle held, some steering, a horn tap; --seconds 50
  hard-race.txt      a single race with --settings runs/hard-settings.bin (hard: 7 opponents); --seconds 58
  menu-walk.txt      the main and option menus scrolled with keys 0.1 to 0.3 s apart; --seconds 28
"""
import argparse
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from functools import lru_cache

import numpy as np
from scipy import signal

from .audio import read_sound
from .loudness import integrated

SPEECH_DIR = re.compile(r"(^|/)Sounds/[a-z]{2}/[^/]+$")
NOT_SPEECH = {"theme.ogg", "quorvid_logo.ogg"}  # music in a language's folder
COUNTDOWN = "start321.ogg"  # the countdown's words, the start word last
AUDIBLE_DB = -50.0          # a stem sample counts as heard above this (dBFS)
FRAME = 0.010               # analysis frames for audibility (seconds)
MAX_LAG = 0.010             # how far the fitted start may lie from the log's
OVERLAP_LIMIT = 0.050       # longer overlaps of speech are faults
SHORTEST = 0.1             # a word heard for less is not measured for loudness
MOVE_KEYS = {"200", "208", "203", "205"}  # the arrow keys: moves in a menu
CLICK_DB = 6.0              # a stop this far above its surroundings clicks


# ---- reading ---------------------------------------------------------------

def read_float_wave(path):
    """(rate, samples[frames, channels]) of a WAVE file in any PCM or float
    format, WAVE_FORMAT_EXTENSIBLE included (the wave writer's)."""
    with open(path, "rb") as source:
        data = source.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(path + ": not a WAVE file")
    position, fmt, body = 12, None, None
    while position + 8 <= len(data):
        name, size = data[position:position + 4], int.from_bytes(data[position + 4:position + 8], "little")
        chunk = data[position + 8:position + 8 + size]
        if name == b"fmt ":
            fmt = chunk
        elif name == b"data":
            body = chunk
            if size == 0 or size == 0xFFFFFFFF or position + 8 + size > len(data):
                body = data[position + 8:]  # a writer stopped before it filled in the size
            break
        position += 8 + size + (size & 1)
    if fmt is None or body is None:
        raise ValueError(path + ": no fmt or data chunk")
    tag = int.from_bytes(fmt[0:2], "little")
    channels = int.from_bytes(fmt[2:4], "little")
    rate = int.from_bytes(fmt[4:8], "little")
    bits = int.from_bytes(fmt[14:16], "little")
    if tag == 0xFFFE:
        tag = int.from_bytes(fmt[24:26], "little")
    frame_bytes = channels * bits // 8
    body = body[:len(body) - len(body) % frame_bytes]
    if tag == 3 and bits == 32:
        samples = np.frombuffer(body, dtype="<f4").astype(np.float64)
    elif tag == 1 and bits == 16:
        samples = np.frombuffer(body, dtype="<i2").astype(np.float64) / 32768.0
    elif tag == 1 and bits == 8:
        samples = (np.frombuffer(body, dtype=np.uint8).astype(np.float64) - 128.0) / 128.0
    else:
        raise ValueError("%s: format %d with %d bits" % (path, tag, bits))
    return rate, samples.reshape(-1, channels)


def read_log(path):
    """[(seconds, event, name)] of a sound log: play, stop and key lines."""
    events = []
    with open(path, errors="replace") as source:
        for line in source:
            parts = line.rstrip("\n").split(" ", 2)
            if len(parts) == 3:
                try:
                    events.append((float(parts[0]), parts[1], parts[2]))
                except ValueError:
                    pass
    return events


def is_speech(name):
    name = name.replace("\\", "/")
    return SPEECH_DIR.search(name) is not None and os.path.basename(name).lower() not in NOT_SPEECH


@lru_cache(maxsize=None)
def stem_of(path, rate):
    """A sound file as a mono float array at the mix's rate."""
    file_rate, samples = read_sound(path)
    mono = samples.mean(axis=1)
    if file_rate != rate:
        common = math.gcd(file_rate, rate)
        mono = signal.resample_poly(mono, rate // common, file_rate // common)
    return mono


# ---- the words ---------------------------------------------------------------

def pieces_of(stem, rate, threshold_db=-40.0, gap=0.15):
    """[(begin, end)] samples of a stem: its words, split at silences of at
    least gap seconds."""
    hop = int(round(FRAME * rate))
    count = len(stem) // hop
    power = np.square(stem[:count * hop]).reshape(count, hop).mean(axis=1)
    pieces = []
    for frame in np.flatnonzero(power > 10 ** (threshold_db / 10)):
        if pieces and frame - pieces[-1][1] <= int(gap / FRAME):
            pieces[-1][1] = frame + 1
        else:
            pieces.append([frame, frame + 1])
    return [(a * hop, b * hop) for a, b in pieces] or [(0, len(stem))]


class Word:
    """A word of a speech sound played (a file that says several words, as
    the countdown does, gives one each): where it lies in the mix, fitted.
    The fit goes by pieces of CHUNK seconds, each with its own lag and
    scale: a long sound drifts against its file by the player's rounding of
    the rate, by a sample or more a second."""

    def __init__(self, name, played, stem, rate, offset=0, play=0):
        self.name = name
        self.played = played
        self.stopped = None
        self.rate = rate
        self.stem = stem
        self.play = play  # the words of one play share the number
        self.nominal = int(round(played * rate)) + offset
        self.start = self.nominal  # where the fitted image begins, after fit()
        self.image = None          # [samples, channels] of the word as heard
        self.lag = 0.0

    def span(self):
        """Samples of the mix the stem covers, cut where it was stopped."""
        length = len(self.image) if self.image is not None else len(self.stem)
        end = self.start + length
        if self.stopped is not None:
            end = min(end, int(round((self.stopped + 0.02) * self.rate)))
        return self.start, max(self.start, end)

    def heard(self, threshold_db=AUDIBLE_DB):
        """Indices (from start, within the span) of the samples heard."""
        begin, end = self.span()
        return np.flatnonzero(np.max(np.abs(self.image[:end - begin]), axis=1) > 10 ** (threshold_db / 20))

    def fitted(self, frames, channels):
        """[frames, channels] of the mix: this word as fitted, else zero."""
        out = np.zeros((frames, channels))
        begin, end = self.span()
        begin, end = max(0, begin), min(frames, end)
        if end > begin and self.image is not None:
            out[begin:end] = self.image[begin - self.start:end - self.start]
        return out

    def audible_frames(self):
        """Set of analysis frame indices in which the fitted word is heard."""
        hop = int(round(FRAME * self.rate))
        return {(self.start + int(i)) // hop for i in self.heard()}

    def onset(self, below_peak_db=40.0):
        """Seconds in the mix of the first audible sample: the log's time,
        the fitted lag, and the file's first sample within below_peak_db of
        its peak (the fitted scale of a word cut short is too uncertain)."""
        peak = float(np.max(np.abs(self.stem))) if len(self.stem) else 0.0
        loud = np.flatnonzero(np.abs(self.stem) > peak * 10 ** (-below_peak_db / 20))
        return (self.nominal + (int(loud[0]) if len(loud) else 0)) / self.rate + self.lag


CHUNK = 0.5


def delayed(x, fraction):
    """x delayed by a fraction of a sample (band-limited, through the FFT)."""
    n = len(x) + 64
    spectrum = np.fft.rfft(x, n)
    spectrum *= np.exp(-2j * np.pi * np.fft.rfftfreq(n) * fraction)
    return np.fft.irfft(spectrum, n)[:len(x)]


def best_lag(residual, piece, at, reach):
    """(whole samples, fraction) where piece matches residual best, within
    reach of at: cross-correlation, its peak refined by a parabola."""
    low, high = max(0, at - reach), min(len(residual), at + reach + len(piece))
    mono = residual[low:high].sum(axis=1)
    if len(mono) < len(piece):
        return None
    correlation = np.abs(signal.correlate(mono, piece, mode="valid", method="fft"))
    best = int(np.argmax(correlation))
    fraction = 0.0
    if 0 < best < len(correlation) - 1:
        y0, y1, y2 = correlation[best - 1:best + 2]
        bend = y0 - 2 * y1 + y2
        fraction = float(np.clip(0.5 * (y0 - y2) / bend, -0.5, 0.5)) if bend < 0 else 0.0
    return low + best, fraction


def fit(word, residual):
    """The word's image in the residual mix: piece by piece, its lag
    (cross-correlation, the first piece within +-MAX_LAG of the log's time,
    the others within 2 ms of the piece before) and its scale in each
    channel (least squares). Returns False when the word lies outside the
    recording."""
    rate = word.rate
    frames, channels = residual.shape
    begin, end = word.span()
    if begin >= frames or end <= 0:
        return False
    chunk = int(CHUNK * rate)
    bounds = list(range(0, len(word.stem), chunk))
    if len(bounds) > 1 and len(word.stem) - bounds[-1] < chunk // 2:
        bounds.pop()  # a short last piece joins the one before
    bounds.append(len(word.stem))
    image = np.zeros((len(word.stem) + 2 * int(MAX_LAG * rate), channels))
    origin = word.nominal - int(MAX_LAG * rate)  # the image's first sample in the mix
    shift, reach = 0, int(MAX_LAG * rate)
    for k in range(len(bounds) - 1):
        piece = word.stem[bounds[k]:bounds[k + 1]]
        found = best_lag(residual, piece, word.nominal + bounds[k] + shift, reach)
        if found is None:
            break
        at, fraction = found
        if k == 0:
            word.lag = (at + fraction - word.nominal) / rate
        shift, reach = at - word.nominal - bounds[k], int(0.002 * rate)
        piece = delayed(piece, fraction)
        top = min(frames, at + len(piece))
        piece = piece[:top - at]
        energy = float(np.dot(piece, piece))
        if energy <= 0 or at - origin < 0 or at - origin + len(piece) > len(image):
            continue
        gains = residual[at:top].T @ piece / energy
        image[at - origin:at - origin + len(piece)] += piece[:, None] * gains[None, :]
    heard = np.flatnonzero(np.max(np.abs(image), axis=1) > 0)
    if not len(heard):
        return False
    word.start = origin + int(heard[0])
    word.image = image[heard[0]:heard[-1] + 1]
    return True


def over_rest(word, rest, rate):
    """Loudness of the fitted word over the rest of the mix while it is
    heard (LU), with the word's own loudness (LUFS)."""
    begin, end = word.span()
    loud = word.heard()
    if len(loud) < SHORTEST * rate or end <= begin:
        return None, None  # cut short: too little of it to measure
    first, last = begin + int(loud[0]), begin + int(loud[-1]) + 1
    speech = word.image[first - word.start:last - word.start]
    loudness = integrated(speech, rate)
    rest_loudness = integrated(rest[first:last], rate)
    if rest_loudness == -math.inf:
        return math.inf, loudness
    return loudness - rest_loudness, loudness


# ---- clicks ------------------------------------------------------------------

def high_band_levels(x, rate, window=0.00025):
    """dB of the RMS of the band above 4 kHz in windows of a quarter of a
    millisecond (a click is shorter than a millisecond), summed over
    channels."""
    b, a = signal.butter(4, 4000.0 / (rate / 2), btype="high")
    band = signal.lfilter(b, a, x, axis=0)
    power = np.square(band).sum(axis=1) if band.ndim == 2 else np.square(band)
    size = max(1, int(window * rate))
    count = len(power) // size
    blocks = power[:count * size].reshape(count, size).mean(axis=1)
    return 10 * np.log10(blocks + 1e-20), size


def click_at(levels, size, rate, seconds):
    """How far (dB) the high band's level just after a stop lies above its
    surroundings (-inf when nothing was there)."""
    at = int(seconds * rate) // size
    ms = int(round(0.001 * rate)) // size or 1
    near = levels[max(0, at - 5 * ms):at + 45 * ms]
    around = np.concatenate((levels[max(0, at - 300 * ms):max(0, at - 20 * ms)], levels[at + 80 * ms:at + 300 * ms]))
    if not len(near) or not len(around):
        return -math.inf
    return float(np.max(near) - np.max(around))


def find_clicks(mix, rate, events):
    """Stops that click: [(seconds, name, dB above surroundings)], and the
    stops that came too soon after their sound's start to tell a click from
    its onset. The caller takes words other than the stopped ones out of the
    mix first, so that a prompt starting as another stops is not taken for
    a click."""
    levels, size = high_band_levels(mix, rate)
    found, unjudged = [], []
    started = {}
    for seconds, event, name in events:
        if event == "play":
            started[name] = seconds
        if event != "stop":
            continue
        if seconds - started.get(name, -math.inf) < 0.05:
            unjudged.append((seconds, name))
            continue
        jump = click_at(levels, size, rate, seconds)
        if jump > CLICK_DB:
            found.append((seconds, name, jump))
    return found, unjudged


# ---- the whole analysis ---------------------------------------------------------

def sound_path(data_dir, name):
    return name if os.path.isabs(name) else os.path.join(data_dir, name)


def analyse(wave_path, log_path, data_dir):
    rate, mix = read_float_wave(wave_path)
    events = read_log(log_path)
    frames, channels = mix.shape
    summary = {"seconds": frames / rate, "rate": rate}

    # Speech plays, each ended by its next stop; a file of several words
    # gives a word for each.
    words = []
    last_play = {}
    for seconds, event, name in events:
        if not is_speech(name):
            continue
        if event == "play":
            path = sound_path(data_dir, name)
            if not os.path.exists(path):
                continue
            stem = stem_of(path, rate)
            pieces = pieces_of(stem, rate)
            number = len(last_play)
            previous = last_play.get(name, [])
            for word in previous:  # a sound played again is cut where it starts over
                if word.stopped is None:
                    word.stopped = seconds
            if len(pieces) == 1:
                played = [Word(name, seconds, stem, rate, 0, number)]
            else:
                pad = int(0.03 * rate)
                played = [Word("%s[%d]" % (name, k + 1), seconds, stem[max(0, b - pad):b + e - b + pad], rate,
                               max(0, b - pad), number) for k, (b, e) in enumerate(pieces)]
            last_play[name] = played
            words += played
        elif event == "stop":
            for word in last_play.get(name, []):
                if word.stopped is None:
                    word.stopped = seconds

    residual = mix.copy()
    fitted_words = []
    for word in words:
        # A word the recording ends in is left out: it cannot be measured whole.
        if word.stopped is None and word.start + len(word.stem) > frames:
            continue
        if word.stopped is not None and word.stopped * rate < word.start:
            continue  # stopped before it was said
        if fit(word, residual):
            residual -= word.fitted(frames, channels)
            fitted_words.append(word)
    words = fitted_words
    rest = residual

    # Overlaps: runs of analysis frames in which two words are heard.
    heard = [word.audible_frames() for word in words]
    overlaps = []
    for i in range(len(words)):
        for j in range(i + 1, len(words)):
            if words[i].play == words[j].play:
                continue
            common = sorted(heard[i] & heard[j])
            if not common:
                continue
            run_start, previous, longest = common[0], common[0], 0
            for frame in common[1:] + [None]:
                if frame is None or frame != previous + 1:
                    longest = max(longest, previous - run_start + 1)
                    if frame is not None:
                        run_start = frame
                if frame is not None:
                    previous = frame
            overlaps.append({"first": words[i].name, "second": words[j].name, "at": round(common[0] * FRAME, 3),
                             "seconds": round(longest * FRAME, 3), "total": round(len(common) * FRAME, 3)})
    summary["overlaps"] = overlaps
    summary["longest_overlap"] = max((o["seconds"] for o in overlaps), default=0.0)

    # The start word (the countdown's last) and what else is heard or
    # started while it is said.
    during = []
    last_words = {}
    for index, word in enumerate(words):
        if os.path.basename(word.name).lower().startswith(COUNTDOWN + "["):
            last_words[word.play] = index
    for index in last_words.values():
        word = words[index]
        begin, end = word.span()
        others = [other.name for k, other in enumerate(words) if k != index and heard[k] & heard[index]]
        started = [name for seconds, event, name in events
                   if event == "play" and begin / rate < seconds < end / rate]
        during.append({"at": round(begin / rate, 3), "speech": others, "started": started})
    summary["start_word"] = during

    # Each word over the rest.
    table = []
    for word in words:
        # A word stopped before its end says only its start: not measured.
        cut = word.stopped is not None and word.span()[1] < word.start + len(word.image)
        lu, loudness = (None, None) if cut else over_rest(word, rest, rate)
        table.append({"name": word.name, "cut": cut, "at": round(word.start / rate, 3), "lag_ms": round(word.lag * 1000, 2),
                      "lufs": None if loudness is None else round(loudness, 1),
                      "over_rest_lu": None if lu is None else (999.0 if lu == math.inf else round(lu, 1))})
    summary["words"] = table

    # Key to the first audible sample of the prompt it started. A word cut
    # short is fitted too loosely to time it: it takes the lag of the whole
    # words (the output's own, the same for every sound).
    whole = [word.lag for word, entry in zip(words, table) if not entry["cut"]]
    usual_lag = float(np.median(whole)) if whole else 0.0
    for word, entry in zip(words, table):
        if entry["cut"]:
            word.lag = usual_lag
    latencies = []
    keys = [(seconds, name) for seconds, event, name in events if event == "key" and name in MOVE_KEYS]
    for index, (seconds, key) in enumerate(keys):
        following = keys[index + 1][0] if index + 1 < len(keys) else math.inf
        started = [word for word in words if seconds <= word.played < min(following, seconds + 0.3)]
        if started:
            latencies.append({"key": key, "at": round(seconds, 3), "word": started[0].name,
                              "ms": round((started[0].onset() - seconds) * 1000, 1)})
    summary["key_latency"] = latencies
    values = sorted(entry["ms"] for entry in latencies)
    summary["key_latency_median_ms"] = float(np.median(values)) if values else None

    summary["full_scale_samples"] = int(np.count_nonzero(np.abs(mix) >= 1.0))
    peak = float(np.max(np.abs(mix))) if mix.size else 0.0
    summary["peak_dbfs"] = round(20 * math.log10(peak), 2) if peak > 0 else None

    clicks, unjudged = find_clicks(rest + sum_stopped_words(words, frames, channels), rate, events)
    summary["clicks"] = [{"at": round(s, 3), "name": n, "db": round(d, 1)} for s, n, d in clicks]
    summary["stops_not_judged"] = [{"at": round(s, 3), "name": n} for s, n in unjudged]
    summary["stops"] = sum(1 for _, event, _ in events if event == "stop")
    return summary


def sum_stopped_words(words, frames, channels):
    """The fitted words that were stopped: a stopped word's own fade belongs
    to what is checked for clicks."""
    out = np.zeros((frames, channels))
    for word in words:
        if word.stopped is not None:
            out += word.fitted(frames, channels)
    return out


def report(summary, out=sys.stdout):
    print("recording: %.1f s at %d Hz, peak %s dBFS, %d samples at full scale"
          % (summary["seconds"], summary["rate"], summary["peak_dbfs"], summary["full_scale_samples"]), file=out)
    print("speech overlaps (longest %.3f s):" % summary["longest_overlap"], file=out)
    for o in summary["overlaps"]:
        print("  %8.3f  %5.3f s (%5.3f in all)  %s / %s" % (o["at"], o["seconds"], o["total"], o["first"], o["second"]),
              file=out)
    for entry in summary["start_word"]:
        print("start word at %.3f: speech over it %s; started while it is said: %s"
              % (entry["at"], entry["speech"] or "none", entry["started"] or "nothing"), file=out)
    print("words over the rest:", file=out)
    for word in summary["words"]:
        if word["cut"]:
            print("  %8.3f  cut short                     %s" % (word["at"], word["name"]), file=out)
        else:
            print("  %8.3f  %6s LU  %6s LUFS  lag %5.1f ms  %s"
                  % (word["at"], word["over_rest_lu"], word["lufs"], word["lag_ms"], word["name"]), file=out)
    if summary["key_latency"]:
        print("key to onset: median %.1f ms" % summary["key_latency_median_ms"], file=out)
        for entry in summary["key_latency"]:
            print("  %8.3f  key %s  %6.1f ms  %s" % (entry["at"], entry["key"], entry["ms"], entry["word"]), file=out)
    print("stops: %d, clicks: %d, stops within 50 ms of their start (not judged): %d"
          % (summary["stops"], len(summary["clicks"]), len(summary["stops_not_judged"])), file=out)
    for click in summary["clicks"]:
        print("  %8.3f  %+5.1f dB  %s" % (click["at"], click["db"], click["name"]), file=out)


# ---- running the game ---------------------------------------------------------

def record(binary, data_dir, script, seconds, config=None, settings=None, keep=None, until=None):
    """Runs the game in a copy of data_dir with the wave writer for at most
    seconds, or (until: a regular expression and seconds) until that long
    after a line of the sound log matched; returns the folder holding
    out.wav, sound-log.txt and tracing.txt."""
    folder = keep or tempfile.mkdtemp(prefix="drivane-listen-")
    game = os.path.join(folder, "game")
    shutil.rmtree(game, ignore_errors=True)
    shutil.copytree(data_dir, game)
    values = {"EnableTracing": "1"}
    values.update(config or {})
    with open(os.path.join(game, "racing.cfg"), "w") as out:
        out.write("".join("%s=%s\n" % item for item in values.items()))
    if settings is not None:
        shutil.copyfile(settings, os.path.join(game, "settings.bin"))
    with open(os.path.join(folder, "input-script.txt"), "w") as out:
        out.write(script)
    wave_path = os.path.join(folder, "out.wav")
    with open(os.path.join(folder, "al.conf"), "w") as out:
        out.write("[general]\ndrivers=wave\n[wave]\nfile=%s\n" % wave_path)
    environment = dict(os.environ)
    environment.pop("ALSOFT_DRIVERS", None)
    environment.update({"ALSOFT_CONF": os.path.join(folder, "al.conf"), "SDL_VIDEODRIVER": "dummy",
                        "SDL_AUDIODRIVER": "dummy", "DRIVANE_INPUT_SCRIPT": os.path.join(folder, "input-script.txt"),
                        "DRIVANE_SOUND_LOG": os.path.join(folder, "sound-log.txt")})
    with open(os.path.join(folder, "output.txt"), "wb") as output:
        process = subprocess.Popen([os.path.abspath(binary)], cwd=game, env=environment, stdin=subprocess.DEVNULL,
                                   stdout=output, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + seconds
        log_path = environment["DRIVANE_SOUND_LOG"]
        while process.poll() is None and time.monotonic() < deadline:
            if until is not None and deadline - time.monotonic() > until[1]:
                try:
                    with open(log_path, errors="replace") as log:
                        if re.search(until[0], log.read()):
                            deadline = time.monotonic() + until[1]
                except FileNotFoundError:
                    pass
            time.sleep(0.05)
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
    if os.path.exists(os.path.join(game, "tracing.txt")):
        shutil.copyfile(os.path.join(game, "tracing.txt"), os.path.join(folder, "tracing.txt"))
    return folder


def main(argv=None):
    parser = argparse.ArgumentParser(prog="measure.listen", description=__doc__.split("\n\n")[0])
    commands = parser.add_subparsers(dest="command", required=True)
    run = commands.add_parser("run", help="run the game with an input script, then analyse")
    run.add_argument("--binary", required=True)
    run.add_argument("--data", required=True)
    run.add_argument("--script", required=True, help="input script file")
    run.add_argument("--seconds", type=float, default=25.0, help="the game is stopped after this long")
    run.add_argument("--config", nargs="*", default=[], metavar="KEY=VALUE", help="racing.cfg entries")
    run.add_argument("--settings", help="a settings.bin to start with")
    run.add_argument("--until", nargs=2, metavar=("PATTERN", "SECONDS"),
                     help="stop this long after a sound log line matched (else after --seconds)")
    run.add_argument("--keep", help="folder for the recording (else a temporary one, removed)")
    run.add_argument("--json")
    look = commands.add_parser("analyse", help="analyse a recording and its sound log")
    look.add_argument("--wave", required=True)
    look.add_argument("--log", required=True)
    look.add_argument("--data", required=True, help="the game folder the sound names are relative to")
    look.add_argument("--json")
    args = parser.parse_args(argv)

    if args.command == "run":
        with open(args.script) as source:
            script = source.read()
        config = dict(entry.split("=", 1) for entry in args.config)
        until = (args.until[0], float(args.until[1])) if args.until else None
        folder = record(args.binary, args.data, script, args.seconds, config, args.settings, args.keep, until)
        try:
            summary = analyse(os.path.join(folder, "out.wav"), os.path.join(folder, "sound-log.txt"),
                              os.path.join(folder, "game"))
        finally:
            if not args.keep:
                shutil.rmtree(folder, ignore_errors=True)
    else:
        summary = analyse(args.wave, args.log, args.data)
    report(summary)
    if args.json:
        with open(args.json, "w") as out:
            json.dump(summary, out, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
