# SPDX-License-Identifier: MIT
# Sourced by the scripts that build SDL2 for another platform (Windows,
# the web browser) from Debian's own libsdl2 source package, the same
# version as this machine's libsdl2-dev, once, into a cache of its own.
#
#   sdl_version        that version, without a binary-only rebuild's suffix
#   sdl_cache PLATFORM the folder SDL2 for PLATFORM is installed into:
#                      ${XDG_CACHE_HOME:-~/.cache}/corvellasyne/sdl2-PLATFORM-VERSION
#   build_debian_sdl PREFIX WORK CONFIGURE-COMMAND...
#                      fetches and unpacks the source in WORK, configures it
#                      with CONFIGURE-COMMAND (a cmake command line, to which
#                      the source, build and install folders are added), builds
#                      and installs it into PREFIX
#
# Needs dpkg-dev (dpkg-source) and libsdl2-dev; set -e in the caller.

# Debian's source packages come from deb-src entries; add one for the archive
# this machine takes libsdl2-dev from, if it has none.
ensure_deb_src() {
    if apt-get source --print-uris libsdl2 >/dev/null 2>&1; then
        return 0
    fi
    local origin uri suite component
    origin=$(apt-cache policy libsdl2-dev |
        awk '$2 ~ /^https?:/ && $NF == "Packages" { print $2, $3; exit }')
    if [ -z "$origin" ]; then
        echo "Cannot tell which archive libsdl2-dev comes from" >&2
        return 1
    fi
    read -r uri suite <<<"$origin"
    component=${suite#*/}
    suite=${suite%%/*}
    local list=/etc/apt/sources.list.d/corvellasyne-deb-src.sources
    echo "Adding a deb-src entry for $uri $suite $component in $list, for SDL2's source"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n' "$uri" "$suite" "$component" |
        "${sudo[@]}" tee "$list" >/dev/null
    "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
}

# The version of SDL the Linux build uses.
sdl_version=$(dpkg-query -W -f='${Version}' libsdl2-dev)
sdl_version=${sdl_version%+b[0-9]*}

sdl_cache() {
    echo "${XDG_CACHE_HOME:-$HOME/.cache}/corvellasyne/sdl2-$1-$sdl_version"
}

build_debian_sdl() {
    local prefix=$1 work=$2
    shift 2
    echo "== SDL2 $sdl_version from Debian's source package, into $prefix"
    ensure_deb_src
    local sources=$work/sdl-source
    mkdir -p "$sources"
    (cd "$sources" && apt-get source -qq --download-only "libsdl2=$sdl_version")
    dpkg-source --no-check -x "$sources"/libsdl2_*.dsc "$sources/libsdl2" >/dev/null
    "$@" -S "$sources/libsdl2" -B "$work/sdl-build" -DCMAKE_BUILD_TYPE=Release -DSDL_TEST=OFF \
        -DCMAKE_INSTALL_PREFIX="$prefix.partial" >"$work/sdl-configure.log" ||
        { cat "$work/sdl-configure.log"; return 1; }
    cmake --build "$work/sdl-build" --parallel "$(nproc)" >"$work/sdl-build.log" ||
        { tail -50 "$work/sdl-build.log"; return 1; }
    rm -rf "$prefix.partial"
    cmake --install "$work/sdl-build" >/dev/null
    # Only a complete installation takes the cache's name.
    mv "$prefix.partial" "$prefix"
}
