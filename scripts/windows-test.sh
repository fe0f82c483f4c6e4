#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Corvellasyne for 64-bit Windows with mingw-w64 and checks it under
# wine, in an Xvfb with openbox of its own: the finished picture against the
# one this machine's build computes, pixel for pixel; closing the window
# during the refinement and after it; the failure lines; the zip for Windows
# users, unpacked and run; and the program at 150 % and 200 % (144 and 192
# dpi): its manifest, and its window scaled by its renderer. (That the
# program and the zip are the same bytes from another build is
# scripts/reproducible-test.sh's to check.)
#
# SDL2 for Windows is built once from Debian's own libsdl2 source package,
# the same version as this machine's libsdl2-dev, into
# ${XDG_CACHE_HOME:-~/.cache}/corvellasyne/sdl2-mingw-VERSION-display-only,
# and reused.
#
# It stays a shell script: it runs other programs one after another (cmake,
# wine, cpack, the window checker) and reads their statuses; what needs more
# than that, finding the window and comparing its pixels, is in the test
# tools (tests/tools/check_window.cpp, check_frames.cpp), and each helper
# returns its status instead of leaving it in a variable. The one pixel loop
# here, in awk, takes a window that the renderer scaled back to the
# picture's 640 x 480 pixels, for check_frames to compare.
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
    g++-mingw-w64-x86-64-posix wine wine64 openbox wmctrl icoutils libxml2-utils x11-apps xxd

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

# Its manifest, which Windows reads before the program runs: resource 1 of
# type 24 (RT_MANIFEST), well-formed XML (Windows does not start a program
# whose manifest is not), declaring per-monitor DPI awareness where Windows
# looks for it, each element in its namespace, and Windows 10 and 11 as the
# systems it was written for. xmllint is libxml2-utils'.
manifest=$work/manifest.xml
wrestool --extract --raw --type=24 --name=1 "$build/corvellasyne.exe" >"$manifest" 2>/dev/null || true
# One step of a path in the manifest: the element NAME in namespace NS.
element() { printf "/*[local-name()='%s' and namespace-uri()='%s']" "$1" "$2"; }
in_manifest() { xmllint --xpath "string($1)" "$manifest" 2>/dev/null || true; }
asm=urn:schemas-microsoft-com:asm
compatibility=urn:schemas-microsoft-com:compatibility.v1
settings=$(element assembly $asm.v1)$(element application $asm.v3)$(element windowsSettings $asm.v3)
dpi_aware=$(in_manifest \
    "$settings$(element dpiAware http://schemas.microsoft.com/SMI/2005/WindowsSettings)")
dpi_awareness=$(in_manifest \
    "$settings$(element dpiAwareness http://schemas.microsoft.com/SMI/2016/WindowsSettings)")
supported_os=$(in_manifest "$(element assembly $asm.v1)$(element compatibility $compatibility)$(
    element application $compatibility)$(element supportedOS $compatibility)/@Id")
windows_10="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
manifests=$(wrestool --list --type=24 "$build/corvellasyne.exe" | grep -c -- '--name=1 ' || true)
if [ "$manifests" != 1 ]; then
    fail "corvellasyne.exe carries $manifests manifests as resource 1 of type 24 (RT_MANIFEST), not 1"
elif ! xmllint --noout "$manifest" 2>"$work/xmllint.log"; then
    fail "corvellasyne.exe's manifest is not well-formed XML: $(cat "$work/xmllint.log")"
elif [ "$dpi_aware" = true/pm ] && [ "$dpi_awareness" = "PerMonitorV2, PerMonitor" ] &&
    [ "$supported_os" = "$windows_10" ]; then
    pass "corvellasyne.exe carries its manifest: dpiAware $dpi_aware, dpiAwareness $dpi_awareness, Windows 10 and 11"
else
    fail "corvellasyne.exe's manifest says dpiAware '$dpi_aware', dpiAwareness '$dpi_awareness', supportedOS '$supported_os' (expected, each in its namespace: true/pm, 'PerMonitorV2, PerMonitor' and Windows 10's $windows_10)"
fi

# What the window must show, computed by this machine's own build.
echo "== native: the window checker"
cmake -S . -B "$native_build" -DBUILD_TESTING=ON >/dev/null
cmake --build "$native_build" --parallel "$(nproc)" --target check_window check_frames \
    desktop_server
check_window=$native_build/tests/check_window
check_frames=$native_build/tests/check_frames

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

# --- At 150 % and 200 % -------------------------------------------------------

# Windows at 150 % is 144 dpi and at 200 % 192 dpi; wine takes the system's
# dpi from LogPixels in the prefix's registry when a program starts. The
# program is aware of each monitor's scale (its manifest, and SDL's hints in
# src/screen.cpp): its window is 640 x 480 in points, 960 x 720 or 1280 x 960
# pixels, and its renderer draws the picture over all of them, nearest
# neighbour. Wine 8 shows a window's pixels on the X server as they are, so
# that is seen here: the window's size, the picture in it, and (in wined3d's
# trace) that the renderer's back buffer has the window's size and is shown
# unscaled. What wine does not show is what Windows does with a program that
# is not aware: it stretches its window as a bitmap, where wine 8 draws it
# at 640 x 480 pixels as it draws any window. So what the manifest adds to
# SDL's hints, which ask for the same awareness at start, is not seen here:
# the manifest check above stands for it, and wine's trace shows that its
# loader read the manifest's settings.

