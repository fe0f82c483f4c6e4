# SPDX-License-Identifier: MIT
"""Continuous integration on a fresh machine (.ci/run): every step
installs what it lacks, and each build is a workflow preset, run as
declared (build.workflow); the first is the README's test command, the gcc
workflow, without network. Beside the steps, in the background, the
Debian releases' runs and the steps that mostly wait go one after another
(Beside). Each step's time is in the log as it ends and all of them at the
end; a failing step ends the run with one line naming it."""

import dataclasses
import glob
import os
import shlex
import signal
import subprocess
import sys
import threading
import time
import typing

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
# turn still end before the steps do.
RELEASES = {"trixie": "Debian 13", "forky": "Debian forky"}


def harness(*arguments):
    return [sys.executable, HARNESS, *arguments]


@dataclasses.dataclass
class Job:
    """A command CI runs beside its steps: its name in the summary, its log,
    and what of the log is shown once it has passed (all of it on failure)."""

    name: str
    command: list
    log: str
    shown: typing.Callable = lambda lines: "\n".join(lines)


class Beside:
    """Jobs run one after the other in the background, beside the steps: each
    in a session of its own, so that the whole of it can be ended if CI stops
    first, its output into its log; once it ends, its status and time. With
    `after` (another Beside), they begin once that one's jobs have ended."""

    def __init__(self, jobs, after=None):
        self.jobs = jobs
        self.after = after
        self.ended = {}
        self.current = None
        self.stopping = False
        self.thread = threading.Thread(target=self._run_all, daemon=True)
        exit_stack().callback(self.end)

    def start(self):
        for job in self.jobs:
            os.makedirs(os.path.dirname(job.log), exist_ok=True)
        self.thread.start()

    def _run_all(self):
        if self.after is not None:
            self.after.thread.join()
        for job in self.jobs:
            if self.stopping:
                return
            began = time.monotonic()
            with open(job.log, "wb") as log:
                self.current = subprocess.Popen(  # pylint: disable=consider-using-with
                    job.command,
                    cwd=TOP,
                    stdin=subprocess.DEVNULL,
                    stdout=log,
                    stderr=subprocess.STDOUT,
                    start_new_session=True,
                )
                status = self.current.wait()
            self.ended[job.name] = (status, Steps.seconds(began))

    def end(self):
        """Ends the job under way, which would otherwise go on without CI."""
        self.stopping = True
        if self.current is not None and self.current.poll() is None:
            for number in (signal.SIGTERM, signal.SIGCONT):
                # A test may have stopped a window manager: it takes the TERM
                # once it goes on.
                try:
                    os.killpg(self.current.pid, number)
                except ProcessLookupError:
                    break

    def wait(self, job):
        """Waits for `job` to end: what its log shows and its time when it
        passed, else its whole log and a Failure."""
        while job.name not in self.ended and self.thread.is_alive():
            time.sleep(5)
        status, seconds = self.ended.get(job.name, ("none (it never ran)", 0))
        lines = []
        if os.path.exists(job.log):
            with open(job.log, encoding="utf-8", errors="replace") as file:
                lines = file.read().splitlines()
        if status != 0:
            note("\n".join(lines))
            raise Failure(
                f"{shlex.join(job.command[1:])} ended with status {status} after {seconds} s;"
                f" all of its output above, and in {job.log}"
            )
        note(job.shown(lines))
        return seconds


def release_job(codename):
    """The README's test command in a fresh system of the release: shown
    once it has passed, its parts' lines and CTest's summary."""
    log = os.path.join(TOP, f"build-debian-{codename}", "ci.log")

    def shown(lines):
        return "\n".join([line for line in lines if line.startswith("== ")] + [ctest_summary(log)])

    return Job(
        f"{RELEASES[codename]}: the README's test command in a fresh debootstrap system",
        harness("debian-release-test", codename),
        log,
        shown,
    )


