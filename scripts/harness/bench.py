# SPDX-License-Identifier: MIT
"""What the program adds to its pauses, measured in a Release build:
 - the benchmark: the whole picture by the program's pass (BM_Frame) and
   by hand (BM_FrameBaseline), and one presentation of the full buffer in
   a real X server (BM_Update; an Xvfb of its own unless DISPLAY is set),
   as medians of repetitions;
 - the real program in Xvfb, taking turns with a plain SDL program of the
   same passes and pauses: launch to the first picture presented and
   seen, overhead per pass, and the start-up's ratio to the plain one's;
 - the whole picture once more from a build configured as Debian's dh
   configures one (CMAKE_BUILD_TYPE=None, the flags of dpkg-buildflags),
   taking turns with the Release build's: a distribution's build type
   must be as fast."""

import csv
import os
import subprocess

from apt import TEST_PACKAGES, need_packages
from processes import jobs, output, run
from report import Failure, note
from subcommands import add_build_dir
from top import TOP

# A distribution's build type must be as fast: checked, not only printed.
MOST_SLOWER = 1.05


def _machine():
    with open("/proc/cpuinfo", encoding="utf-8") as info:
        for line in info:
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    return "an unnamed processor"


def frame_median(build):
    """The median of BM_Frame's repetitions in the benchmark of `build`,
    in ms, as the benchmark prints it."""
    table = output(
        [
            f"{build}/bench/corvellasyne_bench",
            "--benchmark_filter=^BM_Frame$",
            "--benchmark_repetitions=5",
            "--benchmark_report_aggregates_only=true",
            "--benchmark_format=csv",
        ],
        stderr=subprocess.DEVNULL,
    )
    for row in csv.reader(table.splitlines()):
        if row and row[0] == "BM_Frame_median":
            return row[2]
    note(table)
    raise Failure(f"{build}/bench/corvellasyne_bench printed no median of BM_Frame (above)")


def bench(options):
    """The benchmarks of a Release build, then the program's pace in Xvfb
    against a plain SDL program's, then the whole picture of a build
    configured as Debian's dh configures one (in FOLDER-packaged) against
    the Release build's, which it must be as fast as."""
    runs = str(options.runs)
    os.chdir(TOP)
    need_packages("to build and measure Corvellasyne", TEST_PACKAGES)
    parallel = str(jobs())
    build = options.build_dir
    run(
        ["cmake", "-S", ".", "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=ON"],
        quiet=True,
    )
    targets = ["corvellasyne", "corvellasyne_bench", "plain_program", "measure_pace"]
    run(["cmake", "--build", build, "--parallel", parallel, "--target", *targets, "sdl_interposer"])

    note(f"== machine: {jobs()} cores, {_machine()}")
    # Debian's libbenchmark is built without NDEBUG, and says "Library was
    # built as DEBUG": that is the benchmark library's own bookkeeping, not
    # the code it times, which is this Release build's.
    note(
        "(a warning below that the library was built as DEBUG is about Debian's libbenchmark,"
        " not this build: nothing to do)"
    )
    run(
        [
            f"{build}/bench/corvellasyne_bench",
            "--benchmark_repetitions=10",
            "--benchmark_enable_random_interleaving=true",
            "--benchmark_report_aggregates_only=true",
        ]
    )
    note("== the real program and a plain SDL program with the same pace, in Xvfb")
    run([f"{build}/bench/measure_pace", runs])

    note(
        "== BM_Frame built as Debian builds it (CMAKE_BUILD_TYPE=None, dpkg-buildflags) and in"
        " Release"
    )
    packaged = f"{build}-packaged"

    def flags(name):
        return output(["dpkg-buildflags", "--get", name])

    # dh passes CPPFLAGS in CXXFLAGS, since CMake reads no CPPFLAGS.
    environment = dict(
        os.environ,
        CXXFLAGS=f"{flags('CXXFLAGS')} {flags('CPPFLAGS')}",
        LDFLAGS=flags("LDFLAGS"),
    )
    run(
        ["cmake", "-S", ".", "-B", packaged, "-DCMAKE_BUILD_TYPE=None", "-DBUILD_TESTING=ON"],
        quiet=True,
        env=environment,
    )
    run(["cmake", "--build", packaged, "--parallel", parallel, "--target", "corvellasyne_bench"])
    release_times, packaged_times = [], []
    for _ in range(3):
        release_times.append(frame_median(build))
        packaged_times.append(frame_median(packaged))
    note(
        f"BM_Frame medians, Release: {' '.join(release_times)} ms;"
        f" None: {' '.join(packaged_times)} ms"
    )
    ratio = middle(packaged_times) / middle(release_times)
    note(f"None / Release: {ratio:.3f} ({MOST_SLOWER} at most)")
    if ratio > MOST_SLOWER:
        raise Failure(
            f"the None build's BM_Frame is more than {MOST_SLOWER} times the Release build's: on"
            " an idle machine run python3 scripts/harness bench again; if it stays, compare the"
            f" flags of {packaged} and {build} (compile_commands, CMakeCache.txt)"
        )


def middle(times):
    """The middle one of three times."""
    return sorted(float(time) for time in times)[1]


def add_subcommands(subcommands):
    command = subcommands.add(
        "bench", bench, "the benchmarks, and the program's pace against a plain one's"
    )
    command.add_argument(
        "runs", nargs="?", type=int, default=5, metavar="RUNS", help="runs of each program (5)"
    )
    add_build_dir(command, "build-bench")
