#!/bin/sh
# qovatlas make against its yardsticks, timed side by side (run from the project root after a
# build in build/; scripts/bench.sh builder calls it):
#   make_aa_vs_stb      DejaVu Sans x4, classic, aa, tight, size 15 against stb_truetype +
#                       stb_rect_pack packing the same ranges (goal: ratio <= 0.8)
#   make_sdf_vs_floor   the same in sdf, spread 8, one thread, against FreeType's sdf renderer
#                       alone on one thread (goal: ratio <= 0.05, 20 times faster)
#   make_msdf_vs_sdf    the same in msdf against our own sdf, both on one thread (goal: <= 2)
#   make_cjk_msdf       20,992 CJK code points of WenQuanYi Micro Hei at --px 32 in msdf: time
#                       and peak memory (goal: under 2 GB)
#   kerning_share       make against make --no-kerning: what kerning adds
#   make_emoji_color    the 1,408 emoji of Noto Color Emoji (U+2100 on) at --px 64 in color
#                       mode on one thread, the 109 px bitmaps scaled down: best of SDF_RUNS,
#                       processor and wall time per glyph with the atlas written (goal: under
#                       1 ms a glyph)
# then the tight texture of the aa atlas: size, area against the peer's, occupancy (goal >= 80 %).
set -eu
BIN_DIR=${BIN_DIR:-build/bin}
SHARED_BENCH=${SHARED_BENCH:-../shared/bench}
FONT_DIR=${FONT_DIR:-/usr/share/fonts/truetype/dejavu}
RUNS=${RUNS:-5}
SDF_RUNS=${SDF_RUNS:-3}
OUT=${OUT:-/tmp/bench-out}
mkdir -p "$OUT"

N=$FONT_DIR/DejaVuSans.ttf
B=$FONT_DIR/DejaVuSans-Bold.ttf
I=$FONT_DIR/DejaVuSans-Oblique.ttf
BI=$FONT_DIR/DejaVuSans-BoldOblique.ttf
MAKE="$BIN_DIR/qovatlas make $N --bold $B --italic $I --bold-italic $BI --size 15"
MAKE="$MAKE --charset classic --pack tight --quiet"

pair() { # NAME RUNS PEERCMD PROJECTCMD...
    name=$1; n=$2; peer=$3; shift 3
    result=$(python3 "$SHARED_BENCH/pairbench.py" -n "$n" --warmup 1 --peer "$peer" -- "$@" 2>&1)
    echo "$name: $(echo "$result" | tail -1)"
}

# shellcheck disable=SC2086
pair make_aa_vs_stb "$RUNS" "$SHARED_BENCH/bin/stb_atlas $N $B $I $BI 15 $OUT/stb.png" \
    $MAKE --mode aa -o "$OUT/make_aa.atlas"
# shellcheck disable=SC2086
pair make_sdf_vs_floor "$SDF_RUNS" "$SHARED_BENCH/bin/floor_sdf $N $B $I $BI 15 8" \
    $MAKE --mode sdf --spread 8 --threads 1 -o "$OUT/make_sdf.atlas"
# shellcheck disable=SC2086
pair make_msdf_vs_sdf "$SDF_RUNS" "$MAKE --mode sdf --spread 8 --threads 1 -o $OUT/make_sdf1.atlas" \
    $MAKE --mode msdf --spread 8 --threads 1 -o "$OUT/make_msdf.atlas"
CJK=${CJK_FONT:-/usr/share/fonts/truetype/wqy/wqy-microhei.ttc}
python3 -c 'import resource, subprocess, sys, time
t = time.perf_counter(); subprocess.run(sys.argv[1:], check=True)
print("%.2f %d" % (time.perf_counter() - t, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss))' \
    "$BIN_DIR/qovatlas" make "$CJK" --ranges U+4E00-U+9FFF --px 32 --mode msdf --quiet \
    -o "$OUT/make_cjk_msdf.atlas" > "$OUT/cjk.time"
read -r secs kb < "$OUT/cjk.time"
echo "make_cjk_msdf: $secs s, peak $((kb / 1024)) MiB (goal < 2048 MiB)"
EMOJI=${EMOJI_FONT:-/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf}
python3 -c 'import json, resource, subprocess, sys, time
def cpu():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime
wall = spent = None
for _ in range(int(sys.argv[1])):
    t, c = time.perf_counter(), cpu()
    out = subprocess.run(sys.argv[2:], check=True, capture_output=True, text=True).stdout
    t, c = time.perf_counter() - t, cpu() - c
    wall = t if wall is None else min(wall, t)
    spent = c if spent is None else min(spent, c)
glyphs = json.loads(out)["glyphs"]
print("make_emoji_color: %d glyphs, %.3f ms a glyph of processor time, %.3f ms of wall time "
      "(goal < 1 ms)" % (glyphs, 1000 * spent / glyphs, 1000 * wall / glyphs))' "$SDF_RUNS" \
    "$BIN_DIR/qovatlas" make "$EMOJI" --ranges U+2100-U+2BFF,U+3000-U+32FF,U+1F000-U+1FAFF \
    --px 64 --mode color --threads 1 --json -o "$OUT/make_emoji.atlas"
# shellcheck disable=SC2086
pair kerning_share "$RUNS" "$MAKE --mode aa --no-kerning -o $OUT/make_nokern.atlas" \
    $MAKE --mode aa -o "$OUT/make_aa.atlas"

# shellcheck disable=SC2086
$BIN_DIR/qovatlas make "$N" --bold "$B" --italic "$I" --bold-italic "$BI" --size 15 \
    --charset classic --mode aa --pack tight --json -o "$OUT/make_aa.atlas" |
    python3 -c 'import json, sys
s = json.load(sys.stdin)
w, h = s["texture"]["width"], s["texture"]["height"]
print("make_aa_texture: %d x %d = %d px (peer 1024 x 799 = 818176 px, ratio %.2f)"
      % (w, h, w * h, w * h / 818176.0))
print("make_aa_occupancy: %.1f %% glyphs=%d kerning_pairs=%d"
      % (100 * s["occupancy"], s["glyphs"], s["kerning_pairs"]))'
