#!/usr/bin/env bash
# Builds the release flavour and runs every benchmark (bench/bench_*.cpp), then times the
# game's start-up (scripts/bench_startup.sh).
#   scripts/bench.sh [extra Google Benchmark arguments, e.g. --benchmark_filter=Race]
# Benchmarks run in a scratch folder (the game writes settings.bin where it runs), with
# OpenAL's null device; they find the shipped content through the data/ path built in.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" release
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
for binary in "$root"/build/bench/bench_*; do
  [ -x "$binary" ] || continue
  echo "== $(basename "$binary")"
  ALSOFT_DRIVERS=null SDL_VIDEODRIVER=dummy "$binary" "$@"
done
echo "== start-up of the game"
"$root/scripts/bench_startup.sh"
echo "== CPU use of the frame loop during a race (25 s of a scripted quick start)"
python3 "$root/tests/app/drivane_harness.py" --binary "$root/build/app/drivane" --data "$root/data" \
  --config EnableTracing=1 --script "$root/bench/race-cpu.txt" --wait 'LevelSingleRace::initialize' \
  --run 25 --signal TERM --expect-exit 0 --cpu --timeout 120
