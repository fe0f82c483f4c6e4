#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Corvellasyne for web browsers with Debian's Emscripten and checks it
# in Debian's Chromium, headless, driven by puppeteer-core, the page served on
# 127.0.0.1 by a server of this script's own: the finished canvas against the
# picture this machine's build computes, pixel for pixel, and the frames on
# the way, each the first passes of the refinement, for both ways of mapping
# pixels; the failure line and the exit status on the page when WebGL is
# withheld; and the zip for web servers, unpacked and served.
#
# SDL2 for Emscripten is built once from Debian's own libsdl2 source package,
# the same version as this machine's libsdl2-dev, into
# ${XDG_CACHE_HOME:-~/.cache}/corvellasyne/sdl2-emscripten-VERSION, and
# puppeteer-core is installed from npm beside it; both are reused.
#
#   bash scripts/web-test.sh
#   BUILD_DIR=folder   build the web program in folder and folder-portable
#                      (default build-web)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/toolchain-build.sh  # and scripts/packages.sh, which it needs
source scripts/checks.sh
source scripts/background.sh

# --- What it needs -----------------------------------------------------------

# The native build only runs the picture checker: no X server, no desktop.
need_packages "to build Corvellasyne for the web and check it in Chromium" "${BUILD_PACKAGES[@]}" \
    libgtest-dev dpkg-dev emscripten chromium nodejs
# NodeSource's nodejs brings an npm of its own, and Debian's npm package
# conflicts with it: Debian's only where there is no npm at all.
if ! command -v npm >/dev/null 2>&1; then
    need_packages "to install puppeteer-core" npm
fi

build=${BUILD_DIR:-build-web}
native_build=$build-native
toolchain=$PWD/cmake/emscripten.cmake
puppeteer_version=24.10.0
work_folder web

# Emscripten's JavaScript tools need Debian's node modules (acorn); with a
# node of another origin first on PATH they are found only through NODE_PATH.
emcc_works() {
    printf 'int main(void) { return 0; }\n' >"$work/probe.c"
    emcc -O2 "$work/probe.c" -o "$work/probe.js" >"$work/emcc.log" 2>&1
}
if ! emcc_works; then
    export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
    if ! emcc_works; then
        cat "$work/emcc.log"
        echo "FAIL: emcc does not work with $(command -v node) ($(node --version))"
        exit 1
    fi
fi

# puppeteer-core, never a browser of its own.
export PUPPETEER_SKIP_DOWNLOAD=1
install_puppeteer() {
    npm install --prefix "$1" --no-audit --no-fund --loglevel=error \
        "puppeteer-core@$puppeteer_version" >/dev/null
}
puppeteer=$(cache_folder "puppeteer-core-$puppeteer_version")
fill_cache "puppeteer-core $puppeteer_version from npm" "$puppeteer" install_puppeteer
export NODE_PATH=$puppeteer/node_modules${NODE_PATH:+:$NODE_PATH}

# --- SDL2 for the toolchain --------------------------------------------------

sdl_for_toolchain emscripten "$toolchain" -DSDL_SHARED=OFF -DSDL_STATIC=ON

# --- The program, both ways of mapping pixels --------------------------------

echo "== Emscripten: the program, default and portable precision, warnings as errors"
sdl_package=-DSDL2_DIR=$sdl_prefix/lib/cmake/SDL2
build_program "$build" "$toolchain" "$sdl_package"
build_program "$build-portable" "$toolchain" "$sdl_package" -DCORVELLASYNE_PORTABLE_PRECISION=ON
for file in corvellasyne.wasm corvellasyne.js; do
    echo "$file: $(($(stat -c %s "$build/$file") / 1024)) KB," \
        "$(($(gzip -9c "$build/$file" | wc -c) / 1024)) KB gzipped"
done

# What the canvas must show, computed by this machine's own build.
echo "== native: the frame checker"
cmake -S . -B "$native_build" -DBUILD_TESTING=ON -DCORVELLASYNE_UNIT_TESTS_ONLY=ON >/dev/null
cmake --build "$native_build" --parallel "$(nproc)" --target check_frames
check_frames=$native_build/tests/check_frames

# --- A web server of the script's own ----------------------------------------

echo "== a web server on 127.0.0.1"
mkdir "$work/site"
ln -s "$PWD/$build" "$work/site/default"
ln -s "$PWD/$build-portable" "$work/site/portable"
node tests/web/serve.js "$work/site" >"$work/server" 2>"$work/server.log" &
server_pid=$!
on_exit end_process "$server_pid"
if ! wait_for_line "$work/server" "$server_pid" 60; then
    cat "$work/server.log"
    echo "FAIL: the web server did not start"
    exit 1
fi
address=$(head -n 1 "$work/server")
echo "serving $work/site at $address"

# --- Checking it -------------------------------------------------------------

# The page checker closes its Chromium when it is told to end.
page_pid=
end_page_checker() { end_process "$page_pid"; }
on_exit end_page_checker

# Runs the page checker in the background, so that the cleanup can end it
# (and its Chromium) whenever the script ends; its status goes into `status`.
check_page() {
    node tests/web/check_page.js "$@" >"$work/page.out" 2>"$work/page.log" &
    page_pid=$!
    status=0
    wait "$page_pid" || status=$?
    page_pid=
    cat "$work/page.out"
}

# Opens the page at `url` and checks its refinement and its finished canvas.
# `what` names the build in the PASS and FAIL lines.
check_refinement() {
    local what=$1 url=$2
    local frames=$work/frames-$what
    rm -rf "$frames"
    mkdir -p "$frames"
    check_page run "$url" "$frames"
    if [ "$status" != 0 ]; then
        fail "$what: the page in Chromium (see above)"
        cat "$work/page.log"
        return
    fi
    if "$check_frames" finished "$frames/finished.rgba"; then
        pass "$what: the finished canvas equals the native picture in every pixel"
    else
        fail "$what: the finished canvas"
    fi
    if "$check_frames" refining "$frames"/refining-*.rgba; then
        pass "$what: the canvas shows the refinement pass by pass"
    else
        fail "$what: the canvas during the refinement"
    fi
}

for variant in default portable; do
    echo "== Chromium: the $variant build"
    check_refinement "$variant build" "${address}$variant/corvellasyne.html"
done

echo "== Chromium without WebGL: the failure line on the page"
check_page nowebgl "${address}default/corvellasyne.html"
expected_line="Error in CSDL::CreateRenderer : "
if [ "$status" = 0 ] && grep -qx 'status 1' "$work/page.out" &&
    [ "$(sed -n 2p "$work/page.out")" != "${expected_line}" ] &&
    [[ $(sed -n 2p "$work/page.out") == "$expected_line"* ]]; then
    pass "without WebGL: status 1 and \"$(sed -n 2p "$work/page.out")\" on the page"
else
    fail "without WebGL the page shows the above"
    cat "$work/page.log"
fi

# --- The zip for web servers, and checking it --------------------------------

echo "== the zip for web servers"
zip=$(make_zip "$build" web)
top=$(basename "$zip" .zip)
if check_zip "$zip" "$top/LICENSE" "$top/corvellasyne.js" "$top/corvellasyne.wasm" \
    "$top/index.html"; then
    mkdir "$work/unpacked"
    (cd "$work/unpacked" && cmake -E tar xf "$zip")
    ln -s "$work/unpacked/$top" "$work/site/zip"
    echo "== Chromium: the page unpacked from the zip, served as a folder"
    check_refinement "unpacked zip" "${address}zip/"
fi

finish_checks web
