#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package from a configured build folder and reads it as a
# distribution would: its fields and files, lintian, the desktop entry, the
# AppStream metadata, the manual page and the program's hardening.
#   package_test.sh BUILD-FOLDER OUTPUT-FOLDER [hardening-check options | --no-hardening]
# CXX names the compiler the program was built with (c++ by default).
# A check whose tool is not installed is left out, saying so; the test then
# ends as skipped (status 77) unless another check failed.
set -euo pipefail
build=$1
out=$2
shift 2

missing=()
# installed TOOL PACKAGE: whether the tool can be run; if not, says so.
installed() {
    if command -v "$1" >/dev/null 2>&1; then
        return 0
    fi
    echo "skipped: $1 is not installed (Debian package $2)"
    missing+=("$1")
    return 1
}
# CPack needs these to work out the package's dependencies: without them there is no package.
installed dpkg-shlibdeps dpkg-dev || true
installed file file || true
if [ ${#missing[@]} -gt 0 ]; then
    exit 77
fi

rm -rf "$out"
mkdir -p "$out"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 || {
    cat "$out/cpack.log"
    exit 1
}
package=$(ls "$out"/corvellasyne_*.deb)
echo "package: $package"

source "$(dirname "$0")/../scripts/packages.sh"
source "$(dirname "$0")/../scripts/checks.sh"
check() {
    if ! grep -q -- "$2" <<<"$3"; then
        fail "$1 (looked for '$2')"
    else
        echo "ok: $1"
    fi
}
# Runs a checker; it passes when it succeeds and prints nothing.
silent() {
    local what=$1
    shift
    local said
    if ! said=$("$@" 2>&1) || [ -n "$said" ]; then
        fail "$what"
        echo "$said"
    else
        echo "ok: $what"
    fi
}

fields=$(dpkg-deb -f "$package" Package Version Section Maintainer Depends)
contents=$(dpkg-deb -c "$package")
echo "$fields"
echo "$contents"
version=$(dpkg-deb -f "$package" Version)
check "the package is named corvellasyne" "^Package: corvellasyne$" "$fields"
check "Depends names SDL2's runtime library" "^Depends: .*libsdl2-2\.0-0" "$fields"
check "the section is graphics" "^Section: graphics$" "$fields"
check "the maintainer is Name <address>" "^Maintainer: [^<]*[^ <] <[^@> ]*@[^> ]*>$" "$fields"
check "the program is in /usr/bin" " \./usr/bin/corvellasyne$" "$contents"
check "the desktop entry" " \./usr/share/applications/corvellasyne\.desktop$" "$contents"
check "the manual page, compressed" " \./usr/share/man/man6/corvellasyne\.6\.gz$" "$contents"
check "the machine-readable copyright" " \./usr/share/doc/corvellasyne/copyright$" "$contents"
check "the changelog, compressed" " \./usr/share/doc/corvellasyne/changelog\.gz$" "$contents"
metainfo=usr/share/metainfo/org.corvellasyne.corvellasyne.metainfo.xml
check "the AppStream metadata" " \./${metainfo//./\\.}$" "$contents"
# Whatever the umask of whoever built it: folders 0755, files 0644, the
# program 0755; the package's own members 0644. Every entry takes the time
# the packages are given (packaging/source_date.cmake: SOURCE_DATE_EPOCH
# when it is set, else the last commit's or the changelog's).
odd_modes=$(awk '!(($1 == "drwxr-xr-x" && $6 ~ /\/$/) || $1 == "-rw-r--r--" ||
    ($1 == "-rwxr-xr-x" && $6 ~ /^\.\/usr\/bin\//))' <<<"$contents")
if [ -z "$odd_modes" ]; then
    echo "ok: folders 0755, files 0644, the program 0755"
else
    fail "entries with other modes: $(head -3 <<<"$odd_modes")"
fi
members=$(ar tv "$package")
if ! grep -qv '^rw-r--r-- 0/0 ' <<<"$members"; then
    echo "ok: the package's members are 0644, owned by 0/0"
else
    fail "the package's members: $members"
fi
source_dir=$(cd "$(dirname "$0")/.." && pwd)
epoch=$(cmake -DSOURCE_DIR="$source_dir" -P "$source_dir/packaging/source_date.cmake")
stamp=$(TZ=UTC date -d "@$epoch" '+%Y-%m-%d %H:%M')
odd_times=$(awk -v s="$stamp" '$4 " " $5 != s' <<<"$(TZ=UTC dpkg-deb -c "$package")")
if [ -z "$odd_times" ]; then
    echo "ok: every entry is dated $stamp UTC${SOURCE_DATE_EPOCH:+, SOURCE_DATE_EPOCH}"
else
    fail "entries not dated $stamp UTC: $(head -3 <<<"$odd_times")"
fi

# The sizes of the icon theme's folders that the package fills: one for each
# folder of packaging/icons, which scripts/icon.sh makes.
icon_sizes=()
for icon in "$(dirname "$0")"/../packaging/icons/*x*/corvellasyne.png; do
    folder=$(basename "$(dirname "$icon")")
    icon_sizes+=("${folder%%x*}")
done
if [ ! -e "$icon" ] || [ ${#icon_sizes[@]} -lt 2 ]; then
    fail "the source tree's packaging/icons has no icons to look for"
fi
for size in "${icon_sizes[@]}"; do
    check "the icon at ${size}x${size}" \
        " \./usr/share/icons/hicolor/${size}x${size}/apps/corvellasyne\.png$" "$contents"
done

# lintian: no error and no warning. Its informational and pedantic notes are
# shown for whoever reads the log, but do not fail the package. It exits 2
# on an error or warning and 1 when it could not read the package at all.
if installed lintian lintian; then
    status=0
    said=$(lintian --fail-on error,warning --pedantic --info --display-experimental "$package" 2>&1) ||
        status=$?
    said=$(grep -v 'running with root privileges' <<<"$said" || true)
    echo "$said"
    if [ $status -ne 0 ] || grep -q '^[EW]: ' <<<"$said"; then
        fail "lintian reports errors or warnings (exit status $status)"
    else
        echo "ok: lintian: no error, no warning"
    fi
fi

root=$out/root
dpkg-deb -x "$package" "$root"
# Each icon is a picture of the size its folder names: a theme scales none.
for size in "${icon_sizes[@]}"; do
    check "the icon at ${size}x${size} is a PNG of that size" "PNG image data, $size x $size," \
        "$(file -b "$root/usr/share/icons/hicolor/${size}x${size}/apps/corvellasyne.png")"
done
entry=$root/usr/share/applications/corvellasyne.desktop
if installed desktop-file-validate desktop-file-utils; then
    silent "desktop-file-validate" desktop-file-validate "$entry"
fi
# Menus find the icon by this name; docks match the window's WM_CLASS to
# StartupWMClass; software centres find the entry through the metadata.
check "the desktop entry names the icon" "^Icon=corvellasyne$" "$(cat "$entry")"
check "the desktop entry names the window's class" "^StartupWMClass=corvellasyne$" "$(cat "$entry")"
check "the AppStream metadata launches the desktop entry" \
    '<launchable type="desktop-id">corvellasyne.desktop</launchable>' "$(cat "$root/$metainfo")"
check "the AppStream metadata provides the program" "<binary>corvellasyne</binary>" \
    "$(cat "$root/$metainfo")"
# AppStream 1.0 asks for a <developer> with an id and a name in place of the
# old <developer_name>, which it calls deprecated; AppStream before 1.0 (0.16
# on Debian 12) does not know the element yet and says so in one remark,
# which is the only one let through there. The element is checked here for
# both.
check "the AppStream metadata names its developer, with an id" \
    '<developer id="[^"]*[^" ]">' "$(cat "$root/$metainfo")"
check "the AppStream metadata's developer has a name" \
    '^ *<name>[^<]*[^< ]</name>' "$(sed -n '/<developer /,/<\/developer>/p' "$root/$metainfo")"
if installed appstreamcli appstream; then
    said=$(appstreamcli validate --no-net --pedantic "$root/$metainfo" 2>&1) ||
        { fail "appstreamcli validate"; }
    echo "$said"
    remarks=$(grep '^[EWIP]: ' <<<"$said" || true)
    appstream_version=$(appstreamcli --version | sed -n 's/^AppStream version: *//p')
    if [ -n "$appstream_version" ] && dpkg --compare-versions "$appstream_version" lt 1.0; then
        remarks=$(grep -v '^I: [^ ]*:[0-9]*: unknown-tag developer$' <<<"$remarks" || true)
    fi
    if [ -n "$remarks" ]; then
        fail "appstreamcli validate has remarks"
    else
        echo "ok: appstreamcli validate"
    fi
fi
manual=$out/corvellasyne.6
gzip -dc "$root/usr/share/man/man6/corvellasyne.6.gz" >"$manual"
if installed groff groff-base; then
    silent "groff -man -ww -z" groff -man -ww -z "$manual"
fi
if installed mandoc mandoc; then
    silent "mandoc -Tlint" mandoc -Tlint "$manual"
fi

# The version and the date come from CMake's project(); the history files
# are written by hand and must have an entry for the version being packaged.
check "the manual page names the version" "^\.TH CORVELLASYNE 6 \"[0-9-]*\" \"corvellasyne $version\"" \
    "$(cat "$manual")"
release_date=$(sed -n 's/^\.TH [^"]*"\([0-9-]*\)".*/\1/p' "$manual")
check "the changelog's newest entry is this version" "^corvellasyne ($version) " \
    "$(gzip -dc "$root/usr/share/doc/corvellasyne/changelog.gz" | head -1)"
check "the AppStream metadata's newest release is this version, on the manual page's date" \
    "<release version=\"$version\" date=\"$release_date\">" \
    "$(grep -m1 '<release ' "$root/$metainfo")"

program=$root/usr/bin/corvellasyne
if grep -q ' \.comment ' <<<"$(readelf -S "$program")"; then
    fail "the program still has a .comment section"
else
    echo "ok: the program has no .comment section"
fi
if [ "${1:-}" = --no-hardening ]; then
    echo "skipped: hardening-check (this build type is not hardened)"
elif installed hardening-check devscripts; then
    options=("$@")
    # The linker marks a program as built for control-flow protection only
    # when every object in it is, start-up files included; where the C
    # library's are not (Debian 12), no program on the system can be.
    startup=$("${CXX:-c++}" -print-file-name=Scrt1.o 2>/dev/null || true)
    if [ -f "$startup" ] && ! grep -q 'x86 feature: IBT, SHSTK' <<<"$(readelf -n "$startup")"; then
        echo "note: $startup has no control-flow protection marking: not required of the program"
        options+=(--nocfprotection)
        # Our own code is still built for it: on x86-64 every function an
        # indirect branch may reach, main among them, starts with endbr64.
        built=$build/corvellasyne
        if grep -q 'Machine: *Advanced Micro Devices X86-64' <<<"$(readelf -h "$built")"; then
            if grep -q endbr64 <<<"$(objdump -d --disassemble=main "$built")"; then
                echo "ok: the program's own code is built with control-flow protection"
            else
                fail "the program's main does not start with endbr64 (no -fcf-protection)"
            fi
        fi
    fi
    # Branch protection (-mbranch-protection) is AArch64's: hardening-check
    # asks for it on every machine where it knows of it (Debian 13's), and
    # on AArch64 the program must have it.
    # (Its --help ends with a status of its own: read whole, not piped.)
    hardening_help=$(hardening-check --help 2>&1 || true)
    if grep -q -- --nobranchprotection <<<"$hardening_help" &&
        ! grep -q 'Machine: *AArch64' <<<"$(readelf -h "$program")"; then
        echo "note: branch protection is AArch64's, and this program is not for AArch64: not required of it"
        options+=(--nobranchprotection)
    fi
    # printf is the one call of the program's that glibc checks, and its
    # headers fortify it in C++ only through GCC's __va_arg_pack: with a
    # compiler that lacks it (clang) there is nothing fortified to find.
    probe=$out/fortify_probe
    printf '#include <cstdio>\nint main(int argc, char **) { std::printf("%%d\\n", argc); }\n' \
        >"$probe.cpp"
    if "${CXX:-c++}" -O2 -D_FORTIFY_SOURCE=2 -c "$probe.cpp" -o "$probe.o" &&
        ! grep -q __printf_chk <<<"$(nm "$probe.o")"; then
        echo "note: ${CXX:-c++} does not fortify printf in C++ here: not required of the program"
        options+=(--nofortify)
    fi
    if hardening-check "${options[@]}" "$program"; then
        echo "ok: hardening-check ${options[*]}"
    else
        fail "hardening-check ${options[*]}"
    fi
fi
if [ "$failures" -ne 0 ]; then
    finish_checks package
fi
if [ ${#missing[@]} -gt 0 ]; then
    echo "skipped: every check passed but those of ${missing[*]}, which are not installed"
    exit 77
fi
