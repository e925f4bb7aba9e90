#!/usr/bin/env bash
# Measures the shipped sounds, so that anyone can check new content:
#   loudness of every prompt (K-weighted, gated; target and spread per language),
#   the race mix (speech over each vehicle's engine),
#   loop repetition and seams, engine floors, crash endings, the theme's DC,
#   and the recogniser test of the spoken prompts (closed set and open vocabulary).
# usage: tools/check_sounds.sh [--quick]   (--quick: the recogniser hears only the call words)
# Installs what it needs through tools/setup_tools.sh. Exits non-zero when a
# figure misses its goal.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup_tools.sh"
cd "$root/tools"
python=/usr/bin/python3
calls=()
[ "${1:-}" = "--quick" ] && calls=(--calls)
status=0

echo "== loudness"
"$python" -m measure.levels || status=1
echo "== race mix"
"$python" -m measure.mix || status=1
echo "== loops"
"$python" -m measure.loops || status=1
echo "== recogniser, English"
"$python" -m measure.recognise --dir "$root/data/Sounds/en" --language en "${calls[@]}" --goal 99 || status=1
echo "== recogniser, German (English acoustic models on espeak-ng's German phonemes: compares voices, no goal)"
"$python" -m measure.recognise --dir "$root/data/Sounds/de" --language de "${calls[@]}"
exit $status
