#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The release tarball built as Debian builds a package of it: unpacked, with
# a debian/ folder around it (debhelper's cmake build), by dpkg-buildpackage,
# which sets SOURCE_DATE_EPOCH from debian/changelog (another time than the
# project's own), as a user that is not root, without network and without
# HOME. The tests dh_auto_test runs (those labelled below) must pass, and the
# package it makes must carry debian/changelog's time.
# Skipped (status 77), saying why, where debhelper or any of the package's
# build dependencies is not installed.
#   debian_build_test.sh SOURCE-FOLDER WORK-FOLDER
set -euo pipefail
source_dir=$(cd "$1" && pwd)
work=$2
for tool in dpkg-buildpackage dh; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is not installed (Debian packages dpkg-dev and debhelper)"
        exit 77
    fi
done
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
control=$work/control
# The package's own build dependencies, as a maintainer declares them (and
# build-essential, which dpkg-buildpackage demands of every package): where
# one is missing, dpkg-buildpackage would stop at once, and the test is
# skipped, naming them. A machine meant to run every test fails it instead
# (CORVELLASYNE_REQUIRE_ALL_TESTS).
cat >"$control" <<'EOF'
Source: corvellasyne
Section: graphics
Priority: optional
Maintainer: A Packager <packager@example.org>
Build-Depends: debhelper-compat (= 13), cmake, libsdl2-dev, libx11-dev, libwayland-dev, libgtest-dev, libbenchmark-dev,
 xvfb, libgl1-mesa-dri, dpkg-dev, file
Standards-Version: 4.6.2
Rules-Requires-Root: no

Package: corvellasyne
Architecture: any
Depends: ${shlibs:Depends}, ${misc:Depends}
Description: Mandelbrot set refined in 64 ordered-dither passes
 A test package of the release tarball.
EOF
if ! said=$(dpkg-checkbuilddeps "$control" 2>&1); then
    unmet=$(sed -n 's/^dpkg-checkbuilddeps: error: //p' <<<"$said" | head -n 1)
    echo "skipped: not every build dependency of the Debian-style build is installed (dpkg-checkbuilddeps: ${unmet:-$(head -n 1 <<<"$said")})"
    exit 77
fi
log=$work/build.log
# As root the build runs as nobody, who may not reach the work folder (a
# build folder under /root, which is 0700): the tarball and its tree then
# go to a folder of their own under /tmp, removed at the end; the log stays.
if [ "$(id -u)" -eq 0 ]; then
    work=$(mktemp -d /tmp/corvellasyne-debian-build.XXXXXX)
    trap 'rm -rf "$work"' EXIT
fi

python3 "$source_dir/scripts/harness" release "$work" >/dev/null
tarball=$(ls "$work"/corvellasyne-*.tar.gz)
name=$(basename "$tarball" .tar.gz)
version=${name#corvellasyne-}
tar --extract --gzip --file "$tarball" --directory "$work"
tree=$work/$name

# The packager's time: a day the project's own changelog does not name.
date="Mon, 01 Jan 2024 12:00:00 +0000"
epoch=$(date -d "$date" +%s)
mkdir -p "$tree/debian/source"
echo "3.0 (native)" >"$tree/debian/source/format"
cat >"$tree/debian/changelog" <<EOF
corvellasyne ($version) unstable; urgency=medium

  * A build of the release tarball by debhelper.

 -- A Packager <packager@example.org>  $date
EOF
cp "$control" "$tree/debian/control"
# The tests that read what a builder's environment changes (times, owners,
# folders): the packages (the Debian package, the release tarball again, its
# own tests) and the staged install; not this test again, nor the docs'
# commands, which are a reader's, with CMake's own install folders.
printf '%s\n' '#!/usr/bin/make -f' '%:' $'\tdh $@ --buildsystem=cmake' '' \
    'override_dh_auto_test:' $'\tdh_auto_test -- "ARGS+=-L \'unit|package|install\' -E \'DebianStyleBuild|DocsCommands\'"' \
    >"$tree/debian/rules"
chmod 0755 "$tree/debian/rules"

# Not root: as root, the build runs as nobody, in a network namespace of its
# own; else in a user and network namespace of its own, where the kernel
# allows one.
build=(env -u HOME DEB_BUILD_OPTIONS="parallel=$(nproc)" dpkg-buildpackage -b -us -uc)
if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody:nogroup "$work"
    build=(unshare --net setpriv --reuid=nobody --regid=nogroup --clear-groups "${build[@]}")
elif unshare --user --net true 2>/dev/null; then
    build=(unshare --user --net "${build[@]}")
else
    echo "note: no user namespaces here: the build has the network"
fi
if ! (cd "$tree" && "${build[@]}") >"$log" 2>&1; then
    grep -E '^ *[0-9]+ - |tests failed|Error|error:' "$log" | tail -n 20 || true
    tail -n 40 "$log"
    echo "FAIL: dpkg-buildpackage of $name: see above, and all of it in $log"
    exit 1
fi
echo "ok: dpkg-buildpackage, non-root, no network, no HOME: $(grep 'tests passed' "$log" | tail -n 1)"

package=$(ls "$work"/corvellasyne_"$version"_*.deb)
stamp=$(TZ=UTC date -d "@$epoch" '+%Y-%m-%d %H:%M')
odd=$(TZ=UTC dpkg-deb -c "$package" | awk -v s="$stamp" '$4 " " $5 != s')
if [ -n "$odd" ]; then
    echo "FAIL: entries of $(basename "$package") not dated $stamp, debian/changelog's: $(head -3 <<<"$odd")"
    exit 1
fi
echo "ok: every entry of $(basename "$package") is dated $stamp, debian/changelog's"
