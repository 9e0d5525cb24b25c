#!/usr/bin/env bash
# Installs what building, the tests and the benchmarks need, builds them and runs every test.
#   --sanitize  builds into build-asan/ under AddressSanitizer and UndefinedBehaviorSanitizer
#               (no benchmarks) and runs the suite there; any report fails its test.
#   --shuffle   runs every test program twice over, each time in a shuffled order (two fixed
#               seeds) and repeated once, so a test that leans on one left behind fails.
# $VELMORA_JOBS bounds the build's parallel jobs (every core when unset); the tests run twice as many.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sanitize=0
shuffle=0
for arg in "$@"; do
  case "$arg" in
    --sanitize) sanitize=1 ;;
    --shuffle) shuffle=1 ;;
    *) echo "usage: $0 [--sanitize] [--shuffle]" >&2; exit 2 ;;
  esac
done
bash "$root/scripts/setup.sh" --tests
if [ "$sanitize" -eq 1 ]; then
  export VELMORA_BUILD_DIR=${VELMORA_BUILD_DIR:-$root/build-asan}
  # Reports name files and lines only with debug information.
  export VELMORA_BUILD_TYPE=${VELMORA_BUILD_TYPE:-RelWithDebInfo}
  export VELMORA_CMAKE_ARGS="${VELMORA_CMAKE_ARGS:-} -DVELMORA_SANITIZE=ON -DVELMORA_BENCH=OFF"
fi
bash "$root/scripts/build.sh"
build=${VELMORA_BUILD_DIR:-$root/build}
cd "$build"
jobs=${VELMORA_JOBS:-$(nproc)}
# Most test programs wait on servers, timeouts and child programs more than they compute: two
# for each core keep the cores busy.
jobs=$((jobs * 2))
if [ "$shuffle" -eq 0 ]; then
  ctest --output-on-failure -j "$jobs"
  exit 0
fi
# GoogleTest reads these from the environment; the seeds stay fixed so a failure can be rerun.
for seed in 2 47852; do
  echo "== shuffled, seed $seed, repeated once"
  GTEST_SHUFFLE=1 GTEST_RANDOM_SEED=$seed GTEST_REPEAT=2 ctest --output-on-failure -j "$jobs"
done
