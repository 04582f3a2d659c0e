#!/bin/sh
# Coverage-guided fuzzing of the parsers that take outside bytes (targets in tests/fuzz/).
#   scripts/fuzz.sh TARGET SECONDS    builds, then runs fuzz_TARGET for SECONDS
#   scripts/fuzz.sh all SECONDS       the same for every target, one after the other
# Builds with clang, libFuzzer, AddressSanitizer and UBSan in build-fuzz/ (QOV_FUZZ_BUILD
# overrides). Each target works on its own corpus in the build folder, started from the committed
# seeds and regression inputs, which are only read. Crashes go to build-fuzz/crashes/TARGET/;
# keep one in tests/fuzz/regressions/TARGET/ once it is fixed. Exit 1 when a target failed.
set -eu
cd "$(dirname "$0")/.."

if [ $# -ne 2 ]; then
    echo "usage: scripts/fuzz.sh TARGET|all SECONDS" >&2
    exit 2
fi
target=$1
seconds=$2
dir=${QOV_FUZZ_BUILD:-build-fuzz}

# clang and its fuzzer runtime come from Debian's packages.
missing=""
for p in clang-14 libclang-rt-14-dev; do
    case "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)" in
        *" installed") ;;
        *) missing="$missing $p" ;;
    esac
done
if [ -n "$missing" ]; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO=sudo
    echo "fuzz: installing$missing"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    # shellcheck disable=SC2086
    $SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi

# Libraries get the coverage hooks without libFuzzer's main; the targets link it.
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
flags="$flags -fno-omit-frame-pointer -g"
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQOV_FUZZ=ON -DQOV_BUILD_TESTS=OFF \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$dir" --target qov_fuzz_targets -j "$(nproc)" >/dev/null

if [ "$target" = all ]; then
    targets=$(cd "$dir/fuzz" && ls fuzz_* | sed 's/^fuzz_//')
else
    [ -x "$dir/fuzz/fuzz_$target" ] || { echo "fuzz: no target $target" >&2; exit 2; }
    targets=$target
fi

# Dictionaries a target uses (libFuzzer takes one file: they are joined).
dicts_of() {
    case "$1" in
        image_file) echo "png jpeg bmp" ;;
        png_bytes) echo "png" ;;
        atlas41|atlas42) echo "atlas png" ;;
        text_layout) echo "text" ;;
        font_kerning) echo "font" ;;
        bmfont) echo "bmfont" ;;
    esac
}

# Input folders besides the working corpus: seeds and regressions (4.1 atlases feed the
# loader that reads both versions).
inputs_of() {
    for d in "tests/fuzz/seeds/$1" "tests/fuzz/regressions/$1"; do
        [ -d "$d" ] && printf '%s ' "$d"
    done
    [ "$1" = atlas42 ] && printf '%s ' tests/fuzz/seeds/atlas41
    return 0
}

failed=""
for t in $targets; do
    corpus="$dir/corpus/$t"
    crashes="$dir/crashes/$t"
    mkdir -p "$corpus" "$crashes" "$dir/dict"
    dict="$dir/dict/$t.dict"
    : >"$dict"
    for d in $(dicts_of "$t"); do cat "tests/fuzz/dict/$d.dict" >>"$dict"; done
    echo "fuzz: $t for ${seconds}s"
    # shellcheck disable=SC2046
    if ! "$dir/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 \
        -print_final_stats=1 -dict="$dict" -artifact_prefix="$crashes/" \
        "$corpus" $(inputs_of "$t") >"$dir/$t.log" 2>&1; then
        failed="$failed $t"
        tail -n 60 "$dir/$t.log" >&2
    fi
    grep -E '^stat::(number_of_executed_units|new_units_added|peak_rss_mb)' "$dir/$t.log" |
        sed "s/^/fuzz: $t /" || true
done

if [ -n "$failed" ]; then
    echo "fuzz: failed:$failed (inputs in $dir/crashes/)" >&2
    exit 1
fi
echo "fuzz: all passed"
