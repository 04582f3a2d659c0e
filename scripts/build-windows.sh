#!/bin/sh
# Cross-builds the codec library as a Windows DLL with mingw-w64 and runs its tests under wine64:
#   scripts/build-windows.sh [BUILD_DIR [LINUX_BUILD_DIR]]
# BUILD_DIR defaults to build-windows, LINUX_BUILD_DIR (whose corpus pixels the Windows run must
# reproduce) to build. Installs what is missing from Debian's packages; builds libpng and
# libjpeg-turbo for mingw-w64 once, from Debian's own sources at the versions the Linux build
# links, into BUILD_DIR/deps (a second run reuses them). Exits non-zero on any failure.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
dir=${1:-build-windows}
linux=${2:-build}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
deps="$dir/deps"
host=x86_64-w64-mingw32
toolchain="$root/cmake/mingw-w64-x86_64.cmake"

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

# Packages: the cross compilers, wine, zlib for mingw, dpkg-source to unpack the sources, nasm
# for libjpeg-turbo's SIMD code (as in the Linux build), and the Linux build's own packages.
sh scripts/setup.sh
PACKAGES="g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine64 libz-mingw-w64-dev dpkg-dev nasm"
missing=""
for p in $PACKAGES; do
    case "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)" in
        *" installed") ;;
        *) missing="$missing $p" ;;
    esac
done
if [ -n "$missing" ]; then
    echo "build-windows: installing$missing"
    $SUDO apt-get update -qq
    # shellcheck disable=SC2086
    $SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi

# The source package and version behind an installed binary package.
source_of() {
    dpkg-query -W -f='${source:Package}=${source:Version}' "$1"
}

