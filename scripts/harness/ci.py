# SPDX-License-Identifier: MIT
"""Continuous integration on a fresh machine (.ci/run): every step
installs what it lacks, and each build is a workflow preset, run as
declared (build.workflow); the first is the README's test command, the gcc
workflow, without network. Each step's time is in
the log as it ends and all of them at the end; a failing step ends the run
with one line naming it."""

import glob
import os
import signal
import subprocess
import sys
import threading
import time

from apt import need_packages
from build import GCC_BUILD, ctest_summary, workflow
from processes import exit_stack, run, run_in_session
from report import Failure, Steps, note
from top import TOP

HARNESS = os.path.dirname(os.path.abspath(__file__))

# The README's test command on Debian 13 and on forky (testing) too, each in
# a system of its own (the debian-release-test subcommand), beside the steps
# below from the start: their first minutes are debootstrap and apt, waiting
# on the network as this machine's own installs do, and the window tests
# spend most of their time in the program's 50 ms pauses. One job runs the
# releases in turn: on 2 cores the first step took 449 s alone, 574 s beside
# the runs one after the other and 926 s beside both at once, and the runs in
# turn still end before the steps here do.
RELEASES = {"trixie": "Debian 13", "forky": "Debian forky"}


def harness(*arguments):
    return [sys.executable, HARNESS, *arguments]


class ReleaseRuns:
    """The release runs, one after the other, in the background: each in a
    session of its own, so that the whole of it can be ended if CI stops
    first, with its log and, once it ends, its status."""

    def __init__(self, codenames):
        self.codenames = codenames
        self.status = {}
        self.current = None
        self.stopping = False
        self.thread = threading.Thread(target=self._run_all, daemon=True)
        exit_stack().callback(self.end)

    @staticmethod
    def log(codename):
        return os.path.join(TOP, f"build-debian-{codename}", "ci.log")

    def start(self):
        for codename in self.codenames:
            os.makedirs(os.path.dirname(self.log(codename)), exist_ok=True)
        self.thread.start()

    def _run_all(self):
        for codename in self.codenames:
            if self.stopping:
                return
            with open(self.log(codename), "wb") as log:
                self.current = subprocess.Popen(  # pylint: disable=consider-using-with
                    harness("debian-release-test", codename),
                    cwd=TOP,
                    stdin=subprocess.DEVNULL,
                    stdout=log,
                    stderr=subprocess.STDOUT,
                    start_new_session=True,
                )
                self.status[codename] = self.current.wait()

    def end(self):
        """Ends the run under way, which would otherwise go on without CI."""
        self.stopping = True
        if self.current is not None and self.current.poll() is None:
            for number in (signal.SIGTERM, signal.SIGCONT):
                # A test may have stopped a window manager: it takes the TERM
                # once it goes on.
                try:
                    os.killpg(self.current.pid, number)
                except ProcessLookupError:
                    break

    def wait(self, codename):
        """Waits for the release's run to end; its time and count of tests
        when it passed, else its whole log and a Failure."""
        while codename not in self.status and self.thread.is_alive():
            time.sleep(5)
        status = self.status.get(codename, "none (its job ended without one)")
        log = self.log(codename)
        with open(log, encoding="utf-8", errors="replace") as file:
            lines = file.read().splitlines()
        if status != 0:
            note("\n".join(lines))
            raise Failure(
                f"the {RELEASES[codename]} run (python3 scripts/harness"
                f" debian-release-test {codename}) ended with status {status};"
                f" all of its output above, and in {log}"
            )
        note("\n".join(line for line in lines if line.startswith("== ")))
        note(ctest_summary(log))


def package_program_step():
    """The packaged workflow (cmake/presets/host.json): the e2e tests, as a
    distribution's autopkgtest runs them against /usr/bin/corvellasyne, on
    the program of the Debian package that the gcc build's package tests
    made and read, unpacked where the preset looks for it. The built program
    is put aside meanwhile: a test that still ran it would fail."""
    packaged = os.path.join(GCC_BUILD, "packaged-root")
    run(["rm", "-rf", packaged])
    (package,) = glob.glob(
        os.path.join(glob.escape(GCC_BUILD), "tests", "package", "corvellasyne_*.deb")
    )
    run(["dpkg-deb", "-x", package, packaged])
    program = os.path.join(GCC_BUILD, "corvellasyne")
    os.rename(program, f"{program}.aside")
    try:
        workflow("packaged")
    finally:
        os.rename(f"{program}.aside", program)


def absolute_install_step():
    """The absolute-install workflow: install folders under /opt/corv, as
    Nix and Guix give absolute ones; the install test stages under its
    build tree all the same (as root, anything else would land in the
    system)."""
    workflow("absolute-install")
    if os.path.exists("/opt/corv"):
        raise Failure("the install test wrote into /opt/corv, outside its build tree")


