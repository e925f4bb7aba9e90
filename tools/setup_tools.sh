#!/usr/bin/env bash
# Installs the Debian packages that the sound generators (make_sounds.sh) and
# the sound measurements (check_sounds.sh) need, on top of scripts/setup.sh:
# the speech engines and voices, Debian's python3 with numpy and scipy, and
# the offline recogniser with its US English models. Idempotent; runs apt as
# root, or through sudo.
set -euo pipefail

packages=(
  # speech, encoding, measuring
  festival festvox-us-slt-hts flite espeak-ng vorbis-tools sox
  python3 python3-numpy python3-scipy
  # the recogniser test
  pocketsphinx pocketsphinx-en-us python3-pocketsphinx
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
echo "setup_tools: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
