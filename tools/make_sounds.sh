#!/usr/bin/env bash
# Remakes every sound the game ships: the built-in WAVE resources
# (resources/sounds/<id>.wav) and the spoken prompts, menu theme and logo
# (data/Sounds/en and data/Sounds/de). Deterministic. Installs what it needs
# through tools/setup_tools.sh; runs Debian's python3 (numpy, scipy).
# tools/check_sounds.sh measures the result.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup_tools.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python=/usr/bin/python3

"$python" "$root/tools/synth_sounds.py" --out "$root/resources/sounds" --work "$work"
rm -rf "$root/data/Sounds/en" "$root/data/Sounds/de"
"$python" "$root/tools/make_prompts.py" --work "$work" --out "$root/data/Sounds"
echo "make_sounds: $(ls "$root/resources/sounds" | wc -l) WAVE resources," \
  "$(ls "$root/data/Sounds/en" | wc -l) English and $(ls "$root/data/Sounds/de" | wc -l) German prompts"
