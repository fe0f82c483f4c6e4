#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the release tarball, the Debian package, the Windows program and its
# zip, and the zip for web servers twice, each time from a fresh clone of
# this repository in another folder, a little later, with nothing set by
# hand (no SOURCE_DATE_EPOCH) and with what a builder's machine varies
# varied: umask 022 against 077, the time zone, the locale. Checks that the
# two of each are the same bytes (where they are not, diffoscope shows what
# differs) and that the .deb's folders are 0755.
#
# The clones hold the last commit: changes not committed are not in them.
# SDL2 for Windows and for the web is the one scripts/windows-test.sh and
# scripts/web-test.sh build and keep (scripts/toolchain-build.sh).
#
#   bash scripts/reproducible-test.sh
#   BUILD_DIR=folder   where the clones and their builds go (default build-reproducible)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/toolchain-build.sh  # and scripts/packages.sh, which it needs
source scripts/checks.sh
need_packages "to make each package twice" "${SDL_TOOLCHAIN_PACKAGES[@]}" file git

out=${BUILD_DIR:-build-reproducible}
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    echo "note: uncommitted changes are not in the clones"
fi
unset SOURCE_DATE_EPOCH
use_debian_runtimes_for_emcc

sdl_for_windows
mingw_sdl=$sdl_prefix
sdl_for_web
web_sdl=$sdl_prefix

# CLONE: everything made in it, into CLONE/made/; the umask, time zone and
# locale are the caller's.
make_all() {
    local clone=$1
    git clone --quiet --no-hardlinks "$PWD" "$clone"
    cd "$clone"
    mkdir made
    bash scripts/release.sh made >/dev/null
    cmake -S . -B build -DBUILD_TESTING=OFF >/dev/null
    cmake --build build --parallel "$(nproc)" >/dev/null
    (cd build && cpack -G DEB >/dev/null)
    mv build/corvellasyne_*.deb made/
    build_program build-windows "$PWD/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_PREFIX_PATH="$mingw_sdl" >/dev/null
    cp build-windows/corvellasyne.exe made/
    mv "$(make_zip build-windows win64)" made/
    build_program build-web "$PWD/cmake/emscripten.cmake" -DSDL2_DIR="$web_sdl/lib/cmake/SDL2" \
        >/dev/null
    mv "$(make_zip build-web web)" made/
}

# Two folders whose paths differ in length as well as in name, the second's
# with spaces: a path split into words anywhere fails to build there.
clones=("$out/first/corvellasyne" "$out/the second one/elsewhere/corvellasyne copy")
settings=("022 UTC C.UTF-8" "077 Pacific/Kiritimati C")
for i in 0 1; do
    read -r mask zone locale <<<"${settings[$i]}"
    echo "== ${clones[$i]}: umask $mask, TZ=$zone, LC_ALL=$locale"
    log=$out/make-$i.log
    if ! (umask "$mask" && TZ=$zone LC_ALL=$locale make_all "${clones[$i]}") >"$log" 2>&1; then
        tail -n 40 "$log"
        echo "FAIL: making the packages in ${clones[$i]}: see above, and all of it in $log"
        exit 1
    fi
    # The second a second later: a time taken from the clock would differ.
    sleep 1
done

for made in "${clones[0]}"/made/*; do
    name=$(basename "$made")
    same_bytes "$name" "$made" "${clones[1]}/made/$name" || true
done
package=$(ls "${clones[1]}"/made/corvellasyne_*.deb)
odd=$(dpkg-deb -c "$package" | awk '$1 ~ /^d/ && $1 != "drwxr-xr-x"')
if [ -z "$odd" ]; then
    pass "made with umask 077, the .deb's folders are 0755"
else
    fail "made with umask 077, the .deb has folders $(head -3 <<<"$odd")"
fi
finish_checks reproducibility
