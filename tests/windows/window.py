# SPDX-License-Identifier: MIT
"""Windows.Window.Finished and Windows.Window.Refining: the program run
under wine to the finished picture, which must equal the Linux picture in
every pixel, and closed (wmctrl -c); and closed during the refinement. Both
with exit status 0. The host tools' check_window watches the window.

    windows-check window finished|refining --what NAME --program EXE --sdl FOLDER ..."""

import os
import subprocess

from processes import run
from report import Checks, note
from wine import add_run_options, parse, skip_unless_wine_runs, start_desktop, wine_of_its_own


def main(arguments):
    def add_options(parser):
        parser.add_argument("phase", choices=["finished", "refining"])
        add_run_options(parser)

    options = parse(arguments, "window", add_options)
    skip_unless_wine_runs(options)
    wine = wine_of_its_own(options, start_desktop(options.tools))
    checks = Checks("Windows")
    sdl = wine.windows_path(options.sdl)
    check_window(checks, wine, options.tools, options.phase, options.what, options.program, sdl)
    checks.finish()


def check_window(checks, wine, tools, phase, what, program, sdl=None):
    """Runs `program` to the `phase` (finished or refining) and closes it
    there; `what` names it in the checks' lines. With `sdl`, the Windows
    folder of SDL2.dll, it looks for the DLL there."""
    program_run = wine.start([program], 600, **({"WINEPATH": sdl} if sdl else {}))
    checker = os.path.join(tools, "check_window")
    watch = [checker, phase, wine.display, str(program_run.pid), "wmctrl", "-c", "Corvellasyne"]
    try:
        watched = run(watch, check=False, timeout=600).returncode == 0
    except subprocess.TimeoutExpired:
        note("check_window was still watching after 600 s")
        watched = False
    if not watched:
        checks.failed(f"{what}: the {phase} window (see above)")
        program_run.end()
        note(wine.log_text())
        return
    if phase == "finished":
        checks.passed(f"{what}: the finished picture equals the Linux picture in every pixel")
    status = program_run.finish()
    if not checks.check(
        status == 0,
        f"{what}: wmctrl -c closes the {phase} window with status 0",
        f"{what}: closing the {phase} window gives status {status}",
    ):
        note(wine.log_text())
