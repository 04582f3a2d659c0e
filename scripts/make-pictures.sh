#!/bin/sh
# Remakes the README's pictures in docs/pictures/ from a build in build/: the same word drawn
# at 8 times the size of a 16-pixel atlas, from an sdf atlas and from an msdf atlas; and the
# preview page, as its browser test draws it.
set -eu
cd "$(dirname "$0")/.."
BIN_DIR=${BIN_DIR:-build/bin}
FONT=${FONT:-/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for mode in sdf msdf; do
    "$BIN_DIR/qovatlas" make "$FONT" --ranges U+0041-U+005A --px 16 --mode "$mode" --spread 4 \
        --quiet -o "$tmp/$mode.atlas"
    printf 'TWEAK' | "$BIN_DIR/qovatlas" render "$tmp/$mode.atlas" - --px 128 --color 000000 \
        --background FFFFFF --margin 8 -o "docs/pictures/$mode-8x.png"
done
# The preview page as headless chromium draws it: the browser test keeps it in the build tree.
if [ -f build/pictures/preview.png ]; then
    cp build/pictures/preview.png docs/pictures/preview.png
else
    echo "make-pictures: no build/pictures/preview.png; run ctest -R PreviewBrowser first" >&2
fi
