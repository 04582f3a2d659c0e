#!/bin/sh
# The main job on the bundled default, after scripts/build.sh: an atlas of the four DejaVu Sans
# faces at size 15, its texture as a PNG, and the sample text rendered through it.
set -eu
cd "$(dirname "$0")/.."
fonts=${FONT_DIR:-/usr/share/fonts/truetype/dejavu}
bin=build/bin
out=build/demo
mkdir -p "$out"

"$bin/qovmakefontatlas" "$fonts/DejaVuSans.ttf" "$fonts/DejaVuSans-Bold.ttf" \
    "$fonts/DejaVuSans-Oblique.ttf" "$fonts/DejaVuSans-BoldOblique.ttf" 15 "$out/dejavusans15.atlas"
echo "atlas:   $out/dejavusans15.atlas"

"$bin/qovdumpfontatlastexture" "$out/dejavusans15.atlas" "$out/dejavusans15_texture.png"
echo "texture: $out/dejavusans15_texture.png"

if [ -x "$bin/qov_testrendertextfile" ]; then
    "$bin/qov_testrendertextfile" samples/sample.txt "$out/dejavusans15.atlas" "$out/sample.png"
    echo "text:    $out/sample.png (samples/sample.txt rendered with the atlas)"
fi
