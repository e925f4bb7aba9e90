#!/usr/bin/env python3
"""The installed game: `cmake --install` into a scratch root (DESTDIR), the
tree it makes (programs in games/, the shipped content read-only in
share/games/drivane, desktop entries, AppStream metadata, icons and manual
pages, each passing its validator), and the installed drivane started the
way a desktop starts it: from an empty working directory with a fresh home.
Its first start makes the player's folder with racing.cfg in it and writes
nothing anywhere else; a later start reads the content from the installed
place; a folder holding Sounds/ is still a portable game folder; Lobbex
makes and uses the same user folder.

usage: install_test.py <cmake> <build folder> [--race]
       install_test.py --race-installed /usr/games/drivane
--race also plays a scripted time trial on a track of the player's own with
the installed game (a minute or two) and checks where the record went;
--race-installed plays it with a game installed on this machine.
"""
import os
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app"))
import drivane_harness as h  # noqa: E402

cmake, build = sys.argv[1], sys.argv[2]
race = "--race" in sys.argv[3:]
failures = []
SHARE = "usr/share/games/drivane"


def check(name, condition, detail=""):
    if not condition:
        failures.append("%s: %s" % (name, detail))
        print("FAIL:", name, detail)


def files_under(folder):
    found = []
    for parent, _, names in os.walk(folder):
        found += [os.path.relpath(os.path.join(parent, name), folder) for name in names]
    return sorted(found)


class Start:
    """The run harness's view of a game folder, for an installed game whose
    working directory and user folder are apart: the working directory is
    `path`, the trace is read from the user folder."""

    def __init__(self, path, user, script=None):
        self.path, self.user, self.script = path, user, script

    def trace(self):
        try:
            with open(os.path.join(self.user, "tracing.txt"), encoding="utf-8", errors="replace") as source:
                return source.read()
        except FileNotFoundError:
            return ""


def wait_for_file(run, path, timeout):
    """True once the file exists; false when the program ended first or the time ran out."""
    import time
    deadline = time.monotonic() + timeout
    while not os.path.exists(path):
        if not run.running() or time.monotonic() > deadline:
            return False
        time.sleep(0.02)
    return True


def run_validators(root):
    for path in sorted(files_under(os.path.join(root, "usr/share/applications"))):
        result = subprocess.run(["desktop-file-validate", os.path.join(root, "usr/share/applications", path)],
                                capture_output=True, text=True)
        check("desktop-file-validate " + path, result.returncode == 0 and not result.stdout.strip(),
              result.stdout + result.stderr)
    metainfo = [os.path.join(root, "usr/share/metainfo", path)
                for path in files_under(os.path.join(root, "usr/share/metainfo"))]
    result = subprocess.run(["appstreamcli", "validate", "--no-net", "--pedantic", *metainfo],
                            capture_output=True, text=True)
    check("appstreamcli validate", result.returncode == 0, result.stdout + result.stderr)
    for path in files_under(os.path.join(root, "usr/share/man/man6")):
        result = subprocess.run(["man", "--warnings", "-l", os.path.join(root, "usr/share/man/man6", path)],
                                capture_output=True, text=True, env=dict(os.environ, MANPAGER="cat", MANWIDTH="80"))
        check("man --warnings " + path, result.returncode == 0 and not result.stderr.strip(), result.stderr)


