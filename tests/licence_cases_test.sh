#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# shellcheck disable=SC2317 # the cases are run by name, case_NAME, from the table below
# The licence test on small trees of its own: a git checkout with a
# distribution's debian/ and rpm/ folders in it, an unpacked tarball (no
# .git) with build folders in it, and that tarball unpacked inside another
# repository. In each, a file of the project's without its line must fail
# the test and be named; the packager's files, the build folders' and git's
# untracked files must not.
#   licence_cases_test.sh WORK-FOLDER
# Without git there are no checkouts to make: it then ends as skipped
# (status 77).
set -euo pipefail
if ! command -v git >/dev/null 2>&1; then
    echo "SKIPPED: git is not installed (Debian package git)"
    exit 77
fi
licence_test=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/licence_test.sh
work=$1
rm -rf "$work"
mkdir -p "$work"
export GIT_CEILING_DIRECTORIES=$work GIT_CONFIG_NOSYSTEM=1 HOME=$work

# The project's files, each with its line, and what others add beside them.
make_tree() {
    local tree=$1
    mkdir -p "$tree/src" "$tree/packaging" "$tree/debian/patches" "$tree/rpm" "$tree/.pc"
    printf '// SPDX-License-Identifier: MIT\nint main() {}\n' >"$tree/src/main.cpp"
    printf '#!/bin/sh\n# SPDX-License-Identifier: MIT\n' >"$tree/run.sh"
    printf 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n' \
        >"$tree/packaging/copyright"
    printf 'Source: corvellasyne\n' >"$tree/debian/control"
    printf '#!/usr/bin/make -f\n%%:\n\tdh $@ --buildsystem=cmake\n' >"$tree/debian/rules"
    printf -- '--- a/src/main.cpp\n' >"$tree/debian/patches/fix.patch"
    printf 'Name: corvellasyne\n' >"$tree/rpm/corvellasyne.rpmspec"
    printf 'debian/patches\n' >"$tree/.pc/.quilt_patches"
}
# A file of the project's that has no line.
add_unlined() { printf 'int unlined;\n' >"$1/src/unlined.cpp"; }
# What building in the tree leaves: no line in any of it.
add_builds() {
    mkdir -p "$1/build/CMakeFiles" "$1/build-clang" "$1/obj-x86_64-linux-gnu"
    printf 'CMAKE_BUILD_TYPE:STRING=Release\n' >"$1/build/CMakeCache.txt"
    printf 'x\n' >"$1/build/CMakeFiles/rules.make"
    printf 'x\n' >"$1/build-clang/Makefile"
    printf 'x\n' >"$1/obj-x86_64-linux-gnu/Makefile"
}
git_add_all() { git -C "$1" init -q && git -C "$1" add -A; }

case_git_with_packaging() {
    make_tree "$1"
    git_add_all "$1"
    printf 'unlined, untracked\n' >"$1/notes.txt"
}
case_git_with_packaging_and_unlined() {
    case_git_with_packaging "$1"
    add_unlined "$1"
    git -C "$1" add src/unlined.cpp
}
case_tarball() {
    make_tree "$1"
    add_builds "$1"
}
case_tarball_with_unlined() {
    case_tarball "$1"
    add_unlined "$1"
}
# Unpacked inside a repository of its own, whose .gitignore hides it.
case_tarball_in_repository() {
    mkdir -p "$1"
    printf 'unpacked/\n' >"$1/.gitignore"
    git_add_all "$1"
    case_tarball_with_unlined "$1/unpacked"
}

# case | the tree the test is run on | expected status | what its output must name
cases=(
    "git_with_packaging             .        0 all 2 files"
    "git_with_packaging_and_unlined .        1 src/unlined.cpp"
    "tarball                        .        0 all 2 files"
    "tarball_with_unlined           .        1 src/unlined.cpp"
    "tarball_in_repository          unpacked 1 src/unlined.cpp"
)
failed=0
for entry in "${cases[@]}"; do
    read -r name folder expected_status expected_output <<<"$entry"
    tree=$work/$name
    "case_$name" "$tree"
    status=0
    output=$(bash "$licence_test" "$tree/$folder" 2>&1) || status=$?
    if [ "$status" != "$expected_status" ] || ! grep -qF -- "$expected_output" <<<"$output" ||
        grep -q 'debian/\|rpm/\|\.pc/\|build\|obj-\|notes\.txt' <<<"$output"; then
        echo "FAIL: $name: status $status (expected $expected_status), output:"
        echo "$output"
        failed=1
    else
        echo "ok: $name: status $status, $(tail -1 <<<"$output")"
    fi
done
exit $failed
