"""Reading the game's sound files into float arrays (full scale 1.0)."""
import os
import subprocess
import tempfile
import wave

import numpy as np


def read_wave(path):
    """(rate, samples[frames, channels]) of a PCM WAVE file; 8-bit data is unsigned."""
    with wave.open(path, "rb") as w:
        rate = w.getframerate()
        channels = w.getnchannels()
        width = w.getsampwidth()
        raw = w.readframes(w.getnframes())
    if width == 1:
        data = (np.frombuffer(raw, dtype=np.uint8).astype(np.float64) - 128.0) / 128.0
    elif width == 2:
        data = np.frombuffer(raw, dtype="<i2").astype(np.float64) / 32768.0
    else:
        raise ValueError(f"{path}: {8 * width}-bit samples")
    return rate, data.reshape(-1, channels)


def read_ogg(path):
    """Decodes an Ogg Vorbis file with oggdec (16-bit, as the game decodes it)."""
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "decoded.wav")
        subprocess.run(["oggdec", "--quiet", "-o", out, path], check=True)
        return read_wave(out)


def read_sound(path):
    return read_ogg(path) if path.endswith(".ogg") else read_wave(path)


def write_wave(path, rate, samples, bits=16):
    """samples: [frames] or [frames, channels], full scale 1.0."""
    data = np.asarray(samples, dtype=np.float64)
    if data.ndim == 1:
        data = data[:, None]
    with wave.open(path, "wb") as w:
        w.setnchannels(data.shape[1])
        w.setsampwidth(bits // 8)
        w.setframerate(rate)
        if bits == 8:
            w.writeframes(np.clip(np.round(data * 127.0) + 128, 1, 254).astype(np.uint8).tobytes())
        else:
            w.writeframes(np.clip(np.round(data * 32767.0), -32767, 32767).astype("<i2").tobytes())
