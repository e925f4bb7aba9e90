#!/usr/bin/env python3
"""The whole game as a player hears it: the menus scrolled fast (a key every
0.1 to 0.3 s), then a quick start driven with throttle, steering and the
horn, recorded through the sound library's wave writer and measured by the
listening harness: never two voices at once, nothing said over the start
word, nothing at full scale.

usage: listening_test.py <repository root> <drivane> <data folder>
"""
import os
import shutil
import sys

root, binary, data = sys.argv[1], sys.argv[2], sys.argv[3]
sys.path.insert(0, os.path.join(root, "tools"))
sys.path.insert(0, os.path.join(root, "tests", "app"))
import drivane_harness as h  # noqa: E402
from measure import listen  # noqa: E402

# Frames last 10 ms at least. Return while "use the arrow keys" is said (from
# 2.0 s to 6.5 s) skips the introduction; the main menu takes keys at once.
SKIP = 350
FIRST_MOVE = 450
GAPS = [10, 17, 24, 13, 30, 20]  # frames between scrolling keys

lines = ["5 tap RETURN", "%d tap RETURN" % SKIP]  # skips the logo, then the introduction
frame = FIRST_MOVE
for number, key in enumerate(["DOWN"] * 5 + ["UP"] * 5):
    lines.append("%d tap %s" % (frame, key))
    frame += GAPS[number % len(GAPS)]
frame += 40
lines.append("%d tap RETURN" % frame)  # quick start, the first entry
lines.append("%d down UP" % (frame + 20))  # full throttle through the countdown
for offset, action in ((500, "down LEFT"), (530, "up LEFT"), (700, "tap SPACE"), (900, "down RIGHT"),
                       (930, "up RIGHT")):
    lines.append("%d %s" % (frame + offset, action))
script = "".join(line + "\n" for line in lines)

keep = os.environ.get("DRIVANE_KEEP_GAME_FOLDER")
folder = listen.record(binary, data, script, seconds=90, keep=keep,
                       until=(r"play \S*start321\.ogg", 9.0))  # the countdown, its start word and a little race
try:
    summary = listen.analyse(os.path.join(folder, "out.wav"), os.path.join(folder, "sound-log.txt"),
                             os.path.join(folder, "game"))
    listen.report(summary)
    h.check("the start word was said", len(summary["start_word"]) == 1, repr(summary["start_word"]))
    h.check("moving in the menu says the new entry", len(summary["key_latency"]) >= 5, repr(summary["key_latency"]))
    long_overlaps = [o for o in summary["overlaps"] if o["seconds"] > listen.OVERLAP_LIMIT]
    h.check("never two voices at once", not long_overlaps, repr(long_overlaps))
    h.check("nothing said over the start word", all(not entry["speech"] for entry in summary["start_word"]),
            repr(summary["start_word"]))
    h.check("nothing at full scale", summary["full_scale_samples"] == 0, repr(summary["full_scale_samples"]))
finally:
    if not keep:
        shutil.rmtree(folder, ignore_errors=True)
h.finish("listening to the game")
