#!/usr/bin/env python3
"""Whole-game run of content made by the content tools: drivane-track makes a
track with every segment kind and surface, drivane-vehicle a vehicle with its
own engine and horn, both with their spoken names; the game lists them after
its built-in tracks and vehicles and races them in a single race. Headless,
checked through tracing.txt and the exit code (about a minute).

usage: made_content_test.py <drivane> <drivane-track> <drivane-vehicle> <data folder>
"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app"))
import drivane_harness as h  # noqa: E402

binary, track_tool, vehicle_tool, data = sys.argv[1:5]

TRACK = """name: Every kind
straight 40
easy left 20 gravel
left 20 water
hard left 15
hairpin left 12.5
straight 20
easy right 20
right 20 gravel
hard right 15 water
hairpin right 12.5
ambience 30
ambience left 25 gravel
ambience once 6
straight 40
wet
"""
VEHICLE = """name: Hummer
top speed 19500 units/s
gears 6
idle frequency 22050 Hz
shift frequency 33000 Hz
top frequency 58000 Hz
engine sound engine.wav
horn sound horn.wav
start sound car2
throttle sound none
"""

# Frames of at least 10 ms each (the frame loop sleeps that long).
INTRODUCTION = 800  # the main menu unlocks 7.5 s after its introduction
PAGE = 220          # a page unlocks after 2.0 s
NEW_MENU = 320      # a new menu takes no choice in its first 3 s


def script():
    lines = []
    frame = 5

    def tap(key, times=1, wait=0):
        nonlocal frame
        for _ in range(times):
            lines.append("%d tap %s" % (frame, key))
            frame += 3
        frame += wait

    tap("RETURN", wait=INTRODUCTION)      # past the logo
    tap("DOWN", 2)
    tap("RETURN", wait=PAGE)              # single race
    tap("DOWN", 8)
    tap("RETURN", wait=PAGE)              # the made track, after the eight built-in ones
    tap("DOWN", 6)
    tap("RETURN", wait=PAGE)              # the made vehicle, after the six built-in ones
    tap("RETURN", wait=10)                # automatic: the race
    lines.append("%d down UP" % frame)
    frame += 1500                         # the countdown and some driving
    lines.append("%d up UP" % frame)
    tap("ESCAPE", wait=NEW_MENU)          # back to the track page
    tap("ESCAPE", wait=PAGE)              # main menu
    tap("UP")
    tap("RETURN")                         # exit game
    return "".join(line + "\n" for line in lines)


failures = []
with h.GameFolder(data, config={"EnableTracing": 1}, script=script(),
                  keep=bool(os.environ.get("DRIVANE_KEEP_GAME_FOLDER"))) as folder:
    # Only the made content, so that the menu's order of user files is known.
    for kind in ("Tracks", "Vehicles"):
        shutil.rmtree(folder.file(kind), ignore_errors=True)
    work = folder.file("descriptions")
    os.makedirs(work)
    with open(os.path.join(work, "everykind.txt"), "w") as out:
        out.write(TRACK)
    with open(os.path.join(work, "hummer.txt"), "w") as out:
        out.write(VEHICLE)
    shutil.copyfile(os.path.join(data, "Vehicles", "roadster_engine.wav"), os.path.join(work, "engine.wav"))
    shutil.copyfile(os.path.join(data, "Vehicles", "roadster_horn.wav"), os.path.join(work, "horn.wav"))
    for command in ([track_tool, os.path.join(work, "everykind.txt"), "--out", folder.file("Tracks")],
                    [vehicle_tool, os.path.join(work, "hummer.txt"), "--out", folder.file("Vehicles")]):
        made = subprocess.run(command, capture_output=True, text=True)
        print(made.stdout + made.stderr)
        if made.returncode != 0:
            failures.append("%s exited with %d" % (os.path.basename(command[0]), made.returncode))

    run = h.GameRun(binary, folder)
    code = run.wait_exit(300)
    if code is None:
        run.stop()
    if code != 0:
        failures.append("exit code %s; output:\n%s\ntracing.txt:\n%s" % (code, run.output(), folder.trace()[-4000:]))
    trace = folder.trace()
    failures += h.check_order(trace, [
        "[race] Menu::initializeTrackMenu : added Tracks/everykind.trk",
        "[race] Menu::initializeVehicleMenu : added Vehicles/hummer.vhc",
        "[race] (+) Track : filename = Tracks/everykind.trk",
        "[race] Track : reading trackfile, length of track = 14",
        "[race] Car::Car : loading engine sound 'Vehicles/hummer_engine.wav'",
        "[race] Car::Car : loading horn sound 'Vehicles/hummer_horn.wav'",
        "[race] (+) LevelSingleRace", "[race] Car::start", "[race] (-) LevelSingleRace",
    ])
    expected = ("Error opening file settings.bin", "no joystick found")
    failed = [line for line in trace.split("\n") if "(!)" in line and not any(text in line for text in expected)]
    if failed:
        failures.append("failures traced:\n" + "\n".join(failed))

for failure in failures:
    print("FAIL:", failure)
print("made content: %s" % ("FAILED" if failures else "passed"))
sys.exit(1 if failures else 0)
