# SPDX-License-Identifier: MIT
# shellcheck shell=bash # sourced by bash scripts: no #! line of its own
# Sourced by the scripts that build the program
# for another platform with a CMake toolchain file (Windows, the web
# browser): SDL2 for that toolchain, and the program built with it.
#
#   sdl_for_toolchain PLATFORM TOOLCHAIN [SDL-CMAKE-OPTION...]
#        sets sdl_prefix to the folder SDL2 for PLATFORM is installed in,
#        cache_folder sdl2-PLATFORM-VERSION-display-only (scripts/cache.sh),
#        VERSION being this machine's libsdl2-dev's, read then.
#        Built there once, from Debian's own libsdl2 source package of the
#        version of this machine's libsdl2-dev, with the options given and
#        without the subsystems the program never starts (SDL_LEFT_OUT).
#   sdl_for_windows, sdl_for_web
#        the same for 64-bit Windows (a DLL) and for the web (a static
#        library), as every script that builds for them takes it
#   SDL_LEFT_OUT
#        SDL's CMake options for what that SDL2 is built without: audio,
#        joysticks and game controllers (HIDAPI; sdl_for_windows adds XInput),
#        force feedback, sensors and power (battery) information. The program
#        starts only SDL's video (with its events) and uses its renderer and
#        timers; SDL_Init of any subsystem left out fails, saying SDL was
#        built without it.
#   SDL_TOOLCHAIN_PACKAGES
#        what building SDL2 for both takes
#   build_program DIR TOOLCHAIN [CMAKE-OPTION...]
#        configures and builds the program alone in DIR with that toolchain
#        file, warnings as errors
#   use_debian_runtimes_for_emcc
#        lets emcc run, and quickly, on Debian's python3 and node modules.
#        Emscripten's tools run the first python3 on PATH: where that is a
#        shim (pyenv's), it costs a fifth of a second each time, and SDL's
#        configure starts them some 800 times; EMSDK_PYTHON names Debian's
#        python3 instead, the one Debian's Emscripten is made for. Emscripten's
#        JavaScript tools need Debian's node modules (acorn), which a node of
#        another origin first on PATH finds only through NODE_PATH. Fails,
#        saying why, where emcc cannot run.
#   make_zip DIR PLATFORM
#        the zip for PLATFORM's users that cpack makes of the build in DIR;
#        prints its path, corvellasyne-VERSION-PLATFORM.zip, and that name
#        without .zip is the folder everything in it is under
#
# Sourcing it reads nothing installed: a script sources it first and then
# installs SDL_TOOLCHAIN_PACKAGES (libsdl2-dev, dpkg-dev's dpkg-source) before
# it calls sdl_for_toolchain. Needs set -e in the caller.

source "$(dirname "${BASH_SOURCE[0]}")/packages.sh"
source "$(dirname "${BASH_SOURCE[0]}")/cache.sh"
source "$(dirname "${BASH_SOURCE[0]}")/progress.sh"

SDL_LEFT_OUT=(-DSDL_AUDIO=OFF -DSDL_JOYSTICK=OFF -DSDL_HIDAPI=OFF -DSDL_HAPTIC=OFF
    -DSDL_SENSOR=OFF -DSDL_POWER=OFF)
sdl_for_toolchain() {
    local platform=$1 sdl_version
    shift
    # The version of SDL the Linux build uses.
    if ! sdl_version=$(dpkg-query -W -f='${source:Version}' libsdl2-dev 2>/dev/null); then
        echo "FAIL: SDL2 for $platform is built from the source of this machine's libsdl2-dev, which is not installed: the script must install SDL_TOOLCHAIN_PACKAGES first"
        return 1
    fi
    sdl_prefix=$(cache_folder "sdl2-$platform-$sdl_version-display-only")
    fill_cache "SDL2 $sdl_version for $platform from Debian's source package" "$sdl_prefix" \
        install_debian_sdl "$@" "${SDL_LEFT_OUT[@]}"
}

toolchains=$(cd "$(dirname "${BASH_SOURCE[0]}")/../cmake" && pwd)
sdl_for_windows() {
    sdl_for_toolchain mingw "$toolchains/mingw-w64-x86_64.cmake" -DSDL_SHARED=ON -DSDL_STATIC=OFF \
        -DSDL_XINPUT=OFF
}
sdl_for_web() {
    sdl_for_toolchain emscripten "$toolchains/emscripten.cmake" -DSDL_SHARED=OFF -DSDL_STATIC=ON
}
# shellcheck disable=SC2034 # the sourcing script's
SDL_TOOLCHAIN_PACKAGES=("${BUILD_PACKAGES[@]}" dpkg-dev g++-mingw-w64-x86-64-posix emscripten nodejs)

# PREFIX TOOLCHAIN [SDL-CMAKE-OPTION...]: built beside PREFIX, the build's
# folders kept where it fails.
install_debian_sdl() {
    local prefix=$1 toolchain=$2
    shift 2
    local work=$prefix.build
    rm -rf "$work"
    mkdir -p "$work"
    fetch_debian_source libsdl2-dev "$work/source"
    run_logged "SDL2 for $(basename "$toolchain" .cmake): configuring" "$work/configure.log" \
        cmake -S "$work/source" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DSDL_TEST=OFF -DCMAKE_INSTALL_PREFIX="$prefix" "$@" || return 1
    run_logged "SDL2 for $(basename "$toolchain" .cmake): building" "$work/build.log" \
        cmake --build "$work/build" --parallel "$(nproc)" || return 1
    cmake --install "$work/build" >/dev/null
    rm -rf "$work"
}

build_program() {
    local dir=$1 toolchain=$2
    shift 2
    cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCORVELLASYNE_WERROR=ON \
        -DBUILD_TESTING=OFF "$@" >/dev/null
    cmake --build "$dir" --parallel "$(nproc)"
}

use_debian_runtimes_for_emcc() {
    local probe
    export EMSDK_PYTHON=/usr/bin/python3
    probe=$(mktemp -d)
    printf 'int main(void) { return 0; }\n' >"$probe/probe.c"
    if ! emcc -O2 "$probe/probe.c" -o "$probe/probe.js" >"$probe/emcc.log" 2>&1; then
        export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
        if ! emcc -O2 "$probe/probe.c" -o "$probe/probe.js" >"$probe/emcc.log" 2>&1; then
            cat "$probe/emcc.log"
            rm -rf "$probe"
            echo "FAIL: emcc does not work with $(command -v node) ($(node --version))"
            return 1
        fi
    fi
    rm -rf "$probe"
}

make_zip() {
    local dir=$1 platform=$2 version
    (cd "$dir" && cpack -G ZIP >/dev/null) || return 1
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")
    echo "$(cd "$dir" && pwd)/corvellasyne-$version-$platform.zip"
}
