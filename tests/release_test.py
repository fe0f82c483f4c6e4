# SPDX-License-Identifier: MIT
"""The release tarball as a distribution takes it: the release command run
twice gives the same bytes; it holds the project's files and nothing else,
under corvellasyne-VERSION/, with fixed owners and times and a gzip header
without name or time; unpacked where no git repository can be found, its
files all carry their licence line, its packages' time is its changelog's
(or SOURCE_DATE_EPOCH, where a builder sets it), and on a PATH without git
it builds and passes the tests it is given (those that need no display).

    python3 tests/release_test.py SOURCE-FOLDER WORK-FOLDER [CMake options] [-- ctest options]

The options choose what is built and which tests run.
"""

import difflib
import email.utils
import filecmp
import glob
import os
import re
import shlex
import shutil
import subprocess
import sys
import time

TESTS = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(TESTS, "..", "scripts", "harness"))
# pylint: disable=wrong-import-position # the harness's modules, found through the path above
from apt import DESKTOP_PACKAGES, TEST_PACKAGES, missing_packages  # noqa: E402
from build import build_and_test_commands, ctest_summary, split_options  # noqa: E402
from processes import output, run, run_as_program, succeeds, tail, work_folder  # noqa: E402
from project_files import project_files  # noqa: E402
from release import source_date_epoch  # noqa: E402
from report import Checks, note  # noqa: E402


def make_twice(source, work, checks):
    """The tarball made in WORK/first and, a moment later as a second release
    would be, in WORK/second; the first's path."""
    for folder in ("first", "second"):
        if folder == "second":
            time.sleep(1)
        command = [sys.executable, os.path.join(source, "scripts", "harness"), "release"]
        run([*command, os.path.join(work, folder)])
    (tarball,) = glob.glob(os.path.join(work, "first", "corvellasyne-*.tar.gz"))
    name = os.path.basename(tarball).removesuffix(".tar.gz")
    note(f"tarball: {tarball}")
    second = os.path.join(work, "second", f"{name}.tar.gz")
    checks.check(
        filecmp.cmp(tarball, second, shallow=False),
        "two runs make the same bytes",
        "two runs make different tarballs",
    )
    checks.check(
        succeeds(
            ["sha256sum", "--check", "--status", f"{name}.tar.gz.sha256"],
            cwd=os.path.dirname(tarball),
        ),
        "the .sha256 beside it checks",
        f"{name}.tar.gz.sha256 does not check",
    )
    return tarball


def check_name_and_header(source, tarball, checks):
    """Named after project()'s version; gzip's header without name or time."""
    name = os.path.basename(tarball).removesuffix(".tar.gz")
    version = name.removeprefix("corvellasyne-")
    with open(os.path.join(source, "CMakeLists.txt"), encoding="utf-8") as cmake_lists:
        named = re.search(
            rf"^project\(corvellasyne VERSION {re.escape(version)} ", cmake_lists.read(), re.M
        )
    checks.check(
        named,
        f"named after project()'s version, {version}",
        f"{name} is not named after project()'s version",
    )

    # gzip's header: FLG without FNAME (bit 3), MTIME zero.
    with open(tarball, "rb") as packed:
        header = list(packed.read(8)[3:8])
    checks.check(
        header == [0] * 5,
        "gzip stores no name and no time",
        f"gzip header flags and time: {header}",
    )


def check_entries(source, tarball, checks):
    """Every entry under NAME/, owned by 0/0 and dated as the packages are,
    sorted; the project's files and no others."""
    name = os.path.basename(tarball).removesuffix(".tar.gz")
    stamp = time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(source_date_epoch(source)))
    # Owners as numbers alone (listed as 0/0): no build machine's user names.
    listing = output(
        ["tar", "--list", "--verbose", "--full-time", "--gzip", "--file", tarball],
        env={**os.environ, "TZ": "UTC"},
    ).splitlines()
    entries = output(["tar", "--list", "--gzip", "--file", tarball]).splitlines()
    outside = [entry for entry in entries if not entry.startswith(f"{name}/")]
    checks.check(
        not outside, f"every entry is under {name}/", f"entries outside {name}/: {outside[:3]}"
    )
    odd = [
        line for line in listing if line.split()[1] != "0/0" or " ".join(line.split()[3:5]) != stamp
    ]
    checks.check(
        not odd,
        f"every entry is owned by 0/0 and dated {stamp}",
        f"entries with other owners or times: {odd[:3]}",
    )
    # Sorted by name within each folder, a folder before what it holds: with
    # the slash as the lowest byte, bytewise order.
    keys = [os.fsencode(entry.replace("/", "\x01")) for entry in entries]
    checks.check(
        keys == sorted(keys), "its entries are sorted by name", "its entries are not sorted by name"
    )
    files = sorted(
        (entry.removeprefix(f"{name}/") for entry in entries if not entry.endswith("/")),
        key=os.fsencode,
    )
    expected = project_files(source)
    if checks.check(
        files == expected,
        f"it holds the project's {len(files)} files and nothing else",
        "its files are not the project's:",
    ):
        return
    difference = difflib.unified_diff(
        expected, files, "the project's", "the tarball's", lineterm=""
    )
    note("\n".join(list(difference)[:20]))


def unpack_where_git_finds_no_repository(work, tarball, checks):
    """Unpacked where git finds no repository, as a distribution unpacks it;
    the tree."""
    os.environ["GIT_CEILING_DIRECTORIES"] = work
    run(["tar", "--extract", "--gzip", "--file", tarball, "--directory", work])
    tree = os.path.join(work, os.path.basename(tarball).removesuffix(".tar.gz"))
    # Where git cannot be run (a builder's system without it), it finds none.
    if succeeds(["git", "-C", tree, "rev-parse", "--git-dir"]):
        checks.failed("git finds a repository around the unpacked tarball")
    return tree


