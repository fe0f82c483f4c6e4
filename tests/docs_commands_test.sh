#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the commands docs/packaging.md marks with <!-- docs-command: NAME -->
# (the block after the mark), as a reader would, against a build folder:
# the install as root and as a user, each into a folder of the test's own
# (DESTDIR, HOME), then the uninstall, after which nothing may be left; and
# the autopkgtest example, whose Depends must all be installed and whose
# command is run with the program it names replaced by this build's, and
# only the unit tests built and chosen (the window tests run in the e2e step
# of CI).
#   docs_commands_test.sh SOURCE-FOLDER BUILD-FOLDER WORK-FOLDER
set -euo pipefail
source_dir=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
work=$3
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
page=$source_dir/docs/packaging.md
source "$source_dir/scripts/packages.sh"
source "$source_dir/scripts/checks.sh"

# NAME: the lines of the block after its mark.
block() {
    awk -v mark="<!-- docs-command: $1 -->" '
        $0 == mark { found = 1; next }
        found && /^```/ { if (inside) exit; inside = 1; next }
        inside { print }' "$page"
}
for name in install-as-root install-as-user uninstall autopkgtest; do
    if [ -z "$(block "$name")" ]; then
        fail "docs/packaging.md has no block marked docs-command: $name"
    fi
done
[ "$failures" -eq 0 ] || finish_checks "docs command"

# The commands name the build folder as build/, from the top of the tree.
mkdir "$work/reader"
ln -s "$build" "$work/reader/build"
run_block() {
    (cd "$work/reader" && bash -euo pipefail -c "$(block "$1")") >"$work/$1.log" 2>&1
}
# Where the build installs the program as root: its own prefix and folder
# for programs (a packager's build has /usr; CMake's default is /usr/local).
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
bindir=$(cached CMAKE_INSTALL_BINDIR)
case $bindir in
/*) ;;
*) bindir=$(cached CMAKE_INSTALL_PREFIX)/${bindir:-bin} ;;
esac
for how in root user; do
    rm -f "$build/install_manifest.txt"
    if [ $how = root ]; then
        top=$work/root
        run() { DESTDIR=$top run_block "$1"; }
        installed=$top$bindir/corvellasyne
    else
        top=$work/home
        mkdir -p "$top"
        run() { HOME=$top run_block "$1"; }
        installed=$top/.local/bin/corvellasyne
    fi
    if run "install-as-$how" && [ -x "$installed" ]; then
        pass "install as $how: $(find "$top" -type f | wc -l) files, the program in ${installed#"$top"}"
    else
        cat "$work/install-as-$how.log"
        fail "install as $how: no ${installed#"$top"} (log above)"
        continue
    fi
    # CMake's manifest leaves DESTDIR out: it is put in front here, as a
    # root that installed for real would not need. Every path must be the
    # test's own before anything is removed.
    if [ $how = root ]; then
        sed -i "s,^,$top," "$build/install_manifest.txt"
    fi
    outside=$(grep -v "^$top/" "$build/install_manifest.txt" || true)
    if [ -n "$outside" ]; then
        fail "the install manifest names files outside $top, left alone: $(head -3 <<<"$outside")"
        continue
    fi
    if run uninstall && [ -z "$(find "$top" ! -type d)" ]; then
        pass "uninstall after the install as $how: nothing left but empty folders"
    else
        cat "$work/uninstall.log"
        fail "uninstall after the install as $how left: $(find "$top" ! -type d | head -3)"
    fi
done

# The autopkgtest example: its Depends installed, its command run.
example=$(block autopkgtest)
depends=$(sed -n 's/^Depends: //p' <<<"$example" | tr -d ' ' | tr ',' '\n' | grep -vx corvellasyne)
mapfile -t depends_list <<<"$depends"
not_installed=$(missing_packages "${depends_list[@]}")
if [ -z "$not_installed" ]; then
    pass "the autopkgtest example's Depends are installed: $(tr '\n' ' ' <<<"$depends")"
else
    # Its command would fail for want of them: the test ends as skipped
    # (status 77) once the rest has passed, and fails where every test must
    # run (CORVELLASYNE_REQUIRE_ALL_TESTS).
    echo "skipped: the autopkgtest example's command, whose Depends are not all installed: $(paste -sd ' ' <<<"$not_installed")"
fi
# CMake's default generator writes Makefiles: make must be among them.
if ! grep -qx make <<<"$depends"; then
    fail "the autopkgtest example's Depends lack make, which CMake's default generator runs"
fi
command=$(sed -n '/^Test-Command: /,/^[A-Z][a-z]*: /p' <<<"$example" | sed '$d' |
    sed 's/^Test-Command: //; s/^ *//' | tr '\n' ' ')
# The build's program as one word of the command, whatever its folder holds.
program=$(printf '%q' "$build/corvellasyne")
command=${command//\/usr\/bin\/corvellasyne/"$program"}
command=${command//-L \"unit|e2e|failure\"/-L unit}
command=${command//-DCORVELLASYNE_REQUIRE_ALL_TESTS=ON/-DCORVELLASYNE_REQUIRE_ALL_TESTS=ON -DCORVELLASYNE_UNIT_TESTS_ONLY=ON}
if [ -n "$not_installed" ]; then
    [ "$failures" -ne 0 ] || exit 77
    finish_checks "docs command"
fi
mkdir "$work/autopkgtest"
if (cd "$source_dir" && AUTOPKGTEST_TMP=$work/autopkgtest CMAKE_BUILD_PARALLEL_LEVEL=$(nproc) \
    bash -euo pipefail -c "$command") >"$work/autopkgtest.log" 2>&1; then
    pass "the autopkgtest example's command: $(grep 'tests passed' "$work/autopkgtest.log")"
else
    tail -n 40 "$work/autopkgtest.log"
    fail "the autopkgtest example's command (all of its output: $work/autopkgtest.log)"
fi
finish_checks "docs command"
