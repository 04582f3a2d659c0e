#!/bin/sh
# Installs, from Debian's packages, whatever the build, the tests and the demo need and the
# machine lacks. Quiet when everything is there; runs apt-get update only when it must install.
# scripts/fresh-check.sh proves this list on a fresh Debian root: add a package here (one name
# appended to the list) whenever new code needs one.
set -eu

PACKAGES="g++ cmake make libfreetype-dev libpng-dev libjpeg62-turbo-dev zlib1g-dev libgtest-dev fonts-dejavu-core"
PACKAGES="$PACKAGES fonts-dejavu-extra libharfbuzz-dev nlohmann-json3-dev pkg-config nodejs npm"
PACKAGES="$PACKAGES fonts-wqy-microhei fonts-inter-variable fonts-cantarell fonts-noto-color-emoji"
PACKAGES="$PACKAGES chromium python3-fonttools"

# Names that installed packages provide count as installed: a nodejs built outside Debian
# provides and conflicts with npm, and asking apt for npm there would fail.
provided=$(dpkg-query -W -f='${Status}|${Provides}\n' 2>/dev/null |
    awk -F'|' '$1 ~ / installed$/ { n = split($2, p, ","); for (i = 1; i <= n; i++) {
        sub(/\(.*\)/, "", p[i]); gsub(/[ \t]/, "", p[i]); if (p[i] != "") print p[i] } }')

missing=""
for p in $PACKAGES; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    case "$status" in
        *" installed") continue ;;
    esac
    if printf '%s\n' "$provided" | grep -qx -- "$p"; then continue; fi
    missing="$missing $p"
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
