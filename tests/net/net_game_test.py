#!/usr/bin/env python3
"""Two whole games on loopback, driven by input scripts: one hosts, the other
joins through internet.txt (server=127.0.0.1).

1. The host starts the race, both drive one lap at full throttle, and both
   traces read the same results.
2. The host is killed during a race: the guest's game says the server is
   lost, returns to the multiplayer menu and keeps running.

    net_game_test.py <drivane> <data folder>
"""
import os
import re
import signal
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app"))
import drivane_harness as h  # noqa: E402

BINARY, DATA = sys.argv[1], sys.argv[2]
CONFIG = {"EnableTracing": 1}
# The default settings with one lap and the server number 4711.
SETTINGS = "1 2 4 3 18 17 19 20 0 0 0 0 0 0 0 0 1 0 1 203 205 200 208 30 44 57 15 2 0 1 4711 1".replace(" ", "\n")


def script(*steps):
    return "".join("%s %s %s\n" % step for step in steps)


# Return stops the logo; the introduction ends with the main menu about 8 s
# later; four entries down is the multiplayer game. A frame lasts at least
# 10 ms, so 100 frames are at least a second.
TO_MULTIPLAYER = [("50", "tap", "RETURN"), ("+1000", "tap", "DOWN"), ("+60", "tap", "DOWN"),
                  ("+60", "tap", "DOWN"), ("+60", "tap", "DOWN"), ("+60", "tap", "RETURN")]
# Host a game: the third entry; then the first track, the first vehicle and
# automatic transmission; in the race, Return starts it (after 5 s), then
# full throttle.
HOST = script(*TO_MULTIPLAYER, ("+300", "tap", "DOWN"), ("+60", "tap", "DOWN"), ("+60", "tap", "RETURN"),
              ("+700", "tap", "RETURN"), ("+300", "tap", "RETURN"), ("+300", "tap", "RETURN"),
              ("+2500", "tap", "RETURN"), ("+100", "tap", "RETURN"), ("+100", "down", "UP"))
# Join the internet game: the second entry; then the first vehicle, automatic,
# and full throttle.
GUEST = script(*TO_MULTIPLAYER, ("+300", "tap", "DOWN"), ("+60", "tap", "RETURN"),
               ("+600", "tap", "RETURN"), ("+300", "tap", "RETURN"), ("+100", "down", "UP"))

failures = []


def check(name, condition, detail=""):
    print(("ok   " if condition else "FAIL ") + name + ("" if condition else ": " + detail))
    if not condition:
        failures.append(name)


def results(trace):
    return re.findall(r"LevelMultiplayer::updateResults : place (\d+), player (\d+)", trace)


def start_pair(host_folder, guest_folder):
    host = h.GameRun(BINARY, host_folder)
    hosting = host.wait_for_trace(r"Menu::gotoServerTrackMenu", 120)
    check("the host's own client joins its game", hosting is not None, host_folder.trace()[-2000:])
    guest = h.GameRun(BINARY, guest_folder)
    for name, run in (("guest", guest), ("host", host)):
        entered = run.wait_for_trace(r"LevelMultiplayer::initialize", 120)
        check("the %s enters the race" % name, entered is not None, run.folder.trace()[-2000:])
    return host, guest


def race_to_the_results():
    with h.GameFolder(DATA, config=CONFIG, script=HOST, files={"settings.bin": SETTINGS}) as host_folder, \
            h.GameFolder(DATA, config=CONFIG, script=GUEST, files={"internet.txt": "server=127.0.0.1\n"}) as guest_folder:
        host, guest = start_pair(host_folder, guest_folder)
        try:
            check("the host starts the race", host.wait_for_trace(r"RaceServer::startRace", 120) is not None)
            for name, run in (("host", host), ("guest", guest)):
                heard = run.wait_for_trace(r"updateResults : place 2, player", 400)
                check("the %s hears the results" % name, heard is not None, run.folder.trace()[-3000:])
            host_results, guest_results = results(host_folder.trace()), results(guest_folder.trace())
            check("both hear the same two finishers",
                  host_results == guest_results and sorted(p for _, p in host_results) == ["1", "2"],
                  "%s / %s" % (host_results, guest_results))
            check("the session is named by the host's number",
                  "Server::startSession(4711, 25989)" in host_folder.trace())
        finally:
            host.stop()
            guest.stop()


def host_killed():
    with h.GameFolder(DATA, config=CONFIG, script=HOST, files={"settings.bin": SETTINGS}) as host_folder, \
            h.GameFolder(DATA, config=CONFIG, script=GUEST, files={"internet.txt": "server=127.0.0.1\n"}) as guest_folder:
        host, guest = start_pair(host_folder, guest_folder)
        try:
            host.send(signal.SIGKILL)
            host.wait_exit(10)
            lost = guest.wait_for_trace(r"Multiplayer::run : Server lost!", 20)
            check("the guest notices the lost server", lost is not None, guest_folder.trace()[-2000:])
            back = guest.wait_for_trace(r"Multiplayer::run : Server lost![\s\S]*Menu::gotoMultiplayerMenu", 20)
            check("the guest is back at the multiplayer menu", back is not None, guest_folder.trace()[-2000:])
            time.sleep(1.0)
            check("the guest's game goes on", guest.running())
        finally:
            guest.stop()
            host.stop()
        check("the guest ends normally", guest.exit_code == 0, str(guest.exit_code))


race_to_the_results()
host_killed()
print("all passed" if not failures else "%d failed" % len(failures))
sys.exit(1 if failures else 0)
