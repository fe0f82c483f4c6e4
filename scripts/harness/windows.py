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

What is left here is what comes before CMake can take over: SDL2 for
Windows (built once from Debian's own libsdl2 source package, the version
of this machine's libsdl2-dev, into the cache), and this machine's own
build of the tools the checks compare with (check_window, check_frames)
and run on (desktop_server): the tools workflow, of the gcc build. The rest
is cmake/presets/windows.json's workflows, default and portable precision,
in build windows/ and build windows-portable/: the build, the zip (its
package step) and the checks, CTest tests of the Windows build
(tests/windows), which CTest runs through the build's emulator, wine. Each
check is a module of tests/windows, run by windows-check."""

import importlib
import os
import re
import sys

from apt import TEST_PACKAGES, need_packages
from build import native_tools, preset_folder, workflow
from report import Checks, Steps, note
from toolchain import sdl_for_windows
from top import TOP

# Beside the tests' whole list (the native build of the tools is configured
# with the tests): the cross compiler, wine, and what the checks read the
# program and its window with: openbox and wmctrl, icoutils' wrestool and
# icotool, and x11-apps' xwd.
WINDOWS_PACKAGES = TEST_PACKAGES + (
    "g++-mingw-w64-x86-64-posix wine wine64 openbox wmctrl icoutils x11-apps".split()
)
# The workflows of cmake/presets/windows.json, each in its preset's folder.
WORKFLOWS = ["windows", "windows-portable"]

CHECKS = os.path.join(TOP, "tests", "windows")


def windows_test(_options):
    """python3 scripts/harness windows-test"""
    need_packages("to build Corvellasyne for Windows and run it under wine", WINDOWS_PACKAGES)
    steps = Steps()
    steps.begin("SDL2 for mingw-w64")
    # What the presets take from the environment (docs/windows.md).
    os.environ["CORVELLASYNE_WINDOWS_SDL2"] = sdl_for_windows()

    steps.begin("native: the test tools (cmake --workflow --preset tools)")
    native_tools()

    checks = Checks("Windows")
    for preset in WORKFLOWS:
        steps.begin(f"cmake --workflow --preset {preset}: the build, and its checks under wine")
        status = workflow(preset, check=False)
        # CTest shows a check's output only where it fails: every check's
        # lines, as the tests printed them.
        print_check_lines(preset_folder(preset))
        checks.check(
            status == 0,
            f"the {preset} workflow: built, and every check passed",
            f"the {preset} workflow ended with status {status}: see above",
        )
    steps.end()
    checks.finish()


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
