# SPDX-License-Identifier: MIT
"""Runs the commands docs/packaging.md marks with <!-- docs-command: NAME -->
(the block after the mark), as a reader would, against a build folder: the
install as root and as a user, each into a folder of the test's own
(DESTDIR, HOME), then the uninstall, after which nothing may be left; and
the autopkgtest example, whose Depends must all be installed and whose
command is run with the program it names replaced by this build's, and only
the unit tests built and chosen (the window tests run in the e2e step of
CI).

    python3 tests/docs_commands_test.py SOURCE-FOLDER BUILD-FOLDER WORK-FOLDER
"""

import os
import re
import shlex
import shutil
import stat
import subprocess
import sys

TESTS = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(TESTS, "..", "scripts", "harness"))
# pylint: disable=wrong-import-position # the harness's modules, found through the path above
from apt import missing_packages  # noqa: E402
from build import ctest_summary  # noqa: E402
from processes import jobs, run, run_as_program, tail  # noqa: E402
from report import Checks, note  # noqa: E402

NAMES = ["install-as-root", "install-as-user", "uninstall", "autopkgtest"]


def blocks(page):
    """Each marked block's lines, by the name of its mark."""
    found = {}
    with open(page, encoding="utf-8") as file:
        lines = file.read().splitlines()
    for at, line in enumerate(lines):
        mark = re.fullmatch(r"<!-- docs-command: (\S+) -->", line)
        if not mark:
            continue
        fences = [index for index in range(at + 1, len(lines)) if lines[index].startswith("```")]
        if fences:
            end = fences[1] if len(fences) > 1 else len(lines)
            found[mark.group(1)] = lines[fences[0] + 1 : end]
    return found


def not_folders(top):
    """Every path under `top` but its folders': files, links (to folders
    too, which are not followed) and the like."""
    paths = []
    for folder, folders, names in os.walk(top):
        links = [name for name in folders if os.path.islink(os.path.join(folder, name))]
        paths += [os.path.join(folder, name) for name in names + links]
    return paths


def regular_files(top):
    return [path for path in not_folders(top) if stat.S_ISREG(os.lstat(path).st_mode)]


class Reader:
    """Runs a block as a reader would, from the top of a tree whose build/
    is the build folder under test; its output into WORK/NAME.log."""

    def __init__(self, work, build, commands):
        self.work = work
        self.commands = commands
        self.folder = os.path.join(work, "reader")
        os.mkdir(self.folder)
        os.symlink(build, os.path.join(self.folder, "build"))

    def run(self, name, **environment):
        """Whether the block `name` succeeds, run with these variables set."""
        return run_logged(
            ["bash", "-euo", "pipefail", "-c", "\n".join(self.commands[name])],
            self.log(name),
            cwd=self.folder,
            env={**os.environ, **environment},
        )

    def log(self, name):
        return os.path.join(self.work, f"{name}.log")


def run_logged(command, log, **options):
    """Whether `command` succeeds, its output into the file `log`."""
    with open(log, "wb") as log_file:
        ran = run(command, stdout=log_file, stderr=subprocess.STDOUT, check=False, **options)
    return ran.returncode == 0


def cached(build, name):
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as cache:
        found = re.search(rf"^{re.escape(name)}:[A-Z]*=(.*)$", cache.read(), re.M)
    return found.group(1) if found else ""


