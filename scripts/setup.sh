#!/bin/sh
# Installs, from Debian's packages, whatever the build, the tests and the demo need and the
# machine lacks. Quiet when everything is there; runs apt-get update only when it must install.
set -eu

PACKAGES="g++ cmake make libfreetype-dev libpng-dev libjpeg62-turbo-dev zlib1g-dev libgtest-dev fonts-dejavu-core"

missing=""
for p in $PACKAGES; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    case "$status" in
        *" installed") ;;
        *) missing="$missing $p" ;;
    esac
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    SUDO=""
elif command -v sudo >/dev/null 2>&1; then
    SUDO="sudo"
else
    echo "setup: missing packages:$missing; run this script as root to install them." >&2
    exit 1
fi

echo "setup: installing$missing"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
