#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Corvellasyne for web browsers with Debian's Emscripten and checks its
# page in Debian's Chromium and Firefox ESR, both headless, driven by
# puppeteer-core, the page served on 127.0.0.1 by a server of this script's
# own: the finished canvas against the picture this machine's build
# computes, pixel for pixel, and the frames on the way, each the first passes
# of the refinement, for both ways of mapping pixels, with WebGL and without;
# the status line from the page's first byte to its end, and its words when
# the .wasm is missing or the page is opened from a file; the wheel and the
# keys left to the page; a phone's narrow screen and a screen of two device
# pixels to a CSS pixel; the canvas's accessible name and a clean console;
# and the zip for web servers, unpacked and served.
#
# SDL2 for Emscripten is built once from Debian's own libsdl2 source package,
# the same version as this machine's libsdl2-dev, into
# ${XDG_CACHE_HOME:-~/.cache}/corvellasyne/sdl2-emscripten-VERSION-display-only,
# and puppeteer-core is installed from npm beside it; both are reused.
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
need_packages "to build Corvellasyne for the web and check it in Chromium and Firefox" \
    "${BUILD_PACKAGES[@]}" libgtest-dev dpkg-dev emscripten chromium firefox-esr nodejs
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

# Emscripten's tools on Debian's python3 and node modules, whatever python3
# and node come first on PATH.
use_debian_runtimes_for_emcc

# puppeteer-core, never a browser of its own.
export PUPPETEER_SKIP_DOWNLOAD=1
install_puppeteer() {
    run_logged "npm: puppeteer-core $puppeteer_version" "$work/npm.log" \
        npm install --prefix "$1" --no-audit --no-fund --loglevel=error \
        "puppeteer-core@$puppeteer_version"
}
puppeteer=$(cache_folder "puppeteer-core-$puppeteer_version")
fill_cache "puppeteer-core $puppeteer_version from npm" "$puppeteer" install_puppeteer
export NODE_PATH=$puppeteer/node_modules${NODE_PATH:+:$NODE_PATH}

# --- SDL2 for the toolchain --------------------------------------------------

sdl_for_web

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

browsers=(chromium firefox)

# The page checker closes its browser when it is told to end.
page_pid=
end_page_checker() { end_process "$page_pid"; }
on_exit end_page_checker

# Runs the page checker (tests/web/check_page.js BROWSER MODE ...) in the
# background, so that the cleanup can end it (and its browser) whenever the
# script ends; prints what it printed, and its log where it failed. Its
# status is the checker's.
check_page() {
    local status=0
    node tests/web/check_page.js "$@" >"$work/page.out" 2>"$work/page.log" &
    page_pid=$!
    wait "$page_pid" || status=$?
    page_pid=
    cat "$work/page.out"
    if [ "$status" != 0 ]; then
        cat "$work/page.log" >&2
    fi
    return "$status"
}

# Opens the page at `url` in `browser` and checks its refinement, its
# finished canvas and its status line. `what` names the case in the PASS and
# FAIL lines; further arguments go to the checker.
check_refinement() {
    local browser=$1 what=$2 url=$3
    shift 3
    local frames=$work/frames-$browser-${what// /-}
    rm -rf "$frames"
    mkdir -p "$frames"
    if check_page "$browser" run "$url" "$frames" "$@"; then
        pass "$browser, $what: finished, said so, and nothing amiss in the console ($(
            sed -n 's/^drawn with //p' "$work/page.out"))"
    else
        fail "$browser, $what: the page (see above)"
    fi
    # The canvas as far as the checker got.
    if [ ! -f "$frames/finished.rgba" ]; then
        fail "$browser, $what: no finished canvas"
    elif "$check_frames" finished "$frames/finished.rgba"; then
        pass "$browser, $what: the finished canvas equals the native picture in every pixel"
    else
        fail "$browser, $what: the finished canvas"
    fi
    if "$check_frames" refining "$frames"/refining-*.rgba; then
        pass "$browser, $what: the canvas shows the refinement pass by pass"
    else
        fail "$browser, $what: the canvas during the refinement"
    fi
}

