#!/usr/bin/env python3
"""drivane-server with real games and scripted players, in a network
namespace of its own (nothing leaves it; the game's port is free there):

1. While ten half-open connection requests keep coming, six scripted players
   and two real games join; each real game has its number within 10 s.
2. A third real game, the ninth player, is told there is no room and is back
   at the multiplayer page within 15 s.
3. The race starts by itself, everybody finishes, and both real games hear
   the results of all eight.
4. SIGTERM ends the server cleanly.

    server_game_test.py <drivane> <drivane-server> <net_peers> <data folder>
"""
import os
import re
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app"))
import drivane_harness as h  # noqa: E402

# A user and network namespace of our own, with only its loopback.
h.enter_own_network_namespace()
GAME, SERVER, PEERS, DATA = sys.argv[1:5]
PORT = 25989
CONFIG = {"EnableTracing": 1}

# Return stops the logo; the main menu comes about 8 s later; four entries
# down is the multiplayer game, its second entry the internet game; then the
# first vehicle, automatic transmission, and full throttle from the start.
TO_MULTIPLAYER = "50 tap RETURN\n+1000 tap DOWN\n+60 tap DOWN\n+60 tap DOWN\n+60 tap DOWN\n+60 tap RETURN\n"
JOIN = TO_MULTIPLAYER + "+300 tap DOWN\n+60 tap RETURN\n"
GUEST = JOIN + "+600 tap RETURN\n+300 tap RETURN\n+100 down UP\n"

failures = []


def check(name, condition, detail=""):
    print(("ok   " if condition else "FAIL ") + name + ("" if condition else ": " + detail), flush=True)
    if not condition:
        failures.append(name)


def game(script):
    folder = h.GameFolder(DATA, config=CONFIG, script=script, files={"internet.txt": "server=127.0.0.1\n"})
    return folder, h.GameRun(GAME, folder)


def joined_within(run, seconds):
    """Seconds from the join's start to the player number, or None."""
    if run.wait_for_trace(r"RaceClient::(beginJoinAt|joinSessionAt)", 120) is None:
        return None
    began = time.monotonic()
    if run.wait_for_trace(r"received playernumber \d+", 60) is None:
        return None
    took = time.monotonic() - began
    return took if took <= seconds else None


server_log = open(os.path.join(os.environ.get("TMPDIR", "/tmp"), "drivane-server-%d.log" % os.getpid()), "w+")
server = subprocess.Popen([SERVER, "--tracks", "england", "--laps", "1", "--start-all", "8", "--start-any", "120"],
                          stdout=server_log, stderr=subprocess.STDOUT)
flood = subprocess.Popen([PEERS, "halfopen", "10", str(PORT), "200"], stdout=subprocess.PIPE, text=True)
time.sleep(1.0)
racers = subprocess.Popen([PEERS, "racers", "6", str(PORT), "20"], stdout=subprocess.PIPE, text=True)
runs = []
try:
    folders = []
    for name in ("first", "second"):
        folder, run = game(GUEST)
        folders.append(folder)
        runs.append(run)
        took = joined_within(run, 10.0)
        check("the %s game joins within 10 s through the half-open requests" % name, took is not None,
              folder.trace()[-2000:])

    ninth_folder, ninth = game(JOIN)
    runs.append(ninth)
    folders.append(ninth_folder)
    told = ninth.wait_for_trace(r"RaceClient::onPacket : no room in this game", 120)
    check("the ninth player is told there is no room", told is not None, ninth_folder.trace()[-2000:])
    began = time.monotonic()
    back = ninth.wait_for_trace(r"no room in this game[\s\S]*Menu::gotoMultiplayerMenu", 15)
    check("the ninth player is back at the multiplayer page within 15 s",
          back is not None and time.monotonic() - began <= 15.0, ninth_folder.trace()[-2000:])
    ninth.stop()

    for index, run in enumerate(runs[:2]):
        heard = run.wait_for_trace(r"updateResults : place 8, player", 400)
        check("real game %d hears the results of eight" % (index + 1), heard is not None, folders[index].trace()[-3000:])
    try:
        out, _ = racers.communicate(timeout=60)
    except subprocess.TimeoutExpired:
        racers.kill()
        out, _ = racers.communicate()
    check("the six scripted players hear the results", racers.returncode == 0, out)

    server.send_signal(signal.SIGTERM)
    try:
        code = server.wait(timeout=15)
    except subprocess.TimeoutExpired:
        server.kill()
        code = None
    server_log.seek(0)
    log = server_log.read()
    check("SIGTERM ends the server cleanly", code == 0 and log.rstrip().endswith("stopped"), "%s\n%s" % (code, log))
    results = re.search(r"race over, results:((?: \d+\. player \d+){8})", log)
    check("the server logs eight finishers", results is not None, log)
finally:
    for run in runs:
        run.stop()
    for process in (server, flood, racers):
        if process.poll() is None:
            process.kill()
            process.wait()
    server_log.close()

print("all passed" if not failures else "%d failed" % len(failures))
sys.exit(1 if failures else 0)
