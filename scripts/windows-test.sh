#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Corvellasyne for 64-bit Windows with mingw-w64 and checks it under
# wine, in an Xvfb with openbox of its own: the finished picture against the
# one this machine's build computes, pixel for pixel; closing the window
# during the refinement and after it; the failure lines; and the zip for
# Windows users, unpacked and run. (That the program and the zip are the same
# bytes from another build is scripts/reproducible-test.sh's to check.)
#
# SDL2 for Windows is built once from Debian's own libsdl2 source package,
# the same version as this machine's libsdl2-dev, into
# ${XDG_CACHE_HOME:-~/.cache}/corvellasyne/sdl2-mingw-VERSION-display-only,
# and reused.
#
# It stays a shell script: it runs other programs one after another (cmake,
# wine, cpack, the window checker) and reads their statuses; what needs more
# than that, finding the window and comparing its pixels, is in the test
# tools (tests/tools/check_window.cpp), and each helper returns its status
# instead of leaving it in a variable.
#
#   bash scripts/windows-test.sh
#   BUILD_DIR=folder   build the Windows program in folder and folder-portable
#                      (default build-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/toolchain-build.sh  # and scripts/packages.sh, which it needs
source scripts/checks.sh
source scripts/background.sh

# --- What it needs -----------------------------------------------------------

# The whole test list: the window checker and the desktop come from a native
# build configured with the tests.
need_packages "to build Corvellasyne for Windows and run it under wine" "${TEST_PACKAGES[@]}" \
    g++-mingw-w64-x86-64-posix wine wine64 openbox wmctrl icoutils

build=${BUILD_DIR:-build-windows}
native_build=$build-native
toolchain=$PWD/cmake/mingw-w64-x86_64.cmake
work_folder windows

# --- SDL2 for the toolchain --------------------------------------------------

sdl_for_windows

# --- The program, both ways of mapping pixels --------------------------------

echo "== mingw-w64: the program, default and portable precision, warnings as errors"
build_program "$build" "$toolchain" -DCMAKE_PREFIX_PATH="$sdl_prefix"
build_program "$build-portable" "$toolchain" -DCMAKE_PREFIX_PATH="$sdl_prefix" \
    -DCORVELLASYNE_PORTABLE_PRECISION=ON

# The C and C++ runtimes are linked in: beside system DLLs, SDL2.dll is the
# only library the program needs.
imports=$(x86_64-w64-mingw32-objdump -p "$build/corvellasyne.exe" |
    awk '/DLL Name:/ { print $3 }' | sort | tr '\n' ' ')
if grep -qiE 'libstdc|libgcc|libwinpthread' <<<"$imports" || ! grep -q 'SDL2.dll' <<<"$imports"; then
    fail "corvellasyne.exe imports $imports"
else
    pass "corvellasyne.exe imports $imports"
fi

# Its icon, every size of it, as Explorer and the taskbar read it: an icon
# group resource (wrestool is icoutils').
icon_sizes=$(wrestool --list --type=group_icon "$build/corvellasyne.exe" |
    grep -c 'type=group_icon' || true)
icons=$(wrestool --list --type=icon "$build/corvellasyne.exe" | grep -c 'type=icon' || true)
if [ "$icon_sizes" -eq 1 ] && [ "$icons" -eq "$(find packaging/icons -name '*.png' | wc -l)" ]; then
    pass "corvellasyne.exe carries its icon, $icons sizes"
else
    fail "corvellasyne.exe carries $icon_sizes icon groups and $icons icons; packaging/windows/corvellasyne.ico has $(icotool --list packaging/windows/corvellasyne.ico | wc -l)"
fi

# What the window must show, computed by this machine's own build.
echo "== native: the window checker"
cmake -S . -B "$native_build" -DBUILD_TESTING=ON >/dev/null
cmake --build "$native_build" --parallel "$(nproc)" --target check_window desktop_server
check_window=$native_build/tests/check_window

# --- An X server, a window manager and wine ----------------------------------

echo "== Xvfb, openbox and a wine prefix of this script's own"
"$native_build/tests/desktop_server" >"$work/display" 2>"$work/desktop.log" &
desktop_pid=$!
# Xvfb and openbox end with the desktop, last: wine's processes first.
on_exit end_process "$desktop_pid"
if ! wait_for_line "$work/display" "$desktop_pid" 120; then
    cat "$work/desktop.log"
    echo "FAIL: Xvfb with openbox did not start"
    exit 1
fi
DISPLAY=$(cat "$work/display")
export DISPLAY