def waiting_job(name, subcommand):
    """A step that mostly waits (on wine, browsers, a clone's build, one at
    a time): one of the harness's subcommands, its log in build-ci/."""
    return Job(name, harness(subcommand), os.path.join(TOP, "build-ci", f"{subcommand}.log"))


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
    """The caches (SDL2 and GoogleTest for other platforms, other
    architectures' packages, puppeteer-core) reached through a folder with
    a space in its name; they stay where they are."""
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


# The steps that mostly wait, on wine, on browsers and on one clone's build
# after the other: run in turn beside the steps that keep the processors
# busy, with the caches reached through a folder with a space, once the
# release runs have ended (and the gcc build's test tools are there). On 2
# cores they took 330 s after the others, the processors a third idle;
# begun beside the release runs, they made the compositor tests there miss
# their picture (twice in two runs on 15 cores).
WAITING = [
    waiting_job(
        "Web: Emscripten build, checked in headless Chromium and Firefox, and the zip for web"
        " servers",
        "web-test",
    ),
    waiting_job(
        "Windows: mingw-w64 build, checked under wine, and the zip for Windows users",
        "windows-test",
    ),
    waiting_job(
        "reproducible: the tarball, the .deb, the Windows program and both zips, each made"
        " twice from clones, umask, time zone and locale varied",
        "reproducible-test",
    ),
]


def steps_of_ci(waiting):
    """The steps: (name, function), a name of None for a setting of the
    steps after it; `waiting` (the jobs of WAITING) starts beside them. The
    presets build in folders whose names hold a space, and the steps reach
    the caches through one: a path split anywhere into words fails here, at
    no cost of its own. The first build's folder holds the release
    tarball's test, which runs scripts/test.sh in the unpacked tree, the
    docs' commands, and the test tools of the later steps."""
    return [
        (
            "gcc: build and every test, warnings as errors, the tests without network"
            " (bash scripts/test.sh, the gcc workflow)",
            lambda: run_in_session(["bash", "scripts/test.sh", "--no-network"]),
        ),
        # The packaged program's step puts the gcc build's program aside for
        # a while: the waiting steps, which build in that folder, start after.
        ("the e2e tests against the Debian package's program", package_program_step),
        (None, reach_caches_through_a_space),
        (None, waiting.start),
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
        (
            "i386, s390x, armhf, arm64, ppc64el, mips64el, armel and riscv64 under qemu-user,"
            " side by side: unit tests and the whole picture",
            subcommand("cross-test", "--build-dir", os.path.join(TOP, "build cross")),
        ),
        (
            "ShellCheck, black and flake8, formatting and static analysis",
            subcommand("lint"),
        ),
    ]


def ci(_options):
    """.ci/run: every step, in turn, the release runs and the steps that
    mostly wait beside them."""
    os.chdir(TOP)
    steps = Steps()
    # What the release runs install on this machine is installed first.
    need_packages("to make the Debian 13 and forky systems for their steps", ["debootstrap", "git"])
    releases = Beside([release_job(codename) for codename in RELEASES])
    waiting = Beside(WAITING, after=releases)
    releases.start()
    try:
        for name, function in steps_of_ci(waiting):
            if name is not None:
                steps.begin(name)
            function()
        steps.end()
        # A failing job does not keep the others' results from being shown.
        failed = []
        for beside in (waiting, releases):
            for job in beside.jobs:
                note(f"== {job.name}, beside the steps")
                try:
                    steps.record(job.name, beside.wait(job))
                except Failure as failure:
                    note(f"FAIL: {failure}")
                    failed.append(job.name)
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
            f"CI: the steps beside the others that failed: {'; '.join(failed)} (the output of"
            " each above, ending in a FAIL line naming it)"
        )
    note(f"== every step passed, in {steps.total_seconds()} s:")
    note(steps.summary())


def add_subcommands(subcommands):
    subcommands.add("ci", ci, "continuous integration: every step, the Debian releases beside them")