def main():
    scratch = tempfile.mkdtemp(prefix="drivane-install-")
    try:
        root = os.path.join(scratch, "root")
        result = subprocess.run([cmake, "--install", build, "--prefix", "/usr"], capture_output=True, text=True,
                                env=dict(os.environ, DESTDIR=root))
        if result.returncode != 0:
            check("cmake --install", False, result.stdout + result.stderr)
            return
        print("== the installed tree")
        installed = files_under(root)
        for path in ["usr/games/drivane", "usr/games/lobbex", "usr/games/drivane-server",
                     "usr/share/man/man6/drivane-server.6", "usr/share/man/man6/drivane-track.6",
                     "usr/games/drivane-track", "usr/games/drivane-vehicle", SHARE + "/racing.cfg", SHARE + "/internet.txt",
                     SHARE + "/Sounds/en/start321.ogg", SHARE + "/Sounds/de/start321.ogg", SHARE + "/effects/crash.ffe",
                     SHARE + "/Tracks/lakeside.trk", SHARE + "/Tracks/lakeside.wav", SHARE + "/Vehicles/roadster.vhc",
                     "usr/share/applications/org.quorvid.drivane.desktop",
                     "usr/share/applications/org.quorvid.lobbex.desktop",
                     "usr/share/metainfo/org.quorvid.drivane.metainfo.xml",
                     "usr/share/metainfo/org.quorvid.lobbex.metainfo.xml",
                     "usr/share/icons/hicolor/48x48/apps/drivane.png", "usr/share/icons/hicolor/256x256/apps/lobbex.png",
                     "usr/share/man/man6/drivane.6", "usr/share/man/man6/lobbex.6"]:
            check("installed " + path, path in installed)
        strays = [path for path in installed if not path.startswith(("usr/games/", "usr/share/"))]
        check("nothing outside usr/games and usr/share", not strays, repr(strays[:10]))
        content = [path for path in installed if path.startswith(SHARE)]
        writable = [path for path in content if os.stat(os.path.join(root, path)).st_mode & (stat.S_IWGRP | stat.S_IWOTH)]
        check("the shipped content is not writable by others", not writable, repr(writable[:10]))
        run_validators(root)

        drivane = os.path.join(root, "usr/games/drivane")
        home = os.path.join(scratch, "home")
        xdg = os.path.join(scratch, "xdg")
        user = os.path.join(xdg, "drivane")
        empty = os.path.join(scratch, "empty")
        for folder in (home, empty):
            os.mkdir(folder)
        env = {"HOME": home, "XDG_DATA_HOME": xdg, "DRIVANE_DATA": None, "DRIVANE_USER": None,
               "DRIVANE_INPUT_SCRIPT": None}

        print("== a first start makes the player's folder")
        run = h.GameRun(drivane, Start(empty, user), env=env)
        check("first start: settings written", wait_for_file(run, os.path.join(user, "settings.bin"), 60),
              run.output())
        code = run.stop()
        check("first start: exit code 0", code == 0, "%s\n%s" % (code, run.output()))
        check("first start: the user folder is private", stat.S_IMODE(os.stat(user).st_mode) == 0o700,
              oct(os.stat(user).st_mode))
        with open(os.path.join(root, SHARE, "racing.cfg")) as shipped, open(os.path.join(user, "racing.cfg")) as made:
            check("first start: racing.cfg is the shipped one", shipped.read() == made.read())
        check("first start: the player's files", files_under(user) == ["internet.txt", "racing.cfg", "settings.bin"],
              repr(files_under(user)))
        check("first start: nothing in the working directory or the home folder",
              not files_under(empty) and not files_under(home), repr(files_under(empty) + files_under(home)))
        del run

        print("== a later start reads the installed content")
        with open(os.path.join(user, "racing.cfg")) as config:
            text = re.sub(r"^EnableTracing=0$", "EnableTracing=1", config.read(), flags=re.M)
        with open(os.path.join(user, "racing.cfg"), "w") as config:
            config.write(text)
        started = Start(empty, user)
        run = h.GameRun(drivane, started, env=env)
        check("later start: a first frame", run.wait_for_trace(h.FIRST_FRAME, timeout=60) is not None, run.output())
        run.stop()
        trace = started.trace()
        expected = "GameApp::InitInstance : data folder %s, user folder %s" % (os.path.join(root, SHARE), user)
        check("later start: the folders", expected in trace, trace[:2000])
        failed = [line for line in trace.split("\n") if "(!)" in line and "no joystick found" not in line]
        check("later start: every prompt and file found", not failed, "\n".join(failed))
        check("later start: still nothing in the working directory", not files_under(empty), repr(files_under(empty)))
        del run

        print("== a folder holding Sounds/ is a portable game folder")
        before = files_under(user)
        portable = os.path.join(scratch, "portable")
        shutil.copytree(os.path.join(root, SHARE), portable)
        with open(os.path.join(portable, "racing.cfg"), "w") as config:
            config.write("EnableTracing=1\n")
        folder = Start(portable, portable)
        run = h.GameRun(drivane, folder, env=env)
        check("portable: a first frame", run.wait_for_trace(h.FIRST_FRAME, timeout=60) is not None, run.output())
        run.stop()
        check("portable: everything in the folder", "data folder ., user folder ." in folder.trace(),
              folder.trace()[:2000])
        check("portable: settings kept in the folder", os.path.exists(os.path.join(portable, "settings.bin")))
        check("portable: the player's folder untouched", files_under(user) == before, repr(files_under(user)))
        del run

        print("== lobbex finds the same folder")
        shutil.rmtree(xdg)
        # Without a display the dialog cannot open, but the folder is made first.
        result = subprocess.run([os.path.join(root, "usr/games/lobbex")], cwd=empty, capture_output=True, text=True,
                                env={key: value for key, value in dict(os.environ, HOME=home, XDG_DATA_HOME=xdg).items()
                                     if key not in ("DISPLAY", "WAYLAND_DISPLAY", "DRIVANE_DATA", "DRIVANE_USER")},
                                timeout=30)
        check("lobbex: the shipped files in the user folder", files_under(user) == ["internet.txt", "racing.cfg"],
              "%r\n%s" % (files_under(user), result.stdout + result.stderr))

        if race:
            race_user_track(drivane, env, user, empty, home)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def race_user_track(drivane, env, user, empty, home):
    """A time trial on a track of the player's own, three laps at full throttle."""
    print("== a time trial on the player's own track")
    shutil.rmtree(user, ignore_errors=True)
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "Tracks")
    os.makedirs(os.path.join(user, "Tracks"))
    # Three straights of 100 thousand units a lap: driven at full throttle without steering.
    with open(os.path.join(user, "Tracks", "mine.trk"), "w") as track:
        track.write("0\n0\n100000\n" * 3 + "-1\n")
    shutil.copyfile(os.path.join(source, "lakeside.wav"), os.path.join(user, "Tracks", "mine.wav"))
    with open(os.path.join(user, "racing.cfg"), "w") as config:
        config.write("EnableTracing=1\n")
    lines = ["5 tap RETURN", "810 tap DOWN", "+3 tap RETURN",   # the logo, the introduction, time trial
             "+220 tap DOWN"] + ["+3 tap DOWN"] * 7 + [        # the player's track, after the eight built-in
             "+3 tap RETURN", "+220 tap RETURN",               # car1
             "+220 tap RETURN", "+10 down UP"]                 # automatic, then full throttle
    script = os.path.join(empty, "..", "race-script.txt")
    with open(script, "w") as out:
        out.write("\n".join(lines) + "\n")
    started = Start(empty, user, script=os.path.abspath(script))
    run = h.GameRun(drivane, started, env={key: value for key, value in env.items() if key != "DRIVANE_INPUT_SCRIPT"})
    record = os.path.join(user, "highscore.cfg")
    recorded = wait_for_file(run, record, int(os.environ.get("RACE_SECONDS", "300")))
    code = run.stop()
    check("race: a record", recorded, "%s\ntracing.txt ends:\n%s" % (run.output(), "\n".join(line for line in started.trace().split("\n") if "Sound" not in line)[-6000:]))
    check("race: exit code 0", code == 0, str(code))
    text = open(record).read() if recorded else ""
    print("highscore.cfg:", text.strip())
    check("race: the record of the player's track", re.search(r"^Tracks/mine\.trk=\d+$", text, re.M), text)
    check("race: nothing in the working directory or the home folder",
          not files_under(empty) and not files_under(home), repr(files_under(empty) + files_under(home)))


def race_installed(drivane):
    """The scripted race alone, with a game installed on this machine."""
    scratch = tempfile.mkdtemp(prefix="drivane-installed-")
    try:
        home, empty = os.path.join(scratch, "home"), os.path.join(scratch, "empty")
        for folder in (home, empty):
            os.mkdir(folder)
        xdg = os.path.join(scratch, "xdg")
        env = {"HOME": home, "XDG_DATA_HOME": xdg, "DRIVANE_DATA": None, "DRIVANE_USER": None,
               "DRIVANE_INPUT_SCRIPT": None}
        race_user_track(drivane, env, os.path.join(xdg, "drivane"), empty, home)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if cmake == "--race-installed":
    race_installed(build)
else:
    main()
print("install: %s" % ("FAILED" if failures else "passed"))
sys.exit(1 if failures else 0)
