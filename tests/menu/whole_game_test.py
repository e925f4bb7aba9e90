#!/usr/bin/env python3
"""Whole-game runs of drivane driven through its menus by the scripted
keyboard, headless, checked through tracing.txt, settings.bin, highscore.cfg
and the exit code.

Frames last at least 10 ms (the frame loop sleeps that long), so a wait of N
frames is at least N x 10 ms however slow the machine is; every wait below is
long enough at that pace, and slower frames only make it longer.

usage: whole_game_test.py <drivane> <data folder> menu|timetrial|usertrack
"""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app"))
import drivane_harness as h  # noqa: E402

binary, data, scenario = sys.argv[1], sys.argv[2], sys.argv[3]
failures = []
KEEP = bool(os.environ.get("DRIVANE_KEEP_GAME_FOLDER"))  # for a look at a failed run

# Frames to wait, at 10 ms a frame at the fastest.
INTRODUCTION = 800  # the main menu unlocks 7.5 s after its introduction is queued
FIXED_PAGE = 220    # pages of fixed timing unlock after 2.0 s
TITLED_PAGE = 200   # the option pages unlock 0.5 s after their title (about 1 s)
ONE_INPUT = 120     # a calibration takes one input a second
NEW_MENU = 320      # a new menu selects nothing and goes nowhere in its first 3 s


class Script:
    """An input script built step by step: taps one after the other."""

    def __init__(self):
        self.lines = []
        self.frame = 0

    def wait(self, frames):
        self.frame += frames
        return self

    def tap(self, key, times=1):
        for _ in range(times):
            self.lines.append("%d tap %s" % (self.frame, key))
            self.frame += 3  # a frame with the key up before the next tap
        return self

    def down(self, key):
        self.lines.append("%d down %s" % (self.frame, key))
        return self

    def up(self, key):
        self.lines.append("%d up %s" % (self.frame, key))
        return self

    def start(self):
        # Return stops the logo of the first menu; the introduction follows.
        return self.wait(5).tap("RETURN").wait(INTRODUCTION)

    def text(self):
        return "".join(line + "\n" for line in self.lines)


def settings_with(laps=3):
    values = [1, 2, 4, 3, 18, 17, 19, 20] + [0] * 8 + [1, 0, 1] + [203, 205, 200, 208, 30, 44, 57, 15]
    values += [2, 0, laps, 4711, 1]
    return "".join("%d\n" % value for value in values)


def check(name, condition, detail=""):
    if not condition:
        failures.append("%s: %s" % (name, detail))
        print("FAIL:", name, detail)


def check_order(name, trace, patterns):
    problems = h.check_order(trace, patterns)
    check(name, not problems, "; ".join(problems))


def last_line(text):
    lines = text.rstrip("\n").split("\n")
    return lines[-1] if lines else ""


def run_to_exit(name, folder, timeout):
    run = h.GameRun(binary, folder)
    code = run.wait_exit(timeout)
    if code is None:
        run.stop()
    check(name + ": exit code 0", code == 0, "exit code %s; output:\n%s\ntracing.txt:\n%s"
          % (code, run.output(), folder.trace()[-4000:]))
    return run


def menu_walk():
    """Quick start and back with Escape, five laps chosen, the keyboard
    calibrated, and exit from the main menu."""
    script = Script().start()
    script.tap("RETURN").wait(300)                      # quick start, a few seconds of it
    script.tap("ESCAPE").wait(INTRODUCTION)             # back to the main menu
    script.tap("DOWN", 5).tap("RETURN").wait(TITLED_PAGE)   # options
    script.tap("DOWN").tap("RETURN").wait(TITLED_PAGE)      # game settings
    script.tap("DOWN", 3).tap("RETURN").wait(TITLED_PAGE)   # number of laps
    script.tap("DOWN").tap("RETURN").wait(TITLED_PAGE)      # 5, back on game settings
    script.tap("ESCAPE").wait(TITLED_PAGE)                  # options
    script.tap("RETURN").wait(TITLED_PAGE)                  # controls
    script.tap("DOWN", 2).tap("RETURN").wait(ONE_INPUT)     # assign keyboard
    for key in "QWERTYUI":
        script.tap(key).wait(ONE_INPUT)
    script.wait(TITLED_PAGE)                                # controls again
    script.tap("ESCAPE").wait(TITLED_PAGE)                  # options
    script.tap("ESCAPE").wait(FIXED_PAGE)                   # main menu
    script.tap("UP").tap("RETURN")                          # exit game
    with h.GameFolder(data, config={"EnableTracing": 1}, script=script.text(), keep=KEEP) as folder:
        run_to_exit("menu walk", folder, timeout=400)
        trace = folder.trace()
        check_order("menu walk", trace, [
            "[race] Menu::initialize", "[race] Menu::activate 0", "[race] (+) LevelSingleRace",
            "[race] (-) LevelSingleRace", "[race] Menu::initialize", "[race] Menu::gotoOptionsMenu",
            "[race] Menu::gotoGameSettingsMenu", "[race] Menu::gotoLapsMenu", "[race] Menu::activate 113",
            "[race] Menu::gotoGameSettingsMenu", "[race] Menu::gotoOptionsMenu", "[race] Menu::gotoControlsMenu",
            "[race] Menu::startCalibrating", "[race] Menu::commitCalibrating", "[race] Menu::stopCalibrating",
            "[race] Menu::gotoControlsMenu", "[race] Menu::gotoMainMenu", "[race] Menu::activate 119",
        ])
        check("menu walk: the trace ends with the exit", last_line(trace) == "[race] Menu : exit game",
              repr(last_line(trace)))
        settings = (folder.read("settings.bin") or "").split()
        check("menu walk: 33 settings", len(settings) == 33, repr(settings))
        if len(settings) == 33:
            check("menu walk: five laps stored", settings[29] == "5", settings[29])
            # DIK_Q .. DIK_I
            check("menu walk: keys stored", settings[19:27] == [str(code) for code in range(16, 24)],
                  repr(settings[19:27]))
            check("menu walk: driving stays on the keyboard", settings[17] == "0", settings[17])


