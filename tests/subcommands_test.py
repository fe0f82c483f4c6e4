# SPDX-License-Identifier: MIT
"""The harness's subcommands as its users meet them: a name added twice
stops the harness, naming both functions; words a subcommand does not take
are a usage error, unless it passes them on; --build-dir is taken from
where the harness is called, and without it the folder is at the top of
the tree; and every module's subcommands say their options with --help.

    python3 tests/subcommands_test.py WORK-FOLDER
"""

import argparse
import os
import shutil
import subprocess
import sys

TESTS = os.path.dirname(os.path.abspath(__file__))
HARNESS = os.path.normpath(os.path.join(TESTS, "..", "scripts", "harness"))
sys.path.insert(0, HARNESS)
# pylint: disable=wrong-import-position # the harness's modules, found through the path above
from processes import run_as_program  # noqa: E402
from report import Checks  # noqa: E402
from subcommands import Subcommands, add_build_dir  # noqa: E402
from top import TOP  # noqa: E402


def first(_options):
    """One subcommand."""


def second(_options):
    """Another, of the same name."""


def parsed(arguments):
    """The options `arguments` give, or argparse's status where it refuses
    them (its message on standard error, as a user sees it)."""
    found = Subcommands("harness", "the test's")
    add_build_dir(found.add("build", first, "builds"), "build-here")
    found.add("pass", first, "passes words on", passes_on="CMake options")
    try:
        return found.parse(arguments)
    except SystemExit as refused:
        return refused.code


# The words after the harness's name | the options they give (or the usage
# error's status), called from WORK, a folder that is not the top of the tree.
CASES = [
    (["build"], {"build_dir": os.path.join(TOP, "build-here")}),
    (["build", "--build-dir", "there"], {"build_dir": "WORK/there"}),
    (["build", "--build-dir", "/a folder"], {"build_dir": "/a folder"}),
    (["build", "-DX=1"], 2),
    (["pass", "-DX=1", "--", "-L", "unit"], {"passed_on": ["-DX=1", "--", "-L", "unit"]}),
    (["nothing"], 2),
]


def check_parsing(checks, work):
    os.chdir(work)
    for arguments, expected in CASES:
        options = parsed(arguments)
        if isinstance(expected, int):
            checks.check(
                options == expected,
                f"{arguments}: a usage error, status {expected}",
                f"{arguments}: {options}, not a usage error",
            )
            continue
        expected = {
            name: value.replace("WORK", work) if isinstance(value, str) else value
            for name, value in expected.items()
        }
        found = {name: getattr(options, name, None) for name in expected}
        checks.check(
            found == expected, f"{arguments}: {found}", f"{arguments}: {found}, not {expected}"
        )


def check_added_twice(checks):
    found = Subcommands("harness", "the test's")
    found.add("build", first, "builds")
    try:
        found.add("build", second, "builds too")
        checks.failed("a subcommand added twice is taken")
    except (ValueError, argparse.ArgumentError) as error:
        checks.check(
            "__main__.first" in str(error) and "__main__.second" in str(error),
            f"a subcommand added twice stops the harness: {error}",
            f"a subcommand added twice stops the harness, not naming both: {error}",
        )


def check_every_help(checks, work):
    """Each subcommand's --help, run as a user runs it from another folder."""
    listed = subprocess.run(
        [sys.executable, HARNESS, "--help"], cwd=work, check=False, capture_output=True, text=True
    )
    names = [
        line.split()[0]
        for line in listed.stdout.split("SUBCOMMAND\n", 2)[-1].splitlines()
        if line.startswith("    ") and not line.startswith("     " * 3)
    ]
    checks.check(
        listed.returncode == 0 and len(names) > 10,
        f"--help lists {len(names)} subcommands",
        f"--help: status {listed.returncode}, subcommands {names}",
    )
    for name in names:
        shown = subprocess.run(
            [sys.executable, HARNESS, name, "--help"],
            cwd=work,
            check=False,
            capture_output=True,
            text=True,
        )
        described = shown.stdout.split("\n\n")[1:2]
        checks.check(
            shown.returncode == 0 and described and not shown.stderr,
            f"{name} --help describes it",
            f"{name} --help: status {shown.returncode}, {shown.stdout[:200]}{shown.stderr[-300:]}",
        )


def main(arguments):
    work = os.path.abspath(arguments[0])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    checks = Checks("subcommand")
    check_parsing(checks, work)
    check_added_twice(checks)
    check_every_help(checks, work)
    checks.finish()


if __name__ == "__main__":
    run_as_program(main, sys.argv[1:])
