# SPDX-License-Identifier: MIT
# shellcheck shell=bash # sourced by bash scripts: no #! line of its own
# Sourced through scripts/packages.sh by every script that asks Debian's apt
# for something: root for it, the package lists updated once a run, a
# deb-src entry, and a source package fetched and unpacked.
#
#   as_root COMMAND...      COMMAND as root: through sudo unless this is root
#   apt_get ARGUMENT...     apt-get as root, non-interactive, waiting for
#                           another installer's lock instead of failing
#   update_apt_once         apt-get update, unless this run (this script and
#                           the scripts it starts) has since the sources changed
#   newest_package PATTERN  the newest name in apt's lists matching the glob
#                           PATTERN (a library's ABI version in the name)
#   add_deb_src BINARY      a deb-src entry for the archive the binary package
#                           BINARY comes from, unless apt has BINARY's source
#   fetch_debian_source BINARY FOLDER
#                           the source package of BINARY as installed here (its
#                           version, without a binary-only rebuild's suffix),
#                           downloaded and unpacked into FOLDER

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        # A fresh Debian installed with a root password has no sudo.
        echo "FAIL: $1 must run as root, and this user is not root and has no sudo: run the script as root, or install sudo" >&2
        return 1
    fi
}

# Another installer may hold dpkg's lock for a while (an unattended upgrade,
# a second build).
apt_get() {
    as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@"
}

# Exported: a script started by this one finds the lists fresh too.
update_apt_once() {
    if [ -n "${CORVELLASYNE_APT_UPDATED:-}" ]; then
        return 0
    fi
    apt_get update -qq
    export CORVELLASYNE_APT_UPDATED=1
}

newest_package() {
    local name matches=()
    while read -r name; do
        # shellcheck disable=SC2053 # the pattern is a glob
        if [[ $name == $1 ]]; then
            matches+=("$name")
        fi
    done < <(apt-cache pkgnames "${1%%\**}")
    if [ ${#matches[@]} -gt 0 ]; then
        printf '%s\n' "${matches[@]}" | sort -V | tail -n 1
    fi
}

add_deb_src() {
    local binary=$1 source
    source=$(dpkg-query -W -f='${source:Package}' "$binary")
    if apt-get source --print-uris "$source" >/dev/null 2>&1; then
        return 0
    fi
    local origin uri suite component
    origin=$(apt-cache policy "$binary" |
        awk '$2 ~ /^https?:/ && $NF == "Packages" { print $2, $3; exit }')
    if [ -z "$origin" ]; then
        echo "Cannot tell which archive $binary comes from" >&2
        return 1
    fi
    read -r uri suite <<<"$origin"
    component=${suite#*/}
    suite=${suite%%/*}
    local list=/etc/apt/sources.list.d/corvellasyne-deb-src.sources
    echo "Adding a deb-src entry for $uri $suite $component in $list, for $source's source"
    printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n' "$uri" "$suite" "$component" |
        as_root tee "$list" >/dev/null
    # New sources: the lists are stale whatever ran before.
    unset CORVELLASYNE_APT_UPDATED
    update_apt_once
}

fetch_debian_source() {
    local binary=$1 folder=$2 source version
    source=$(dpkg-query -W -f='${source:Package}' "$binary")
    version=$(dpkg-query -W -f='${source:Version}' "$binary")
    add_deb_src "$binary"
    rm -rf "$folder" "$folder.download"
    mkdir -p "$folder.download"
    # apt's notes (a download as root not sandboxed) shown only if it fails.
    (cd "$folder.download" && apt-get source -qq --download-only "$source=$version") \
        >"$folder.download.log" 2>&1 || { cat "$folder.download.log"; return 1; }
    rm -f "$folder.download.log"
    dpkg-source --no-check -x "$folder.download/${source}_"*.dsc "$folder" >/dev/null
    rm -rf "$folder.download"
}
