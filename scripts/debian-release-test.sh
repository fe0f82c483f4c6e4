#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The README's test command on another Debian release than this machine's,
# from any Debian machine: Debian 13 (trixie) or forky (testing). In a
# minimal system of that release (debootstrap's minbase, made once and kept
# in the cache), upgraded to what the archive has today, a fresh clone of
# this checkout's commit installs what it needs with the project's own
# scripts and runs every test, warnings as errors, the tests without
# network. Each run starts from the bare system again, so the installing is
# tested too; the packages apt fetched are kept for the next run.
#
# testing moves under the program: a passing run keeps the list of the
# system's packages and their versions, and a failing one says which
# packages were added, removed or changed since, so that a failure that
# came with a package names it.
#
#   bash scripts/debian-release-test.sh RELEASE [CMake options] [-- CTest options]
#                           RELEASE: trixie or forky
#                           (default: -DCORVELLASYNE_WERROR=ON)
#   BUILD_DIR=folder        where the run's system goes
#                           (build-debian-RELEASE/)
#
# It takes root (for debootstrap, chroot, mount and unshare). Only what is
# committed is tested: the system gets a clone, as CI does.
set -euo pipefail
usage="usage: bash scripts/debian-release-test.sh trixie|forky [CMake options] [-- CTest options]"
release=${1:-}
case $release in
trixie)
    name="Debian 13"
    # The release's updates too, as a machine of it installs them.
    suites=(trixie trixie-updates)
    # debootstrap's own script for the release.
    script=
    ;;
forky)
    name="Debian forky"
    # testing has no updates suite: it is updated in place.
    suites=(forky)
    # Debian 12's debootstrap has no script named forky; testing is made as
    # unstable is (in the debootstraps that know forky, its script is sid's).
    script=/usr/share/debootstrap/scripts/sid
    ;;
*)
    echo "$usage" >&2
    echo "FAIL: no Debian release named '$release' here: trixie (Debian 13) or forky (testing)" >&2
    exit 2
    ;;
esac
shift
# In a mount namespace of its own, whose mounts end with it.
if [ -z "${CORVELLASYNE_OWN_MOUNTS:-}" ]; then
    CORVELLASYNE_OWN_MOUNTS=1 exec unshare --mount --propagation private bash "$0" "$release" "$@"
fi
cd "$(dirname "$0")/.."
source scripts/packages.sh
source scripts/cache.sh
# debootstrap makes the system; git clones the checkout into it.
need_packages "to make a $name system for the tests" debootstrap git