# The X window (wine's, which openbox frames) of the program started last.
program_window() {
    { wmctrl -l 2>/dev/null || true; } | awk '$NF == "Corvellasyne" { print $1; exit }'
}

# Reads an xwd capture of a window that should be width x height and show
# the finished picture scaled by the renderer, nearest neighbour; says what
# it shows, and returns 0 if it is that. A window pixel whose centre lies in
# a picture pixel must show that pixel; one whose centre lies on the edge of
# two (every third row and column at 1.5 times) may show either, as the
# renderer rounds. The picture is read back from the window pixel nearest
# each picture pixel's centre, for check_frames to compare.
scaled_picture() {
    local shot=$1 width=$2 height=$3 field
    # The header (X11/XWDFile.h): 25 big-endian numbers, then the window's
    # name, the colours and the pixels.
    read -r -a field <<<"$(od -An -N80 -tu4 --endian=big "$shot" | tr -s ' \n' ' ')"
    if [ "${#field[@]}" -lt 20 ]; then
        echo "xwd wrote no whole header"
        return 1
    fi
    if [ "${field[4]} x ${field[5]}" != "$width x $height" ]; then
        echo "the window is ${field[4]} x ${field[5]} pixels, not $width x $height"
        return 1
    fi
    # Depth 24 in 32 bits, least significant byte first, 8 bits red, green, blue.
    if [ "${field[3]} ${field[7]} ${field[11]} ${field[12]} ${field[*]:14:3}" != \
        "24 0 32 $((width * 4)) 16711680 65280 255" ]; then
        echo "xwd wrote pixels as this script does not read them: header ${field[*]}"
        return 1
    fi
    tail -c +$((field[0] + field[19] * 12 + 1)) "$shot" |
        od -An -v -tx4 --endian=little -w$((width * 4)) |
        awk -v W="$width" -v H="$height" -v w=640 -v h=480 -v frame="$work/frame.hex" '
        # The picture pixels, of n, that window pixel d of N sees: one, or
        # low[d] and high[d] on an edge.
        function sees(d, n, N, low, high,   c) {
            c = (2 * d + 1) * n
            low[d] = high[d] = int(c / (2 * N))
            if (c % (2 * N) == 0)
                low[d] = high[d] - 1
        }
        { row[NR - 1] = $0 }
        END {
            if (NR != H) {
                printf "xwd wrote %d rows, not %d\n", NR, H
                exit 1
            }
            for (x = 0; x < W; x++) sees(x, w, W, left, right)
            for (y = 0; y < H; y++) sees(y, h, H, top, bottom)
            # The window pixel nearest each picture pixel centre, as RRGGBB.
            for (j = 0; j < h; j++) {
                split(row[int((2 * j + 1) * H / (2 * h))], f, " ")
                for (i = 0; i < w; i++)
                    picture[j, i] = substr(f[int((2 * i + 1) * W / (2 * w)) + 1], 3)
            }
            for (y = 0; y < H; y++) {
                split(row[y], f, " ")
                for (x = 0; x < W; x++) {
                    shown = substr(f[x + 1], 3)
                    if (shown != picture[top[y], left[x]] && shown != picture[top[y], right[x]] &&
                        shown != picture[bottom[y], left[x]] &&
                        shown != picture[bottom[y], right[x]]) {
                        printf "window pixel (%d, %d) shows #%s, which no picture pixel under it has", x, y, shown
                        printf " (picture pixel (%d, %d) shows #%s)\n", left[x], top[y], picture[top[y], left[x]]
                        exit 1
                    }
                }
            }
            # The picture read back, as check_frames reads a frame: RGBA.
            for (j = 0; j < h; j++) {
                line = ""
                for (i = 0; i < w; i++)
                    line = line picture[j, i] "ff"
                print line >frame
            }
        }' &&
        xxd -r -p "$work/frame.hex" "$work/frame.rgba" &&
        "$check_frames" finished "$work/frame.rgba" 2>&1
}

# Watches the window of the program started last until it is width x height
# and shows the finished picture so scaled: 600 s at most, while the program
# runs, and no longer than 30 s once the window shows the same wrong pixels
# each time (the refinement changes them every 50 ms). Says what it saw last.
watch_scaled() {
    local width=$1 height=$2 shot=$work/window.xwd seen="no window named Corvellasyne"
    local window sum last="" since=$SECONDS deadline=$((SECONDS + 600))
    while [ "$SECONDS" -lt "$deadline" ] && kill -0 "$program_pid" 2>/dev/null; do
        window=$(program_window)
        if [ -n "$window" ] && xwd -silent -id "$window" >"$shot" 2>/dev/null; then
            if seen=$(scaled_picture "$shot" "$width" "$height"); then
                return 0
            fi
            sum=$(cksum <"$shot")
            if [ "$sum" != "$last" ]; then
                last=$sum
                since=$SECONDS
            elif [ $((SECONDS - since)) -ge 30 ]; then
                break
            fi
        fi
        sleep 0.5
    done
    kill -0 "$program_pid" 2>/dev/null || seen="the program ended; last seen: $seen"
    echo "$seen"
    return 1
}

