#!/bin/sh
# The main job on the bundled default: run after scripts/build.sh.
set -eu
cd "$(dirname "$0")/.."
echo "demo: built into build/; the atlas programs are not part of this build yet."