export WINEPREFIX=$work/wineprefix
# Wine's errors only (a crash among them), not its notes on what it lacks.
export WINEDEBUG=fixme-all,warn-all
# No Mono or Gecko: nothing here needs them, and wine would offer to
# download them.
export WINEDLLOVERRIDES="mscoree,mshtml="
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
# Every wine process of this prefix, and then its wineserver, gone.
end_wine() {
    if [ -d "$WINEPREFIX" ]; then
        timeout 30 "$wineserver" -k 2>/dev/null || true
        timeout 30 "$wineserver" -w 2>/dev/null || true
    fi
}
on_exit end_wine
timeout 300 wine wineboot --init >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log"; exit 1; }
timeout 300 "$wineserver" -w

# --- Checking it -------------------------------------------------------------

program_pid=
end_program() { end_process "$program_pid"; }
on_exit end_program

# Starts the program under wine in the background, stopped after `limit`
# seconds: program_pid and its output in $work/out.
start_program() {
    local limit=$1 exe=$2
    shift 2
    timeout "$limit" env "$@" wine "$exe" >"$work/out" 2>"$work/wine.log" &
    program_pid=$!
}

# Waits for the program started last; returns its exit status.
wait_for_program() {
    local status=0
    wait "$program_pid" || status=$?
    program_pid=
    return "$status"
}

# Runs `exe` to the finished picture and closes it, then once more closing it
# during the refinement. `what` names the build in the PASS and FAIL lines.
check_windows() {
    local what=$1 exe=$2
    shift 2
    local phase status
    for phase in finished refining; do
        start_program 600 "$exe" "$@"
        if timeout 600 "$check_window" "$phase" "$DISPLAY" "$program_pid" wmctrl -c Corvellasyne; then
            if [ "$phase" = finished ]; then
                pass "$what: the finished picture equals the Linux picture in every pixel"
            fi
            status=0
            wait_for_program || status=$?
            if [ "$status" = 0 ]; then
                pass "$what: wmctrl -c closes the $phase window with status 0"
            else
                fail "$what: closing the $phase window gives status $status"
                cat "$work/wine.log"
            fi
        else
            fail "$what: the $phase window (see above)"
            end_program
            wait_for_program || true
            cat "$work/wine.log"
        fi
    done
}

# Runs `exe` with the environment given and expects status 1 and one line
# that starts with `line`, ended as Windows ends lines.
check_failure() {
    local what=$1 exe=$2 line=$3
    shift 3
    # It fails in SDL_Init or at the renderer, within seconds of starting.
    start_program 120 "$exe" "$@"
    local status=0 output
    wait_for_program || status=$?
    output=$(cat "$work/out"; echo x)
    output=${output%x}
    if [ "$status" = 1 ] && [[ $output == "$line"*$'\r\n' ]] &&
        [ "$(printf '%s' "$output" | wc -l)" = 1 ]; then
        pass "$what: status 1, \"${output%$'\r\n'}\""
    else
        fail "$what: status $status, output $(printf '%q' "$output")"
        cat "$work/wine.log"
    fi
}

# The build folder's program finds SDL2.dll in the SDL prefix.
sdl_bin=$(winepath -w "$sdl_prefix/bin" 2>/dev/null)
for variant in default portable; do
    dir=$build
    [ "$variant" = portable ] && dir=$build-portable
    echo "== wine: the $variant build"
    check_windows "$variant build" "$dir/corvellasyne.exe" WINEPATH="$sdl_bin"
    # Without wine's Direct3D SDL has no renderer for the dummy driver's window.
    check_failure "$variant build, no renderer" "$dir/corvellasyne.exe" \
        "Error in CSDL::CreateRenderer : Couldn't find matching render driver" \
        WINEPATH="$sdl_bin" SDL_VIDEODRIVER=dummy WINEDLLOVERRIDES="mscoree,mshtml=;d3d9,d3d11,d3d12="
    check_failure "$variant build, no video driver" "$dir/corvellasyne.exe" \
        "Error in CSDL::Init : " WINEPATH="$sdl_bin" SDL_VIDEODRIVER=nosuch
done

# --- The zip for Windows users, and checking it ------------------------------

echo "== the zip for Windows users"
zip=$(make_zip "$build" win64)
top=$(basename "$zip" .zip)
if check_zip "$zip" "$top/LICENSE" "$top/README.txt" "$top/SDL2.dll" \
    "$top/corvellasyne.exe"; then
    mkdir "$work/unpacked"
    (cd "$work/unpacked" && cmake -E tar xf "$zip")
    echo "== wine: the program unpacked from the zip, with nothing but what the zip holds"
    check_windows "unpacked zip" "$work/unpacked/$top/corvellasyne.exe"
fi

finish_checks Windows
