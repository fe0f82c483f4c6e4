# SPDX-License-Identifier: MIT
"""The checks' own helpers where a command cannot be started, as in a
builder's minimal system without git: each of the harness's ways of running
a command ends the check with one line naming the command and why, never a
traceback, and `succeeds` takes it as not succeeding; a check that cannot
run here ends as a skip (status 77), and a failure as one FAIL line.

    python3 tests/processes_test.py WORK-FOLDER

Each case runs in a process of its own, as CTest runs a check, with a PATH
of one folder: there `git` is a file that may not be executed (the
permission error a folder this user cannot search gives as well), and
nothing else is there."""

import os
import shutil
import subprocess
import sys
import textwrap

TESTS = os.path.dirname(os.path.abspath(__file__))
HARNESS = os.path.join(TESTS, "..", "scripts", "harness")
sys.path.insert(0, HARNESS)
# pylint: disable=wrong-import-position # the harness's modules, found through the path above
from processes import run_as_program  # noqa: E402
from report import SKIP_STATUS, Checks, note  # noqa: E402

NOT_RUNNABLE = "cannot start git --version: Permission denied (git)"
NOT_THERE = "cannot start no-such-command: No such file or directory (no-such-command)"
# The call, as a check makes it | its status | every line it prints
CASES = [
    ("run(['git', '--version'])", 1, [f"FAIL: {NOT_RUNNABLE}"]),
    ("run(['git', '--version'], check=False)", 1, [f"FAIL: {NOT_RUNNABLE}"]),
    ("output(['git', '--version'])", 1, [f"FAIL: {NOT_RUNNABLE}"]),
    ("start(['git', '--version'])", 1, [f"FAIL: {NOT_RUNNABLE}"]),
    ("logged('git', 'log', ['git', '--version'])", 1, [f"FAIL: {NOT_RUNNABLE}"]),
    (
        "logged_in_parallel('git', 'log', {'git': ['git', '--version']})",
        1,
        [f"FAIL: {NOT_RUNNABLE}"],
    ),
    ("run(['no-such-command'])", 1, [f"FAIL: {NOT_THERE}"]),
    ("note(succeeds(['git', '--version']))", 0, ["False"]),
    ("note(succeeds(['no-such-command']))", 0, ["False"]),
    ("raise Skipped('git is not installed')", SKIP_STATUS, ["SKIPPED: git is not installed"]),
    (
        "checks.passed('one'); checks.finish(skipped='not installed: git')",
        SKIP_STATUS,
        ["PASS: one", "SKIPPED: every case check that ran passed; not installed: git"],
    ),
    (
        "checks.failed('one'); checks.finish(skipped='not installed: git')",
        1,
        ["FAIL: one", "FAIL: 1 case checks failed"],
    ),
    ("checks.passed('one'); checks.finish()", 0, ["PASS: one", "PASS: every case check"]),
]

CHECK = """\
import sys
sys.path.insert(0, {harness!r})
from processes import *
from report import *

def case(_arguments):
    checks = Checks("case")
    {call}

run_as_program(case, [])
"""


def main(arguments):
    work = os.path.abspath(arguments[0])
    shutil.rmtree(work, ignore_errors=True)
    folder = os.path.join(work, "path")
    os.makedirs(folder)
    with open(os.path.join(folder, "git"), "w", encoding="utf-8") as git:
        git.write("#!/bin/sh\n")
    os.chmod(os.path.join(folder, "git"), 0o644)
    checks = Checks("harness helper")
    for call, status, lines in CASES:
        ran = subprocess.run(
            [sys.executable, "-c", CHECK.format(harness=HARNESS, call=call)],
            cwd=work,
            env={**os.environ, "PATH": folder},
            check=False,
            stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT,
            text=True,
        )
        printed = ran.stdout.splitlines()
        if ran.returncode == status and printed == lines:
            checks.passed(f"{call}: status {status}, {printed[-1]}")
        else:
            checks.failed(f"{call}: status {ran.returncode} (expected {status} and {lines}):")
            # Indented: the case's lines are not this test's.
            note(textwrap.indent(ran.stdout.rstrip("\n"), "    "))
    checks.finish()


if __name__ == "__main__":
    run_as_program(main, sys.argv[1:])
