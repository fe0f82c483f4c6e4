# SPDX-License-Identifier: MIT
# shellcheck shell=bash # sourced by bash scripts: no #! line of its own
# Sourced, after scripts/packages.sh, by the scripts that check a build
# beyond the tests (Windows under wine, the web in Chromium, the builds made
# twice) and by the shell tests in tests/: their PASS and FAIL lines and the
# count of what failed.
#
#   pass TEXT / fail TEXT      one check's line; fail counts it
#   same_bytes WHAT FIRST SECOND
#                              a check that two builds of WHAT are the same
#                              bytes; where not, diffoscope, Debian's tool for
#                              it, shows what differs (installed then, and only
#                              then)
#   check_zip ZIP FILE...      checks that the zip holds these files and no
#                              others, folders 0755 and files 0644 or 0755,
#                              all dated as the packages are; false if there
#                              is no zip at all
#   finish_checks WHAT         the last line: every WHAT check passed, or how
#                              many failed (and exit status 1)

# The count is the sourcing script's own: each script runs in a process of
# its own, and nothing else sets it.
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
    # Folders 0755, files 0644 or 0755, whatever the umask of the build.
    local odd
    odd=$(cmake -E tar tvf "$zip" | awk '$1 !~ /^(drwxr-xr-x|-rw-r--r--|-rwxr-xr-x)$/')
    if [ -z "$odd" ]; then
        pass "$(basename "$zip"): folders 0755, files 0644 or 0755"
    else
        fail "$(basename "$zip") has entries of other modes: $odd"
    fi
    # Every entry dated as the packages are (SOURCE_DATE_EPOCH when it is
    # set): unpacked, each file takes the time the zip gives it in UTC.
    local epoch unpacked
    epoch=$(cmake -DSOURCE_DIR="$PWD" -P packaging/source_date.cmake)
    unpacked=$(mktemp -d)
    (cd "$unpacked" && cmake -E tar xf "$zip")
    odd=$(find "$unpacked" -type f \( ! -newermt "@$((epoch - 1))" -o -newermt "@$epoch" \))
    rm -rf "$unpacked"
    if [ -z "$odd" ]; then
        pass "$(basename "$zip"): every file dated $(TZ=UTC date -d "@$epoch" '+%F %T') UTC"
    else
        fail "$(basename "$zip") has files not dated $(TZ=UTC date -d "@$epoch" '+%F %T') UTC"
    fi
}

finish_checks() {
    if [ "$failures" -ne 0 ]; then
        echo "FAIL: $failures $1 checks failed"
        exit 1
    fi
    echo "PASS: every $1 check"
}
