#!/usr/bin/env python3
"""Two whole games in a network namespace of their own: one hosts, the other
joins through internet.txt (server=127.0.0.1). Their input scripts wait at
named points; the test lets them go on once the traces show the moment has
come. Three races:

1. The guest leaves by Escape once it races; the host hears it leave, drives
   its lap, and hears the results within 15 s of finishing.
2. The guest, who sat out race 1 (its results reached it in the menus), comes
   back; race 2 is not ended by race 1's results. The host leaves by Escape:
   the guest's race ends with results or "server lost" within 15 s.
3. Both come back; the host is killed: the guest says the server is lost,
   returns to the multiplayer menu and keeps running.

    net_game_test.py <drivane> <data folder>
"""
import os
import re
import signal
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app"))
import drivane_harness as h  # noqa: E402

h.enter_own_network_namespace()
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
# The first track, the first vehicle, automatic transmission.
HOST_RACE = [("+400", "tap", "RETURN"), ("+300", "tap", "RETURN"), ("+300", "tap", "RETURN")]
# The first vehicle, automatic transmission.
GUEST_RACE = [("+400", "tap", "RETURN"), ("+300", "tap", "RETURN")]
# Return starts the race once the host's race has run 5 s: the start waits
# that long after the guest is seen on the grid. Then full throttle.
START = [("+600", "tap", "RETURN"), ("+100", "down", "UP")]
LEAVE = [("+1", "up", "UP"), ("+1", "tap", "ESCAPE")]

# Host a game: the third entry of the multiplayer menu.
HOST = script(*TO_MULTIPLAYER, ("+300", "tap", "DOWN"), ("+60", "tap", "DOWN"), ("+60", "tap", "RETURN"), *HOST_RACE,
              ("+1", "wait", "start1"), *START,
              ("+1", "wait", "finished1"), ("+1", "up", "UP"),
              ("+1", "wait", "again1"), *HOST_RACE,
              ("+1", "wait", "start2"), *START,
              ("+1", "wait", "leave2"), *LEAVE,
              ("+1", "wait", "again2"), *HOST_RACE)
# Join the internet game: the second entry; full throttle in every race.
GUEST = script(*TO_MULTIPLAYER, ("+300", "tap", "DOWN"), ("+60", "tap", "RETURN"), *GUEST_RACE,
               ("+100", "down", "UP"),
               ("+1", "wait", "leave1"), *LEAVE,
               ("+1", "wait", "rejoin1"), *GUEST_RACE, ("+100", "down", "UP"),
               ("+1", "wait", "over2"), ("+1", "up", "UP"),
               ("+1", "wait", "rejoin2"), *GUEST_RACE)

GUEST_SEEN = r"LevelMultiplayer : player 2 has joined the game!"
GUEST_RACING = r"updating the state for client 1 from \d+ to 5\b"
RESULTS = r"updateResults : race is finished"
ENTERED = r"LevelMultiplayer::initialize\n"


def results(trace):
    return re.findall(r"updateResults : place \d+, player (\d+)", trace)


def within(seconds, run, pattern, count):
    began = time.monotonic()
    return run.wait_for_count(pattern, count, seconds + 5) is not None and time.monotonic() - began <= seconds


