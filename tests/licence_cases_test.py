# SPDX-License-Identifier: MIT
"""The licence test on small trees of its own: a git checkout with a
distribution's debian/ and rpm/ folders in it, an unpacked tarball (no .git)
with build folders in it, and that tarball unpacked inside another
repository. In each, a file of the project's without its line must fail the
test and be named; the packager's files, the build folders' and git's
untracked files must not.

    python3 tests/licence_cases_test.py WORK-FOLDER

Without git there are no checkouts to make: it then ends as skipped (status
77).
"""

import os
import re
import shutil
import subprocess
import sys
import textwrap

TESTS = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(TESTS, "..", "scripts", "harness"))
# pylint: disable=wrong-import-position # the harness's modules, found through the path above
from processes import run, run_as_program  # noqa: E402
from report import Checks, Skipped, note  # noqa: E402

LICENCE_TEST = os.path.join(TESTS, "licence_test.py")
# What the output must never name: the packager's, the builds' and git's
# untracked files.
NOT_THE_PROJECTS = re.compile(r"debian/|rpm/|\.pc/|build|obj-|notes\.txt")


# The project's files, each with its line, and what others add beside them.
TREE = {
    "src/main.cpp": "// SPDX-License-Identifier: MIT\nint main() {}\n",
    "run.sh": "#!/bin/sh\n# SPDX-License-Identifier: MIT\n",
    "packaging/copyright": "Format: https://www.debian.org/doc/packaging-manuals/copyright-format"
    "/1.0/\n",
    "debian/control": "Source: corvellasyne\n",
    "debian/rules": "#!/usr/bin/make -f\n%:\n\tdh $@ --buildsystem=cmake\n",
    "debian/patches/fix.patch": "--- a/src/main.cpp\n",
    "rpm/corvellasyne.rpmspec": "Name: corvellasyne\n",
    ".pc/.quilt_patches": "debian/patches\n",
}
# A file of the project's that has no line.
UNLINED = {"src/unlined.cpp": "int unlined;\n"}
# What building in the tree leaves: no line in any of it.
BUILDS = {
    "build/CMakeCache.txt": "CMAKE_BUILD_TYPE:STRING=Release\n",
    "build/CMakeFiles/rules.make": "x\n",
    "build-clang/Makefile": "x\n",
    "obj-x86_64-linux-gnu/Makefile": "x\n",
}


def write(tree, files):
    for path, text in files.items():
        os.makedirs(os.path.dirname(os.path.join(tree, path)), exist_ok=True)
        with open(os.path.join(tree, path), "w", encoding="utf-8") as file:
            file.write(text)


def git_add_all(tree):
    run(["git", "-C", tree, "init", "-q"])
    run(["git", "-C", tree, "add", "-A"])


def git_with_packaging(tree):
    write(tree, TREE)
    git_add_all(tree)
    write(tree, {"notes.txt": "unlined, untracked\n"})


def git_with_packaging_and_unlined(tree):
    git_with_packaging(tree)
    write(tree, UNLINED)
    run(["git", "-C", tree, "add", "src/unlined.cpp"])


def tarball(tree):
    write(tree, {**TREE, **BUILDS})


def tarball_with_unlined(tree):
    write(tree, {**TREE, **BUILDS, **UNLINED})


def worktree_without_its_repository(tree):
    """A git worktree's files where its repository cannot be reached (a
    copy of them, or git not installed): its .git is a file naming the
    repository, which is git's, not the project's."""
    write(tree, {**TREE, **BUILDS, ".git": "gitdir: /nowhere/.git/worktrees/corvellasyne\n"})


def tarball_in_repository(tree):
    """Unpacked inside a repository of its own, whose .gitignore hides it."""
    write(tree, {".gitignore": "unpacked/\n"})
    git_add_all(tree)
    tarball_with_unlined(os.path.join(tree, "unpacked"))


# how the tree is made | the folder the test is run on | expected status | what its output names
CASES = [
    (git_with_packaging, ".", 0, "all 2 files"),
    (git_with_packaging_and_unlined, ".", 1, "src/unlined.cpp"),
    (tarball, ".", 0, "all 2 files"),
    (tarball_with_unlined, ".", 1, "src/unlined.cpp"),
    (tarball_in_repository, "unpacked", 1, "src/unlined.cpp"),
    (worktree_without_its_repository, ".", 0, "all 2 files"),
]


def main(arguments):
    if not shutil.which("git"):
        raise Skipped("git is not installed (Debian package git)")
    work = arguments[0]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    os.environ.update(GIT_CEILING_DIRECTORIES=work, GIT_CONFIG_NOSYSTEM="1", HOME=work)
    checks = Checks("licence case")
    for make, folder, expected_status, expected_output in CASES:
        name = make.__name__
        tree = os.path.join(work, name)
        make(tree)
        ran = run(
            [sys.executable, LICENCE_TEST, os.path.join(tree, folder)],
            check=False,
            stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT,
            text=True,
        )
        named = [line for line in ran.stdout.splitlines() if expected_output in line]
        if ran.returncode == expected_status and named and not NOT_THE_PROJECTS.search(ran.stdout):
            checks.passed(f"{name}: status {ran.returncode}, {named[0]}")
        else:
            checks.failed(f"{name}: status {ran.returncode} (expected {expected_status}), output:")
            # Indented: the licence test's lines are not this test's.
            note(textwrap.indent(ran.stdout.rstrip("\n"), "    "))
    checks.finish()


if __name__ == "__main__":
    run_as_program(main, sys.argv[1:])
