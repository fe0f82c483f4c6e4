# SPDX-License-Identifier: MIT
"""Corvellasyne's tooling, one program with a subcommand for each job:

    python3 scripts/harness SUBCOMMAND [ARGUMENT...]
    python3 scripts/harness --help          lists them

Each module of this folder holds one subject and names its subcommands in
COMMANDS: {name: (function taking the arguments after the name, summary)}.
A failure (report.Failure) ends the run with one line "FAIL: <what>" and
status 1; every clean-up on processes.exit_stack() runs first, however the
run ends, a signal (INT, TERM, HUP) included."""

import importlib
import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

# pylint: disable=wrong-import-position # the folder's own modules, found through the path above
from processes import exit_stack  # noqa: E402
from report import Failure  # noqa: E402

MODULES = ["build", "windows"]


def commands():
    table = {}
    for name in MODULES:
        table.update(importlib.import_module(name).COMMANDS)
    return table


def usage(table):
    lines = ["usage: python3 scripts/harness SUBCOMMAND [ARGUMENT...]", ""]
    lines += [f"  {name:22} {summary}" for name, (_, summary) in sorted(table.items())]
    return "\n".join(lines)


def _exit_on_signal(number, _frame):
    # Interrupted, or stopped by CI's time limit: the clean-ups run on the
    # way out, and a second signal (CTest ending the tests it runs once it
    # is stopped itself, a second Ctrl-C) does not cut them short. A signal
    # ignored when the run began stays ignored.
    for each in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(each, signal.SIG_IGN)
    raise SystemExit(128 + number)


def main(arguments):
    table = commands()
    if not arguments or arguments[0] in ("-h", "--help") or arguments[0] not in table:
        print(usage(table), file=sys.stderr if arguments[:1] not in (["-h"], ["--help"]) else
              sys.stdout)
        return 0 if arguments[:1] in (["-h"], ["--help"]) else 2
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        if signal.getsignal(number) != signal.SIG_IGN:
            signal.signal(number, _exit_on_signal)
    function, _ = table[arguments[0]]
    with exit_stack():
        try:
            function(arguments[1:])
        except Failure as failure:
            print(f"FAIL: {failure}", flush=True)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
