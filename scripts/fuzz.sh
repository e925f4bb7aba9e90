#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a fixed time.
#   scripts/fuzz.sh [seconds per target, default 30] [target names...]
# Seeds come from fuzz/corpus/<name>/; new inputs go to a scratch copy, never into the tree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
shift || true
"$root/scripts/build.sh" fuzz

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for binary in "$root"/build-fuzz/fuzz/fuzz_*; do
    [ -x "$binary" ] && targets+=("$(basename "$binary" | sed 's/^fuzz_//')")
  done
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
for name in "${targets[@]}"; do
  corpus="$scratch/$name"
  mkdir -p "$corpus"
  [ -d "$root/fuzz/corpus/$name" ] && cp -r "$root/fuzz/corpus/$name/." "$corpus/"
  # The sound loaders must never set aside more than the bytes of an input can
  # fill: a lying header that is believed breaks their tighter limit (libFuzzer
  # takes it for single allocations as well as for the whole process).
  case "$name" in
    wavefile|ogg) rss=512 ;;
    *) rss=2048 ;;
  esac
  echo "fuzz: $name for ${seconds}s"
  if ! (cd "$scratch" && "$root/build-fuzz/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 \
          -rss_limit_mb="$rss" -print_final_stats=1 "$corpus" >"$scratch/$name.log" 2>&1); then
    echo "fuzz: $name FAILED"; tail -40 "$scratch/$name.log"; failed=1
  else
    grep -E 'stat::number_of_executed_units' "$scratch/$name.log" || true
  fi
done
exit $failed
