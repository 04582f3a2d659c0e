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

# The same text anti-aliased: an aa atlas of the four faces made by qovatlas, laid out with
# kerning and composited by qovatlas render.
if [ -x "$bin/qovatlas" ]; then
    "$bin/qovatlas" make "$fonts/DejaVuSans.ttf" --bold "$fonts/DejaVuSans-Bold.ttf" \
        --italic "$fonts/DejaVuSans-Oblique.ttf" --bold-italic "$fonts/DejaVuSans-BoldOblique.ttf" \
        --size 15 --mode aa --quiet -o "$out/dejavusans15_aa.atlas"
    "$bin/qovatlas" render "$out/dejavusans15_aa.atlas" samples/sample.txt -o "$out/sample_aa.png"
    echo "text aa: $out/sample_aa.png (samples/sample.txt, anti-aliased, with kerning)"
fi
