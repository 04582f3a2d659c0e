#!/bin/sh
# Are our multi-channel fields at least as close to FreeType's rendering as msdfgen 1.5's at the
# same settings? Run from the project root after a build in build/:
#   sh bench/sdf/check-vs-msdfgen.sh
# (BENCH_DIR, default build/bench; SHARED_BENCH, default ../shared/bench.)
# For three fonts (TrueType quadratics, CFF cubics, a variable font's overlapping contours) and
# a dozen glyphs each, fields_vs_msdfgen plans each glyph's transform (an em of 32 pixels in a
# 48 x 48 field, range 8), msdfgen (SHARED_BENCH/peers/msdfgen.sh) makes its field with exactly
# that -scale and -translate into a temporary folder, and fields_vs_msdfgen compares: how the
# two fields line up, then the mean and 99th-percentile alpha error of both against FreeType at
# 1x, 4x and 8x. Exit 0 when ours is at least as close everywhere, 1 otherwise.
set -eu
BENCH_DIR=${BENCH_DIR:-build/bench}
SHARED_BENCH=${SHARED_BENCH:-../shared/bench}
prog=$BENCH_DIR/fields_vs_msdfgen

if [ ! -x "$prog" ]; then
    echo "check-vs-msdfgen.sh: no $prog; build first (cmake --build build)" >&2
    exit 1
fi
msdfgen=$(sh "$SHARED_BENCH/peers/msdfgen.sh") || exit 1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# NAME FONT CODE...: names and paths without spaces.
{
    "$prog" plan DejaVuSans /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf \
        0x26 0x34 0x40 0x41 0x48 0x4d 0x52 0x53 0x57 0x61 0x65 0x67
    "$prog" plan Cantarell /usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf \
        0x26 0x34 0x40 0x41 0x48 0x4d 0x52 0x53 0x57 0x61 0x65 0x67
    # Drawn from overlapping contours in the default instance.
    "$prog" plan Inter /usr/share/fonts/truetype/inter-vf/Inter.var.ttf \
        0x23 0x24 0x26 0x2b 0x34 0x47 0x51 0x52 0x65 0x66 0x6b 0x74
} > "$tmp/plan.txt" || exit 1

while read -r name font code width height range scale tx ty; do
    out=$tmp/$name-$code.f
    "$msdfgen" msdf -font "$font" "$code" -size "$width" "$height" -pxrange "$range" \
        -scale "$scale" -translate "$tx" "$ty" -format binfloat -o "$out" >/dev/null ||
        { echo "check-vs-msdfgen.sh: msdfgen failed on $name $code" >&2; exit 1; }
    echo "$name $font $code $width $height $range $scale $tx $ty $out"
done < "$tmp/plan.txt" > "$tmp/list.txt"

"$prog" compare "$tmp/list.txt" || exit 1
