# SPDX-License-Identifier: MIT
"""Windows.WinePrefix: the wine prefix that each check under wine takes a
copy of, made anew (one left by an earlier run may hold another dpi), as
wineboot makes one, on a desktop of its own."""

from processes import run, work_folder
from report import Failure, note
from wine import Wine, parse, skip_unless_wine_runs, start_desktop


def main(arguments):
    options = parse(arguments, "wine_prefix")
    skip_unless_wine_runs(options)
    run(["rm", "-rf", options.prefix])
    wine = Wine(options.emulator, options.prefix, start_desktop(options.tools), work_folder("wine"))
    if wine.command(["wineboot", "--init"], 300) != 0:
        note(wine.log_text())
        raise Failure(f"wineboot --init made no prefix in {options.prefix}")
    if not wine.wait_for_end(300):
        raise Failure("wine's processes were still running 300 s after wineboot --init")
