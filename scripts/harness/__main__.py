# SPDX-License-Identifier: MIT
"""Corvellasyne's tooling, one program with a subcommand for each job;
`python3 scripts/harness SUBCOMMAND --help` says one's options.

    python3 scripts/harness SUBCOMMAND [OPTION...]

Each module of this folder holds one subject; one that has subcommands adds
them in add_subcommands(subcommands) (subcommands.py). A failure
(report.Failure) ends the run with one line "FAIL: <what>" and status 1, a
check that cannot run here (report.Skipped) with "SKIPPED: <why>" and status
77; every clean-up on processes.exit_stack() runs first, however the run
ends, a signal (INT, TERM, HUP) included."""

import importlib
import pathlib
import sys

FOLDER = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(FOLDER))

# pylint: disable=wrong-import-position # the folder's own modules, found through the path above
from processes import run_as_program  # noqa: E402
from subcommands import Subcommands  # noqa: E402


def subcommands():
    """Every module's subcommands: a new module's need no list here."""
    found = Subcommands("python3 scripts/harness", __doc__.split("\n\n", 1)[0])
    for path in sorted(FOLDER.glob("*.py")):
        if path.stem != "__main__":
            add = getattr(importlib.import_module(path.stem), "add_subcommands", None)
            if add is not None:
                add(found)
    return found


def main(arguments):
    options = subcommands().parse(arguments)
    # A subcommand returns nothing: the status is 0, or 1 after a Failure.
    return run_as_program(options.function, options)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
