#!/usr/bin/env bash
# Builds the Debian packages (drivane, lobbex) from this tree and names them.
#   scripts/package.sh [output folder]     (default: build-package)
# The tree is copied first (its committed and new files, not the build
# folders), so that dpkg-buildpackage leaves nothing behind in it; the .deb
# files and the build's .changes and .buildinfo go to the output folder.
# Install the game with: sudo apt install ./build-package/drivane_*.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/build-package}")
"$root/scripts/setup.sh"

version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
work=$(mktemp -d "${TMPDIR:-/tmp}/drivane-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
source="$work/drivane-$version"
mkdir -p "$source" "$out"
(cd "$root" && git ls-files -z --cached --others --exclude-standard | tar --null -T - --ignore-failed-read -cf - 2>/dev/null) | tar -xf - -C "$source"

cd "$source"
export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-parallel=$(nproc)}"
dpkg-buildpackage -us -uc -b
for file in "$work"/*.deb "$work"/*.changes "$work"/*.buildinfo; do
  cp "$file" "$out/"
done
echo "package: built in $out:"
for deb in "$work"/*.deb; do
  echo "  $out/$(basename "$deb")"
done
