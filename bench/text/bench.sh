#!/bin/sh
# qovatlas render against hb-view, side by side (scripts/bench.sh text, after scripts/build.sh).
# An aa atlas of DejaVu Sans at size 15 (the peers' em, 20.83 px) is made once; then each text of
# ../shared/bench/texts is rendered by both in alternating runs. hb-view renders book.txt in 8
# chunks (its images stop at 32767 pixels), as ../shared/bench/run.sh has it.
# Prints one line per pair (ratio = ours / hb-view), the book/page time ratio of our side and
# our peak memory against the RGBA bytes of the image we write.
# Goals: para <= 1.0x, page and book <= 0.7x, book/page <= 35x, peak <= 2.5x the RGBA bytes.
set -eu
cd "$(dirname "$0")/../.."
SHARED=${SHARED_BENCH:-../shared/bench}
BIN=${BIN_DIR:-build/bin}
FONT_DIR=${FONT_DIR:-/usr/share/fonts/truetype/dejavu}
RUNS=${RUNS:-5}
OUT=${OUT:-/tmp/bench-out/text}
mkdir -p "$OUT"

if ! command -v hb-view >/dev/null 2>&1; then
    echo "bench text: installing hb-view (Debian's libharfbuzz-bin)"
    SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
    $SUDO apt-get install -y -qq --no-install-recommends libharfbuzz-bin >/dev/null
fi

atlas="$OUT/dejavusans15_aa.atlas"
"$BIN/qovatlas" make "$FONT_DIR/DejaVuSans.ttf" --size 15 --mode aa --quiet -o "$atlas"

for t in para page book; do
    n=$RUNS; [ "$t" = book ] && n=3
    line=$(python3 "$SHARED/pairbench.py" -n "$n" --warmup 1 \
        --peer "$SHARED/peers/hbview.sh $SHARED/texts/$t.txt $OUT/hb_$t.png" -- \
        "$BIN/qovatlas" render "$atlas" "$SHARED/texts/$t.txt" -o "$OUT/ours_$t.png" 2>&1 | tail -1)
    echo "render_${t}_vs_hbview: $line"
    echo "$line" > "$OUT/pair_$t.txt"
done

# Our wall time of book over page, and peak memory over the RGBA bytes of what we wrote.
python3 - "$OUT" <<'PY'
import re, struct, sys
out = sys.argv[1]
def pair(t):
    s = open(f"{out}/pair_{t}.txt").read()
    m = re.search(r"ratio=([\d.]+).*wall=([\d.]+)s/([\d.]+)s peak=([\d.]+)/([\d.]+)MiB", s)
    return {"ratio": float(m[1]), "ours": float(m[2]), "peak": float(m[4])}
def rgba_mib(t):
    with open(f"{out}/ours_{t}.png", "rb") as f:
        w, h = struct.unpack(">II", f.read(24)[16:24])
    return w * h * 4 / 1048576.0, w, h
goals = {"para": 1.0, "page": 0.7, "book": 0.7}
for t in ("para", "page", "book"):
    p = pair(t)
    print(f"  {t}: {p['ratio']:.2f}x hb-view (goal <= {goals[t]:.1f}x)")
print(f"book/page (ours): {pair('book')['ours'] / pair('page')['ours']:.1f}x (goal <= 35x)")
for t in ("page", "book"):
    mib, w, h = rgba_mib(t)
    p = pair(t)
    print(f"peak_{t}: {p['peak']:.1f} MiB for a {w} x {h} image of {mib:.1f} MiB RGBA: "
          f"{p['peak'] / mib:.2f}x (goal <= 2.5x)")
PY
