# SPDX-License-Identifier: MIT
# Sourced by the scripts that build the program for another platform and
# check it there (Windows under wine, the web in Chromium): their PASS and
# FAIL lines, the count of what failed, and the program's build.
#
#   pass TEXT / fail TEXT      one check's line; fail counts it
#   build_program DIR TOOLCHAIN [CMAKE-OPTION...]
#                              configures and builds the program alone in DIR
#                              with that toolchain file, warnings as errors
#   check_zip ZIP FILE...      a check that the zip holds these files and no
#                              others; false if there is no zip at all
#   finish_checks WHAT         the last line: every WHAT check passed, or how
#                              many failed (and exit status 1)

failures=0

pass() { echo "PASS: $*"; }
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

build_program() {
    local dir=$1 toolchain=$2
    shift 2
    cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCORVELLASYNE_WERROR=ON \
        -DBUILD_TESTING=OFF "$@" >/dev/null
    cmake --build "$dir" --parallel "$(nproc)"
}

check_zip() {
    local zip=$1 expected contents
    shift
    if [ ! -f "$zip" ]; then
        fail "cpack made no $zip"
        return 1
    fi
    expected=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
    contents=$(cmake -E tar tf "$zip" | grep -v '/$' | sort | tr '\n' ' ')
    if [ "$contents" = "$expected" ]; then
        pass "$(basename "$zip") holds $contents($(($(stat -c %s "$zip") / 1024)) KB)"
    else
        fail "$(basename "$zip") holds $contents, expected $expected"
    fi
}

finish_checks() {
    if [ "$failures" -ne 0 ]; then
        echo "FAIL: $failures $1 checks failed"
        exit 1
    fi
    echo "PASS: every $1 check"
}
