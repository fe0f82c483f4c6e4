# SPDX-License-Identifier: MIT
"""Corvellasyne's tooling, one program with a subcommand for each job:

    python3 scripts/harness SUBCOMMAND [ARGUMENT...]
    python3 scripts/harness --help          lists them

Each module of this folder holds one subject; one that has subcommands names
them in COMMANDS: {name: (function taking the arguments after the name, summary)}.
A failure (report.Failure) ends the run with one line "FAIL: <what>" and
status 1; every clean-up on processes.exit_stack() runs first, however the
run ends, a signal (INT, TERM, HUP) included."""

import importlib
import pathlib
import sys

FOLDER = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(FOLDER))

# pylint: disable=wrong-import-position # the folder's own modules, found through the path above
from processes import run_as_program  # noqa: E402


def commands():
    """Every module's COMMANDS: a new module's subcommands need no list here."""
    table = {}
    for path in sorted(FOLDER.glob("*.py")):
        if path.stem != "__main__":
            table.update(getattr(importlib.import_module(path.stem), "COMMANDS", {}))
    return table


def usage(table):
    lines = ["usage: python3 scripts/harness SUBCOMMAND [ARGUMENT...]", ""]
    lines += [f"  {name:22} {summary}" for name, (_, summary) in sorted(table.items())]
    return "\n".join(lines)


def main(arguments):
    table = commands()
    asked = arguments[:1] in (["-h"], ["--help"])
    if asked or not arguments or arguments[0] not in table:
        print(usage(table), file=sys.stdout if asked else sys.stderr)
        return 0 if asked else 2
    function, _ = table[arguments[0]]
    # A subcommand returns nothing: the status is 0, or 1 after a Failure.
    return run_as_program(function, arguments[1:])


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
