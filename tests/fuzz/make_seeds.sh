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
for t in image_file png_bytes atlas41 text_layout font_kerning; do
    rm -rf "${seeds:?}/$t"
    mkdir -p "$seeds/$t"
done
# The 4.2 seeds were written when the atlas program wrote 4.2; they stay as they are. Only the
# 4.3 ones are made again.
mkdir -p "$seeds/atlas42"
rm -f "$seeds"/atlas42/*_43.atlas
"$dir/fuzz/fuzz_make_seeds" "$seeds" "$fonts"

# 4.3 atlases from the atlas program: each glyph mode and packing, with and without kerning,
# one over several pages.
make43() {
    out=$1
    shift
    "$dir/bin/qovatlas" make "$fonts/DejaVuSans.ttf" --quiet -o "$seeds/atlas42/$out" "$@"
}
make43 mono_grid_px8_43.atlas --mode mono --pack grid --px 8 --charset ascii
make43 aa_tight_kerned_px9_43.atlas --mode aa --pack tight --px 9 --ranges U+0020-U+007E,U+00E9 \
    --bold "$fonts/DejaVuSans-Bold.ttf"
make43 sdf_tight_px8_43.atlas --mode sdf --pack tight --px 8 --spread 2 --padding 1 \
    --ranges U+0041-U+005A,U+03A9
make43 aa_pages_px20_43.atlas --mode aa --px 20 --charset ascii --max-size 64x64 --no-kerning
make43 msdf_tight_px8_43.atlas --mode msdf --px 8 --spread 2 --ranges U+0041-U+0048
make43 mtsdf_tight_px8_43.atlas --mode mtsdf --px 8 --spread 2 --ranges U+0041-U+0048

ls -l "$seeds"/*
