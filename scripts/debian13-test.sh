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
# It takes root (for debootstrap, chroot and mount). Only what is committed
# is tested: the system gets a clone, as CI does.
set -euo pipefail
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
# out, before anything of it is removed.
mounted=()
unmount_all() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount --recursive --lazy "${mounted[i]}" 2>/dev/null || true
    done
    mounted=()
}
# Left mounted by a run that was killed: found by the kernel's own list.
unmount_leftovers() {
    local point
    while read -r point; do
        umount --recursive --lazy "$point" 2>/dev/null || true
    done < <(findmnt --list --noheadings --output TARGET | grep -F -- "$system/" | sort -r)
}
trap unmount_all EXIT
# bind SOURCE TARGET-IN-SYSTEM: whatever is mounted below SOURCE too, and
# nothing unmounted in the system reaches this machine's own mounts.
bind() {
    mkdir -p "$system$2"
    mount --rbind "$1" "$system$2"
    mounted+=("$system$2")
    mount --make-rslave "$system$2"
}

unmount_leftovers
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

mkdir -p "$system/proc"
mount -t proc proc "$system/proc"
mounted+=("$system/proc")
bind /sys /sys
bind /dev /dev
mkdir -p "$debs"
bind "$debs" /var/cache/apt/archives

# Nothing of this machine's environment but what a login would set.
inside=(chroot "$system" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" LANG=C.UTF-8
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)
# apt keeps what it fetched: the next run's installs come from the cache.
echo 'Binary::apt::APT::Keep-Downloaded-Packages "true";' >"$system/etc/apt/apt.conf.d/01keep-debs"
echo "== Debian $(cat "$system/etc/debian_version"): bash scripts/test.sh ${options[*]}"
quoted=$(printf ' %q' "${options[@]}")
"${inside[@]}" bash -c "cd $source_tree && NO_NETWORK=1 bash scripts/test.sh$quoted"
