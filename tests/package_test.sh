#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package from a configured build folder and reads it:
# the program, the desktop entry and the manual page are in it, and its
# Depends names SDL2's runtime library.
#   package_test.sh BUILD-FOLDER OUTPUT-FOLDER
set -euo pipefail
build=$1
out=$2
rm -rf "$out"
mkdir -p "$out"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 || {
    cat "$out/cpack.log"
    exit 1
}
package=$(ls "$out"/corvellasyne_*.deb)
echo "package: $package"

failed=0
check() {
    if ! grep -q -- "$2" <<<"$3"; then
        echo "FAIL: $1 (looked for '$2')"
        failed=1
    else
        echo "ok: $1"
    fi
}
fields=$(dpkg-deb -f "$package" Package Depends)
contents=$(dpkg-deb -c "$package")
echo "$fields"
check "the package is named corvellasyne" "^Package: corvellasyne$" "$fields"
check "Depends names SDL2's runtime library" "^Depends: .*libsdl2-2\.0-0" "$fields"
check "the program is in /usr/bin" " \./usr/bin/corvellasyne$" "$contents"
check "the desktop entry" " \./usr/share/applications/corvellasyne\.desktop$" "$contents"
check "the manual page" " \./usr/share/man/man6/corvellasyne\.6" "$contents"
exit $failed
