#!/usr/bin/env python3
"""The local network search through the menu, with two real games on a LAN
made of network namespaces: the test runs in a user and network namespace of
its own, the hosting game in it, the searching game in a second network
namespace joined to the first by a virtual cable. Nothing can leave them.

The host chooses "host a game" in the multiplayer menu; the other game chooses
"join a game", which searches the network by broadcast, lists the host under
its server number, and joins it when the listed entry is chosen.

    lan_menu_test.py <drivane> <data folder>
"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app"))
import drivane_harness as h  # noqa: E402

h.enter_own_network_namespace()
GAME, DATA = os.path.abspath(sys.argv[1]), sys.argv[2]
CONFIG = {"EnableTracing": 1}
# The stored settings with server number 4711.
SETTINGS = "1 2 4 3 18 17 19 20 0 0 0 0 0 0 0 0 1 0 1 203 205 200 208 30 44 57 15 2 0 1 4711 1".replace(" ", "\n")

# Return stops the logo; the main menu comes about 8 s later; four entries
# down is the multiplayer game. Its first entry joins a game on the local
# network, its third hosts one.
TO_MULTIPLAYER = "50 tap RETURN\n+1000 tap DOWN\n+60 tap DOWN\n+60 tap DOWN\n+60 tap DOWN\n+60 tap RETURN\n"
HOST = TO_MULTIPLAYER + "+300 tap DOWN\n+60 tap DOWN\n+60 tap RETURN\n"
# The searcher holds on the multiplayer page until the host is hosting, and
# on the list of servers until the search ended (the list unlocks 3.5 s after
# it is shown, 400 frames or more); then its first entry is the host.
SEARCHER = TO_MULTIPLAYER + "+300 wait hosting\n+1 tap RETURN\n+1 wait listed\n+400 tap RETURN\n"


def ip(*args):
    subprocess.run(["ip"] + list(args), check=True)


# The second machine: a network namespace kept open by a sleeping process,
# cabled to this one.
holder = subprocess.Popen(["unshare", "-n", "sleep", "600"])
own = os.readlink("/proc/self/ns/net")
deadline = time.monotonic() + 10
while time.monotonic() < deadline:
    try:
        if os.readlink("/proc/%d/ns/net" % holder.pid) != own:
            break
    except OSError:
        pass
    time.sleep(0.01)
ip("link", "add", "eth0", "type", "veth", "peer", "name", "eth1", "netns", str(holder.pid))
ip("addr", "add", "10.77.0.1/24", "brd", "+", "dev", "eth0")
ip("link", "set", "eth0", "up")
inside = ["nsenter", "-t", str(holder.pid), "-n"]
for command in (["ip", "addr", "add", "10.77.0.2/24", "brd", "+", "dev", "eth1"], ["ip", "link", "set", "eth1", "up"],
                ["ip", "link", "set", "lo", "up"]):
    subprocess.run(inside + command, check=True)

work = tempfile.mkdtemp(prefix="drivane-lan-")
# The searching game starts inside the second namespace.
wrapper = os.path.join(work, "drivane-on-the-second-machine")
with open(wrapper, "w") as out:
    out.write("#!/bin/sh\nexec %s %s \"$@\"\n" % (" ".join(inside), GAME))
os.chmod(wrapper, 0o755)

runs = []
try:
    with h.GameFolder(DATA, config=CONFIG, script=HOST, files={"settings.bin": SETTINGS}, parent=work) as host_folder, \
            h.GameFolder(DATA, config=CONFIG, script=SEARCHER, parent=work) as searcher_folder:
        host = h.GameRun(GAME, host_folder)
        runs.append(host)
        searcher = h.GameRun(wrapper, searcher_folder)
        runs.append(searcher)
        hosting = host.wait_for_trace(r"Menu::gotoServerTrackMenu", 120)
        h.check("the host hosts its game", hosting is not None, host_folder.trace()[-2000:])
        searcher_folder.write("hosting", "")
        found = searcher.wait_for_trace(r"RaceClient::nSessions : found (\d+) sessions", 120)
        h.check("the search finds the one host", found is not None and found.group(1) == "1",
              searcher_folder.trace()[-2000:])
        listed = searcher.wait_for_trace(r"Menu::gotoMultiplayerListServers", 30)
        h.check("the menu lists it", listed is not None, searcher_folder.trace()[-2000:])
        searcher_folder.write("listed", "")
        joined = searcher.wait_for_trace(r"RaceClient::onPacket : received playernumber (\d+)", 60)
        h.check("choosing it joins the host's game as its second player", joined is not None and joined.group(1) == "1",
              searcher_folder.trace()[-2000:])
        h.check("the searcher goes on to choose its vehicle",
              searcher.wait_for_trace(r"Menu::gotoClientVehicleMenu", 30) is not None, searcher_folder.trace()[-2000:])
finally:
    for run in runs:
        run.stop()
    holder.kill()
    holder.wait()
    subprocess.run(["rm", "-rf", work])

h.finish("the local network search through the menu")
