#!/bin/sh
# Installs a build into a fresh prefix and uses it as an outside project would: every public
# header compiles on its own, the example in examples/render_text builds against the prefix
# with CMake (find_package(qovfont CONFIG)) and with pkg-config, and both builds render the
# same image from an atlas the installed qovatlas makes; the glyph cache example in
# examples/glyph_cache, linked with the builder, is built and run the same two ways.
#   sh scripts/install-check.sh [BUILD_DIR]        (default build, after scripts/build.sh)
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
fonts=${FONT_DIR:-/usr/share/fonts/truetype/dejavu}
cjk=${CJK_FONT:-/usr/share/fonts/truetype/wqy/wqy-microhei.ttc}
work=$(mktemp -d "${TMPDIR:-/tmp}/qov-install-check.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
prefix=$work/prefix
say() { echo "install-check: $*"; }

cmake --install "$build" --prefix "$prefix" >/dev/null
say "installed into $prefix"

# Every installed header on its own, with only the prefix on the include path.
n=0
for h in $(cd "$prefix/include/qov" && find . -name '*.hpp' -o -name '*.h'); do
    case "$h" in *.h) lang=c ;; *) lang=c++ ;; esac
    printf '#include <%s>\n' "${h#./}" > "$work/one.$lang"
    if [ "$lang" = c ]; then
        cc -std=c11 -fsyntax-only -I"$prefix/include/qov" "$work/one.c"
    else
        c++ -std=c++17 -fsyntax-only -I"$prefix/include/qov" "$work/one.c++"
    fi
    n=$((n + 1))
done
say "$n public headers compile on their own"

cmake -S examples/render_text -B "$work/with-cmake" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/with-cmake" >/dev/null
say "example built with CMake"

export PKG_CONFIG_PATH="$prefix/lib/pkgconfig${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}"
# shellcheck disable=SC2046
c++ -std=c++17 -O2 -o "$work/with-pkgconfig" examples/render_text/main.cpp \
    $(pkg-config --cflags --libs qovfontruntime) -Wl,-rpath,"$prefix/lib"
say "example built with pkg-config"

"$prefix/bin/qovatlas" make "$fonts/DejaVuSans.ttf" --px 24 --charset ascii --quiet \
    -o "$work/sans.atlas"
"$work/with-cmake/render_text" "$work/sans.atlas" "Installed: AV To LT" "$work/a.png"
"$work/with-pkgconfig" "$work/sans.atlas" "Installed: AV To LT" "$work/b.png"
[ -s "$work/a.png" ] || { say "the CMake build wrote no image" >&2; exit 1; }
cmp "$work/a.png" "$work/b.png" || { say "the two builds' images differ" >&2; exit 1; }
say "both builds render the same image"

cmake -S examples/glyph_cache -B "$work/cache-cmake" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/cache-cmake" >/dev/null
# shellcheck disable=SC2046
c++ -std=c++17 -O2 -o "$work/cache-pkgconfig" examples/glyph_cache/main.cpp \
    $(pkg-config --cflags --libs qovfontbuilder) -Wl,-rpath,"$prefix/lib"
say "glyph cache example built with CMake and with pkg-config"
"$work/cache-cmake/glyph_cache" "$cjk" "$work/c.png" > "$work/c.txt"
"$work/cache-pkgconfig" "$cjk" "$work/d.png" > "$work/d.txt"
[ -s "$work/c.png" ] || { say "the glyph cache example wrote no image" >&2; exit 1; }
if ! cmp "$work/c.png" "$work/d.png" || ! cmp "$work/c.txt" "$work/d.txt"; then
    say "the two glyph cache builds differ" >&2
    exit 1
fi
say "both glyph cache builds draw the same frames and image"
