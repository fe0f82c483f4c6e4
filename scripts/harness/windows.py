# SPDX-License-Identifier: MIT
"""Corvellasyne for 64-bit Windows, built with mingw-w64 and checked under
wine, in an Xvfb with openbox of each check's own: the finished picture
against the one this machine's build computes, pixel for pixel; closing the
window during the refinement and after it; the failure lines; the zip for
Windows users, unpacked and run; and the program at 150 % and 200 % (144
and 192 dpi): its manifest, and its window scaled by its renderer. (That
the program and the zip are the same bytes from another build is the
reproducibility check's.)

    python3 scripts/harness windows-test
    BUILD_DIR=folder   the Windows program in folder and folder-portable,
                       the host's test tools in folder-native
                       (default build-windows, under the source tree)

What is left here is what comes before CMake can take over: SDL2 for
Windows (built once from Debian's own libsdl2 source package, the version
of this machine's libsdl2-dev, into the cache), and this machine's own
build of the tools the checks compare with (check_window, check_frames)
and run on (desktop_server). The rest is cmake/presets/windows.json's
workflows, default and portable precision: the build, the zip (its package
step) and the checks, CTest tests of the Windows build (tests/windows),
which CTest runs through the build's emulator, wine. Each check is a
module of tests/windows, run by windows-check."""

import importlib
import os
import re
import sys

from apt import TEST_PACKAGES, need_packages
from processes import jobs, run, start
from report import Failure, Steps, note
from toolchain import sdl_for_windows
from top import TOP

# Beside the tests' whole list (the native build of the tools is configured
# with the tests): the cross compiler, wine, and what the checks read the
# program and its window with: openbox and wmctrl, icoutils' wrestool and
# icotool, and x11-apps' xwd.
WINDOWS_PACKAGES = TEST_PACKAGES + (
    "g++-mingw-w64-x86-64-posix wine wine64 openbox wmctrl icoutils x11-apps".split()
)
# What the checks take from a native build of the tests.
HOST_TOOLS = ["check_window", "check_frames", "desktop_server"]

# The workflows of cmake/presets/windows.json, and the folder of each, named
# after BUILD_DIR.
WORKFLOWS = {"windows": "", "windows-portable": "-portable"}

CHECKS = os.path.join(TOP, "tests", "windows")


def windows_test(_options):
    """python3 scripts/harness windows-test"""
    need_packages("to build Corvellasyne for Windows and run it under wine", WINDOWS_PACKAGES)
    build = os.path.join(TOP, os.environ.get("BUILD_DIR") or "build-windows")
    # As nproc counts them: the processors this process may run on.
    parallel = str(jobs())
    steps = Steps()
    steps.begin("SDL2 for mingw-w64")
    sdl_prefix = sdl_for_windows()

    steps.begin("native: the window checker, the frame checker and the desktop")
    native = f"{build}-native"
    run(["cmake", "-S", TOP, "-B", native, "-DBUILD_TESTING=ON"], quiet=True)
    run(["cmake", "--build", native, "--parallel", parallel, "--target", *HOST_TOOLS], quiet=True)

    # What the presets read from the environment (docs/windows.md), and the
    # number of jobs, which they leave to the machine.
    os.environ.update(
        CORVELLASYNE_WINDOWS_BUILD=build,
        CORVELLASYNE_WINDOWS_SDL2=sdl_prefix,
        CORVELLASYNE_HOST_TOOLS=os.path.join(native, "tests"),
    )
    os.environ.setdefault("CMAKE_BUILD_PARALLEL_LEVEL", parallel)
    os.environ.setdefault("CTEST_PARALLEL_LEVEL", parallel)
    failed = []
    for workflow, suffix in WORKFLOWS.items():
        steps.begin(f"cmake --workflow --preset {workflow}: the build, and its checks under wine")
        # In a session of its own, so that a run that is stopped ends CTest
        # and every check with it (each cleaning up as it ends).
        status = start(["cmake", "--workflow", "--preset", workflow], group=True, cwd=TOP).wait()
        if status != 0:
            failed.append(f"{workflow} (status {status})")
        # CTest shows a check's output only where it fails: every check's
        # lines, as the tests printed them.
        print_check_lines(f"{build}{suffix}")
    steps.end()
    if failed:
        raise Failure(f"the Windows workflows {', '.join(failed)}: see above")
    note("PASS: every Windows check")


def print_check_lines(build):
    log = os.path.join(build, "Testing", "Temporary", "LastTest.log")
    if not os.path.exists(log):
        return
    with open(log, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            # Each test's last line, that all its checks passed, once for all below.
            if re.match(r"(PASS|FAIL): ", line) and not line.startswith("PASS: every "):
                note(line.rstrip("\n"))


def windows_check(options):
    """python3 scripts/harness windows-check CHECK [ARGUMENT...]: the
    check in tests/windows/CHECK.py, as the Windows build's CTest tests run
    it. Run here, a check's clean-ups and its failure end as every
    subcommand's do; a check that cannot run here exits with 77, which
    CTest counts as a skip."""
    # The checks' modules import each other and the harness's by name, and
    # are found so themselves.
    sys.path.insert(0, CHECKS)
    importlib.import_module(options.check).main(options.passed_on)


def check_names():
    return sorted(name[:-3] for name in os.listdir(CHECKS) if name.endswith(".py"))


def add_subcommands(subcommands):
    subcommands.add(
        "windows-test", windows_test, "build for Windows with mingw-w64 and check it under wine"
    )
    command = subcommands.add(
        "windows-check",
        windows_check,
        "one check of a Windows build (its CTest tests run them)",
        passes_on="the check's arguments",
    )
    command.add_argument("check", choices=check_names(), help="a check of tests/windows")
