# SPDX-License-Identifier: MIT
"""The release tarball built as Debian builds a package of it: unpacked, with
a debian/ folder around it (debhelper's cmake build), by dpkg-buildpackage,
which sets SOURCE_DATE_EPOCH from debian/changelog (another time than the
project's own), as a user that is not root, without network and without
HOME. The tests dh_auto_test runs (those labelled below) must pass, and the
package it makes must carry debian/changelog's time.

    python3 tests/debian_build_test.py SOURCE-FOLDER WORK-FOLDER TESTS-BUILD

TESTS-BUILD is the build this test is one of: the builder's run must run
as many tests as it has of those labels, so that a test program left
unbuilt (CTest then has a placeholder without labels in its place) is not
passed over.

Skipped (status 77), saying why, where debhelper or any of the package's
build dependencies is not installed.
"""

import email.utils
import glob
import os
import re
import shutil
import subprocess
import sys

TESTS = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(TESTS, "..", "scripts", "harness"))
# pylint: disable=wrong-import-position # the harness's modules, found through the path above
from build import ctest_summary  # noqa: E402
from package_test import deb_entries, utc_minute  # noqa: E402
from processes import jobs, output, run, run_as_program, succeeds, tail, work_folder  # noqa: E402
from report import Checks, Skipped, note  # noqa: E402

# The package's own build dependencies, as a maintainer declares them (and
# build-essential, which dpkg-buildpackage demands of every package): where
# one is missing, dpkg-buildpackage would stop at once, and the test is
# skipped, naming them. A machine meant to run every test fails it instead
# (CORVELLASYNE_REQUIRE_ALL_TESTS). python3 runs the package tests.
CONTROL = """\
Source: corvellasyne
Section: graphics
Priority: optional
Maintainer: A Packager <packager@example.org>
Build-Depends: debhelper-compat (= 13), cmake, libsdl2-dev, libx11-dev, libwayland-dev,
 libgtest-dev, libbenchmark-dev, xvfb, libgl1-mesa-dri, dpkg-dev, file, python3
Standards-Version: 4.6.2
Rules-Requires-Root: no

Package: corvellasyne
Architecture: any
Depends: ${shlibs:Depends}, ${misc:Depends}
Description: Mandelbrot set refined in 64 ordered-dither passes
 A test package of the release tarball.
"""
# The tests that read what a builder's environment changes (times, owners,
# folders): the packages (the Debian package, the release tarball again,
# its own tests) and the staged install; not this test again, nor the docs'
# commands, which are a reader's, with CMake's own install folders. Only
# what they run is built (the program and their labels' test programs), as
# a builder that runs some of a project's tests builds: the window tests'
# programs, which the tests' own build compiles with the same compiler,
# would be compiled here for nothing, and take two thirds of the build.
# The install then installs what is built, without building the rest.
LABELS = ["unit", "package", "install"]
EXCLUDED = "DebianStyleBuild|DocsCommands"
RULES = f"""\
#!/usr/bin/make -f
%:
\tdh $@ --buildsystem=cmake

override_dh_auto_configure:
\tdh_auto_configure -- -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON

override_dh_auto_build:
\tdh_auto_build -- {' '.join(f'tests-{label}' for label in LABELS)}

override_dh_auto_test:
\tdh_auto_test -- "ARGS+=-L '{'|'.join(LABELS)}' -E '{EXCLUDED}'"
"""
# The packager's time: a day the project's own changelog does not name.
PACKAGERS_DATE = "Mon, 01 Jan 2024 12:00:00 +0000"
CHANGELOG = """\
corvellasyne ({version}) unstable; urgency=medium

  * A build of the release tarball by debhelper.

 -- A Packager <packager@example.org>  {date}
"""


def write(path, text):
    with open(path, "w", encoding="utf-8") as file:
        file.write(text)


def unmet_dependencies(control):
    """What dpkg-checkbuilddeps says is missing, or None."""
    checked = run(
        ["dpkg-checkbuilddeps", control],
        check=False,
        text=True,
        stdout=subprocess.PIPE,
        stderr=subprocess.STDOUT,
    )
    if checked.returncode == 0:
        return None
    lines = checked.stdout.splitlines()
    errors = [
        line.removeprefix("dpkg-checkbuilddeps: error: ")
        for line in lines
        if line.startswith("dpkg-checkbuilddeps: error: ")
    ]
    return (errors or lines or [""])[0]


def unpack_with_debian_folder(source, work):
    """The release tarball made and unpacked in `work`, with a debian/
    folder in it; the tree."""
    run([sys.executable, os.path.join(source, "scripts", "harness"), "release", work])
    (tarball,) = glob.glob(os.path.join(work, "corvellasyne-*.tar.gz"))
    name = os.path.basename(tarball).removesuffix(".tar.gz")
    run(["tar", "--extract", "--gzip", "--file", tarball, "--directory", work])
    tree = os.path.join(work, name)
    os.makedirs(os.path.join(tree, "debian", "source"))
    write(os.path.join(tree, "debian", "source", "format"), "3.0 (native)\n")
    version = name.removeprefix("corvellasyne-")
    write(
        os.path.join(tree, "debian", "changelog"),
        CHANGELOG.format(version=version, date=PACKAGERS_DATE),
    )
    write(os.path.join(tree, "debian", "control"), CONTROL)
    write(os.path.join(tree, "debian", "rules"), RULES)
    os.chmod(os.path.join(tree, "debian", "rules"), 0o755)
    return tree, version


