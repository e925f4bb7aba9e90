#!/usr/bin/env bash
# Measures the game's start-up, headless, in a fresh game folder each time: from starting the
# process to the logo's first sound (the sound log's line when the logo is played) and to the
# end of its first frame (the trace line "GameApp::OnIdle : first frame").
#   scripts/bench_startup.sh [runs, default 10]
# Warm: the program and its files are in the page cache. Cold: before every start the
# program, its shared libraries and the game folder are dropped from the page cache
# (posix_fadvise, no root needed), so they are read from disk again. Goal: at most 300 ms.
# The CPU time the program used until then is printed too: on a busy machine it tells the
# program's own cost apart from waiting for a processor.
# Uses the release build (build/app/drivane, built when missing), or DRIVANE_BINARY.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-10}
binary=${DRIVANE_BINARY:-$root/build/app/drivane}
[ -x "$binary" ] || "$root/scripts/build.sh" release
exec python3 - "$root" "$runs" "$binary" <<'PY'
import statistics, sys
root, runs, binary = sys.argv[1], int(sys.argv[2]), sys.argv[3]
sys.path.insert(0, root + "/tests/app")
import drivane_harness as h
data = root + "/data"
h.start_times(binary, data, runs=1)  # one start to settle the caches and the folder layout
for what, sound in (("logo's first sound", h.LOGO_SOUND), ("first frame", None)):
    for name, cold in (("warm", False), ("cold", True)):
        runs_measured = h.start_times(binary, data, runs=runs, cold=cold, sound_marker=sound)
        wall = sorted(t * 1000 for t, _ in runs_measured)
        cpu = sorted(c * 1000 for _, c in runs_measured)
        print("start-up to the %s, %s: median %.0f ms, min %.0f ms, max %.0f ms over %d runs (CPU median %.0f ms)"
              % (what, name, statistics.median(wall), wall[0], wall[-1], len(wall), statistics.median(cpu)))
PY
