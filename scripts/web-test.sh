#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# shellcheck source-path=SCRIPTDIR/.. # it sources its helpers from the top of the tree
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
# and the zip for web servers, unpacked and served. The checks of the page
# and their cases are tests/web/check_page.js's table; this script builds
# what they open and serves it.
#
# SDL2 for Emscripten is built once from Debian's own libsdl2 source package,
# the same version as this machine's libsdl2-dev, into
# ${XDG_CACHE_HOME:-~/.cache}/corvellasyne/sdl2-emscripten-VERSION-display-only,
# and puppeteer-core is installed from npm beside it; both are reused.
#
#   bash scripts/web-test.sh
#   BUILD_DIR=folder   build the web program in folder and folder-portable
#                      (default build-web), the frame checker in folder-native
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
source scripts/checks.sh
source scripts/background.sh

# --- What it needs -----------------------------------------------------------

# Installed before anything installed is read, on a fresh machine too.
# The native build only runs the frame checker: no X server, no desktop.
need_packages "to build Corvellasyne for the web and check it in Chromium and Firefox" \
    "${BUILD_PACKAGES[@]}" libgtest-dev dpkg-dev emscripten chromium firefox-esr nodejs
# NodeSource's nodejs brings an npm of its own, and Debian's npm package
# conflicts with it: Debian's only where there is no npm at all.
if ! command -v npm >/dev/null 2>&1; then
    need_packages "to install puppeteer-core" npm
fi
# Once libsdl2-dev is there: sourcing it reads the installed SDL's version.
source scripts/toolchain-build.sh

build=$(realpath -m "${BUILD_DIR:-build-web}")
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
web_sdl=(-DSDL2_DIR="$sdl_prefix/lib/cmake/SDL2")
build_program "$build" "$toolchain" "${web_sdl[@]}"
build_program "$build-portable" "$toolchain" "${web_sdl[@]}" -DCORVELLASYNE_PORTABLE_PRECISION=ON
for file in corvellasyne.wasm corvellasyne.js; do
    echo "$file: $(($(stat -c %s "$build/$file") / 1024)) KB," \
        "$(($(gzip -9c "$build/$file" | wc -c) / 1024)) KB gzipped"
done

# What the canvas must show, computed by this machine's own build.
echo "== native: the frame checker"
cmake -S . -B "$native_build" -DBUILD_TESTING=ON -DCORVELLASYNE_UNIT_TESTS_ONLY=ON >/dev/null
cmake --build "$native_build" --parallel "$(nproc)" --target check_frames

# --- The zip for web servers -------------------------------------------------

echo "== the zip for web servers"
zip=$(make_zip "$build" web)
top=$(basename "$zip" .zip)
mkdir "$work/unpacked"
if check_zip "$zip" "$top/LICENSE" "$top/corvellasyne.js" "$top/corvellasyne.wasm" \
    "$top/corvellasyne.png" "$top/index.html"; then
    (cd "$work/unpacked" && cmake -E tar xf "$zip")
fi

# --- A web server of the script's own ----------------------------------------

# What tests/web/check_page.js opens: both builds, the default one without
# its .wasm for the failed request, and the zip unpacked.
mkdir "$work/site" "$work/site/nowasm"
ln -s "$build" "$work/site/default"
ln -s "$build-portable" "$work/site/portable"
for file in corvellasyne.html corvellasyne.js corvellasyne.png; do
    ln -s "$build/$file" "$work/site/nowasm/$file"
done
ln -s "$work/unpacked/$top" "$work/site/zip"

echo "== a web server on 127.0.0.1"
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

# In the background, so that the cleanup can end the checks (and their
# browser) whenever the script ends. They print their own PASS and FAIL
# lines; their status is how many failed.
page_checks=
end_page_checks() { end_process "$page_checks"; }
on_exit end_page_checks
node tests/web/check_page.js checks "$address" "$build/corvellasyne.html" \
    "$native_build/tests/check_frames" "$work" &
page_checks=$!
status=0
wait "$page_checks" || status=$?
page_checks=
if [ "$status" -gt 100 ]; then
    fail "the page checks ended with status $status"
else
    failures=$((failures + status))
fi

finish_checks web
