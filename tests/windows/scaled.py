# SPDX-License-Identifier: MIT
"""Windows.Scaled.*Dpi: the program at 100 %, 150 % and 200 %.

Windows at 150 % is 144 dpi and at 200 % 192 dpi; wine takes the system's
dpi from LogPixels in the prefix's registry when a program starts. The
program is aware of each monitor's scale (its manifest, and SDL's hints in
src/screen.cpp): its window is 640 x 480 in points, 960 x 720 or 1280 x 960
pixels, and its renderer draws the picture over all of them, nearest
neighbour. Wine 8 shows a window's pixels on the X server as they are, so
that is seen here: the window's size, the picture in it, and (in wined3d's
trace) that the renderer's back buffer has the window's size and is shown
unscaled. What wine does not show is what Windows does with a program that
is not aware: it stretches its window as a bitmap, where wine 8 draws it
at 640 x 480 pixels as it draws any window. So what the manifest adds to
SDL's hints, which ask for the same awareness at start, is not seen here:
Windows.Program.Manifest stands for it, and at 96 dpi wine's trace shows
that its loader read the manifest's settings.

    windows-check scaled 96|144|192 --program EXE --sdl FOLDER ..."""

import hashlib
import os
import re
import time

from processes import run, succeeds
from report import Checks, note
from wine import (
    WINEDEBUG,
    add_run_options,
    parse,
    skip_unless_wine_runs,
    start_desktop,
    wine_of_its_own,
)
from xwd import Unreadable, read_xwd

# The picture's size, in its own pixels.
PICTURE = (640, 480)
# Each dpi: the window's size in pixels, and how each picture pixel covers them.
CASES = {
    96: ((640, 480), "pixel for pixel"),
    144: ((960, 720), "each pixel 1 or 2 window pixels wide and high, nearest neighbour"),
    192: ((1280, 960), "each pixel an exact 2 x 2 block"),
}
# The desktop_server's screen of 1024 x 768 is smaller than the window at
# 192 dpi, which openbox or wine would shrink to fit: these run on one of
# 1920 x 1200.
LARGE_SCREEN = ["-screen", "0", "1920x1200x24"]


def main(arguments):
    def add_options(parser):
        parser.add_argument("dpi", type=int, choices=sorted(CASES))
        add_run_options(parser, named=False)

    options = parse(arguments, "scaled", add_options)
    skip_unless_wine_runs(options, {"xwd": "x11-apps"})
    wine = wine_of_its_own(options, start_desktop(options.tools, LARGE_SCREEN))
    checks = Checks("Windows")
    check_scaled(checks, wine, options, options.dpi)
    checks.finish()


def check_scaled(checks, wine, options, dpi):
    """Runs the program at `dpi` with wined3d's trace; checks the window,
    closes it, and checks what the renderer presented."""
    (width, height), scaled = CASES[dpi]
    what = f"at {dpi} dpi ({dpi * 100 // 96} %)"
    failed = checks.failures
    key = "HKCU\\Control Panel\\Desktop"
    registry = ["reg", "add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f"]
    if wine.command(registry, 120) != 0:
        checks.failed(f"{what}: wine reg add LogPixels failed")
        note(wine.log_text())
        return
    # Started after the registry has the dpi: wine's processes read it as they start.
    program = wine.start(
        [options.program],
        600,
        WINEPATH=wine.windows_path(options.sdl),
        WINEDEBUG=f"{WINEDEBUG},trace+d3d,trace+actctx",
    )
    shown, seen = watch_scaled(wine, program, options, width, height)
    checks.check(
        shown,
        f"{what}: a window of {width} x {height} pixels showing the finished picture, {scaled}",
        f"{what}: {seen}",
    )
    if not succeeds(["wmctrl", "-c", "Corvellasyne"], env=wine.environment):
        program.end()
    status = program.finish()
    if status != 0:
        checks.failed(f"{what}: closing the window gives status {status}")
    log = wine.log_text()
    check_presented(checks, what, log, width, height)
    if dpi == 96:
        check_manifest_read(checks, log)
    if checks.failures != failed:
        note("\n".join([line for line in log.splitlines() if ":trace:" not in line][-20:]))


def check_presented(checks, what, log, width, height):
    """Each presentation, as wined3d traces it in `log`: the back buffer's
    rectangle, then the window's, both the window's size."""
    presented = set()
    for found in re.finditer(r"swapchain_blit .*src_rect.*", log):
        rectangles = re.fullmatch(r".*(src_rect.*)\.", found.group(0))
        presented.add(rectangles.group(1) if rectangles else found.group(0))
    presented = "\n".join(sorted(presented))
    checks.check(
        presented == f"src_rect (0,0)-({width},{height}), dst_rect (0,0)-({width},{height})",
        f"{what}: the renderer draws into {width} x {height} pixels, shown unscaled"
        " (wined3d's trace)",
        f"{what}: wined3d presented {presented or 'nothing it traced as wine 8 does'},"
        f" not {width} x {height} pixels unscaled",
    )


