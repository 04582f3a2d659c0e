#!/bin/sh
# Remakes the fuzz seed corpora in tests/fuzz/seeds/ from real files: the codec's writers,
# libpng and libjpeg, the atlas builder with the DejaVu faces, hand-picked UTF-8 texts and
# DejaVu Sans cut down to ASCII.
# Usage: tests/fuzz/make_seeds.sh [BUILD_DIR]   (default build-fuzz-seeds, a normal gcc build)
set -eu
cd "$(dirname "$0")/../.."
dir=${1:-build-fuzz-seeds}
fonts=/usr/share/fonts/truetype/dejavu

cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir" --target fuzz_make_seeds qovatlas -j 2 >/dev/null

seeds=tests/fuzz/seeds
for t in image_file png_bytes atlas41 atlas42 text_layout font_kerning; do
    rm -rf "${seeds:?}/$t"
    mkdir -p "$seeds/$t"
done
"$dir/fuzz/fuzz_make_seeds" "$seeds" "$fonts"

# 4.2 atlases from the atlas program: each glyph mode and packing, with and without kerning.
make42() {
    out=$1
    shift
    "$dir/bin/qovatlas" make "$fonts/DejaVuSans.ttf" --quiet -o "$seeds/atlas42/$out" "$@"
}
make42 mono_grid_px8.atlas --mode mono --pack grid --px 8 --charset ascii
make42 aa_tight_kerned_px9.atlas --mode aa --pack tight --px 9 --ranges U+0020-U+007E,U+00E9 \
    --bold "$fonts/DejaVuSans-Bold.ttf"
make42 sdf_tight_px8.atlas --mode sdf --pack tight --px 8 --spread 2 --padding 1 \
    --ranges U+0041-U+005A,U+03A9

ls -l "$seeds"/*