def build_command(work):
    """dpkg-buildpackage, not as root: as root, the build runs as nobody, in
    a network namespace of its own; else in a user and network namespace of
    its own, where the kernel allows one."""
    command = [
        "env",
        "-u",
        "HOME",
        f"DEB_BUILD_OPTIONS=parallel={jobs()}",
        "dpkg-buildpackage",
        "-b",
        "-us",
        "-uc",
    ]
    if os.geteuid() == 0:
        run(["chown", "-R", "nobody:nogroup", work])
        return [
            "unshare",
            "--net",
            "setpriv",
            "--reuid=nobody",
            "--regid=nogroup",
            "--clear-groups",
            *command,
        ]
    if succeeds(["unshare", "--user", "--net", "true"]):
        return ["unshare", "--user", "--net", *command]
    note("note: no user namespaces here: the build has the network")
    return command


def skip_unless_buildable(work):
    """Skipped where dpkg-buildpackage would stop at once: no debhelper, or
    a build dependency not installed."""
    for tool in ("dpkg-buildpackage", "dh"):
        if not shutil.which(tool):
            raise Skipped(f"{tool} is not installed (Debian packages dpkg-dev and debhelper)")
    control = os.path.join(work, "control")
    write(control, CONTROL)
    unmet = unmet_dependencies(control)
    if unmet is not None:
        raise Skipped(
            "not every build dependency of the Debian-style build is installed"
            f" (dpkg-checkbuilddeps: {unmet})"
        )


def check_built(checks, work, tree, log):
    """dpkg-buildpackage, its output into `log`; where it fails, the lines
    that say why, and the end of the run."""
    with open(log, "wb") as log_file:
        built = run(
            build_command(work), cwd=tree, stdout=log_file, stderr=subprocess.STDOUT, check=False
        )
    if built.returncode == 0:
        checks.passed(f"dpkg-buildpackage, non-root, no network, no HOME: {ctest_summary(log)}")
        return
        failures = [
            line.rstrip("\n")
            for line in log_file
            if re.search(r"^ *[0-9]+ - |tests failed|Error|error:", line)
        ]
    note("\n".join(failures[-20:]))
    note(tail(log, 40))
    checks.failed(
        f"dpkg-buildpackage of {os.path.basename(tree)}: see above, and all of it in {log}"
    )
    checks.finish()


def check_every_test_ran(checks, log, tests_build):
    """The builder's run ran every test of its labels that the tests' own
    build has."""
    listed = output(
        ["ctest", "--test-dir", tests_build, "-N", "-L", "|".join(LABELS), "-E", EXCLUDED]
    )
    expected = re.search(r"Total Tests: ([0-9]+)", listed)
    ran = re.search(r"out of ([0-9]+)", ctest_summary(log))
    counts = (int(ran.group(1)) if ran else 0, int(expected.group(1)) if expected else None)
    checks.check(
        counts[0] == counts[1],
        f"the builder's run ran all {counts[1]} tests of the labels {', '.join(LABELS)}",
        f"the builder's run ran {counts[0]} tests of the labels {', '.join(LABELS)}, the tests'"
        f" own build has {counts[1]}: a test program its build left out? (all of it in {log})",
    )


def check_package_dated(checks, work, version):
    """Every entry of the package carries debian/changelog's time."""
    (package,) = glob.glob(os.path.join(work, f"corvellasyne_{version}_*.deb"))
    stamp = utc_minute(email.utils.parsedate_to_datetime(PACKAGERS_DATE).timestamp())
    odd = [line for _, _, minute, _, line in deb_entries(package) if minute != stamp]
    checks.check(
        not odd,
        f"every entry of {os.path.basename(package)} is dated {stamp}, debian/changelog's",
        f"entries of {os.path.basename(package)} not dated {stamp}, debian/changelog's: {odd[:3]}",
    )


def main(arguments):
    source = os.path.abspath(arguments[0])
    work = os.path.abspath(arguments[1])
    tests_build = os.path.abspath(arguments[2])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    skip_unless_buildable(work)
    log = os.path.join(work, "build.log")
    # As root the build runs as nobody, who may not reach the work folder (a
    # build folder under /root, which is 0700): the tarball and its tree then
    # go to a folder of their own under /tmp, removed at the end; the log stays.
    if os.geteuid() == 0:
        work = work_folder("debian-build", parent="/tmp")
    tree, version = unpack_with_debian_folder(source, work)
    checks = Checks("Debian-style build")
    check_built(checks, work, tree, log)
    check_every_test_ran(checks, log, tests_build)
    check_package_dated(checks, work, version)
    checks.finish()


if __name__ == "__main__":
    run_as_program(main, sys.argv[1:])
