# SPDX-License-Identifier: MIT
# Sourced by the scripts that build a package twice (after scripts/packages.sh):
# whether two builds of it are the same bytes, and where not, diffoscope,
# Debian's tool for it, shows what differs (installed then, and only then).
#
#   same_bytes WHAT FIRST SECOND   prints PASS or FAIL; the status says which

same_bytes() {
    local what=$1 first=$2 second=$3
    if cmp "$first" "$second"; then
        echo "PASS: $what: two builds, the same bytes ($(basename "$first"))"
        return 0
    fi
    echo "FAIL: $what: two builds differ: $first and $second"
    need_packages "to show where two builds differ" diffoscope || return 1
    diffoscope --no-progress "$first" "$second" || true
    return 1
}
