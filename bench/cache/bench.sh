#!/bin/sh
# The glyph cache against the baked build (run from the project root after a build in build/;
# scripts/bench.sh cache calls it). 5,000 CJK characters of WenQuanYi Micro Hei at 32 px, aa:
#   cache_prefetch_vs_make  one prefetch of them all (a process that opens the cache and
#                           prefetches) against qovatlas make of the same set (goal: <= 1.2)
# then bench_cache measure's figures: first use through find one at a time and through one
# prefetch (glyphs per second, and prefetch against build() in the same process), find of a
# cached glyph (goal: under 100 ns), and frames of 2,000 characters of which 1% are new (time
# and bytes uploaded per frame).
set -eu
BIN_DIR=${BIN_DIR:-build/bin}
BENCH_DIR=${BENCH_DIR:-build/bench}
SHARED_BENCH=${SHARED_BENCH:-../shared/bench}
CJK=${CJK_FONT:-/usr/share/fonts/truetype/wqy/wqy-microhei.ttc}
RUNS=${RUNS:-5}
OUT=${OUT:-/tmp/bench-out/cache}
mkdir -p "$OUT"

"$BENCH_DIR/bench_cache" chars "$CJK" 5000 "$OUT/cjk5000.txt"
MAKE="$BIN_DIR/qovatlas make $CJK --px 32 --mode aa --chars-file $OUT/cjk5000.txt --quiet"
result=$(python3 "$SHARED_BENCH/pairbench.py" -n "$RUNS" --warmup 1 \
    --peer "$MAKE -o $OUT/cjk5000.atlas" \
    -- "$BENCH_DIR/bench_cache" prefetch "$CJK" "$OUT/cjk5000.txt" 2>&1)
echo "cache_prefetch_vs_make: $(echo "$result" | tail -1)"
"$BENCH_DIR/bench_cache" measure "$CJK" "$OUT/cjk5000.txt"
