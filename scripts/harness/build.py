# SPDX-License-Identifier: MIT
"""The README's two commands: the program built and run on this desktop,
and built with its tests and every test run through CTest."""

import os

from apt import BUILD_PACKAGES, DESKTOP_PACKAGES, TEST_PACKAGES, need_packages
from processes import jobs, run
from top import TOP


def split_options(arguments):
    """CMake's options, before the first --, and CTest's, after it: the one
    place where the two are told apart."""
    if "--" in arguments:
        at = arguments.index("--")
        return arguments[:at], arguments[at + 1 :]
    return list(arguments), []


def build_and_test_commands(source, build, cmake_options, ctest_options, ctest_prefix=()):
    """The commands that configure `build` from `source`, build it and run
    its tests, each on every core: the README's test command's, and a
    packager's."""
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


def configure_build_test(build, cmake_options, ctest_options, offline=False):
    """Configures `build` with the tests, every one of them required, builds
    it and runs its tests. Without network, the tests run in a network
    namespace of their own, where not even loopback is up, as a
    distribution's builders run them; the packages were installed before,
    with it."""
    required = ["-DBUILD_TESTING=ON", "-DCORVELLASYNE_REQUIRE_ALL_TESTS=ON", *cmake_options]
    offline_prefix = ["unshare", "--net"] if offline else []
    for command in build_and_test_commands(TOP, build, required, ctest_options, offline_prefix):
        run(command)


def ctest_summary(log):
    """CTest's last "N% tests passed, ..." line in the file `log`, or ""."""
    with open(log, encoding="utf-8", errors="replace") as file:
        lines = [line.rstrip("\n") for line in file if "tests passed" in line]
    return lines[-1] if lines else ""


def test(options):
    """bash scripts/test.sh [CMake options] [-- CTest options]"""
    # From the top of the tree, whatever the folder it is called from:
    # BUILD_DIR is a folder of the tree's.
    os.chdir(TOP)
    need_packages("to build and test Corvellasyne", TEST_PACKAGES + DESKTOP_PACKAGES)
    cmake_options, ctest_options = split_options(options.passed_on)
    configure_build_test(
        os.environ.get("BUILD_DIR") or "build",
        cmake_options,
        ctest_options,
        offline=bool(os.environ.get("NO_NETWORK")),
    )


def run_program(options):
    """bash scripts/run.sh [ARGUMENT...]"""
    os.chdir(TOP)
    need_packages("to build Corvellasyne", BUILD_PACKAGES)
    # A build folder of its own: the tests' build/ is configured with the
    # tests, and sharing it would rebuild one or the other at every switch.
    build = os.environ.get("BUILD_DIR") or "build-run"
    run(["cmake", "-S", TOP, "-B", build, "-DBUILD_TESTING=OFF"])
    run(["cmake", "--build", build, "--parallel", str(jobs())])
    program = os.path.join(build, "corvellasyne")
    os.execv(program, [program, *options.passed_on])


def add_subcommands(subcommands):
    subcommands.add(
        "test",
        test,
        "build with the tests and run every one",
        passes_on="CMake options [-- CTest options]",
    )
    subcommands.add(
        "run",
        run_program,
        "build the program and run it on this desktop",
        passes_on="the program's arguments",
    )
