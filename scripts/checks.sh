# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced, after scripts/packages.sh, by the scripts that check a build
# beyond the tests (Windows under wine, the web in Chromium, the builds made
# twice): their PASS and FAIL lines and the count of what failed.
#
#   pass TEXT / fail TEXT      one check's line; fail counts it
#   same_bytes WHAT FIRST SECOND
#                              a check that two builds of WHAT are the same
#                              bytes; where not, diffoscope, Debian's tool for
#                              it, shows what differs (installed then, and only
#                              then)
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

same_bytes() {
    local what=$1 first=$2 second=$3
    if cmp "$first" "$second"; then
        pass "$what: two builds, the same bytes ($(basename "$first"))"
        return 0
    fi
    fail "$what: two builds differ: $first and $second"
    need_packages "to show where two builds differ" diffoscope || return 1
    diffoscope --no-progress "$first" "$second" || true
    return 1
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
