#!/usr/bin/env python3
"""drivane-server with real games and scripted players, in a network
namespace of its own (nothing leaves it; the game's port is free there):

1. While ten half-open connection requests keep coming, two real games join;
   each has its player number within 10 s of asking.
2. Six scripted players join and the race starts by itself once all eight are
   on the grid; a third real game, the ninth player, is told there is no room
   and is back at the multiplayer page within 15 s.
3. Everybody finishes: both real games hear the same results of all eight,
   the ones the server logs.
4. SIGTERM ends the server cleanly.

    server_game_test.py <drivane> <drivane-server> <net_peers> <data folder>
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app"))
import drivane_harness as h  # noqa: E402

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


def game(script):
    folder = h.GameFolder(DATA, config=CONFIG, script=script, files={"internet.txt": "server=127.0.0.1\n"})
    return folder, h.GameRun(GAME, folder)


def join_times(runs, timeout=120):
    """For each game, seconds from asking to join to its player number (None
    when it never got one), all games watched at once."""
    asked, numbered = [None] * len(runs), [None] * len(runs)
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline and None in numbered:
        for index, run in enumerate(runs):
            trace = run.folder.trace()
            if asked[index] is None and re.search(r"RaceClient::(beginJoinAt|joinSessionAt)", trace):
                asked[index] = time.monotonic()
            if asked[index] is not None and numbered[index] is None and \
                    re.search(r"received playernumber \d+", trace):
                numbered[index] = time.monotonic()
        time.sleep(0.02)
    return [None if end is None else end - start for start, end in zip(asked, numbered)]


def wait_for_log(log, pattern, timeout):
    deadline = time.monotonic() + timeout
    expression = re.compile(pattern)
    while time.monotonic() < deadline:
        with open(log, errors="replace") as source:
            if expression.search(source.read()):
                return True
        time.sleep(0.05)
    return False


def results(trace):
    return [int(player) for player in re.findall(r"updateResults : place \d+, player (\d+)", trace)]


work = tempfile.mkdtemp(prefix="drivane-server-test-")
server_log = os.path.join(work, "server.log")
began = time.monotonic()
with open(server_log, "w") as out:
    server = subprocess.Popen([SERVER, "--tracks", "netherlands", "--laps", "1", "--start-all", "5", "--start-any",
                               "0"], stdout=out, stderr=subprocess.STDOUT)
flood = subprocess.Popen([PEERS, "halfopen", "10", str(PORT), "600"], stdout=subprocess.DEVNULL)
racers = None
runs, folders = [], []
try:
    # Both real games at once: they come onto the grid about together.
    for name in ("first", "second"):
        folder, run = game(GUEST)
        folders.append(folder)
        runs.append(run)
    for name, folder, took in zip(("first", "second"), folders, join_times(runs)):
        h.check("the %s game joins within 10 s through the half-open requests" % name,
                took is not None and took <= 10.0, folder.trace()[-2000:])
        print("the %s game had its number %s" % (name, "after %.2f s" % took if took is not None else "never"),
              flush=True)
    flood.kill()
    flood.wait()

    # The scripted players come once the real games are on the grid, so that
    # the race, which starts when everybody has been there 5 s, has all eight.
    h.check("both real games come onto the grid",
            wait_for_log(server_log, r"player [12] is on the grid[\s\S]*player [12] is on the grid", 120))
    racers = subprocess.Popen([PEERS, "racers", "6", str(PORT), "15"], stdout=subprocess.PIPE, text=True)
    h.check("all eight race", wait_for_log(server_log, r"race started with 8 players", 60))

    ninth_folder, ninth = game(JOIN)
    runs.append(ninth)
    folders.append(ninth_folder)
    told = ninth.wait_for_trace(r"RaceClient::onPacket : no room in this game", 120)
    h.check("the ninth player is told there is no room", told is not None, ninth_folder.trace()[-2000:])
    since = time.monotonic()
    back = ninth.wait_for_trace(r"no room in this game[\s\S]*Menu::gotoMultiplayerMenu", 15)
    h.check("the ninth player is back at the multiplayer page within 15 s",
            back is not None and time.monotonic() - since <= 15.0, ninth_folder.trace()[-2000:])
    ninth.stop()

    for index, run in enumerate(runs[:2]):
        heard = run.wait_for_trace(r"updateResults : place 8, player", 300)
        h.check("real game %d hears the results of eight" % (index + 1), heard is not None,
                folders[index].trace()[-3000:])
    try:
        out, _ = racers.communicate(timeout=60)
    except subprocess.TimeoutExpired:
        racers.kill()
        out, _ = racers.communicate()
    h.check("the six scripted players hear the results", racers.returncode == 0, out)

    server.send_signal(signal.SIGTERM)
    try:
        code = server.wait(timeout=15)
    except subprocess.TimeoutExpired:
        server.kill()
        code = None
    with open(server_log, errors="replace") as source:
        log = source.read()
    h.check("SIGTERM ends the server cleanly", code == 0 and log.rstrip().endswith("stopped"), "%s\n%s" % (code, log))
    logged = re.search(r"race over, results:((?: \d+\. player \d+){8})", log)
    h.check("the server logs eight finishers", logged is not None, log)
    if logged is not None:
        order = [int(player) for player in re.findall(r"player (\d+)", logged.group(1))]
        heard = [results(folder.trace()) for folder in folders[:2]]
        h.check("both real games hear the server's results", heard[0] == order and heard[1] == order,
                "%s / %s / %s" % (order, heard[0], heard[1]))
finally:
    for run in runs:
        run.stop()
    for process in (server, flood, racers):
        if process is not None and process.poll() is None:
            process.kill()
            process.wait()
    for folder in folders:
        folder.remove()
    shutil.rmtree(work, ignore_errors=True)
print("took %.0f s" % (time.monotonic() - began))
h.finish("drivane-server with real games")