began = time.monotonic()
with h.GameFolder(DATA, config=CONFIG, script=HOST, files={"settings.bin": SETTINGS}) as host_folder, \
        h.GameFolder(DATA, config=CONFIG, script=GUEST, files={"internet.txt": "server=127.0.0.1\n"}) as guest_folder:
    host = h.GameRun(BINARY, host_folder)
    guest = None
    try:
        h.check("the host's own client joins its game",
                host.wait_for_trace(r"Menu::gotoServerTrackMenu", 120) is not None, host_folder.trace()[-2000:])
        guest = h.GameRun(BINARY, guest_folder)

        # Race 1: the guest leaves, the host finishes.
        h.check("the host hears the guest on the grid", host.wait_for_count(GUEST_SEEN, 1, 120) is not None,
                host_folder.trace()[-2000:] + guest_folder.trace()[-2000:])
        host_folder.go_on("start1")
        h.check("the host starts race 1", host.wait_for_count(GUEST_RACING, 1, 60) is not None,
                host_folder.trace()[-2000:])
        guest_folder.go_on("leave1")
        h.check("the host hears the guest leave", host.wait_for_trace(r"Player 1 has left the game!", 30) is not None,
                host_folder.trace()[-2000:])
        h.check("the host finishes its lap", host.wait_for_trace(r"LevelMultiplayer::handleFinish", 300) is not None,
                host_folder.trace()[-2000:])
        h.check("the host hears the results within 15 s of finishing", within(15, host, RESULTS, 1),
                host_folder.trace()[-2000:])
        h.check("the results of race 1 name the host alone", results(host_folder.trace()) == ["1"],
                str(results(host_folder.trace())))
        h.check("the session is named by the host's number", "Server::startSession(4711, 25989)" in host_folder.trace())
        host_folder.go_on("finished1")

        # Race 2: the guest comes back after the results of the race it left.
        h.check("race 1's results reach the guest in the menus and are set aside",
                guest.wait_for_trace(r"results of a race without this player, ignored", 30) is not None,
                guest_folder.trace()[-2000:])
        guest_folder.go_on("rejoin1")
        h.check("the host is back at its track menu", host.wait_for_count(r"Menu::gotoServerTrackMenu", 2, 60) is not None,
                host_folder.trace()[-2000:])
        host_folder.go_on("again1")
        entered = guest.wait_for_count(ENTERED, 2, 120)
        h.check("the guest enters race 2", entered is not None, guest_folder.trace()[-2000:])
        h.check("the host hears the guest on the grid again", host.wait_for_count(GUEST_SEEN, 2, 60) is not None,
                host_folder.trace()[-2000:])
        host_folder.go_on("start2")
        h.check("the host starts race 2", host.wait_for_count(GUEST_RACING, 2, 60) is not None,
                host_folder.trace()[-2000:])
        # Race 1's results would have ended this race within seconds.
        ended = re.compile(ENTERED + r"[\s\S]*" + ENTERED + r"[\s\S]*" + RESULTS)
        h.check("race 2 goes on for the guest", guest.wait_for_trace(ended, 12) is None, guest_folder.trace()[-3000:])
        host_folder.go_on("leave2")
        h.check("the guest's race ends within 15 s of the host leaving",
                within(15, guest, RESULTS + r"|Server lost!", 1), guest_folder.trace()[-3000:])
        guest_folder.go_on("over2")

        # Race 3: the host is killed.
        h.check("the guest is back at its vehicle menu",
                guest.wait_for_count(r"Menu::gotoClientVehicleMenu", 3, 60) is not None, guest_folder.trace()[-2000:])
        guest_folder.go_on("rejoin2")
        h.check("the host is back at its track menu again",
                host.wait_for_count(r"Menu::gotoServerTrackMenu", 3, 60) is not None, host_folder.trace()[-2000:])
        host_folder.go_on("again2")
        h.check("the guest enters race 3", guest.wait_for_count(ENTERED, 3, 120) is not None,
                guest_folder.trace()[-2000:])
        host.send(signal.SIGKILL)
        host.wait_exit(10)
        lost = guest.wait_for_trace(r"Multiplayer::run : Server lost!", 20)
        h.check("the guest notices the lost server", lost is not None, guest_folder.trace()[-2000:])
        back = guest.wait_for_trace(r"Multiplayer::run : Server lost![\s\S]*Menu::gotoMultiplayerMenu", 20)
        h.check("the guest is back at the multiplayer menu", back is not None, guest_folder.trace()[-2000:])
        h.check("the guest's game goes on", guest.running())
    finally:
        if guest is not None:
            guest.stop()
        host.stop()
    h.check("the guest ends normally", guest is not None and guest.exit_code == 0,
            str(guest.exit_code if guest else None))
print("took %.0f s" % (time.monotonic() - began))
h.finish("two whole games on the network")
