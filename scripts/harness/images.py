# SPDX-License-Identifier: MIT
"""The pictures the project commits, made from the real program: the
README's pictures recorded from it in Xvfb, and the program's icon cut
from its finished picture. ImageMagick's convert makes the PNGs, the GIF
and the BMP; icoutils' icotool the Windows icon."""

import glob
import os

from apt import TEST_PACKAGES, need_packages
from processes import jobs, run, work_folder
from subcommands import add_build_dir
from top import TOP

# The main cardioid and the large bulb left of it, without the thin
# antenna, which would vanish at small sizes; a little of the blue around.
ICON_CROP = "330x330+195+75"
# The sizes are chosen here alone: the build installs, and the package test
# looks for, each folder this makes.
ICON_SIZES = [16, 32, 48, 64, 128, 256]
# The first frames with at least this many passes, side by side.
STRIP_PASSES = [1, 4, 16, 64]


def pictures(options):
    """docs/finished.png (the finished window), docs/refinement.gif (the
    passes as they come) and docs/refinement-strip.png (after 1, 4, 16 and
    64 passes), from the real program in Xvfb."""
    os.chdir(TOP)
    need_packages("to build Corvellasyne and record its pictures", TEST_PACKAGES + ["imagemagick"])
    build = options.build_dir
    run(["cmake", "-S", ".", "-B", build, "-DBUILD_TESTING=ON"])
    run(
        [
            *("cmake", "--build", build, "--parallel", str(jobs())),
            *("--target", "corvellasyne", "capture_frames"),
        ]
    )
    folder = work_folder("frames")
    run([f"{build}/tests/capture_frames", folder])
    # frame-KK.ppm, KK the passes it shows: in order by name.
    frames = sorted(glob.glob(os.path.join(glob.escape(folder), "frame-*.ppm")))
    finished = os.path.join(folder, "frame-64.ppm")

    os.makedirs("docs", exist_ok=True)
    run(["convert", finished, "docs/finished.png"])
    # Every pass the capture saw, then the finished picture held for a while.
    run(
        [
            *("convert", "-delay", "10", *frames, "-delay", "200", finished),
            *("-loop", "0", "-layers", "Optimize", "docs/refinement.gif"),
        ]
    )
    # The strip shows the middle of the window at full size, so the single
    # dots of the early passes stay visible.
    strip = [next(frame for frame in frames if _passes(frame) >= k) for k in STRIP_PASSES]
    run(
        [
            *("convert", *strip, "-crop", "320x240+160+120", "+repage"),
            *("-bordercolor", "white", "-border", "4", "+append", "docs/refinement-strip.png"),
        ]
    )
    run(["ls", "-l", "docs"])


def _passes(frame):
    return int(os.path.basename(frame).removeprefix("frame-").removesuffix(".ppm"))


def icon(_options):
    """The program's icon from its own finished picture (docs/finished.png,
    which `pictures` records from the running program): the set cropped
    square around its body, then scaled to each size a desktop's icon theme
    asks for, into packaging/icons/NxN/corvellasyne.png. The PNGs are
    committed, so building needs no image tool; run this again after the
    picture changes. It also makes the two the program carries itself,
    from the same PNGs: packaging/icons/corvellasyne.bmp, which the build
    puts into the program for its window (SDL reads BMP from memory), and
    packaging/windows/corvellasyne.ico, the Windows program's icon resource
    with every size."""
    os.chdir(TOP)
    need_packages("to make the icon", ["imagemagick", "icoutils"])
    icons = []
    for size in ICON_SIZES:
        folder = f"packaging/icons/{size}x{size}"
        os.makedirs(folder, exist_ok=True)
        icons.append(f"{folder}/corvellasyne.png")
        # No timestamps or other metadata, so the same picture gives the
        # same file.
        run(
            [
                *("convert", "docs/finished.png", "-crop", ICON_CROP, "+repage"),
                *("-filter", "Lanczos", "-resize", f"{size}x{size}", "-strip"),
                *("-define", "png:exclude-chunks=date,time", icons[-1]),
            ]
        )
    # The window's icon: one size, which the window system scales. 64 x 64
    # is sharp in a task switcher and adds 12 KiB to the program; a plain
    # 24-bit BMP, the picture having no transparency.
    window_icon = "packaging/icons/corvellasyne.bmp"
    run(["convert", "packaging/icons/64x64/corvellasyne.png", "-strip", f"BMP3:{window_icon}"])
    # Every size, smallest first; the largest (the last) kept as PNG, as
    # Windows reads it, which makes the file a third of its size with a
    # bitmap there.
    windows_icon = "packaging/windows/corvellasyne.ico"
    run(["icotool", "--create", f"--output={windows_icon}", *icons[:-1], f"--raw={icons[-1]}"])
    run(["ls", "-l", *icons, window_icon, windows_icon])


def add_subcommands(subcommands):
    command = subcommands.add(
        "pictures", pictures, "records the README's pictures in docs/ from the program in Xvfb"
    )
    add_build_dir(command, "build")
    subcommands.add("icon", icon, "makes the icons in packaging/ from docs/finished.png")
