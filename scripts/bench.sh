#!/bin/sh
# Benchmarks of the new tools against their peers, side by side:
#   scripts/bench.sh [builder|text|sdf|cache|all]
# Run after scripts/build.sh; prints one "NAME: ratio=..." line per pair (ours / peer).
set -eu
cd "$(dirname "$0")/.."
what=${1:-all}
for part in builder text sdf cache; do
    case "$what" in all|"$part") ;; *) continue ;; esac
    if [ -f "bench/$part/bench.sh" ]; then sh "bench/$part/bench.sh"; fi
done