def check_licence_lines(tree, checks):
    licence_test = [sys.executable, os.path.join(tree, "tests", "licence_test.py"), tree]
    checks.check(
        run(licence_test, check=False).returncode == 0,
        "every file of the unpacked tarball has its licence line",
        "the unpacked tarball's licence lines",
    )


def check_packages_time(work, tree, checks):
    """The time the unpacked tree's packages take: its changelog's, or a
    builder's SOURCE_DATE_EPOCH."""
    with open(os.path.join(tree, "packaging", "changelog"), encoding="utf-8") as changelog:
        changelog_date = next(
            re.sub(r"^ -- .*>  ", "", line).rstrip("\n")
            for line in changelog
            if re.match(r" -- .*>  ", line)
        )
    changelog_epoch = int(email.utils.parsedate_to_datetime(changelog_date).timestamp())
    # Also where git can look further up, into the repository that holds this
    # build folder, if one does: that repository's commits are not the tarball's.
    for ceiling in (work, ""):
        environment = {**os.environ, "GIT_CEILING_DIRECTORIES": ceiling}
        environment.pop("SOURCE_DATE_EPOCH", None)
        actual = source_date_epoch(tree, env=environment)
        checks.check(
            actual == changelog_epoch,
            f"its packages take the changelog's date, {changelog_date} (git ceiling '{ceiling}')",
            f"its packages' time is {actual}, the changelog's {changelog_date} is"
            f" {changelog_epoch} (git ceiling '{ceiling}')",
        )
    # A builder's own time (Debian's dpkg-buildpackage takes it from its own
    # changelog) wins over the changelog's.
    if os.environ.get("SOURCE_DATE_EPOCH"):
        actual = source_date_epoch(tree)
        wanted = os.environ["SOURCE_DATE_EPOCH"]
        checks.check(
            str(actual) == wanted,
            f"with SOURCE_DATE_EPOCH set, its packages take that time, {wanted}",
            f"its packages' time is {actual}, SOURCE_DATE_EPOCH is {wanted}",
        )


def path_without_git():
    """Every command on PATH but git's, as links in a folder of the test's
    own. Not under the work folder: CMake names make by its path on PATH,
    and make runs itself again by that path split at spaces, which the work
    folder may hold."""
    folder = work_folder("path-without-git")
    for searched in os.environ["PATH"].split(":"):
        for command in sorted(glob.glob(os.path.join(glob.escape(searched), "*"))):
            name = os.path.basename(command)
            link = os.path.join(folder, name)
            if (
                os.access(command, os.X_OK)
                and not os.path.lexists(link)
                and name != "git"
                and not name.startswith("git-")
            ):
                os.symlink(command, link)
    return folder


def build_and_test(tree, build, cmake_options, ctest_options, environment):
    """How the unpacked tree is built and tested, and the commands: by
    scripts/test.sh, as a user runs it, where it has all it installs; else
    (a distribution's builder, which installs nothing while it builds) by
    CMake and CTest as a packager runs them."""
    lacking = missing_packages(TEST_PACKAGES + DESKTOP_PACKAGES)
    if lacking:
        how = (
            f"cmake and ctest {shlex.join(ctest_options)} (scripts/test.sh would install"
            f" {' '.join(lacking)})"
        )
        return how, build_and_test_commands(tree, build, cmake_options, ctest_options)
    how = f"bash scripts/test.sh {shlex.join(cmake_options)} -- {shlex.join(ctest_options)}"
    # Whatever network this test has, it already has: the tarball's tests
    # need no namespace of their own (which a user that is not root, such
    # as a package's builder, could not make), so no --no-network. They
    # build in the unpacked tree's own folder of the gcc preset.
    test_sh = ["bash", os.path.join(tree, "scripts", "test.sh")]
    return how, [[*test_sh, *cmake_options, "--", *ctest_options]]


def check_built_without_git(work, tree, cmake_options, ctest_options, checks):
    build = os.path.join(work, "build")
    log = os.path.join(work, "test.log")
    environment = {**os.environ, "PATH": path_without_git()}
    how, commands = build_and_test(tree, build, cmake_options, ctest_options, environment)
    with open(log, "wb") as log_file:
        passed = all(
            run(
                command, env=environment, stdout=log_file, stderr=subprocess.STDOUT, check=False
            ).returncode
            == 0
            for command in commands
        )
    if passed:
        checks.passed(f"built and tested without git, by {how}: {ctest_summary(log)}")
    else:
        note(tail(log, 60))
        checks.failed(f"built and tested without git, by {how}: see above, and all of it in {log}")


def main(arguments):
    source = os.path.abspath(arguments[0])
    work = os.path.abspath(arguments[1])
    cmake_options, ctest_options = split_options(arguments[2:])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    checks = Checks("release tarball")
    tarball = make_twice(source, work, checks)
    check_name_and_header(source, tarball, checks)
    check_entries(source, tarball, checks)
    tree = unpack_where_git_finds_no_repository(work, tarball, checks)
    check_licence_lines(tree, checks)
    check_packages_time(work, tree, checks)
    check_built_without_git(work, tree, cmake_options, ctest_options, checks)
    checks.finish()


if __name__ == "__main__":
    run_as_program(main, sys.argv[1:])
