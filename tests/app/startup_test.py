#!/usr/bin/env python3
"""Whole-program runs of drivane, headless: start-up and shutdown order in
tracing.txt, the end on SIGTERM and SIGINT with exit code 0 and a complete
trace file, keys that never close the window, and tracing left off.

usage: startup_test.py <drivane> <data folder>
"""
import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drivane_harness as h  # noqa: E402

binary, data = sys.argv[1], sys.argv[2]
check = h.check

STARTUP = [
    "[race] (+) RaceSettings",
    "[race] (+) Game",
    "[race] Game::initialize : handle = ",
    "[DX] (+) SoundManager",
    "[DX] (+) InputManager",
    "[DX] InputManager : done initializing.",
    "[race] (+) RaceInput",
    "[race] RaceInput::initialize",
    "[race] GameApp::OnIdle : first frame",
]
SHUTDOWN = [
    "[race] (-) Game",
    "[race] RaceInput::finalize",
    "[race] (-) RaceInput",
    "[DX] (-) SoundManager",
    "[DX] InputManager : finalized",
    "[DX] (-) InputManager",
    "[race] (-) RaceSettings",
]


def run_to_first_frame(name, folder, env=None):
    run = h.GameRun(binary, folder, env=env)
    match = run.wait_for_trace(h.FIRST_FRAME, timeout=60)
    check(name, match is not None, "no first frame; output:\n%s\ntracing.txt:\n%s" % (run.output(), folder.trace()))
    return run


for number in (signal.SIGTERM, signal.SIGINT):
    name = "ends on %s" % signal.Signals(number).name
    print("==", name)
    # A trace file from an earlier run is emptied first.
    with h.GameFolder(data, config={"EnableTracing": 1}, files={"tracing.txt": "old run\n"},
                      script="0 tap DOWN\n") as folder:
        run = run_to_first_frame(name, folder)
        code = run.stop(number)
        trace = folder.trace()
        check(name, code == 0, "exit code %s; output:\n%s" % (code, run.output()))
        check(name, trace.startswith("[") and "old run" not in trace, "tracing.txt was not emptied")
        for problem in h.check_order(trace, STARTUP + ["GameApp::Run : ending on signal %d" % number] + SHUTDOWN):
            check(name, False, problem)
        # Nothing is lost at the end: the last line is the settings' end, whole.
        check(name, trace.endswith("[race] (-) RaceSettings\n"), "trace ends with %r" % trace[-80:])
        check(name, "Keyboard : script frame 0, key DOWN (208) down" in trace, "the script's key was not played")

name = "Escape and Return never close the window"
print("==", name)
script = "1 tap ESCAPE\n3 tap RETURN\n5 tap NUMPADENTER\n7 down ESCAPE\n+5 up ESCAPE\n60 tap F12\n"
with h.GameFolder(data, config={"EnableTracing": 1}, script=script) as folder:
    run = run_to_first_frame(name, folder)
    check(name, run.wait_for_trace(r"script frame 60, key F12", timeout=60) is not None,
          "frame 60 never came; output:\n%s\n%s" % (run.output(), folder.trace()))
    check(name, run.running(), "the program ended after Escape or Return")
    code = run.stop()
    check(name, code == 0, "exit code %s" % code)

name = "tracing off"
print("==", name)
# Without racing.cfg, or with a value that is no number, no trace file is
# made and an old one keeps its contents. With nothing traced, the run shows
# that it went through its frames by leaving the menu on its own: Return
# skips the logo, and "exit game" (Up from the first entry) is chosen once
# the main menu takes keys, 7.5 s after its introduction (800 frames of at
# least 10 ms are longer than that).
EXIT_THROUGH_MENU = "5 tap RETURN\n+800 tap UP\n+3 tap RETURN\n"
for config in (None, "EnableTracing=yes\n", "EnableTracing=0\nLanguage=de\n"):
    files = {"tracing.txt": "kept\n"} if config else {}
    with h.GameFolder(data, config=config, files=files, script=EXIT_THROUGH_MENU) as folder:
        run = h.GameRun(binary, folder)
        code = run.wait_exit(120)
        if code is None:
            run.stop()
        check(name, code == 0, "exit code %s with %r (not out of the menu); output:\n%s" % (code, config, run.output()))
        check(name, folder.read("tracing.txt") == (files.get("tracing.txt")), "tracing.txt with %r: %r" %
              (config, folder.read("tracing.txt")))

h.finish("start-up and shutdown")
