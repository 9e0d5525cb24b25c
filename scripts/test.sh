#!/usr/bin/env bash
# Installs, builds and runs every test.
#   --sanitize  builds into build-asan/ under AddressSanitizer and UndefinedBehaviorSanitizer
#               (no benchmarks) and runs the suite there; any report fails its test.
# $VELMORA_JOBS bounds the build's and the tests' parallel jobs (every core when unset).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sanitize=0
for arg in "$@"; do
  case "$arg" in
    --sanitize) sanitize=1 ;;
    *) echo "usage: $0 [--sanitize]" >&2; exit 2 ;;
  esac
done
bash "$root/scripts/setup.sh"
if [ "$sanitize" -eq 1 ]; then
  export VELMORA_BUILD_DIR=${VELMORA_BUILD_DIR:-$root/build-asan}
  # Reports name files and lines only with debug information.
  export VELMORA_BUILD_TYPE=${VELMORA_BUILD_TYPE:-RelWithDebInfo}
  export VELMORA_CMAKE_ARGS="${VELMORA_CMAKE_ARGS:-} -DVELMORA_SANITIZE=ON -DVELMORA_BENCH=OFF"
fi
bash "$root/scripts/build.sh"
build=${VELMORA_BUILD_DIR:-$root/build}
cd "$build"
ctest --output-on-failure -j "${VELMORA_JOBS:-$(nproc)}"
