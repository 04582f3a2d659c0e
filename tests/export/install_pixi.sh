#!/bin/sh
# Installs pixi.js and puppeteer-core, at the versions the pixi.js check was measured with, into
# the build tree, once. Without npm or chromium it says so and succeeds; the check then skips.
set -eu
cache=$1
pixi=8.23.0
puppeteer=24.43.1   # the last line that runs on Debian's node 20
if ! command -v npm >/dev/null 2>&1; then
    echo "npm not found: pixi.js check skipped"
    exit 0
fi
if ! command -v chromium >/dev/null 2>&1; then
    echo "chromium not found: pixi.js check skipped"
    exit 0
fi
has() {
    grep -q "\"version\": \"$2\"" "$cache/node_modules/$1/package.json" 2>/dev/null
}
has pixi.js "$pixi" && has puppeteer-core "$puppeteer" && exit 0
mkdir -p "$cache"
exec npm install --no-audit --no-fund --save-exact --prefix "$cache" \
    "pixi.js@$pixi" "puppeteer-core@$puppeteer"
