#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The README's test command on Debian 13 (trixie), from any Debian machine:
# in a minimal Debian 13 system of its own (debootstrap's minbase, made once
# and kept in the cache), a fresh clone of this checkout's commit installs
# what it needs with the project's own scripts and runs every test, warnings
# as errors, the tests without network. Each run starts from the bare
# system again, so the installing is tested too; the packages apt fetched
# are kept for the next run.
#
#   bash scripts/debian13-test.sh [CMake options] [-- CTest options]
#                           (default: -DCORVELLASYNE_WERROR=ON)
#   BUILD_DIR=folder        where the run's system goes (build-debian13/)
#
# It takes root (for debootstrap, chroot, mount and unshare). Only what is
# committed is tested: the system gets a clone, as CI does.
set -euo pipefail
# In a mount namespace of its own, whose mounts end with it.
if [ -z "${CORVELLASYNE_OWN_MOUNTS:-}" ]; then
    CORVELLASYNE_OWN_MOUNTS=1 exec unshare --mount --propagation private bash "$0" "$@"
fi
cd "$(dirname "$0")/.."
source scripts/packages.sh
source scripts/cache.sh
# debootstrap makes the system; git clones the checkout into it.
need_packages "to make a Debian 13 system for the tests" debootstrap git

suite=trixie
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

base=$(cache_folder "debian13-minbase")
debs=$(cache_folder "debian13-debs")
make_system() {
    # debootstrap breaks on a folder whose path has a space (it ends with a
    # system without its C library), as the cache's may: it works in a
    # folder of its own under /tmp, moved to the cache when done.
    local log=$1.log work
    work=$(mktemp -d /tmp/corvellasyne-debootstrap.XXXXXX)
    if ! as_root debootstrap --variant=minbase "$suite" "$work/root" "$archive" >"$log" 2>&1; then
        tail -n 20 "$log" >&2
        rm -rf --one-file-system "$work"
        echo "FAIL: debootstrap of Debian 13 from $archive (all of its output: $log)" >&2
        return 1
    fi
    mv "$work/root" "$1/root"
    rmdir "$work"
    rm -f "$log"
    # What it fetched goes with what apt fetches later.
    mkdir -p "$debs"
    find "$1/root/var/cache/apt/archives" -maxdepth 1 -name '*.deb' -exec mv -t "$debs" {} +
}
fill_cache "a minimal Debian 13 system" "$base" make_system

run=${BUILD_DIR:-build-debian13}
mkdir -p "$run"
run=$(cd "$run" && pwd)
system=$run/root

# What is mounted into the system, innermost last; unmounted on every way
# out, before anything of it is removed. All of it is in a mount namespace
# of this script's own (below), so that a run that is killed leaves nothing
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
trap unmount_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP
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

# --one-file-system: were anything still mounted, it would not be followed.
rm -rf --one-file-system "$system"
echo "== a fresh copy of the Debian 13 system, in $system"
cp -a "$base/root" "$system"
cp /etc/resolv.conf "$system/etc/resolv.conf"
# The updates of the release too, as a machine of it installs them.
printf 'deb %s %s main\ndeb %s %s-updates main\n' "$archive" "$suite" "$archive" "$suite" \
    >"$system/etc/apt/sources.list"
source_tree=/root/corvellasyne
git clone --quiet --no-hardlinks "$PWD" "$system$source_tree"

mount_in /proc -t proc proc
mount_in /sys -t sysfs -o ro sysfs
make_dev
mkdir -p "$debs"
mount_in /var/cache/apt/archives --bind "$debs"

# Nothing of this machine's environment but what a login would set.
inside=(chroot "$system" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" LANG=C.UTF-8
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)
# apt keeps what it fetched: the next run's installs come from the cache.
echo 'Binary::apt::APT::Keep-Downloaded-Packages "true";' >"$system/etc/apt/apt.conf.d/01keep-debs"
# The system is thrown away after the run: dpkg need not wait for each file
# it unpacks to reach the disk, which halves the installing.
echo force-unsafe-io >"$system/etc/dpkg/dpkg.cfg.d/01unsafe-io"
echo "== Debian $(cat "$system/etc/debian_version"): bash scripts/test.sh ${options[*]}"
quoted=$(printf ' %q' "${options[@]}")
"${inside[@]}" bash -c "cd $source_tree && NO_NETWORK=1 bash scripts/test.sh$quoted"
echo "== Debian 13: passed in $SECONDS s"
