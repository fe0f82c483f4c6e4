#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the program's sources and the unit tests that need no X server for
# other architectures Debian ships SDL2 for, with Debian's cross compilers,
# and runs them under qemu-user on SDL's dummy video driver and software
# renderer; then compares each architecture's whole picture with the one
# this machine's own build draws.
#
# It stays a shell script: its work is apt's, dpkg's, CMake's and CTest's,
# run in turn for each architecture with their output in its log; the
# comparison of the pictures is a test of the build (frame_counts).
#
#   bash scripts/cross-test.sh [ARCH...]   i386 s390x armhf arm64 (the default: all four)
#   BUILD_DIR=folder                  build under folder/ARCH instead of build-cross/
#
# i386 does its double maths on the x87 unless the build says otherwise,
# s390x is big-endian, long double is only a double on armhf and a 113-bit
# one on arm64 and s390x.
#
# SDL2 and the libraries it needs are fetched for each architecture with
# `apt-get download` and unpacked with `dpkg -x` into a folder of their own,
# kept with GoogleTest built for it under
# ${XDG_CACHE_HOME:-~/.cache}/corvellasyne/cross/ARCH, keyed on the packages'
# versions. Nothing is installed for another architecture, and apt's own
# state is not touched: the package lists for it live in that folder too.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
source scripts/cache.sh

# --- What it needs -----------------------------------------------------------

all_arches=(i386 s390x armhf arm64)
arches=("$@")
if [ ${#arches[@]} -eq 0 ]; then
    arches=("${all_arches[@]}")
fi

# Debian's architecture -> the cross compiler's prefix and the packages' lib/ folder.
triplet_of() {
    case $1 in
        i386) echo i686-linux-gnu ;;
        s390x) echo s390x-linux-gnu ;;
        armhf) echo arm-linux-gnueabihf ;;
        arm64) echo aarch64-linux-gnu ;;
        *) return 1 ;;
    esac
}
multiarch_of() {
    case $1 in
        i386) echo i386-linux-gnu ;;
        *) triplet_of "$1" ;;
    esac
}

compilers=()
for arch in "${arches[@]}"; do
    if ! triplet=$(triplet_of "$arch"); then
        echo "Unknown architecture $arch; known: ${all_arches[*]}" >&2
        exit 2
    fi
    compilers+=("g++-$triplet")
done
# GoogleTest twice: built for this machine (frame_counts, the reference,
# comes with the tests) and as source for each cross build.
need_packages "to build and test for other architectures" "${BUILD_PACKAGES[@]}" \
    libgtest-dev googletest qemu-user-static "${compilers[@]}"

build_root=${BUILD_DIR:-build-cross}
cache_root=$(cache_folder cross)
jobs=$(nproc)
toolchain=$PWD/cmake/cross-linux.cmake
mkdir -p "$build_root" "$cache_root"
build_root=$(cd "$build_root" && pwd)

# --- The reference: this machine's own picture -------------------------------

# The picture this machine draws, to hold every architecture to.
echo "== native: the whole picture"
cmake -S . -B "$build_root/native" -DBUILD_TESTING=ON -DCORVELLASYNE_UNIT_TESTS_ONLY=ON \
    >"$build_root/native.log"
cmake --build "$build_root/native" --parallel "$jobs" --target frame_counts >>"$build_root/native.log"
"$build_root/native/tests/frame_counts" >"$build_root/native-picture.txt"
head -n 1 "$build_root/native-picture.txt"

# --- SDL2 and GoogleTest for each toolchain ----------------------------------

# ARCH: sets the array apt (the caller's own, declared local there) to apt's
# options for another architecture, with lists and downloads of its own.
# An array, word for word: the cache folder may hold a space.
apt_for() {
    local arch=$1 state=$cache_root/$1/apt
    mkdir -p "$state/lists/partial" "$state/archives/partial"
    apt=(-o "APT::Architecture=$arch" -o "APT::Architectures::=$arch"
        -o "Dir::State::Lists=$state/lists" -o "Dir::Cache=$state"
        -o "Dir::State::status=/dev/null" -o "Debug::NoLocking=1")
}

# ARCH PACKAGE...: the packages named and all they need, one a line, sorted.
needs_of() {
    local arch=$1 apt
    shift
    apt_for "$arch"
    apt-cache "${apt[@]}" depends --recurse --no-recommends --no-suggests \
        --no-conflicts --no-breaks --no-replaces --no-enhances "$@" |
        grep -v -e '^ ' -e '^<' | sort -u
}

