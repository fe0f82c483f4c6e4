#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The release tarball as a distribution takes it: the release command run
# twice gives the same bytes; it holds the project's files and nothing else,
# under corvellasyne-VERSION/, with fixed owners and times and a gzip header
# without name or time; unpacked where no git repository can be found, its
# files all carry their licence line, its packages' time is its changelog's
# (or SOURCE_DATE_EPOCH, where a builder sets it), and on a PATH without git
# it builds and passes the tests it is given (those that need no display).
#   release_test.sh SOURCE-FOLDER WORK-FOLDER [CMake options] [-- ctest options]
#     the options choose what is built and which tests run
set -euo pipefail
source_dir=$(cd "$1" && pwd)
work=$2
shift 2
source "$source_dir/scripts/options.sh"
source "$source_dir/scripts/project_files.sh"
source "$source_dir/scripts/packages.sh"
source "$source_dir/scripts/checks.sh"
split_options "$@"
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)

python3 "$source_dir/scripts/harness" release "$work/first" >/dev/null
# A second run a moment later, as a second release would be.
sleep 1
python3 "$source_dir/scripts/harness" release "$work/second" >/dev/null
tarball=$(ls "$work"/first/corvellasyne-*.tar.gz)
name=$(basename "$tarball" .tar.gz)
version=${name#corvellasyne-}
echo "tarball: $tarball"
if cmp "$tarball" "$work/second/$name.tar.gz"; then
    pass "two runs make the same bytes"
else
    fail "two runs make different tarballs"
fi
if (cd "$work/first" && sha256sum --check --status "$name.tar.gz.sha256"); then
    pass "the .sha256 beside it checks"
else
    fail "$name.tar.gz.sha256 does not check"
fi
if grep -q "^project(corvellasyne VERSION $version " "$source_dir/CMakeLists.txt"; then
    pass "named after project()'s version, $version"
else
    fail "$name is not named after project()'s version"
fi

# gzip's header: FLG without FNAME (bit 3), MTIME zero.
header=$(od -A n -t u1 -j 3 -N 5 "$tarball" | tr -s ' ')
if [ "$header" = " 0 0 0 0 0" ]; then
    pass "gzip stores no name and no time"
else
    fail "gzip header flags and time:$header"
fi

epoch=$(cmake -DSOURCE_DIR="$source_dir" -P "$source_dir/packaging/source_date.cmake")
stamp=$(TZ=UTC date -d "@$epoch" '+%Y-%m-%d %H:%M:%S')
# Owners as numbers alone (listed as 0/0): no build machine's user names.
listing=$(TZ=UTC tar --list --verbose --full-time --gzip --file "$tarball")
entries=$(tar --list --gzip --file "$tarball")
if ! grep -qv "^$name/" <<<"$entries"; then
    pass "every entry is under $name/"
else
    fail "entries outside $name/: $(grep -v "^$name/" <<<"$entries" | head -3)"
fi
if [ -z "$(awk -v s="$stamp" '$2 != "0/0" || $4 " " $5 != s' <<<"$listing")" ]; then
    pass "every entry is owned by 0/0 and dated $stamp"
else
    fail "entries with other owners or times: $(awk -v s="$stamp" '$2 != "0/0" || $4 " " $5 != s' <<<"$listing" | head -3)"
fi
# Sorted by name within each folder, a folder before what it holds: with
# the slash as the lowest byte, bytewise order.
if tr '/' '\001' <<<"$entries" | LC_ALL=C sort --check=quiet; then
    pass "its entries are sorted by name"
else
    fail "its entries are not sorted by name"
fi
files=$(grep -v '/$' <<<"$entries" | sed "s,^$name/,," | LC_ALL=C sort)
if [ "$files" = "$(project_files "$source_dir" | tr '\0' '\n')" ]; then
    pass "it holds the project's $(wc -l <<<"$files") files and nothing else"
else
    fail "its files are not the project's:"
    diff <(project_files "$source_dir" | tr '\0' '\n') <(echo "$files") | head -20
fi

# Unpacked where git finds no repository, as a distribution unpacks it.
export GIT_CEILING_DIRECTORIES=$work
tar --extract --gzip --file "$tarball" --directory "$work"
tree=$work/$name
if git -C "$tree" rev-parse --git-dir >/dev/null 2>&1; then
    fail "git finds a repository around the unpacked tarball"
fi
if python3 "$tree/tests/licence_test.py" "$tree"; then
    pass "every file of the unpacked tarball has its licence line"
else
    fail "the unpacked tarball's licence lines"
fi
changelog_date=$(sed -n 's/^ -- .*>  //p' "$tree/packaging/changelog" | head -1)
changelog_epoch=$(date -d "$changelog_date" +%s)
# Also where git can look further up, into the repository that holds this
# build folder, if one does: that repository's commits are not the tarball's.
for ceiling in "$work" ""; do
    actual=$(env -u SOURCE_DATE_EPOCH GIT_CEILING_DIRECTORIES="$ceiling" cmake -DSOURCE_DIR="$tree" \
        -P "$tree/packaging/source_date.cmake")
    if [ "$actual" = "$changelog_epoch" ]; then
        pass "its packages take the changelog's date, $changelog_date (git ceiling '$ceiling')"
    else
        fail "its packages' time is $actual, the changelog's $changelog_date is $changelog_epoch (git ceiling '$ceiling')"
    fi
done
# A builder's own time (Debian's dpkg-buildpackage takes it from its own
# changelog) wins over the changelog's.
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    actual=$(cmake -DSOURCE_DIR="$tree" -P "$tree/packaging/source_date.cmake")
    if [ "$actual" = "$SOURCE_DATE_EPOCH" ]; then
        pass "with SOURCE_DATE_EPOCH set, its packages take that time, $SOURCE_DATE_EPOCH"
    else
        fail "its packages' time is $actual, SOURCE_DATE_EPOCH is $SOURCE_DATE_EPOCH"
    fi
fi

# Built and tested where no git can be run at all: every command on PATH
# but git's, as links in a folder of the test's own.
# Not under the work folder: CMake names make by its path on PATH, and make
# runs itself again by that path split at spaces, which the work folder may
# hold.
no_git=$(mktemp -d "${TMPDIR:-/tmp}/corvellasyne-path-without-git.XXXXXX")
trap 'rm -rf "$no_git"' EXIT
IFS=: read -ra path_folders <<<"$PATH"
for folder in "${path_folders[@]}"; do
    for command in "$folder"/*; do
        name=$(basename "$command")
        if [ -x "$command" ] && [ ! -e "$no_git/$name" ] && [[ $name != git && $name != git-* ]]; then
            ln -s "$command" "$no_git/$name"
        fi
    done
done
build=$work/build
log=$work/test.log
# scripts/test.sh, as a user runs it, where it has all it installs; else
# (a distribution's builder, which installs nothing while it builds) CMake
# and CTest as a packager runs them.
lacking=$(missing_packages "${TEST_PACKAGES[@]}" "${DESKTOP_PACKAGES[@]}" | tr '\n' ' ')
if [ -z "$lacking" ]; then
    how="bash scripts/test.sh ${cmake_options[*]} -- ${ctest_options[*]}"
    # Whatever network this test has, it already has: the tarball's tests
    # need no namespace of their own (which a user that is not root, such
    # as a package's builder, could not make).
    run_tests() {
        env -u NO_NETWORK BUILD_DIR="$build" bash "$tree/scripts/test.sh" "${cmake_options[@]}" \
            -- "$@"
    }
else
    how="cmake and ctest ${ctest_options[*]} (scripts/test.sh would install ${lacking% })"
    run_tests() {
        cmake -S "$tree" -B "$build" "${cmake_options[@]}" &&
            cmake --build "$build" --parallel "$(nproc)" &&
            ctest --test-dir "$build" --output-on-failure --no-tests=error --parallel "$(nproc)" "$@"
    }
fi
if PATH=$no_git run_tests "${ctest_options[@]}" >"$log" 2>&1; then
    pass "built and tested without git, by $how: $(grep 'tests passed' "$log")"
else
    tail -n 60 "$log"
    fail "built and tested without git, by $how: see above, and all of it in $log"
fi
finish_checks "release tarball"
