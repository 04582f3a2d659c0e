#!/bin/sh
# Runs the README's two commands as a new user would: in a fresh minimal Debian 12 root, on a
# clone of this repository's HEAD (uncommitted changes are not part of it). Needs root.
#   sh scripts/fresh-check.sh
# The minimal root is made once with debootstrap and kept as a tarball in the cache folder
# ($QOV_FRESH_CACHE, default /var/cache/qov-fresh-check); every run unpacks a fresh copy, so the
# set-up script is proved from scratch each time (only downloaded packages are reused).
# $QOV_FRESH_TIMEOUT caps each command (seconds).
# Exits non-zero, naming the command and its failures, when either command fails.
set -eu

suite=bookworm
cache=${QOV_FRESH_CACHE:-/var/cache/qov-fresh-check}
limit=${QOV_FRESH_TIMEOUT:-2400}
repo=$(cd "$(dirname "$0")/.." && pwd)
default_keyring=/usr/share/keyrings/debian-archive-keyring.gpg

say() { echo "fresh-check: $*"; }
fail() { echo "fresh-check: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || fail "needs root for debootstrap, mounts and chroot: sudo sh scripts/fresh-check.sh"
case "$cache" in
    /*) ;;
    *) fail "QOV_FRESH_CACHE must be an absolute path, not '$cache'" ;;
esac
case "$cache" in
    *[[:space:]]*|/) fail "QOV_FRESH_CACHE must be a folder of its own without blanks, not '$cache'" ;;
esac

# Mounts made in a private mount namespace vanish with it, whatever way the script ends.
if [ -z "${QOV_FRESH_PRIVATE_MOUNTS:-}" ] && unshare --mount --propagation private true 2>/dev/null; then
    export QOV_FRESH_PRIVATE_MOUNTS=1
    exec unshare --mount --propagation private sh "$0" "$@"
fi

mkdir -p "$cache"
cache=$(cd "$cache" && pwd -P)
base="$cache/$suite-minbase.tar"
trial="$cache/trial"
logs="$cache/logs"
debs="$cache/debs"

# Kills whatever still runs inside the folder given as its root, then unmounts everything under
# it, deepest first. Leaves mounts it could not remove; remove_tree checks for them.
release_tree() {
    # Again until none is left: a parent may start a child between the listing and its kill.
    for round in 1 2 3 4 5 6 7 8 9 10; do
        pids=$(find /proc -mindepth 2 -maxdepth 2 -name root \( -lname "$1" -o -lname "$1/*" \) \
            2>/dev/null | cut -d/ -f3)
        [ -n "$pids" ] || break
        # shellcheck disable=SC2086
        kill -KILL $pids 2>/dev/null || true
        sleep "$((round > 1))"
    done
    for m in $(mounts_under "$1"); do
        umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true
    done
}

mounts_under() {
    findmnt -rn -o TARGET | awk -v p="$1/" 'index($0 "/", p) == 1' | sort -r
}

# A bind mount of /dev left under a folder would let rm -rf empty the host's /dev: remove
# nothing while anything is still mounted under it.
remove_tree() {
    [ -e "$1" ] || return 0
    release_tree "$1"
    left=$(mounts_under "$1")
    [ -z "$left" ] || fail "still mounted, not removing $1: $(echo "$left" | tr '\n' ' ')"
    rm -rf --one-file-system "$1"
}

cleanup() {
    release_tree "$trial" || true
    release_tree "$cache/bootstrap" || true
    left=$(mounts_under "$cache")
    [ -z "$left" ] || echo "fresh-check: mounts left under $cache: $(echo "$left" | tr '\n' ' ')" >&2
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

exec 9>"$cache/lock"
if ! flock -n 9; then
    say "waiting for another run on $cache"
    flock 9
fi

# The host's enabled apt entries as "URI SUITE KEYRING COMPONENTS..." ("-": no Signed-By file),
# from both the one-line and the deb822 formats.
host_sources() {
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        awk '$1 == "deb" {
            key = "-"; i = 2
            if ($2 ~ /^\[/) {
                for (; i <= NF; i++) {
                    t = $i; gsub(/[][]/, "", t)
                    if (t ~ /^signed-by=/) key = substr(t, 11)
                    if ($i ~ /\]$/) { i++; break }
                }
            }
            line = $i " " $(i + 1) " " key
            for (j = i + 2; j <= NF && $j !~ /^#/; j++) line = line " " $j
            print line
        }' "$f"
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk 'function flush(   n, m, a, b, U, S) {
                if (types ~ /(^| )deb( |$)/ && enabled != "no") {
                    n = split(uris, U, " "); m = split(suites, S, " ")
                    for (a = 1; a <= n; a++) for (b = 1; b <= m; b++)
                        print U[a], S[b], (key ~ /^\// ? key : "-"), comps
                }
                types = uris = suites = comps = ""; key = "-"; enabled = "yes"
            }
            BEGIN { key = "-"; enabled = "yes" }
            /^[ \t]*$/ { flush(); next }
            /^#/ || /^[ \t]/ { next }
            {
                c = index($0, ":"); f = tolower(substr($0, 1, c - 1)); v = substr($0, c + 1)
                gsub(/^[ \t]+|[ \t]+$/, "", v)
                if (f == "types") types = v; else if (f == "uris") uris = v
                else if (f == "suites") suites = v; else if (f == "components") comps = v
                else if (f == "signed-by") key = v; else if (f == "enabled") enabled = tolower(v)
            }
            END { flush() }' "$f"
    done
}

# Debian's own entries for the suite: the release, its updates and its security archive.
sources=$(host_sources | awk -v s="$suite" \
    '$2 == s || $2 == s "-updates" || $2 == s "-security" || $2 == s "/updates"' | sort -u)
mirror=$(printf '%s\n' "$sources" | awk -v s="$suite" '$2 == s { print $1; exit }')
keyring=$(printf '%s\n' "$sources" | awk -v s="$suite" '$2 == s { print $3; exit }')
if [ -z "$mirror" ]; then
    mirror=http://deb.debian.org/debian
    sources="$mirror $suite - main"
    say "no $suite entry in this machine's apt sources; using $mirror"
fi
[ -n "$keyring" ] && [ "$keyring" != "-" ] || keyring=$default_keyring

# Gives the root this machine's Debian entries, keyrings and apt proxy settings.
configure_apt() {
    : > "$1/etc/apt/sources.list"
    printf '%s\n' "$sources" | while read -r uri s key comps; do
        printf 'Types: deb\nURIs: %s\nSuites: %s\nComponents: %s\n' "$uri" "$s" "$comps"
        if [ "$key" != "-" ]; then
            printf 'Signed-By: %s\n' "$key"
            if [ ! -e "$1$key" ]; then
                mkdir -p "$1$(dirname "$key")"
                cp "$key" "$1$key"
            fi
        fi
        echo
    done > "$1/etc/apt/sources.list.d/debian.sources"
    apt-config dump | grep -E '^Acquire::[a-z]+::Proxy' > "$1/etc/apt/apt.conf.d/01proxy" || true
}

if ! command -v debootstrap >/dev/null 2>&1; then
    say "installing debootstrap"
    DEBIAN_FRONTEND=noninteractive apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >/dev/null
fi

say "cache folder: $cache"
rm -rf "$logs"
mkdir -p "$logs"
start=$(date +%s)

if [ ! -f "$base" ]; then
    say "making the minimal $suite root once (debootstrap --variant=minbase from $mirror)"
    remove_tree "$cache/bootstrap"
    if ! debootstrap --variant=minbase --keyring="$keyring" "$suite" "$cache/bootstrap" "$mirror" \
            > "$logs/debootstrap.log" 2>&1; then
        tail -n 20 "$logs/debootstrap.log" >&2
        fail "debootstrap failed; its log: $logs/debootstrap.log"
    fi
    release_tree "$cache/bootstrap"
    tar -C "$cache/bootstrap" --numeric-owner -cpf "$base.part" .
    mv "$base.part" "$base"
    remove_tree "$cache/bootstrap"
    say "minimal root made in $(( $(date +%s) - start )) s: $base"
fi

remove_tree "$trial"
mkdir -p "$trial"
tar -C "$trial" --numeric-owner -xpf "$base"
configure_apt "$trial"
# The packages the last trial downloaded are offered again: apt still decides what to install
# from the set-up script's list and checks each file against the index; only downloads are saved.
if [ -d "$debs" ]; then
    cp -l "$debs"/*.deb "$trial/var/cache/apt/archives/" 2>/dev/null || true
fi
rm -f "$trial/etc/resolv.conf"
cp -L /etc/resolv.conf "$trial/etc/resolv.conf"
# npm trusts only its own authorities; behind a proxy that re-signs TLS it needs this machine's.
host_ca=/etc/ssl/certs/ca-certificates.crt
if [ -f "$host_ca" ]; then
    mkdir -p "$trial/etc/ssl"
    cp -L "$host_ca" "$trial/etc/ssl/host-ca-certificates.crt"
fi

head=$(git -C "$repo" rev-parse HEAD)
git clone -q --no-hardlinks --no-checkout "$repo" "$trial/root/qov"
git -C "$trial/root/qov" checkout -q --detach "$head"
if [ -n "$(git -C "$repo" status --porcelain --untracked-files=no)" ]; then
    say "uncommitted changes in $repo are not part of the trial"
fi
say "trying $(git -C "$repo" log -1 --format='%h %s' "$head") in $trial"

mount -t proc proc "$trial/proc"
mount -t sysfs sysfs "$trial/sys"
mount --bind /dev "$trial/dev"
mount --bind /dev/pts "$trial/dev/pts"

# Runs one command line in the clone inside the root, with a new login's bare environment
# (plus this machine's proxy settings and authorities); its output goes to a log. Prints what
# failed.
run_in_root() {
    name=$1
    line=$2
    set -- PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
        USER=root LOGNAME=root SHELL=/bin/sh TERM=dumb
    for v in http_proxy https_proxy no_proxy HTTP_PROXY HTTPS_PROXY NO_PROXY npm_config_registry; do
        eval "val=\${$v-}"
        [ -z "$val" ] || set -- "$@" "$v=$val"
    done
    [ ! -f "$trial/etc/ssl/host-ca-certificates.crt" ] ||
        set -- "$@" NODE_EXTRA_CA_CERTS=/etc/ssl/host-ca-certificates.crt
    t0=$(date +%s)
    say "running: $line"
    # In the background: the shell runs a trap only once the command it waits on ends, and
    # wait returns at once on a signal.
    timeout -k 30 "$limit" chroot "$trial" /usr/bin/env -i "$@" /bin/sh -c "cd /root/qov && $line" \
        < /dev/null > "$logs/$name.log" 2>&1 9>&- &
    rc=0
    wait $! || rc=$?
    took=$(( $(date +%s) - t0 ))
    if [ "$rc" -eq 0 ]; then
        say "passed in $took s: $line"
        return 0
    fi
    if [ "$rc" -eq 124 ]; then
        say "FAILED: timed out after $limit s: $line"
    else
        say "FAILED with exit status $rc after $took s: $line"
    fi
    if grep -q 'tests passed' "$logs/$name.log"; then
        sed -n '/tests passed/,$p' "$logs/$name.log"
    else
        tail -n 25 "$logs/$name.log"
    fi
    say "whole output: $logs/$name.log"
    return 1
}

# Keeps the packages of this trial, and only those, for the next one.
keep_debs() {
    rm -rf "$debs.new"
    mkdir "$debs.new"
    if cp -l "$trial"/var/cache/apt/archives/*.deb "$debs.new/" 2>/dev/null; then
        rm -rf "$debs"
        mv "$debs.new" "$debs"
    else
        rm -rf "$debs.new"
    fi
}

failed=0
run_in_root demo 'sh scripts/setup.sh && sh scripts/build.sh && sh scripts/demo.sh' || failed=1
run_in_root test 'sh scripts/setup.sh && sh scripts/test.sh' || failed=1
release_tree "$trial"
keep_debs

took=$(( $(date +%s) - start ))
if [ "$failed" -ne 0 ]; then
    say "FAILED after $took s; the root stays at $trial for a look until the next run"
    exit 1
fi
remove_tree "$trial"
say "both README commands passed on a fresh $suite root in $took s"