def time_trial_script(idle_frames):
    script = Script().start()
    script.tap("DOWN").tap("RETURN").wait(FIXED_PAGE)      # time trial
    script.tap("DOWN").tap("RETURN").wait(FIXED_PAGE)      # netherlands
    script.tap("DOWN", 3).tap("RETURN").wait(FIXED_PAGE)   # car4
    script.tap("RETURN").wait(idle_frames)                 # automatic: the race
    script.down("UP")                                      # full throttle to the line, never steering
    return script.text()


def time_trial():
    """Netherlands, one lap, driven to the finish twice: the first run sets
    the record, the second, slower one hears it."""
    back_in_menu = re.compile(r"\(-\) LevelTimeTrial[\s\S]*Menu::gotoTimeTrialTrackMenu")
    with h.GameFolder(data, config={"EnableTracing": 1}, files={"settings.bin": settings_with(laps=1)}, keep=KEEP) as folder:
        records = []
        for attempt, idle in enumerate((10, 1000)):
            folder.remove_file("tracing.txt")  # none of the run before may be taken for this one
            folder.script = folder.file("input-script.txt")
            folder.write("input-script.txt", time_trial_script(idle))
            run = h.GameRun(binary, folder)
            finished = run.wait_for_trace(back_in_menu, timeout=240)
            check("time trial %d: back in the menu" % attempt, finished is not None,
                  "output:\n%s\ntracing.txt:\n%s" % (run.output(), folder.trace()[-4000:]))
            code = run.stop()
            check("time trial %d: exit code 0" % attempt, code == 0, str(code))
            trace = folder.trace()
            times = [int(value) for value in re.findall(r"Level::sayTime : racetime = (\d+)", trace)]
            record = re.search(r"^netherlands=(\d+)$", folder.read("highscore.cfg") or "", re.M)
            check("time trial %d: a record is kept" % attempt, record is not None, folder.read("highscore.cfg"))
            records.append(int(record.group(1)) if record else None)
            print("time trial %d: times said %s, record kept %s" % (attempt, times, records[-1]))
            if attempt == 0:
                check("time trial 0: the time is said and becomes the record", times == records[:1], repr(times))
            else:
                # Time and record are each said with a sayTime line (both trace the
                # race's own time); a new record would have had one.
                check("time trial 1: the record is said after the slower time",
                      len(times) == 2 and records[0] is not None and times[0] > records[0], repr(times))
                check("time trial 1: the record stays", records[1] == records[0], repr(records))
            del run  # its output file goes with it, before the next run makes its own


def user_track():
    """The sample user track and vehicle in a single race, then Escape and
    exit from the main menu."""
    script = Script().start()
    script.tap("DOWN", 2).tap("RETURN").wait(FIXED_PAGE)   # single race
    script.tap("DOWN", 8).tap("RETURN").wait(FIXED_PAGE)   # lakeside, after the eight built-in tracks
    script.tap("DOWN", 6).tap("RETURN").wait(FIXED_PAGE)   # roadster, after the six built-in vehicles
    script.tap("RETURN").wait(10)                          # automatic
    script.down("UP").wait(1200).up("UP")                  # the countdown and some driving
    script.tap("ESCAPE").wait(NEW_MENU)                    # back to the track page
    script.tap("ESCAPE").wait(FIXED_PAGE)                  # main menu
    script.tap("UP").tap("RETURN")                         # exit game
    with h.GameFolder(data, config={"EnableTracing": 1}, script=script.text(), keep=KEEP) as folder:
        run_to_exit("user track", folder, timeout=300)
        trace = folder.trace()
        check_order("user track", trace, [
            "[race] Menu::initializeTrackMenu : added Tracks/lakeside.trk",
            "[race] Menu::initializeVehicleMenu : added Vehicles/roadster.vhc",
            "[race] Menu::activate 30", "[race] Menu::activate 31", "[race] Menu::activate 38",
            "[race] Track : reading trackfile, length of track = 18",
            "[race] Car::Car : loading engine sound 'Vehicles/roadster_engine.wav'",
            "[race] (+) LevelSingleRace", "[race] Car::start", "[race] (-) LevelSingleRace", "[race] Menu::gotoSingleRaceTrackMenu",
            "[race] Menu::activate 119",
        ])
        # A first start has no settings file, and the machine no joystick.
        expected = ("Error opening file settings.bin", "no joystick found")
        failed = [line for line in trace.split("\n") if "(!)" in line and not any(text in line for text in expected)]
        check("user track: nothing else failed", not failed, "\n".join(failed))


{"menu": menu_walk, "timetrial": time_trial, "usertrack": user_track}[scenario]()
print("whole game %s: %s" % (scenario, "FAILED" if failures else "passed"))
sys.exit(1 if failures else 0)