options=("$@")
if [ ${#options[@]} -eq 0 ]; then
    options=(-DCORVELLASYNE_WERROR=ON)
fi

# The archive this machine's own packages come from: the new system asks
# the same one.
archive=$(apt-cache policy dpkg | awk '$2 ~ /^https?:/ && $NF == "Packages" { print $2; exit }')
if [ -z "$archive" ]; then
    echo "FAIL: cannot tell which Debian archive this machine installs from (apt-cache policy dpkg)" >&2
    exit 1
fi

# One run of a release at a time on this machine: two would fill the same
# cache and, with the same BUILD_DIR, copy over each other's system.
lock=$(cache_folder "debian-$release.lock")
mkdir -p "$(dirname "$lock")"
exec 9>"$lock"
if ! flock --nonblock 9; then
    echo "FAIL: another run of the $name system is under way on this machine (it holds $lock): wait for it to end" >&2
    exit 1
fi

# True if anything is mounted on FOLDER or below it, in this namespace.
# /proc/self/mounts writes a space, tab, newline and backslash in a path as
# an octal escape: the folder is written the same way to be compared.
mounted_below() {
    local folder
    folder=$(realpath -m "$1")
    folder=${folder//\\/\\134}
    folder=${folder// /\\040}
    folder=${folder//$'\t'/\\011}
    folder=${folder//$'\n'/\\012}
    FOLDER=$folder awk '$2 == ENVIRON["FOLDER"] || index($2, ENVIRON["FOLDER"] "/") == 1 { found = 1 }
        END { exit !found }' /proc/self/mounts
}
# Removes a system's folder, never through a mount: --one-file-system
# alone does not keep rm out of a bind mount of the same file system (the
# packages' cache is one), so nothing may be mounted there at all. In this
# namespace only what this run mounted could be, and that is unmounted
# first; anything else is this machine's, and left alone.
remove_tree() {
    [ -e "$1" ] || return 0
    if mounted_below "$1"; then
        echo "FAIL: something is mounted in $1 (see /proc/self/mounts): not removing it" >&2
        return 1
    fi
    rm -rf --one-file-system "$1"
}

base=$(cache_folder "debian-$release-minbase")
debs=$(cache_folder "debian-$release-debs")
# The packages and versions of the last passing run's system.
passed_packages=$(cache_folder "debian-$release-passed-packages")
make_system() {
    # debootstrap breaks on a folder whose path has a space (it ends with a
    # system without its C library), as the cache's may: it works in a
    # folder of its own under /tmp, moved to the cache when done.
    local log=$1.log work
    work=$(mktemp -d /tmp/corvellasyne-debootstrap.XXXXXX)
    if ! as_root debootstrap --variant=minbase "$release" "$work/root" "$archive" ${script:+"$script"} \
        >"$log" 2>&1; then
        tail -n 20 "$log" >&2
        remove_tree "$work"
        echo "FAIL: debootstrap of $name from $archive (all of its output: $log)" >&2
        return 1
    fi
    # debootstrap unmounts what it mounted there; were anything left, the
    # move (a copy and a removal, across file systems) would go through it.
    if mounted_below "$work"; then
        echo "FAIL: debootstrap left something mounted in $work" >&2
        return 1
    fi
    mv "$work/root" "$1/root"
    rmdir "$work"
    rm -f "$log"
    # What it fetched goes with what apt fetches later.
    mkdir -p "$debs"
    find "$1/root/var/cache/apt/archives" -maxdepth 1 -name '*.deb' -exec mv -t "$debs" {} +
}
run=${BUILD_DIR:-build-debian-$release}
mkdir -p "$run"
run=$(cd "$run" && pwd)
system=$run/root
# This run's packages, kept in the run's folder beside its system.
packages=$run/packages
upgrade_log=$run/upgrade.log
source_tree=/root/corvellasyne

# What is mounted into the system, innermost last; unmounted on every way
# out, before anything of it is removed. All of it is in a mount namespace
# of this script's own (above), so that a run that is killed leaves nothing
# mounted either, and nothing this machine does to the run's folder reaches
# through into what is mounted there.
mounted=()
unmount_all() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount --recursive --lazy "${mounted[i]}" 2>/dev/null || true
    done
    mounted=()
}
# mount_in TARGET-IN-SYSTEM MOUNT-ARGUMENT...
mount_in() {
    local target=$system$1
    shift
    mkdir -p "$target"
    mount "$@" "$target"
    mounted+=("$target")
}
# A /dev of the system's own, not this machine's: what runs inside can
# remove or replace no device node of the machine's. The nodes a program
# and its tests open, pseudo-terminals of its own, and shared memory.
make_dev() {
    mount_in /dev -t tmpfs -o mode=0755,nosuid dev
    local node name major minor
    for node in null:1:3 zero:1:5 full:1:7 random:1:8 urandom:1:9 tty:5:0; do
        IFS=: read -r name major minor <<<"$node"
        mknod -m 0666 "$system/dev/$name" c "$major" "$minor"
    done
    ln -s /proc/self/fd "$system/dev/fd"
    ln -s /proc/self/fd/0 "$system/dev/stdin"
    ln -s /proc/self/fd/1 "$system/dev/stdout"
    ln -s /proc/self/fd/2 "$system/dev/stderr"
    mount_in /dev/pts -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts
    ln -s pts/ptmx "$system/dev/ptmx"
    mount_in /dev/shm -t tmpfs -o mode=1777,nosuid,nodev shm
}

# Nothing of this machine's environment but what a login would set; the
# lock stays with this script.
inside=(chroot "$system" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" LANG=C.UTF-8
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)

# The system's installed packages, "name<TAB>version" a line, sorted.
list_packages() {
    # shellcheck disable=SC2016 # the ${...} are dpkg-query's fields, not the shell's
    "${inside[@]}" dpkg-query -W -f='${db:Status-Abbrev}\t${binary:Package}\t${Version}\n' 9>&- |
        awk -F '\t' '$1 ~ /^ii/ { print $2 "\t" $3 }' | LC_ALL=C sort
}
# What changed from the list OLD to the list NEW, a package a line.
changed_packages() {
    LC_ALL=C join -t $'\t' -a 1 -a 2 -e - -o 0,1.2,2.2 "$1" "$2" | awk -F '\t' '
        $2 == "-" { printf "  added    %s %s\n", $1, $3; next }
        $3 == "-" { printf "  removed  %s %s\n", $1, $2; next }
        $2 != $3  { printf "  changed  %s %s -> %s\n", $1, $2, $3 }'
}
# After a failure: which packages moved since the last passing run.
report_packages() {
    if [ -z "$copied" ]; then
        echo "== the run ended before its $name system was there: no packages to compare"
        return 0
    fi
    list_packages >"$packages" || return 0
    if [ ! -f "$passed_packages" ]; then
        echo "== no earlier passing run of the $name system on this machine to compare its packages with: this run's are in $packages"
        return 0
    fi
    local missing
    missing=$("${inside[@]}" bash -c "cd $source_tree && source scripts/packages.sh &&
        missing_packages \"\${TEST_PACKAGES[@]}\" \"\${DESKTOP_PACKAGES[@]}\"" 9>&- 2>/dev/null | tr '\n' ' ' || true)
    if [ -n "$missing" ]; then
        echo "== the run ended before the test command had installed all it needs (not installed: ${missing% }): packages it would have installed show as removed below"
    fi
    local changes
    changes=$(changed_packages "$passed_packages" "$packages")
    if [ -z "$changes" ]; then
        echo "== no package of the $name system changed since the last passing run ($(date -u -r "$passed_packages" '+%F %H:%M UTC'))"
        return 0
    fi
    echo "== packages of the $name system changed since the last passing run ($(date -u -r "$passed_packages" '+%F %H:%M UTC')), $(wc -l <<<"$changes") of them (the lists: $passed_packages, $packages):"
    echo "$changes"
}

stopped=
copied=
on_exit() {
    local status=$?
    unmount_all
    if [ "$status" -ne 0 ] && [ -z "$stopped" ]; then
        report_packages || true
        echo "FAIL: $name: $failing after $SECONDS s (status $status); its output above says why" >&2
    fi
}
failing="the run failed"
trap on_exit EXIT
trap 'stopped=1; exit 130' INT
trap 'stopped=1; exit 143' TERM HUP

start=$SECONDS
failing="making the minimal system failed"
fill_cache "a minimal $name system" "$base" make_system
made=$((SECONDS - start))

start=$SECONDS
failing="making a fresh copy of the system failed"
remove_tree "$system"
echo "== a fresh copy of the $name system, in $system"
cp -a "$base/root" "$system"
cp /etc/resolv.conf "$system/etc/resolv.conf"
for suite in "${suites[@]}"; do
    printf 'deb %s %s main\n' "$archive" "$suite"
done >"$system/etc/apt/sources.list"
git clone --quiet --no-hardlinks "$PWD" "$system$source_tree"
commit=$(git -C "$system$source_tree" rev-parse --short HEAD)

mount_in /proc -t proc proc
mount_in /sys -t sysfs -o ro sysfs
make_dev
mkdir -p "$debs"
mount_in /var/cache/apt/archives --bind "$debs"

# apt keeps what it fetched: the next run's installs come from the cache.
echo 'Binary::apt::APT::Keep-Downloaded-Packages "true";' >"$system/etc/apt/apt.conf.d/01keep-debs"
# The archive's Release files are signed and checked, but not held to
# their date: testing's expires a week after it is made, and a mirror or
# snapshot that lags behind (this machine's own archive may be one) would
# otherwise stop the run before it tests anything.
echo 'Acquire::Check-Valid-Until "false";' >"$system/etc/apt/apt.conf.d/01release-date"
# The system is thrown away after the run: dpkg need not wait for each file
# it unpacks to reach the disk, which halves the installing.
echo force-unsafe-io >"$system/etc/dpkg/dpkg.cfg.d/01unsafe-io"
copied=$((SECONDS - start))

# The cached system is as old as the cache: brought up to the archive's
# packages of today, as a machine of the release is, before the test
# command installs the rest from the same lists.
start=$SECONDS
failing="upgrading the system's packages failed (all of apt's output: $upgrade_log)"
if ! "${inside[@]}" DEBIAN_FRONTEND=noninteractive bash -c \
    'apt-get update -qq && apt-get full-upgrade -y -qq --no-install-recommends' >"$upgrade_log" 2>&1 9>&-; then
    tail -n 20 "$upgrade_log" >&2
    exit 1
fi
upgraded=$((SECONDS - start))
# The day the archive's release was made: testing's packages are those of
# that day.
archive_date=$(sed -n 's/^Date: //p' "$system/var/lib/apt/lists/"*"_dists_${release}_InRelease" 2>/dev/null | head -n 1)

echo "== $name $(cat "$system/etc/debian_version") (the archive's release of ${archive_date:-an unknown date}), commit $commit: bash scripts/test.sh ${options[*]}"
start=$SECONDS
failing="the test command failed"
quoted=$(printf ' %q' "${options[@]}")
"${inside[@]}" bash -c "cd $source_tree && NO_NETWORK=1 bash scripts/test.sh$quoted" 9>&-
tested=$((SECONDS - start))

# Passed: this system's packages are the ones the next failure is compared
# with. Of the packages kept, those the archive no longer has go: testing
# replaces them every week.
failing="keeping the list of packages failed"
list_packages >"$packages"
cp "$packages" "$passed_packages.new"
mv "$passed_packages.new" "$passed_packages"
"${inside[@]}" apt-get autoclean -qq >/dev/null 9>&- || true
echo "== $name: passed in $SECONDS s (the minimal system: $made s; its copy: $copied s; its upgrade: $upgraded s; the test command: $tested s); $(wc -l <"$packages") packages, kept for the next run's comparison in $passed_packages"