# Runs the default build at `dpi`, where its window must be width x height
# pixels, `scaled` saying how each picture pixel covers them, with wined3d's
# trace; checks the window, closes it, and checks what the renderer presented.
check_scaled() {
    local dpi=$1 width=$2 height=$3 scaled=$4 seen status=0 presented failed=$failures
    local what="at $dpi dpi ($((dpi * 100 / 96)) %)"
    # A fresh start of wine, whose processes read the dpi as they start.
    end_wine
    if ! timeout 120 wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
        /d "$dpi" /f >"$work/reg.log" 2>&1; then
        fail "$what: wine reg add LogPixels failed"
        cat "$work/reg.log"
        return
    fi
    start_program 600 "$build/corvellasyne.exe" WINEPATH="$sdl_bin" \
        WINEDEBUG="$WINEDEBUG,trace+d3d,trace+actctx"
    if seen=$(watch_scaled "$width" "$height"); then
        pass "$what: a window of $width x $height pixels showing the finished picture, $scaled"
    else
        fail "$what: $seen"
    fi
    wmctrl -c Corvellasyne 2>/dev/null || end_program
    wait_for_program || status=$?
    if [ "$status" != 0 ]; then
        fail "$what: closing the window gives status $status"
    fi
    # Each presentation, as wined3d traces it: the back buffer's rectangle,
    # then the window's.
    presented=$({ grep -o 'swapchain_blit .*src_rect.*' "$work/wine.log" || true; } |
        sed 's/.*\(src_rect.*\)\.$/\1/' | sort -u)
    if [ "$presented" = "src_rect (0,0)-($width,$height), dst_rect (0,0)-($width,$height)" ]; then
        pass "$what: the renderer draws into $width x $height pixels, shown unscaled (wined3d's trace)"
    else
        fail "$what: wined3d presented ${presented:-nothing it traced as wine 8 does}, not $width x $height pixels unscaled"
    fi
    if [ "$failures" != "$failed" ]; then
        grep -v ':trace:' "$work/wine.log" | tail -n 20
    fi
}

echo "== wine at 96, 144 and 192 dpi, on a screen that holds the window at 192"
# The desktop above is 1024 x 768, smaller than the window at 192 dpi, which
# openbox or wine would shrink to fit: these run on one of 1920 x 1200, with
# openbox too. Wine's processes, which read the screen's size once, go first.
end_wine
mkdir "$work/large"
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp -br -noreset \
    3>"$work/large/display" >"$work/large/xvfb.log" 2>&1 &
large_xvfb=$!
on_exit end_process "$large_xvfb"
if ! wait_for_line "$work/large/display" "$large_xvfb" 120; then
    cat "$work/large/xvfb.log"
    echo "FAIL: the 1920 x 1200 Xvfb did not start"
    exit 1
fi
DISPLAY=:$(cat "$work/large/display")
# openbox with its defaults, not the settings of whoever runs this; it runs
# its startup command once it manages the screen.
echo '<openbox_config xmlns="http://openbox.org/3.4/rc"/>' >"$work/large/rc.xml"
openbox --sm-disable --config-file "$work/large/rc.xml" \
    --startup "touch $(printf '%q' "$work/large/openbox-started")" >"$work/large/openbox.log" 2>&1 &
large_openbox=$!
on_exit end_process "$large_openbox"
# Wine's processes end before the desktop they show on.
on_exit end_wine
for _ in $(seq 1200); do
    if [ -e "$work/large/openbox-started" ] || ! kill -0 "$large_openbox" 2>/dev/null; then
        break
    fi
    sleep 0.1
done
if [ ! -e "$work/large/openbox-started" ]; then
    cat "$work/large/openbox.log"
    echo "FAIL: openbox did not start on the 1920 x 1200 Xvfb"
    exit 1
fi
check_scaled 96 640 480 "pixel for pixel"
# Wine's loader, as Windows' does, took the manifest from the program as it
# started and read its DPI settings (its trace of activation contexts).
settings_read=$({ grep -o 'parse_settings_elem got L"dpiAware[a-zA-Z]*" L"[^"]*"' "$work/wine.log" ||
    true; } | sed 's/.*got //' | sort -u | tr '\n' ' ')
if [ "$settings_read" = 'L"dpiAware" L"true/pm" L"dpiAwareness" L"PerMonitorV2, PerMonitor" ' ]; then
    pass "wine's loader reads the manifest's dpiAware and dpiAwareness as the program starts"
else
    fail "wine's loader read ${settings_read:-no DPI setting} from the program's manifest (its actctx trace)"
fi
check_scaled 144 960 720 "each pixel 1 or 2 window pixels wide and high, nearest neighbour"
check_scaled 192 1280 960 "each pixel an exact 2 x 2 block"

finish_checks Windows
