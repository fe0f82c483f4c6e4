#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the release tarball: FOLDER/corvellasyne-VERSION.tar.gz, everything
# under corvellasyne-VERSION/, and beside it its .sha256 (sha256sum -c reads
# it). VERSION is project()'s in CMakeLists.txt.
#
# It holds the project's files (scripts/project_files.sh: what git tracks,
# without build folders, caches or a distribution's packaging), as they are
# in the working tree. Made again from the same files it is the same bytes:
# the entries are sorted by name, owned by 0:0, all with the time of the
# last commit (or SOURCE_DATE_EPOCH, packaging/source_date.cmake), files
# 0644 or 0755, and gzip stores no name or time.
#
#   bash scripts/release.sh [FOLDER]   (default build-release/ of this checkout)
set -euo pipefail
# A folder named on the command line is taken from where the script is called.
if [ $# -gt 0 ]; then
    mkdir -p "$1"
    out=$(cd "$1" && pwd)
fi
cd "$(dirname "$0")/.."
source scripts/packages.sh
source scripts/project_files.sh
# CMake works out the entries' time (packaging/source_date.cmake).
need_packages "to make the release tarball" cmake

out=${out:-$PWD/build-release}
version=$(sed -n 's/^project(corvellasyne VERSION \([0-9][0-9.]*\) .*/\1/p' CMakeLists.txt)
if [ -z "$version" ]; then
    echo "No version in CMakeLists.txt's project()" >&2
    exit 1
fi
name=corvellasyne-$version
epoch=$(cmake -DSOURCE_DIR="$PWD" -P packaging/source_date.cmake)
if is_git_checkout . && [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    echo "note: files differ from the last commit; a release is made from a clean checkout of its tag"
fi

mkdir -p "$out"
staging=$(mktemp -d "${TMPDIR:-/tmp}/corvellasyne-release.XXXXXX")
trap 'rm -rf "$staging"' EXIT
mkdir "$staging/$name"
project_files . | xargs -0 cp --parents --no-dereference --target-directory="$staging/$name" --

tarball=$out/$name.tar.gz
LC_ALL=C tar --create --format=gnu --sort=name --owner=0 --group=0 --numeric-owner \
    --mtime="@$epoch" --mode=u=rwX,go=rX --directory="$staging" "$name" |
    gzip -9n >"$tarball.partial"
mv "$tarball.partial" "$tarball"
(cd "$out" && sha256sum "$name.tar.gz" >"$name.tar.gz.sha256")
echo "$tarball"
cat "$tarball.sha256"