# The folder with SDL2's and Xlib's development files and every library
# SDL2 loads, for one architecture; made once for each set of package
# versions.
sysroot_for() {
    local arch=$1 apt
    apt_for "$arch"
    # Stale lists still serve when the archive cannot be reached.
    apt-get "${apt[@]}" -qq update >&2 || echo "($arch: package lists not refreshed)" >&2
    # SDL2's library as libsdl2-dev names it: the name carries SDL's ABI.
    local library
    library=$(apt-cache "${apt[@]}" depends libsdl2-dev |
        awk '$1 == "Depends:" && $2 ~ /^libsdl2-[0-9]/ { print $2; exit }')
    # What the cross compiler brings stays out: the C and C++ runtimes,
    # installed here as PACKAGE-ARCH-cross, and what they need in turn (the
    # base package of the archive's gcc version). So does elogind, the other
    # choice beside systemd's library.
    local needed brought runtime packages
    needed=$(needs_of "$arch" "$library")
    brought=$(dpkg-query -W -f='${Package} ${Status}\n' "*-$arch-cross" 2>/dev/null |
        awk '/ installed$/ { print $1 }' | sed "s/-$arch-cross\$//" | sort -u)
    mapfile -t runtime < <(comm -12 <(echo "$needed") <(echo "$brought"))
    mapfile -t packages < <(comm -23 <(echo "$needed") <(needs_of "$arch" "${runtime[@]}") |
        grep -vxE 'libelogind[0-9]+')
    # The packages' file names carry their versions: the folder's key.
    local files
    mapfile -t files < <(apt-get "${apt[@]}" download --print-uris libsdl2-dev libx11-dev libwayland-dev \
        x11proto-dev "${packages[@]}" |
        awk '{print $2}' | sort)
    local key
    key=$(printf '%s\n' "${files[@]}" | sha256sum | cut -c1-16)
    local sysroot=$cache_root/$arch/sysroot-$key
    fill_cache "$arch: ${#files[@]} packages, unpacked" "$sysroot" \
        unpack_packages "$arch" "${files[@]}" >&2 || return 1
    echo "$sysroot"
}

# SYSROOT ARCH FILE...: the package files, fetched where they are not yet
# among the architecture's downloads, and unpacked into SYSROOT.
# shellcheck disable=SC2317 # run by fill_cache
unpack_packages() {
    local sysroot=$1 arch=$2 apt
    shift 2
    apt_for "$arch"
    local debs=$cache_root/$arch/debs
    mkdir -p "$debs"
    local file missing=()
    for file in "$@"; do
        [ -s "$debs/$file" ] || missing+=("${file%%_*}")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        (cd "$debs" && apt-get "${apt[@]}" -qq download "${missing[@]}")
    fi
    for file in "$@"; do
        dpkg -x "$debs/$file" "$sysroot"
    done
}

# GoogleTest, which Debian ships as source, built with the cross compiler.
gtest_for() {
    local arch=$1 triplet=$2 multiarch=$3
    local key
    key=$({ dpkg-query -W -f='${Version}\n' googletest "g++-$triplet"; sha256sum "$toolchain"; } |
        sha256sum | cut -c1-16)
    local prefix=$cache_root/$arch/gtest-$key
    fill_cache "$arch: GoogleTest" "$prefix" build_gtest "$triplet" "$multiarch" >&2 || return 1
    echo "$prefix"
}

# PREFIX TRIPLET MULTIARCH: built beside PREFIX.
# shellcheck disable=SC2317 # run by fill_cache
build_gtest() {
    local prefix=$1 triplet=$2 multiarch=$3
    local build=$prefix.build
    rm -rf "$build"
    cmake -S /usr/src/googletest -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCORVELLASYNE_CROSS_TRIPLET="$triplet" \
        -DCORVELLASYNE_CROSS_MULTIARCH="$multiarch" -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null &&
        cmake --build "$build" --parallel "$jobs" >/dev/null &&
        cmake --install "$build" >/dev/null || return 1
    rm -rf "$build"
}

# --- The program and its unit tests, built and run under qemu-user -----------

# Configures, builds and tests one architecture; its output goes to its log.
test_arch() {
    local arch=$1
    local triplet multiarch sysroot gtest
    triplet=$(triplet_of "$arch")
    multiarch=$(multiarch_of "$arch")
    sysroot=$(sysroot_for "$arch") || return 1
    gtest=$(gtest_for "$arch" "$triplet" "$multiarch") || return 1
    local build=$build_root/$arch
    # Configured afresh: the toolchain's flags land in the cache only the first time.
    rm -f "$build/CMakeCache.txt"
    cmake -S . -B "$build" -DBUILD_TESTING=ON -DCORVELLASYNE_UNIT_TESTS_ONLY=ON \
        -DCORVELLASYNE_WERROR=ON -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCORVELLASYNE_CROSS_TRIPLET="$triplet" -DCORVELLASYNE_CROSS_MULTIARCH="$multiarch" \
        -DCORVELLASYNE_CROSS_SYSROOT="$sysroot" -DCORVELLASYNE_CROSS_GTEST="$gtest" \
        -DCORVELLASYNE_REFERENCE_PICTURE="$build_root/native-picture.txt" || return 1
    cmake --build "$build" --parallel "$jobs" || return 1

    # No display: SDL's dummy driver. The tests choose their renderers themselves.
    SDL_VIDEODRIVER=dummy \
        ctest --test-dir "$build" --output-on-failure --no-tests=error --parallel "$jobs"
}

results=()
failed=0
for arch in "${arches[@]}"; do
    echo "== $arch"
    start=$SECONDS
    log=$build_root/$arch.log
    if test_arch "$arch" >"$log" 2>&1; then
        result=passed
    else
        result=FAILED
        failed=1
        tail -n 60 "$log"
    fi
    tests=$(grep -E 'tests passed' "$log" | tail -n 1 || true)
    results+=("$(printf '%-6s %-7s %3ds  %s' "$arch" "$result" $((SECONDS - start)) \
        "${tests:-no tests ran}")")
    echo "${results[-1]}"
    echo "   (log: $log)"
done

echo "== architectures checked"
printf '%s\n' "${results[@]}"
exit $failed
