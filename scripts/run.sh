#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds, lays out the game folder and starts the game
# in its window.
#   scripts/run.sh
# The game folder is build/game-folder: the shipped content of data/ plus the player's own files
# (racing.cfg, settings.bin, highscore.cfg, internet.txt, tracing.txt), which later runs keep.
# (Not build/game: that is the build's own folder for game/.)
# Lobbex, the server-address utility, is a program of its own, started in the same folder:
#   cd build/game-folder && ../lobbex/lobbex
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/setup.sh
scripts/build.sh release -DDRIVANE_TESTS=OFF -DDRIVANE_BENCH=OFF

game="$root/build/game-folder"
mkdir -p "$game"
for entry in "$root"/data/*; do
  name=$(basename "$entry")
  case "$name" in
    internet.txt|racing.cfg) [ -e "$game/$name" ] || cp "$entry" "$game/$name" ;; # the player's to edit
    *) cp -rT "$entry" "$game/$name" ;;
  esac
done

cd "$game"
exec "$root/build/app/drivane"
