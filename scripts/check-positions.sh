#!/bin/sh
# Our layout's pen positions against HarfBuzz's shaping, as a table:
#   scripts/check-positions.sh [FONT...]   (default: DejaVu Sans and Serif, found by fc-match)
# Builds check_positions in BUILD_DIR (default build, configured as scripts/build.sh does when
# it is not yet) and runs it; exits 1 when a row fails.
set -eu
cd "$(dirname "$0")/.."
dir=${BUILD_DIR:-build}
[ -f "$dir/CMakeCache.txt" ] || cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir" -j "$(nproc)" --target check_positions >/dev/null
exec "$dir/bench/check_positions" "$@"
