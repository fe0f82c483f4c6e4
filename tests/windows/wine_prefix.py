# SPDX-License-Identifier: MIT
"""Windows.WinePrefix: the wine prefix that each check under wine takes a
copy of, as wineboot makes one, on a desktop of its own: made once for each
version of wine, in the cache, and reused (the checks never run in it)."""

from cache import fill_cache
from processes import work_folder
from report import Failure, note
from wine import Wine, parse, prefix_folder, skip_unless_wine_runs, start_desktop


def main(arguments):
    options = parse(arguments, "wine_prefix")
    skip_unless_wine_runs(options)

    def make(prefix):
        wine = Wine(options.emulator, prefix, start_desktop(options.tools), work_folder("wine"))
        if wine.command(["wineboot", "--init"], 300) != 0:
            note(wine.log_text())
            raise Failure(f"wineboot --init made no prefix in {prefix}")
        # Whole before it takes its name.
        if not wine.wait_for_end(300):
            raise Failure("wine's processes were still running 300 s after wineboot --init")

    folder = prefix_folder(options.emulator)
    fill_cache("the wine prefix of the Windows checks", folder, make)