# A deb-src twin of the Debian archive entry this machine installs from, with the same
# Signed-By (apt refuses two entries for one archive that name different keys).
add_deb_src() {
    list=/etc/apt/sources.list.d/qov-deb-src.sources
    [ -f "$list" ] && return 0
    if grep -qs '^Types:.*deb-src' /etc/apt/sources.list.d/*.sources ||
        grep -qs '^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list; then
        return 0
    fi
    src=/etc/apt/sources.list.d/debian.sources
    if [ -f "$src" ]; then
        # deb822: copy each stanza that lists deb, as deb-src.
        awk 'BEGIN { RS = ""; ORS = "\n\n" }
             /(^|\n)Types:[^\n]*deb([ \n]|$)/ {
                 sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$src" > /tmp/qov-deb-src.$$
    else
        sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list > /tmp/qov-deb-src.$$
        list=/etc/apt/sources.list.d/qov-deb-src.list
    fi
    if [ ! -s /tmp/qov-deb-src.$$ ]; then
        echo "build-windows: no Debian archive entry found to add deb-src for" >&2
        rm -f /tmp/qov-deb-src.$$
        exit 1
    fi
    $SUDO cp /tmp/qov-deb-src.$$ "$list"
    rm -f /tmp/qov-deb-src.$$
    $SUDO apt-get update -qq
}

# Fetches and unpacks into the current folder the source of a binary package: its installed
# source version when the archive still has it, else the newest revision of the same upstream
# version that the archive serves (a stable update that superseded it), said on the way.
# Prints the name=version it fetched.
fetch_source() {
    want=$(source_of "$1")
    name=${want%%=*}
    version=${want#*=}
    upstream=${version#*:}
    upstream=${upstream%-*}
    others=$(apt-cache showsrc "$name" | sed -n 's/^Version: //p' | while read -r v; do
        u=${v#*:}
        [ "${u%-*}" = "$upstream" ] && [ "$v" != "$version" ] && echo "$v"
    done | sort -r -u -V)
    for v in $version $others; do
        if apt-get source -qq "$name=$v" >/dev/null 2>&1; then
            [ "$v" = "$version" ] ||
                echo "build-windows: $name $version is no longer served; using $v" >&2
            echo "$name=$v"
            return 0
        fi
    done
    echo "build-windows: no source of $name $upstream could be fetched" >&2
    return 1
}

png_src=$(source_of libpng16-16)
jpeg_src=$(source_of libjpeg62-turbo)
stamp="$deps/prefix/.versions"
if [ "$(cat "$stamp" 2>/dev/null || true)" != "$png_src $jpeg_src" ]; then
    echo "build-windows: building $png_src and $jpeg_src for $host into $deps"
    rm -rf "$deps"
    mkdir -p "$deps/src"
    add_deb_src
    png_pick=$(cd "$deps/src" && fetch_source libpng16-16)
    jpeg_pick=$(cd "$deps/src" && fetch_source libjpeg62-turbo)
    pngdir=$(find "$deps/src" -maxdepth 1 -type d -name 'libpng1.6-*' | head -n 1)
    jpegdir=$(find "$deps/src" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n 1)
    common="-DCMAKE_TOOLCHAIN_FILE=$toolchain -DCMAKE_BUILD_TYPE=Release
            -DCMAKE_INSTALL_PREFIX=$deps/prefix -DCMAKE_INSTALL_LIBDIR=lib"
    # shellcheck disable=SC2086
    cmake -S "$pngdir" -B "$deps/build-png" $common -DPNG_SHARED=OFF -DPNG_STATIC=ON \
        -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF >/dev/null
    cmake --build "$deps/build-png" --target install -j2 >/dev/null
    # libjpeg-turbo takes a relative library folder from the working folder: given absolute.
    # shellcheck disable=SC2086
    cmake -S "$jpegdir" -B "$deps/build-jpeg" $common -DCMAKE_INSTALL_LIBDIR="$deps/prefix/lib" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
        -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF -DCMAKE_SYSTEM_PROCESSOR=AMD64 >/dev/null
    cmake --build "$deps/build-jpeg" --target install -j2 >/dev/null
    # GoogleTest from the sources that libgtest-dev ships.
    # shellcheck disable=SC2086
    cmake -S /usr/src/googletest -B "$deps/build-gtest" $common -DBUILD_GMOCK=OFF \
        -Dgtest_disable_pthreads=ON >/dev/null
    cmake --build "$deps/build-gtest" --target install -j2 >/dev/null
    echo "$png_src $jpeg_src" > "$stamp"
    echo "$png_pick $jpeg_pick" > "$deps/prefix/.built"
fi

# The Linux build's decoded corpus, which the Windows run must match pixel for pixel.
corpus=""
if [ -f "$linux/CMakeCache.txt" ]; then
    linux=$(cd "$linux" && pwd)
    if [ ! -f "$linux/cimglib_corpus/pixels.txt" ]; then
        cmake --build "$linux" --target cimglib_corpus_test -j2 >/dev/null
        ctest --test-dir "$linux" -R '^cimglib_corpus\.' --output-on-failure >/dev/null
    fi
    corpus="$linux/cimglib_corpus"
else
    echo "build-windows: no Linux build in $linux; the corpus comparison will be skipped"
fi

# The first start of wine makes its prefix; done here so that neither test discovery nor a test waits for it.
if [ ! -f "$dir/wineprefix/system.reg" ]; then
    WINEPREFIX="$dir/wineprefix" WINEDEBUG=-all /usr/lib/wine/wine64 wineboot --init \
        >/dev/null 2>&1
    WINEPREFIX="$dir/wineprefix" /usr/lib/wine/wineserver -w
fi

# One wineserver for test discovery and the whole test run. Left to itself it exits a moment
# after its last program, and a program starting just then fails ("wine client error:0: recvmsg:
# Connection reset by peer"). Wine's own services start here, away from the tests' output pipes,
# which they would otherwise inherit and hold open for as long as the server lives.
WINEPREFIX="$dir/wineprefix" /usr/lib/wine/wineserver -p
trap 'WINEPREFIX="$dir/wineprefix" /usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
WINEPREFIX="$dir/wineprefix" WINEDEBUG=-all /usr/lib/wine/wine64 wineboot </dev/null >/dev/null 2>&1

cmake -S "$root" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DQOV_MINGW_DEPS="$deps/prefix" -DQOV_WINEPREFIX="$dir/wineprefix" \
    -DQOV_LINUX_CORPUS="$corpus" >/dev/null
cmake --build "$dir" -j2

ctest --test-dir "$dir" --output-on-failure -j 2
