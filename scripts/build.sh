#!/usr/bin/env bash
# Configures and builds into build/ (or $VELMORA_BUILD_DIR), with warnings as errors, on
# $VELMORA_JOBS jobs (every core when unset). The build is optimised without debug
# information, which takes about half the compile and link time of one with it;
# VELMORA_BUILD_TYPE=RelWithDebInfo gives a build to debug. $VELMORA_CMAKE_ARGS adds
# configure options; VELMORA_TESTS=OFF builds the programs without the tests and benchmarks.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_BUILD_DIR:-$root/build}
jobs=${VELMORA_JOBS:-$(nproc)}
type=${VELMORA_BUILD_TYPE:-Release}
tests=${VELMORA_TESTS:-ON}
read -r -a extra <<<"${VELMORA_CMAKE_ARGS:-}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DVELMORA_WERROR=ON -DVELMORA_TESTS="$tests" \
  -DVELMORA_BENCH="$tests" "${extra[@]}" >/dev/null
cmake --build "$build" -j "$jobs"
