#!/bin/sh
# Our distance-field generator against msdfgen 1.5 (../shared/bench/peers/msdfgen.sh), glyph by
# glyph at 512 x 512 with a range of 8 pixels (run from the project root after a build in
# build/; scripts/bench.sh sdf calls it):
#   msdf_vs_msdfgen   milliseconds per glyph, ours (best of 5 in one process) against msdfgen's
#                     run less its run on a 24 x 24 field (start-up, font loading), median of
#                     RUNS; ratio = ours / msdfgen (goal: <= 0.2)
#   msdf_vs_sdf       our msdf against our sdf on the same fields
set -eu
BENCH_DIR=${BENCH_DIR:-build/bench}
SHARED_BENCH=${SHARED_BENCH:-../shared/bench}
FONT=${FONT:-/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf}
RUNS=${RUNS:-5}
CODES=${CODES:-"0x41 0x42 0x48 0x4d 0x52 0x53 0x57 0x61 0x65 0x67 0x6b 0x34 0x26 0x40"}
OUT=${OUT:-/tmp/bench-out}
mkdir -p "$OUT"

MSDFGEN=$(sh "$SHARED_BENCH/peers/msdfgen.sh")
# shellcheck disable=SC2086
"$BENCH_DIR/bench_fields" "$FONT" 512 8 $CODES > "$OUT/fields.txt"
python3 - "$MSDFGEN" "$FONT" "$RUNS" "$OUT" <<'PY'
import statistics, subprocess, sys, time
msdfgen, font, runs, out = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
def run(code, side):
    t = []
    for _ in range(runs):
        t0 = time.perf_counter()
        subprocess.run([msdfgen, "msdf", "-font", font, code, "-size", side, side, "-pxrange",
                        "8", "-autoframe", "-format", "bin", "-o", out + "/msdfgen.bin"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        t.append(time.perf_counter() - t0)
    return statistics.median(t) * 1000
ours_m, ours_s, theirs = [], [], []
for line in open(out + "/fields.txt"):
    code, _, s, _, m, _, mt = line.split()
    peer = run(code, "512") - run(code, "24")
    ours_s.append(float(s)); ours_m.append(float(m)); theirs.append(peer)
    print("  %s  msdfgen %.1f ms  ours msdf %.2f ms  sdf %.2f ms  mtsdf %s ms"
          % (code, peer, float(m), float(s), mt))
sm, tm, ss = sum(ours_m), sum(theirs), sum(ours_s)
print("msdf_vs_msdfgen: ratio=%.3f (ours %.2f ms, msdfgen %.1f ms a glyph, %d glyphs)"
      % (sm / tm, sm / len(theirs), tm / len(theirs), len(theirs)))
print("msdf_vs_sdf: ratio=%.2f (at 512 x 512)" % (sm / ss))
PY
