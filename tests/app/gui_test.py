#!/usr/bin/env python3
"""Runs the real drivane window under a private Xvfb display and drives it
with xdotool: the window's caption, size and pictures, keys typed into it
reaching the game (Return and Escape included, which never close it), the
menu choosing a quick start on Return and the race going back to the menu on
Escape, and the close box ending the program in order.

usage: gui_test.py <drivane> <x_close_window> <data folder>
DRIVANE_SCREENSHOT=<file.png> keeps a picture of the window.
Exit 0 passed, 1 failed, 77 skipped (X tools missing).
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drivane_harness as h  # noqa: E402

binary, close_window, data = sys.argv[1], sys.argv[2], sys.argv[3]
for tool in ("Xvfb", "xdotool", "import"):
    if shutil.which(tool) is None:
        h.skip(tool + " is not installed")

check = h.check


def xdotool(*arguments):
    result = subprocess.run(["xdotool", *arguments], capture_output=True, text=True, timeout=20)
    if result.returncode != 0:
        print("xdotool %s: %s" % (" ".join(arguments), result.stderr.strip()))
    return result.stdout.strip()


def screenshot(window):
    """The window's pixels as (width, height, bytes of RGB)."""
    ppm = subprocess.run(["import", "-window", window, "-depth", "8", "ppm:-"], capture_output=True, timeout=20).stdout
    # P6 <width> <height> <maximum> then the samples.
    fields, position = [], 0
    while len(fields) < 4:
        while ppm[position:position + 1].isspace():
            position += 1
        start = position
        while not ppm[position:position + 1].isspace():
            position += 1
        fields.append(ppm[start:position])
    width, height = int(fields[1]), int(fields[2])
    return width, height, ppm[position + 1:]


work = tempfile.mkdtemp(prefix="drivane-gui-")
read_end, write_end = os.pipe()
xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "800x600x24", "-nolisten", "tcp"],
                        pass_fds=(write_end,), stderr=open(os.path.join(work, "xvfb.log"), "wb"))
os.close(write_end)
# Xvfb writes the number of the display it chose once it accepts connections,
# then a newline in a write of its own: the pipe stays open until both came.
display = b""
while not display.endswith(b"\n"):
    piece = os.read(read_end, 16)
    if not piece:
        break
    display += piece
os.close(read_end)
display = display.decode().strip()
if not display:
    print("FAIL: Xvfb did not start")
    sys.exit(1)
os.environ["DISPLAY"] = ":" + display
print("Xvfb on", os.environ["DISPLAY"])

try:
    with h.GameFolder(data, config={"EnableTracing": 1}, parent=work) as folder:
        # The real window and keyboard; the sound stays on the null device.
        run = h.GameRun(binary, folder, headless=False,
                        env={"ALSOFT_DRIVERS": "null", "SDL_VIDEODRIVER": "x11", "DRIVANE_TRACE_KEYS": 1,
                             "DRIVANE_INPUT_SCRIPT": None})
        name = "window"
        window = xdotool("search", "--sync", "--onlyvisible", "--name", r"^Quorvid - Drivane v2\.00$").split("\n")[0]
        check(name, window != "", "no window captioned 'Quorvid - Drivane v2.00'; output:\n" + run.output())
        check(name, run.wait_for_trace(h.FIRST_FRAME, timeout=30) is not None, "no first frame")
        if window:
            geometry = xdotool("getwindowgeometry", window)
            check(name, "Geometry: 525x360" in geometry, geometry)
            time.sleep(0.3)
            width, height, pixels = screenshot(window)

            def pixel(x, y):
                at = (y * width + x) * 3
                return tuple(pixels[at:at + 3])

            black = (0, 0, 0)
            check(name, (width, height) == (525, 360), "screenshot %dx%d" % (width, height))
            check(name, pixel(5, 5) == black and pixel(110, 200) == black and pixel(520, 355) == black,
                  "the background is not black")
            # Somewhere on the title's line of the main picture (x 117..396,
            # baseline at y 11 + 62) and on the badge's name (x 418..513,
            # baseline at y 286 + 44) there is yellow: red and green high, blue low.
            def has_yellow(left, right, top, bottom):
                return any(p[0] > 200 and p[1] > 150 and p[2] < 120
                           for p in (pixel(x, y) for x in range(left, right) for y in range(top, bottom)))
            check(name, has_yellow(140, 380, 40, 70), "no title in the main picture")
            check(name, has_yellow(425, 510, 320, 330), "no name in the badge")
            if os.environ.get("DRIVANE_SCREENSHOT"):
                subprocess.run(["import", "-window", window, os.environ["DRIVANE_SCREENSHOT"]], timeout=20)

            name = "keys reach the game"
            xdotool("windowfocus", "--sync", window)
            time.sleep(0.3)
            for key, code in (("Return", "RETURN (28)"), ("Escape", "ESCAPE (1)"), ("a", "A (30)"),
                              ("Down", "DOWN (208)"), ("F1", "F1 (59)")):
                xdotool("key", "--delay", "120", key)
                found = run.wait_for_trace(r"GameApp : key %s down" % code.replace("(", r"\(").replace(")", r"\)"),
                                           timeout=10)
                check(name, found is not None, "%s never reached the game" % key)
            time.sleep(0.5)
            check(name, run.running(), "the program ended after a key")

            name = "the menu answers the window's keys"
            # Return stops the logo, skips the introduction and then chooses
            # the first entry, the quick start; Escape leaves the race for the
            # menu. Neither closes the window.
            chosen = None
            deadline = time.monotonic() + 40
            while chosen is None and time.monotonic() < deadline and run.running():
                xdotool("key", "--delay", "80", "Return")
                chosen = run.wait_for_trace(r"Menu::activate 0\n", timeout=0.4)
            check(name, chosen is not None, "Return never chose the quick start")
            if chosen is not None:
                check(name, run.wait_for_trace(r"LevelSingleRace::initialize", timeout=20) is not None, "no race")
                time.sleep(1.0)
                xdotool("keydown", "Escape")
                time.sleep(0.3)
                xdotool("keyup", "Escape")
                back = run.wait_for_trace(r"LevelSingleRace::finalize[^\0]*\(\+\) Menu", timeout=20)
                check(name, back is not None, "Escape did not leave the race for the menu")
            check(name, run.running(), "the program ended after Return or Escape")

            name = "close box"
            subprocess.run([close_window, window], timeout=20)
            code = run.wait_exit(20)
            check(name, code == 0, "exit code %s; output:\n%s" % (code, run.output()))
            trace = folder.trace()
            for problem in h.check_order(trace, ["GameApp::Run : window closed", "[race] (-) Game", "[DX] (-) InputManager",
                                                 "[race] (-) RaceSettings"]):
                check(name, False, problem)
        if run.running():
            run.stop()
        if h.failures:
            print("tracing.txt:\n" + folder.trace())
finally:
    xvfb.terminate()
    xvfb.wait()
    shutil.rmtree(work, ignore_errors=True)

h.finish("window")