def reach_caches_through_a_space():
    """From here the caches (SDL2 and GoogleTest for other platforms, other
    architectures' packages, puppeteer-core) are reached through a folder
    with a space in its name; they stay where they are."""
    cache_home = os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache")
    spaced = os.path.join(TOP, "build-ci", "cache home")
    os.makedirs(os.path.join(cache_home, "corvellasyne"), exist_ok=True)
    os.makedirs(spaced, exist_ok=True)
    link = os.path.join(spaced, "corvellasyne")
    if os.path.islink(link):
        os.unlink(link)
    os.symlink(os.path.join(cache_home, "corvellasyne"), link)
    os.environ["XDG_CACHE_HOME"] = spaced


def subcommand(name, *options):
    """A step that is one of the harness's subcommands, run as a user runs
    it, with `options`, in a session of its own, so that a CI run that is
    stopped ends it and it cleans up."""
    return lambda: run_in_session(harness(name, *options))


def workflow_step(preset, packages=()):
    """A step that is a build's workflow preset (cmake/presets/); the
    tests' packages are the first step's."""

    def step():
        if packages:
            need_packages(f"for the {preset} build", list(packages))
        workflow(preset)

    return step


def steps_of_ci():
    """The steps: (name, function), a name of None for a setting of the
    steps after it. The presets build in folders whose names hold a space,
    and the steps reach the caches through one: a path split anywhere into
    words fails here, at no cost of its own. The first build's folder holds
    the release tarball's test, which runs scripts/test.sh in the unpacked
    tree, the docs' commands, and the test tools of the later steps."""
    return [
        (
            "gcc: build and every test, warnings as errors, the tests without network"
            " (bash scripts/test.sh, the gcc workflow)",
            lambda: run_in_session(["bash", "scripts/test.sh", "--no-network"]),
        ),
        ("the e2e tests against the Debian package's program", package_program_step),
        ("the install test with absolute install folders", absolute_install_step),
        (
            "gcc with AddressSanitizer and UndefinedBehaviorSanitizer: every test",
            workflow_step("sanitize"),
        ),
        (
            "clang with portable precision: build, warnings as errors, and the tests of the"
            " picture, the failures and the package",
            workflow_step("clang-portable", ["clang"]),
        ),
        # From here the caches are reached through a folder with a space.
        (None, reach_caches_through_a_space),
        (
            "i386, s390x, armhf, arm64, ppc64el, mips64el, armel and riscv64 under qemu-user,"
            " side by side: unit tests and the whole picture",
            subcommand("cross-test", "--build-dir", os.path.join(TOP, "build cross")),
        ),
        (
            "ShellCheck, black and flake8, formatting and static analysis",
            subcommand("lint"),
        ),
        (
            "reproducible: the tarball, the .deb, the Windows program and both zips, each made"
            " twice from clones, umask, time zone and locale varied",
            subcommand("reproducible-test"),
        ),
        (
            "Windows: mingw-w64 build, checked under wine, and the zip for Windows users",
            subcommand("windows-test"),
        ),
        (
            "Web: Emscripten build, checked in headless Chromium and Firefox, and the zip for web"
            " servers",
            subcommand("web-test"),
        ),
    ]


def ci(_options):
    """.ci/run: every step, in turn, the release runs beside them."""
    os.chdir(TOP)
    steps = Steps()
    # What the release runs install on this machine is installed first, so
    # that two apt runs do not meet.
    need_packages("to make the Debian 13 and forky systems for their steps", ["debootstrap", "git"])
    releases = ReleaseRuns(list(RELEASES))
    releases.start()
    try:
        for name, function in steps_of_ci():
            if name is not None:
                steps.begin(name)
            function()
        # A failing release does not keep the other's result from being shown.
        failed = []
        for codename, name in RELEASES.items():
            steps.begin(
                f"{name}: the README's test command in a fresh debootstrap system, begun"
                " with the first step"
            )
            try:
                releases.wait(codename)
            except Failure as failure:
                note(f"FAIL: {failure}")
                failed.append(name)
        steps.end()
    except Failure as failure:
        raise Failure(
            f'CI step "{steps.current}" after {steps.step_seconds()} s: {failure};'
            " its output above says what failed; the same command, run alone,"
            " repeats it"
        ) from failure
    except SystemExit:
        note(
            f'FAIL: CI stopped by a signal in step "{steps.current}" after'
            f" {steps.total_seconds()} s"
        )
        raise
    if failed:
        note(steps.summary())
        raise Failure(
            f"CI: the runs that failed: {', '.join(failed)} (the output of each above,"
            " ending in a FAIL line naming it)"
        )
    note(f"== every step passed, in {steps.total_seconds()} s:")
    note(steps.summary())


def add_subcommands(subcommands):
    subcommands.add("ci", ci, "continuous integration: every step, the Debian releases beside them")
