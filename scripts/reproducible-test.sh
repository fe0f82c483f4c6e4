#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the release tarball and the Debian package twice, each time from a
# fresh clone of this repository in another folder, a little later, with
# nothing set by hand (no SOURCE_DATE_EPOCH), and checks that the two are
# the same bytes; where they are not, diffoscope shows what differs. The
# Windows zip is made twice by scripts/windows-test.sh.
#
# The clones hold the last commit: changes not committed are not in them.
#
#   bash scripts/reproducible-test.sh
#   BUILD_DIR=folder   where the clones and their builds go (default build-reproducible)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
source scripts/checks.sh
need_packages "to make the Debian package twice" "${BUILD_PACKAGES[@]}" dpkg-dev file git

out=${BUILD_DIR:-build-reproducible}
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    echo "note: uncommitted changes are not in the clones"
fi
unset SOURCE_DATE_EPOCH

# Two folders whose paths differ in length as well as in name.
clones=("$out/first/corvellasyne" "$out/the-second-one/elsewhere/corvellasyne-copy")
for clone in "${clones[@]}"; do
    echo "== $clone: the tarball, and the Debian package from a Release build"
    git clone --quiet --no-hardlinks "$PWD" "$clone"
    bash "$clone/scripts/release.sh" "$clone/build-release" >/dev/null
    cmake -S "$clone" -B "$clone/build" -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$clone/build" --parallel "$(nproc)" >/dev/null
    (cd "$clone/build" && cpack -G DEB >/dev/null)
    # The second a second later: a time taken from the clock would differ.
    sleep 1
done

tarball=$(basename "$(ls "${clones[0]}"/build-release/corvellasyne-*.tar.gz)")
same_bytes "the release tarball" "${clones[0]}/build-release/$tarball" \
    "${clones[1]}/build-release/$tarball" || true
package=$(basename "$(ls "${clones[0]}"/build/corvellasyne_*.deb)")
same_bytes "the Debian package" "${clones[0]}/build/$package" "${clones[1]}/build/$package" || true
finish_checks reproducibility
