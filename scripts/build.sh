#!/usr/bin/env bash
# Configures and builds one flavour of the tree.
#   scripts/build.sh [release|asan|tsan|fuzz] [extra cmake arguments...]
# Build folders: build (release), build-asan, build-tsan, build-fuzz.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
flavour=${1:-release}
shift || true

args=(-DDRIVANE_WERROR=ON)
if command -v ccache >/dev/null; then
  [ -n "${HOME:-}" ] || export CCACHE_DIR=/tmp/drivane-ccache
  args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
case "$flavour" in
  release) dir=build ;;
  asan) dir=build-asan; args+=(-DDRIVANE_SANITIZE=address,undefined -DDRIVANE_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug) ;;
  tsan) dir=build-tsan; args+=(-DDRIVANE_SANITIZE=thread -DDRIVANE_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  fuzz) dir=build-fuzz; args+=(-DDRIVANE_FUZZ=ON -DDRIVANE_TESTS=OFF -DDRIVANE_BENCH=OFF -DDRIVANE_LOBBEX=OFF
                               -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  *) echo "unknown flavour $flavour" >&2; exit 2 ;;
esac

cmake -S "$root" -B "$root/$dir" "${args[@]}" "$@" >/dev/null
cmake --build "$root/$dir" -j "$(nproc)"
