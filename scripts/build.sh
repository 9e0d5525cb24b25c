#!/usr/bin/env bash
# Configures and builds into build/ (or $VELMORA_BUILD_DIR), with warnings as errors, on
# $VELMORA_JOBS jobs (every core when unset). $VELMORA_CMAKE_ARGS adds configure options.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_BUILD_DIR:-$root/build}
jobs=${VELMORA_JOBS:-$(nproc)}
read -r -a extra <<<"${VELMORA_CMAKE_ARGS:-}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_WERROR=ON "${extra[@]}" >/dev/null
cmake --build "$build" -j "$jobs"
