#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Drivane and Lobbex need.
# Idempotent: packages already present are left alone. Runs apt as root, or through sudo.
set -euo pipefail

packages=(
  # build
  build-essential cmake pkg-config ccache clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # libraries the programs link
  libopenal-dev libsdl2-dev libenet-dev libgtk-3-dev libvorbis-dev libogg-dev
  # asset tools (speech, encoding, measuring)
  flite espeak-ng vorbis-tools sox python3 python3-numpy python3-scipy
  # GUI and whole-game tests
  xvfb xdotool xclip imagemagick iproute2 xauth
  # the installation's checks (desktop entries, AppStream, manual pages) and the package
  desktop-file-utils appstream man-db groff-base
  debhelper dpkg-dev fakeroot lintian
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
