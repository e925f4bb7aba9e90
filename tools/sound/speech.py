"""The speech engines and voices the prompts can be spoken with, for
make_prompts.py (the chosen voices) and measure/voices.py (the comparison).

speak_all(voice, jobs) writes each (text, path) of jobs as the engine's own
WAVE output: no resampling, no filtering. Festival reads a whole batch in one
process (it takes a second to start).
"""
import os
import subprocess
import tempfile

# name: (engine, engine voice, options)
VOICES = {
    "flite-slt": ("flite", "slt", ()),
    "flite-rms": ("flite", "rms", ()),
    "flite-awb": ("flite", "awb", ()),
    "flite-kal16": ("flite", "kal16", ()),
    "festival-slt-hts": ("festival", "cmu_us_slt_arctic_hts", ()),
    "festival-kal": ("festival", "kal_diphone", ()),
    "festival-ked": ("festival", "ked_diphone", ()),
    "espeak-en-us": ("espeak-ng", "en-us", ("-s", "160")),
    "espeak-de": ("espeak-ng", "de", ("-s", "155")),
}


def festival_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def speak_all(voice, jobs, variant=None, extra=()):
    """jobs: [(text, wav path)]. variant: an espeak-ng voice variant (de+m3);
    extra: more engine options (flite --setf, espeak-ng -s, festival Scheme)."""
    engine, name, options = VOICES[voice]
    if engine == "festival":
        with tempfile.NamedTemporaryFile("w", suffix=".scm", delete=False) as script:
            script.write(f"(voice_{name})\n")
            for line in extra:
                script.write(line + "\n")
            for text, path in jobs:
                script.write(f"(utt.save.wave (utt.synth (Utterance Text {festival_string(text)})) "
                             f"{festival_string(path)} 'riff)\n")
        try:
            subprocess.run(["festival", "--batch", script.name], check=True, stdout=subprocess.DEVNULL)
        finally:
            os.remove(script.name)
        return
    for text, path in jobs:
        if engine == "flite":
            subprocess.run(["flite", "-voice", name, *options, *extra, "-t", text, "-o", path], check=True)
        else:
            spoken = name + ("+" + variant if variant else "")
            subprocess.run(["espeak-ng", "-v", spoken, *options, *extra, "-w", path, text], check=True)
