#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs them one after another.
#   scripts/fuzz.sh [seconds, default 30] [target names...]
#       A short run of each target, from the committed seeds (fuzz/corpus/<corpus>);
#       what it learns is dropped.
#   scripts/fuzz.sh --long [--runs N] [seconds, default 3600] [target names...]
#       A long run that keeps each corpus between runs, outside the tree, in
#       ${XDG_CACHE_HOME:-~/.cache}/drivane-fuzz/<corpus>; it ends after the seconds
#       or after N executions, whichever comes first.
#   scripts/fuzz.sh --merge [target names...]
#       Minimises the kept corpus together with the committed seeds into
#       fuzz/corpus/<corpus>, ready to commit. Seeds with names of their own (not
#       a 40-digit hash) are always kept: they are regression inputs.
# No names: every target built. A target <name>_parse (the parsing alone, from
# memory) shares the corpus of <name>. Every sanitizer report, crash, leak,
# timeout or memory excess fails the run; its input is kept in
# build-fuzz/findings/. Run one target at a time (no -jobs/-workers): the
# machine is shared.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

mode=short
runs=""
while [ $# -gt 0 ]; do
  case "$1" in
    --long) mode=long; shift ;;
    --merge) mode=merge; shift ;;
    --runs) runs=$2; shift 2 ;;
    *) break ;;
  esac
done
if [ "$mode" != merge ]; then
  if [ $# -gt 0 ] && [[ "$1" =~ ^[0-9]+$ ]]; then
    seconds=$1
    shift
  else
    seconds=$([ "$mode" = long ] && echo 3600 || echo 30)
  fi
fi
"$root/scripts/build.sh" fuzz

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for binary in "$root"/build-fuzz/fuzz/fuzz_*; do
    [ -x "$binary" ] && targets+=("$(basename "$binary" | sed 's/^fuzz_//')")
  done
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no fuzz targets were built" >&2
  exit 1
fi
for name in "${targets[@]}"; do
  if [ ! -x "$root/build-fuzz/fuzz/fuzz_$name" ]; then
    echo "fuzz: no target $name (fuzz/fuzz_$name.cpp)" >&2
    exit 1
  fi
done

# Every report stops the run and fails it, whatever the sanitizer; options set
# by the caller come after these and win.
export ASAN_OPTIONS="abort_on_error=1:halt_on_error=1:detect_leaks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="abort_on_error=1:halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
# Leaks inside the libraries we use, not ours to mend, are listed there.
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

corpus_of() { echo "${1%_parse}"; }
kept="${XDG_CACHE_HOME:-$HOME/.cache}/drivane-fuzz"
findings="$root/build-fuzz/findings"
mkdir -p "$findings"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The sound loaders must never set aside more than the bytes of an input can
# fill: a lying header that is believed breaks their tighter limit (libFuzzer
# takes it for single allocations as well as for the whole process).
rss_of() {
  case "$(corpus_of "$1")" in
    wavefile|ogg) echo 512 ;;
    *) echo 2048 ;;
  esac
}

# A log that holds a sanitizer report fails the run even if the process did
# not say so.
report_pattern='^(SUMMARY: [A-Za-z]+Sanitizer|==[0-9]+== ?ERROR: )|runtime error:'
reported() { grep -qE "$report_pattern" "$1"; }
# What failed: the first report lines, then the end of the log.
show_failure() { grep -m 6 -E "$report_pattern" "$1" || true; echo ...; tail -30 "$1"; }

if [ "$mode" = merge ]; then
  failed=0
  merged_corpora=" "
  for name in "${targets[@]}"; do
    corpus=$(corpus_of "$name")
    [[ "$merged_corpora" == *" $corpus "* ]] && continue
    merged_corpora+="$corpus "
    # The target that does most with an input judges what it adds: the one
    # that plays a sound rather than the one that only parses it.
    [ -x "$root/build-fuzz/fuzz/fuzz_$corpus" ] && name=$corpus
    committed="$root/fuzz/corpus/$corpus"
    merged="$scratch/$corpus.merged"
    mkdir -p "$merged" "$kept/$corpus" "$committed"
    # Named seeds first: the merge adds only what brings new coverage to them.
    find "$committed" -maxdepth 1 -type f -regextype posix-extended ! -regex '.*/[0-9a-f]{40}' -exec cp {} "$merged/" \;
    echo "fuzz: merging $corpus with fuzz_$name"
    if ! (cd "$scratch" && "$root/build-fuzz/fuzz/fuzz_$name" -merge=1 -timeout=10 -rss_limit_mb="$(rss_of "$name")" \
            "$merged" "$committed" "$kept/$corpus" >"$scratch/$corpus.log" 2>&1) || reported "$scratch/$corpus.log"; then
      echo "fuzz: merging $corpus FAILED"; show_failure "$scratch/$corpus.log"; failed=1
      continue
    fi
    # A named seed is not kept twice (under its hash as well).
    find "$merged" -maxdepth 1 -type f -regextype posix-extended ! -regex '.*/[0-9a-f]{40}' -exec sha1sum {} + |
      while read -r hash _; do rm -f "$merged/$hash"; done
    rm -rf "$committed"
    mv "$merged" "$committed"
    echo "fuzz: fuzz/corpus/$corpus: $(find "$committed" -type f | wc -l) inputs, $(du -sh "$committed" | cut -f1)"
  done
  exit $failed
fi

failed=0
for name in "${targets[@]}"; do
  corpus=$(corpus_of "$name")
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb="$(rss_of "$name")" -print_final_stats=1
        -artifact_prefix="$findings/$name-")
  if [ "$mode" = long ]; then
    # New inputs go to the kept corpus; the committed seeds are only read.
    mkdir -p "$kept/$corpus" "$kept/logs"
    [ -n "$runs" ] && args+=(-runs="$runs")
    dirs=("$kept/$corpus")
    [ -d "$root/fuzz/corpus/$corpus" ] && dirs+=("$root/fuzz/corpus/$corpus")
    log="$kept/logs/$name-$(date +%Y%m%d-%H%M%S).log"
  else
    mkdir -p "$scratch/$corpus"
    [ -d "$root/fuzz/corpus/$corpus" ] && cp -r "$root/fuzz/corpus/$corpus/." "$scratch/$corpus/"
    dirs=("$scratch/$corpus")
    log="$scratch/$name.log"
  fi
  echo "fuzz: $name for ${seconds}s${runs:+ or $runs runs}"
  if ! (cd "$scratch" && "$root/build-fuzz/fuzz/fuzz_$name" "${args[@]}" "${dirs[@]}" >"$log" 2>&1) ||
     reported "$log"; then
    echo "fuzz: $name FAILED (inputs in $findings)"; show_failure "$log"; failed=1
  else
    grep -E 'stat::(number_of_executed_units|average_exec_per_sec)' "$log" || true
  fi
done
exit $failed
