#!/usr/bin/env bash
# Installs what building and running need, builds the programs (no tests, no benchmarks) and
# starts Velmora with the data folder ~/Velmora (or $VELMORA_DATA).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
VELMORA_TESTS=OFF bash "$root/scripts/build.sh"
build=${VELMORA_BUILD_DIR:-$root/build}
data=${VELMORA_DATA:-$HOME/Velmora}
mkdir -p "$data"
cd "$data"
exec "$build/bin/velmora" "$@"