def check_install_and_uninstall(checks, reader, build, work):
    # Where the build installs the program as root: its own prefix and folder
    # for programs (a packager's build has /usr; CMake's default is /usr/local).
    bindir = cached(build, "CMAKE_INSTALL_BINDIR")
    if not bindir.startswith("/"):
        bindir = f"{cached(build, 'CMAKE_INSTALL_PREFIX')}/{bindir or 'bin'}"
    manifest = os.path.join(build, "install_manifest.txt")
    for how in ("root", "user"):
        if os.path.exists(manifest):
            os.unlink(manifest)
        if how == "root":
            top = os.path.join(work, "root")
            environment = {"DESTDIR": top}
            installed = f"{top}{bindir}/corvellasyne"
        else:
            top = os.path.join(work, "home")
            os.makedirs(top)
            environment = {"HOME": top}
            installed = os.path.join(top, ".local", "bin", "corvellasyne")
        where = installed.removeprefix(top)
        if not (reader.run(f"install-as-{how}", **environment) and os.access(installed, os.X_OK)):
            note(tail(reader.log(f"install-as-{how}"), 1000))
            checks.failed(f"install as {how}: no {where} (log above)")
            continue
        checks.passed(f"install as {how}: {len(regular_files(top))} files, the program in {where}")
        # CMake's manifest leaves DESTDIR out: it is put in front here, as a
        # root that installed for real would not need. Every path must be the
        # test's own before anything is removed.
        with open(manifest, encoding="utf-8") as file:
            paths = file.read().splitlines()
        if how == "root":
            paths = [top + path for path in paths]
            with open(manifest, "w", encoding="utf-8") as file:
                file.write("".join(f"{path}\n" for path in paths))
        outside = [path for path in paths if not path.startswith(f"{top}/")]
        if outside:
            checks.failed(
                f"the install manifest names files outside {top}, left alone: {outside[:3]}"
            )
            continue
        if reader.run("uninstall", **environment) and not not_folders(top):
            checks.passed(f"uninstall after the install as {how}: nothing left but empty folders")
        else:
            note(tail(reader.log("uninstall"), 1000))
            checks.failed(f"uninstall after the install as {how} left: {not_folders(top)[:3]}")


def autopkgtest_command(example, build):
    """The example's Test-Command, with the program it names replaced by
    this build's, and only the unit tests built and chosen."""
    command = []
    for line in example:
        if command and re.match(r"[A-Z][a-z]*: ", line):
            break
        if command or line.startswith("Test-Command: "):
            command.append(line.removeprefix("Test-Command: ").lstrip(" "))
    command = " ".join(command)
    # The build's program as one word of the command, whatever its folder holds.
    command = command.replace("/usr/bin/corvellasyne", shlex.quote(f"{build}/corvellasyne"))
    command = command.replace('-L "unit|e2e|failure"', "-L unit")
    return command.replace(
        "-DCORVELLASYNE_REQUIRE_ALL_TESTS=ON",
        "-DCORVELLASYNE_REQUIRE_ALL_TESTS=ON -DCORVELLASYNE_UNIT_TESTS_ONLY=ON",
    )


def main(arguments):
    source, build, work = (os.path.abspath(argument) for argument in arguments)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    checks = Checks("docs command")
    commands = blocks(os.path.join(source, "docs", "packaging.md"))
    for name in NAMES:
        if not commands.get(name):
            checks.failed(f"docs/packaging.md has no block marked docs-command: {name}")
    if checks.failures:
        checks.finish()
    check_install_and_uninstall(checks, Reader(work, build, commands), build, work)
    check_autopkgtest_example(checks, commands["autopkgtest"], source, build, work)
    checks.finish()


def check_autopkgtest_example(checks, example, source, build, work):
    """The autopkgtest example: its Depends installed, its command run."""
    depends = [
        package
        for line in example
        if line.startswith("Depends: ")
        for package in line.removeprefix("Depends: ").replace(" ", "").split(",")
        if package != "corvellasyne"
    ]
    not_installed = missing_packages(depends)
    if not not_installed:
        checks.passed(f"the autopkgtest example's Depends are installed: {' '.join(depends)}")
    # CMake's default generator writes Makefiles: make must be among them.
    if "make" not in depends:
        checks.failed(
            "the autopkgtest example's Depends lack make, which CMake's default generator runs"
        )
    if not_installed:
        # Its command would fail for want of them: the test ends as skipped
        # once the rest has passed, and fails where every test must run
        # (CORVELLASYNE_REQUIRE_ALL_TESTS).
        checks.finish(
            skipped="not run: the autopkgtest example's command, whose Depends are not all"
            f" installed: {' '.join(not_installed)}"
        )
    temporary = os.path.join(work, "autopkgtest")
    os.mkdir(temporary)
    log = os.path.join(work, "autopkgtest.log")
    environment = {**os.environ, "AUTOPKGTEST_TMP": temporary}
    environment["CMAKE_BUILD_PARALLEL_LEVEL"] = str(jobs())
    command = ["bash", "-euo", "pipefail", "-c", autopkgtest_command(example, build)]
    if run_logged(command, log, cwd=source, env=environment):
        checks.passed(f"the autopkgtest example's command: {ctest_summary(log)}")
    else:
        note(tail(log, 40))
        checks.failed(f"the autopkgtest example's command (all of its output: {log})")


if __name__ == "__main__":
    run_as_program(main, sys.argv[1:])
