# SPDX-License-Identifier: MIT
"""Windows.FailureLine.*: the program under wine where SDL cannot start,
which must end with status 1 and one line that starts as the case says,
ended as Windows ends lines.

    windows-check failure_line CASE --what NAME --program EXE --sdl FOLDER ..."""

from report import Checks, note
from wine import (
    WINEDLLOVERRIDES,
    add_run_options,
    parse,
    skip_unless_wine_runs,
    start_desktop,
    wine_of_its_own,
)

# Each case: what it adds to the checks' lines, how its line starts, and the
# environment that makes SDL fail so.
CASES = {
    # Without wine's Direct3D SDL has no renderer for the dummy driver's window.
    "NoRenderer": (
        "no renderer",
        "Error in CSDL::CreateRenderer : Couldn't find matching render driver",
        {"SDL_VIDEODRIVER": "dummy", "WINEDLLOVERRIDES": f"{WINEDLLOVERRIDES};d3d9,d3d11,d3d12="},
    ),
    "NoVideoDriver": ("no video driver", "Error in CSDL::Init : ", {"SDL_VIDEODRIVER": "nosuch"}),
}


def main(arguments):
    def add_options(parser):
        parser.add_argument("case", choices=sorted(CASES))
        add_run_options(parser)

    options = parse(arguments, "failure_line", add_options)
    skip_unless_wine_runs(options)
    wine = wine_of_its_own(options, start_desktop(options.tools))
    name, line, environment = CASES[options.case]
    what = f"{options.what}, {name}"
    checks = Checks("Windows")
    # It fails in SDL_Init or at the renderer, within seconds of starting.
    status = wine.start(
        [options.program], 120, WINEPATH=wine.windows_path(options.sdl), **environment
    ).finish()
    output = wine.output_bytes().decode(errors="replace")
    shown = output.removesuffix("\r\n")
    if not checks.check(
        status == 1
        and output.startswith(line)
        and output.endswith("\r\n")
        and output.count("\n") == 1,
        f'{what}: status 1, "{shown}"',
        f"{what}: status {status}, output {output!r}",
    ):
        note(wine.log_text())
    checks.finish()
