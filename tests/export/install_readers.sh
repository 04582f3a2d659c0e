#!/bin/sh
# Installs the npm BMFont readers into the build tree, once: the reader tests run them with
# node. Without npm it says so and succeeds; the reader tests then skip themselves.
set -eu
cache=$1
if ! command -v npm >/dev/null 2>&1; then
    echo "npm not found: BMFont reader tests skipped"
    exit 0
fi
have=1
for m in parse-bmfont-ascii parse-bmfont-xml parse-bmfont-binary load-bmfont; do
    [ -f "$cache/node_modules/$m/package.json" ] || have=0
done
[ "$have" -eq 1 ] && exit 0
mkdir -p "$cache"
exec npm install --no-audit --no-fund --prefix "$cache" \
    parse-bmfont-ascii parse-bmfont-xml parse-bmfont-binary load-bmfont
