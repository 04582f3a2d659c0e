#!/bin/sh
# Remakes the fuzz seed corpora in tests/fuzz/seeds/ from real files: the codec's writers,
# libpng and libjpeg, the atlas builder with the DejaVu faces, and hand-picked UTF-8 texts.
# Usage: tests/fuzz/make_seeds.sh [BUILD_DIR]   (default build-fuzz-seeds, a normal gcc build)
set -eu
cd "$(dirname "$0")/../.."
dir=${1:-build-fuzz-seeds}
fonts=/usr/share/fonts/truetype/dejavu

cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir" --target fuzz_make_seeds -j 2 >/dev/null

seeds=tests/fuzz/seeds
for t in image_file png_bytes atlas41 text_layout; do
    rm -rf "${seeds:?}/$t"
    mkdir -p "$seeds/$t"
done
"$dir/fuzz/fuzz_make_seeds" "$seeds" "$fonts"

ls -l "$seeds"/*