def check_manifest_read(checks, log):
    """Wine's loader, as Windows' does, took the manifest from the program
    as it started and read its DPI settings (its trace of activation
    contexts, in `log`)."""
    settings = re.findall(r'parse_settings_elem got (L"dpiAware[a-zA-Z]*" L"[^"]*")', log)
    read = " ".join(sorted(set(settings)))
    checks.check(
        read == 'L"dpiAware" L"true/pm" L"dpiAwareness" L"PerMonitorV2, PerMonitor"',
        "wine's loader reads the manifest's dpiAware and dpiAwareness as the program starts",
        f"wine's loader read {read or 'no DPI setting'} from the program's manifest"
        " (its actctx trace)",
    )


def program_window(wine):
    """The X window (wine's, which openbox frames) of the program, or None."""
    listed = run(
        ["wmctrl", "-l"], env=wine.environment, check=False, capture_output=True, text=True
    ).stdout
    for line in listed.splitlines():
        words = line.split()
        if words and words[-1] == "Corvellasyne":
            return words[0]
    return None


def watch_scaled(wine, program, options, width, height):
    """Watches the window of `program` until it is width x height and shows
    the finished picture so scaled: 600 s at most, while the program runs,
    and no longer than 30 s once the window shows the same wrong pixels each
    time (the refinement changes them every 50 ms). (Whether it did, what it
    saw last.)"""
    seen = "no window named Corvellasyne"
    last = None
    since = time.monotonic()
    deadline = since + 600
    while time.monotonic() < deadline and program.running():
        window = program_window(wine)
        capture = None
        if window:
            shot = run(
                ["xwd", "-silent", "-id", window],
                env=wine.environment,
                check=False,
                capture_output=True,
            )
            capture = shot.stdout if shot.returncode == 0 else None
        if capture is not None:
            shown, seen = scaled_picture(capture, width, height, options.tools, wine.folder)
            if shown:
                return True, seen
            digest = hashlib.sha256(capture).digest()
            if digest != last:
                last = digest
                since = time.monotonic()
            elif time.monotonic() - since >= 30:
                break
        time.sleep(0.5)
    if not program.running():
        seen = f"the program ended; last seen: {seen}"
    return False, seen


def sees(window_pixel, picture_pixels, window_pixels):
    """The picture pixels, of `picture_pixels`, that the window pixel at
    `window_pixel` of `window_pixels` may show: the one under its centre,
    and where its centre lies on the edge of two, the one before as well."""
    centre = (2 * window_pixel + 1) * picture_pixels
    high = centre // (2 * window_pixels)
    low = high - 1 if centre % (2 * window_pixels) == 0 else high
    return low, high


def scaled_picture(capture, width, height, tools, folder):
    """Reads an xwd capture of a window that should be width x height and
    show the finished picture scaled by the renderer, nearest neighbour:
    (whether it is that, what it shows). A window pixel whose centre lies in
    a picture pixel must show that pixel; one whose centre lies on the edge
    of two (every third row and column at 1.5 times) may show either, as
    the renderer rounds. The picture is read back from the window pixel
    nearest each picture pixel's centre, for check_frames to compare."""
    try:
        shown_width, shown_height, rows = read_xwd(capture)
    except Unreadable as unreadable:
        return False, str(unreadable)
    if (shown_width, shown_height) != (width, height):
        return False, f"the window is {shown_width} x {shown_height} pixels, not {width} x {height}"
    if len(rows) != height or any(len(row) != width for row in rows):
        whole = sum(len(row) == width for row in rows)
        return False, f"xwd wrote {whole} whole rows of {len(rows)}, not {height}"
    w, h = PICTURE
    picture = [
        [rows[(2 * j + 1) * height // (2 * h)][(2 * i + 1) * width // (2 * w)] for i in range(w)]
        for j in range(h)
    ]
    columns = [sees(x, w, width) for x in range(width)]
    for y, row in enumerate(rows):
        top, bottom = sees(y, h, height)
        # Most rows show exactly the pixel under each centre: one comparison.
        if row == [picture[bottom][right] for _, right in columns]:
            continue
        for x, (left, right) in enumerate(columns):
            if row[x] not in (
                picture[top][left],
                picture[top][right],
                picture[bottom][left],
                picture[bottom][right],
            ):
                return False, (
                    f"window pixel ({x}, {y}) shows #{row[x]:06x}, which no picture"
                    f" pixel under it has (picture pixel ({left}, {top}) shows"
                    f" #{picture[top][left]:06x})"
                )
    # The picture read back, as check_frames reads a frame: RGBA.
    frame = os.path.join(folder, "frame.rgba")
    with open(frame, "wb") as file:
        file.write(
            bytes(
                channel
                for line in picture
                for pixel in line
                for channel in (pixel >> 16, pixel >> 8 & 0xFF, pixel & 0xFF, 0xFF)
            )
        )
    compared = run(
        [os.path.join(tools, "check_frames"), "finished", frame],
        check=False,
        capture_output=True,
        text=True,
    )
    return compared.returncode == 0, (compared.stdout + compared.stderr).strip()
