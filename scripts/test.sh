#!/bin/sh
# Builds and runs the whole test suite: scripts/test.sh [BUILD_DIR [extra cmake arguments...]]
set -eu
cd "$(dirname "$0")/.."
dir=${1:-build}
sh scripts/build.sh "$@"
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
