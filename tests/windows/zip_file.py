# SPDX-License-Identifier: MIT
"""Windows.Zip.*: the zip for Windows users, as the workflow's package step
made it (cpack): what it holds; and the program unpacked from it, run with
nothing but what the zip holds to the finished picture and closed, and
closed during the refinement.

    windows-check zip_file contents --zip ZIP
    windows-check zip_file unpacked --zip ZIP --emulator ... --tools ..."""

import argparse
import os

from processes import run, work_folder
from report import Checks, Failure
from packages_made import check_zip
from window import check_window
from wine import parse, skip_unless_wine_runs, start_desktop, wine_of_its_own

FILES = ("LICENSE", "README.txt", "SDL2.dll", "corvellasyne.exe")


def main(arguments):
    checks = Checks("Windows")
    if arguments[:1] == ["contents"]:
        parser = argparse.ArgumentParser(prog="windows-check zip_file contents")
        parser.add_argument("--zip", required=True)
        path = parser.parse_args(arguments[1:]).zip
        top = folder_of(path)
        check_zip(checks, path, [f"{top}/{name}" for name in FILES])
    elif arguments[:1] == ["unpacked"]:
        options = parse(
            arguments[1:],
            "zip_file unpacked",
            lambda parser: parser.add_argument("--zip", required=True),
        )
        skip_unless_wine_runs(options)
        if not os.path.isfile(options.zip):
            raise Failure(f"cpack made no {options.zip}")
        unpacked = work_folder("unpacked")
        run(["cmake", "-E", "tar", "xf", options.zip], cwd=unpacked)
        wine = wine_of_its_own(options, start_desktop(options.tools))
        program = os.path.join(unpacked, folder_of(options.zip), "corvellasyne.exe")
        for phase in ("finished", "refining"):
            check_window(checks, wine, options.tools, phase, "unpacked zip", program)
    else:
        raise Failure("windows-check zip_file takes contents or unpacked")
    checks.finish()


def folder_of(path):
    """The folder everything in the zip is under: its name without .zip."""
    return os.path.basename(path).removesuffix(".zip")
