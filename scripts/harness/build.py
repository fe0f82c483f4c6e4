# SPDX-License-Identifier: MIT
"""The builds, as the presets of CMakePresets.json declare them, run the
one way: `workflow(NAME)` is `cmake --workflow --preset NAME`, with the jobs
this run may use. Here too the README's two commands (the program built
and run on this desktop; built with its tests and every test run, the gcc
workflow), the test tools every other platform's and architecture's checks
compare with, built once, and CTest's summary line."""

import os

from apt import BUILD_PACKAGES, DESKTOP_PACKAGES, TEST_PACKAGES, need_packages
from processes import exclusive_lock, jobs, run_in_session
from report import Failure
from top import TOP


def preset_folder(preset, source=TOP):
    """Where the preset `preset` of the tree `source` builds: "build NAME",
    as the base of the presets that build has it (cmake/presets/host.json)."""
    return os.path.join(source, f"build {preset}")


# The gcc preset's folder, where the README's test command builds, and its
# tests/ folder, which the tools preset fills.
GCC_BUILD = preset_folder("gcc")
TOOLS = os.path.join(GCC_BUILD, "tests")
# Most tests spend their time waiting: for a window, a desktop or the 64
# pauses of 50 ms of the program's refinement. CTest is given this many
# places for each core (CORVELLASYNE_TEST_PLACES_PER_CORE in CMakeLists.txt
# is the same number, for the tests that ask for more than one).
TESTS_PER_CORE = 3


def parallel_environment():
    """The environment of a build and its tests: the presets name no
    number of jobs, as they cannot know this machine's cores."""
    return {
        **os.environ,
        "CMAKE_BUILD_PARALLEL_LEVEL": str(jobs()),
        "CTEST_PARALLEL_LEVEL": str(TESTS_PER_CORE * jobs()),
    }


def workflow(preset, prefix=(), check=True, log=None, source=TOP):
    """Runs the workflow preset `preset` (configure, build, and its tests or
    package) of the tree `source`, in a session of its own, so that a run
    that is stopped ends CTest and every test with it (each cleaning up as
    it ends): its status; Failure if it fails and `check`. `prefix` goes
    before the command (unshare, for the tests without network); its output
    goes into the file `log` if given."""
    command = [*prefix, "cmake", "--workflow", "--preset", preset]
    status = run_in_session(command, check=False, log=log, cwd=source, env=parallel_environment())
    if check and status != 0:
        where = f" (its output in {log})" if log else ""
        raise Failure(f"cmake --workflow --preset {preset} ended with status {status}{where}")
    return status


def native_tools(log=None):
    """The tests/ folder of this machine's gcc build, with the tools the
    other platforms' and architectures' checks compare with and run on
    (frame_counts, check_frames, check_window, desktop_server): the tools
    workflow, which builds nothing where the gcc build is built already.
    It configures the tests' build, with their packages; zlib inflates the
    frames check_frames reads."""
    need_packages("to build this machine's test tools", TEST_PACKAGES + ["zlib1g-dev"])
    # Steps side by side (CI's) each ask for them: one configures and
    # builds while the others wait, then find them built.
    with exclusive_lock(os.path.join(GCC_BUILD, "tools.lock")):
        workflow("tools", log=log)
    return TOOLS


def split_options(arguments):
    """CMake's options, before the first --, and CTest's, after it: the one
    place where the two are told apart."""
    if "--" in arguments:
        at = arguments.index("--")
        return arguments[:at], arguments[at + 1 :]
    return list(arguments), []


def build_and_test_commands(source, build, cmake_options, ctest_options, ctest_prefix=()):
    """The commands a packager runs, who has no presets: configure `build`
    from `source` with CMake's defaults and `cmake_options`, build it and
    run its tests, each on every core (the release tarball's test, where
    the test command would install packages)."""
    parallel = str(jobs())
    return [
        ["cmake", "-S", source, "-B", build, *cmake_options],
        ["cmake", "--build", build, "--parallel", parallel],
        [
            *ctest_prefix,
            "ctest",
            "--test-dir",
            build,
            "--output-on-failure",
            "--no-tests=error",
            "--parallel",
            parallel,
            *ctest_options,
        ],
    ]


def ctest_summary(log):
    """CTest's last "N% tests passed, ..." line in the file `log`, or ""."""
    with open(log, encoding="utf-8", errors="replace") as file:
        lines = [line.rstrip("\n") for line in file if "tests passed" in line]
    return lines[-1] if lines else ""


def test(options):
    """bash scripts/test.sh [--no-network] [CMake options] [-- CTest options]:
    the gcc workflow (cmake/presets/host.json) in build gcc/, every test
    required; with options, the same preset's three steps, the options
    added to its configure and its tests."""
    os.chdir(TOP)
    need_packages("to build and test Corvellasyne", TEST_PACKAGES + DESKTOP_PACKAGES)
    # Without network the whole workflow runs in a network namespace of its
    # own, where not even loopback is up, as a distribution's builders run
    # it; the packages were installed before, with it.
    offline = ["unshare", "--net"] if options.no_network else []
    cmake_options, ctest_options = split_options(options.passed_on)
    if not cmake_options and not ctest_options:
        workflow("gcc", prefix=offline)
        return
    environment = parallel_environment()
    for command in (
        ["cmake", "--preset", "gcc", *cmake_options],
        ["cmake", "--build", "--preset", "gcc"],
        ["ctest", "--preset", "gcc", *ctest_options],
    ):
        # In a session of its own, as workflow() runs the preset, so that a
        # run that is stopped ends CTest and every test with it.
        run_in_session([*offline, *command], env=environment)


def run_program(options):
    """bash scripts/run.sh [ARGUMENT...]: the run workflow, the program
    alone in build-run/ (the tests' build is configured with the tests, and
    sharing it would rebuild one or the other at every switch), then the
    program, with the arguments."""
    os.chdir(TOP)
    need_packages("to build Corvellasyne", BUILD_PACKAGES)
    workflow("run")
    program = os.path.join(TOP, "build-run", "corvellasyne")
    os.execv(program, [program, *options.passed_on])


def add_subcommands(subcommands):
    command = subcommands.add(
        "test",
        test,
        "build with the tests and run every one (the gcc workflow)",
        passes_on="CMake options [-- CTest options]",
    )
    command.add_argument(
        "--no-network",
        action="store_true",
        help="build and run the tests in a network namespace of their own (needs root)",
    )
    subcommands.add(
        "run",
        run_program,
        "build the program and run it on this desktop",
        passes_on="the program's arguments",
    )