# The status line's last state and words for the page at `url` in `browser`
# must be `state`, with each further argument among its words.
check_final_state() {
    local browser=$1 what=$2 url=$3 state=$4 words
    shift 4
    if ! check_page "$browser" state "$url" >/dev/null; then
        fail "$browser, $what: the status line (see above)"
        return
    fi
    words=$(sed -n '2,$p' "$work/page.out")
    if [ "$(head -n 1 "$work/page.out")" != "$state" ]; then
        fail "$browser, $what: the status line says $(head -n 1 "$work/page.out"): $words"
        return
    fi
    local word
    for word in "$@"; do
        if [[ $words != *"$word"* ]]; then
            fail "$browser, $what: the status line does not say \"$word\": $words"
            return
        fi
    done
    pass "$browser, $what: the status line says $state: ${words//$'\n'/ }"
}

# The build's folder without its .wasm, for the failed request.
mkdir "$work/site/nowasm"
for file in corvellasyne.html corvellasyne.js corvellasyne.png; do
    ln -s "$PWD/$build/$file" "$work/site/nowasm/$file"
done

for browser in "${browsers[@]}"; do
    for variant in default portable; do
        echo "== $browser: the $variant build"
        check_refinement "$browser" "$variant build" "${address}$variant/corvellasyne.html"
    done
    if [ "$browser" = chromium ]; then
        # Headless Firefox has no WebGL: its runs above are without.
        echo "== chromium without WebGL: SDL's software renderer"
        check_refinement chromium "without WebGL" "${address}default/corvellasyne.html" no-webgl
    fi

    echo "== $browser: the page before its scripts, the canvas's name, the icon"
    if check_page "$browser" page "${address}default/corvellasyne.html"; then
        pass "$browser: \"Loading…\" in a live region before any script, the canvas named, the icon"
    else
        fail "$browser: the page before its scripts, the canvas's name or the icon"
    fi

    echo "== $browser: the status line when things go wrong"
    check_final_state "$browser" "a missing .wasm" "${address}nowasm/corvellasyne.html" failed \
        404 "${address}nowasm/corvellasyne.wasm"
    if [ "$browser" = chromium ]; then
        check_final_state chromium "opened from a file" "file://$PWD/$build/corvellasyne.html" \
            failed "opened from a file" "python3 -m http.server"
    else
        check_final_state firefox "opened from a file" "file://$PWD/$build/corvellasyne.html" \
            finished
    fi

    echo "== $browser: the wheel and the keys are the page's"
    if check_page "$browser" input "${address}default/corvellasyne.html"; then
        pass "$browser: the wheel over the canvas scrolls the page, a key reaches it"
    else
        fail "$browser: the page's wheel or keys"
    fi

    echo "== $browser: a phone's screen, and two device pixels to a CSS pixel"
    mkdir -p "$work/screens-$browser"
    if ! check_page "$browser" screens "${address}default/corvellasyne.html" "$work/screens-$browser"; then
        fail "$browser: the canvas on a phone or at a device pixel ratio of 2"
    elif "$check_frames" finished "$work/screens-$browser/finished.rgba"; then
        pass "$browser: fits a phone with its shape; at ratio 2 crisp and the native picture"
    else
        fail "$browser: at a device pixel ratio of 2 the canvas is not the native picture"
    fi
done

# --- The zip for web servers, and checking it --------------------------------

echo "== the zip for web servers"
zip=$(make_zip "$build" web)
top=$(basename "$zip" .zip)
if check_zip "$zip" "$top/LICENSE" "$top/corvellasyne.js" "$top/corvellasyne.wasm" \
    "$top/corvellasyne.png" "$top/index.html"; then
    mkdir "$work/unpacked"
    (cd "$work/unpacked" && cmake -E tar xf "$zip")
    ln -s "$work/unpacked/$top" "$work/site/zip"
    for browser in "${browsers[@]}"; do
        echo "== $browser: the page unpacked from the zip, served as a folder"
        check_refinement "$browser" "unpacked zip" "${address}zip/"
    done
fi

finish_checks web
