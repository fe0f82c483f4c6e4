# SPDX-License-Identifier: MIT
"""The program's sources and the unit tests that need no X server, built for
other architectures Debian ships SDL2 for with Debian's cross compilers and
run under qemu-user on SDL's dummy video driver and software renderer; each
architecture's whole picture is held to the one this machine's own build
draws.

    python3 scripts/harness cross-test [--build-dir FOLDER] [ARCH...]

builds under FOLDER/ARCH (build-cross/ by default) for every architecture
of cmake/presets/cross.json or those named: i386 does its double maths on
the x87 unless the build says otherwise, s390x is big-endian, long double
is only a double on armhf and armel (soft-float), a 113-bit one on arm64,
s390x, mips64el and riscv64, and IBM's double-double on ppc64el; s390x,
arm64, ppc64el and riscv64 have fused multiply-add in their base
instruction sets. The architectures build and run side by side, each into
its own log.

Each architecture is a workflow preset of cmake/presets/cross.json
(cross-ARCH: configure, build, CTest under qemu-user), which also names its
compiler's prefix, its packages' lib/ folder and, in its vendor field, the
Debian release its packages come from where that is not this machine's
(riscv64 is a release architecture from Debian 13 on); this module makes
what the presets take through the environment. SDL2 and the libraries it
needs are fetched for each architecture with `apt-get download` and
unpacked with `dpkg -x` into a folder of their own, with Debian's
GoogleTest for the architecture (built here for another release's), kept
under ${XDG_CACHE_HOME:-~/.cache}/corvellasyne/cross/ARCH, keyed on the
packages' versions. Nothing is installed for another
architecture, and apt's own state is not touched: the package lists for it
(and for another release, the archive's address) live in that folder too."""

import argparse
import concurrent.futures
import contextlib
import dataclasses
import hashlib
import json
import os
import re
import subprocess
import time

from apt import BUILD_PACKAGES, need_packages
from build import ctest_summary, native_tools
from cache import cache_folder, fill_cache
from processes import exit_stack, jobs, output, run, tail
from releases import RELEASES, this_machines_archive
from report import Failure, note, warn
from subcommands import add_build_dir
from toolchain import TOOLCHAINS
from top import TOP

PRESETS = os.path.join(TOP, "cmake", "presets", "cross.json")
TOOLCHAIN = os.path.join(TOOLCHAINS, "cross-linux.cmake")

# The development files the program is built against, beside the libraries
# SDL2 loads: SDL2's, and Xlib's and libwayland-client's, with which the
# program reads the session (x11proto-dev: the X protocol's headers Xlib's
# include).
DEVELOPMENT_PACKAGES = ["libsdl2-dev", "libx11-dev", "libwayland-dev", "x11proto-dev"]
# GoogleTest as Debian builds it for the architecture, its library and its
# CMake files: unpacked with the rest where the packages are this machine's
# release, whose compiler the cross compiler is. Another release's was
# built by a later GCC and needs that GCC's libstdc++: there it is built
# here with the cross compiler, from this machine's googletest source.
GTEST_PACKAGE = "libgtest-dev"
# The other choice beside systemd's library: one of them is enough.
LEFT_OUT = re.compile(r"libelogind[0-9]+")


@dataclasses.dataclass(frozen=True)
class Architecture:
    """One of Debian's architectures, as its preset builds for it."""

    name: str  # Debian's: i386
    triplet: str  # the cross compiler's prefix: i686-linux-gnu
    multiarch: str  # the packages' lib/ folder: i386-linux-gnu
    release: str = None  # the packages' Debian release (trixie), if not this machine's

    @property
    def preset(self):
        return f"cross-{self.name}"

    @property
    def compiler_package(self):
        return f"g++-{self.triplet}"


def architectures():
    """The architectures cmake/presets/cross.json has a preset for, in its order."""
    with open(PRESETS, encoding="utf-8") as file:
        presets = json.load(file)["configurePresets"]
    found = []
    for preset in presets:
        variables = preset.get("cacheVariables", {})
        if preset["name"].startswith("cross-") and "CORVELLASYNE_CROSS_TRIPLET" in variables:
            found.append(
                Architecture(
                    preset["name"].removeprefix("cross-"),
                    variables["CORVELLASYNE_CROSS_TRIPLET"],
                    variables["CORVELLASYNE_CROSS_MULTIARCH"],
                    preset.get("vendor", {}).get("corvellasyne", {}).get("release"),
                )
            )
    return found


@dataclasses.dataclass
class Result:
    """How one architecture's run ended, as its line in the summary says."""

    architecture: str
    passed: bool
    seconds: int
    tests: str  # CTest's count, "100% tests passed, ..."

    def line(self, width):
        """The line, the architecture's name padded to `width`."""
        result = "passed" if self.passed else "FAILED"
        return f"{self.architecture:{width}} {result:7} {self.seconds:3d}s  {self.tests}"


# --- SDL2 and GoogleTest for each architecture ---------------------------------------------


class Packages:
    """Another architecture's packages as apt sees them, with lists and
    downloads of their own in the cache: apt-cache and apt-get run with
    these options need no root and leave this machine's apt alone. The
    commands' output goes to `log` (an open file). An architecture of
    another release reads that release's suites from this machine's
    archive, through a sources list of its own."""

    def __init__(self, architecture, folder, log):
        self.architecture = architecture
        self.folder = folder
        self.log = log
        state = os.path.join(folder, "apt")
        for made in ("lists/partial", "archives/partial"):
            os.makedirs(os.path.join(state, made), exist_ok=True)
        self.options = [
            "-o", f"APT::Architecture={architecture.name}",
            "-o", f"APT::Architectures::={architecture.name}",
            "-o", f"Dir::State::Lists={state}/lists",
            "-o", f"Dir::Cache={state}",
            "-o", "Dir::State::status=/dev/null",
            "-o", "Debug::NoLocking=1",
        ]  # fmt: skip
        if architecture.release:
            sources = os.path.join(state, "sources.list")
            archive = this_machines_archive()
            keyring = "/usr/share/keyrings/debian-archive-keyring.gpg"
            with open(sources, "w", encoding="utf-8") as file:
                for suite in RELEASES[architecture.release].suites:
                    file.write(f"deb [signed-by={keyring}] {archive} {suite} main\n")
            self.options += [
                "-o", f"Dir::Etc::SourceList={sources}",
                "-o", "Dir::Etc::SourceParts=/nonexistent",
            ]  # fmt: skip

    def update(self):
        # Stale lists still serve when the archive cannot be reached.
        command = ["apt-get", *self.options, "-qq", "update"]
        if run(command, check=False, stdout=self.log, stderr=subprocess.STDOUT).returncode != 0:
            warn(f"({self.architecture.name}: package lists not refreshed)")

    def sdl_library(self):
        """SDL2's library as libsdl2-dev names it: the name carries SDL's ABI."""
        depends = output(["apt-cache", *self.options, "depends", "libsdl2-dev"], stderr=self.log)
        for line in depends.splitlines():
            words = line.split()
            if len(words) >= 2 and words[0] == "Depends:" and re.match(r"libsdl2-[0-9]", words[1]):
                return words[1]
        raise Failure(f"{self.architecture.name}: libsdl2-dev depends on no libsdl2-N")

    def needs_of(self, packages):
        """The packages named and everything they need, recursively."""
        if not packages:
            return set()
        depends = output(
            ["apt-cache", *self.options, "depends", "--recurse", "--no-recommends",
             "--no-suggests", "--no-conflicts", "--no-breaks", "--no-replaces",
             "--no-enhances", *packages],
            stderr=self.log,
        )  # fmt: skip
        # Package names start their lines; what they depend on is indented,
        # virtual packages are in <>.
        return {line for line in depends.splitlines() if line and line[0] not in " <"}

    def package_files(self, packages):
        """The files apt would fetch for `packages`, sorted: their names
        carry the packages' versions."""
        uris = output(
            ["apt-get", *self.options, "download", "--print-uris", *packages], stderr=self.log
        )
        return sorted(line.split()[1] for line in uris.splitlines() if line.strip())

    def unpack(self, files, sysroot):
        """The package files, fetched where they are not yet among the
        architecture's downloads, unpacked into `sysroot`."""
        debs = os.path.join(self.folder, "debs")
        os.makedirs(debs, exist_ok=True)
        missing = [
            name.split("_")[0]
            for name in files
            if not os.path.isfile(os.path.join(debs, name))
            or os.path.getsize(os.path.join(debs, name)) == 0
        ]
        if missing:
            run(
                ["apt-get", *self.options, "-qq", "download", *missing],
                cwd=debs,
                stdout=self.log,
                stderr=subprocess.STDOUT,
            )
        for name in files:
            run(["dpkg", "-x", os.path.join(debs, name), sysroot], stderr=self.log)
        # A release whose packages keep their libraries in /usr/lib alone
        # (Debian 13's) has /lib as a link to it, which its base-files makes:
        # programs name their loader by /lib.
        if not os.path.exists(os.path.join(sysroot, "lib")):
            os.symlink("usr/lib", os.path.join(sysroot, "lib"))


def brought_by_cross_compiler(architecture):
    """The packages the cross compiler brings, installed here as
    PACKAGE-ARCH-cross: the C and C++ runtimes and what they need."""
    suffix = f"-{architecture.name}-cross"
    listed = output(
        ["dpkg-query", "-W", "-f=${Package} ${Status}\n", f"*{suffix}"],
        check=False,
        stderr=subprocess.DEVNULL,
    )
    return {
        line.split()[0].removesuffix(suffix)
        for line in listed.splitlines()
        if line.endswith(" installed")
    }


def short_hash(text):
    return hashlib.sha256(text.encode()).hexdigest()[:16]


def sysroot_for(architecture, cache_root, log):
    """The folder with SDL2's and Xlib's development files and every library
    SDL2 loads, for one architecture; made once for each set of package
    versions."""
    packages = Packages(architecture, os.path.join(cache_root, architecture.name), log)
    packages.update()
    needed = packages.needs_of([packages.sdl_library()])
    # What the cross compiler brings stays out, and what that needs in turn
    # (the base package of the archive's gcc version); unless the packages
    # are of another release, whose libraries need its own C library.
    runtime = set() if architecture.release else needed & brought_by_cross_compiler(architecture)
    wanted = needed - packages.needs_of(sorted(runtime))
    wanted = sorted(name for name in wanted if not LEFT_OUT.fullmatch(name))
    development = DEVELOPMENT_PACKAGES + ([] if architecture.release else [GTEST_PACKAGE])
    files = packages.package_files([*development, *wanted])
    key = short_hash("".join(f"{name}\n" for name in files))
    sysroot = os.path.join(packages.folder, f"sysroot-{key}")
    return fill_cache(
        f"{architecture.name}: {len(files)} packages, unpacked",
        sysroot,
        lambda partial: packages.unpack(files, partial),
    )


def gtest_for(architecture, cache_root, sysroot, log):
    """Where GoogleTest is for the architecture: "" where the sysroot has
    Debian's (GTEST_PACKAGE); else built from Debian's source with the cross
    compiler, kept for each version of it, of the compiler and of the
    toolchain file. (The sysroot is the toolchain file's, which needs one;
    GoogleTest uses none of it.)"""
    if not architecture.release:
        return ""
    versions = output(
        ["dpkg-query", "-W", "-f=${Version}\n", "googletest", architecture.compiler_package],
        stderr=log,
    )
    with open(TOOLCHAIN, "rb") as file:
        toolchain = hashlib.sha256(file.read()).hexdigest()
    prefix = os.path.join(
        cache_root, architecture.name, f"gtest-{short_hash(versions + toolchain)}"
    )

    def build(partial):
        # Built beside the prefix.
        work = f"{prefix}.build"
        quiet = {"stdout": subprocess.DEVNULL, "stderr": log}
        run(["rm", "-rf", work])
        run(
            ["cmake", "-S", "/usr/src/googletest", "-B", work, "-DCMAKE_BUILD_TYPE=Release",
             "-DBUILD_GMOCK=OFF", f"-DCMAKE_TOOLCHAIN_FILE={TOOLCHAIN}",
             f"-DCORVELLASYNE_CROSS_TRIPLET={architecture.triplet}",
             f"-DCORVELLASYNE_CROSS_MULTIARCH={architecture.multiarch}",
             f"-DCORVELLASYNE_CROSS_SYSROOT={sysroot}",
             f"-DCMAKE_INSTALL_PREFIX={partial}"],
            **quiet,
        )  # fmt: skip
        run(["cmake", "--build", work], **quiet)
        run(["cmake", "--install", work], **quiet)
        run(["rm", "-rf", work])

    return fill_cache(f"{architecture.name}: GoogleTest", prefix, build)


# --- The reference, and each architecture's build and tests ---------------------------------


def reference_picture(picture, log):
    """Draws into the file `picture` this machine's picture, to hold every
    architecture to: the text that frame_counts of this machine's test tools
    writes (their build's output in `log`)."""
    tools = native_tools(log=log)
    with open(picture, "wb") as file:
        run([os.path.join(tools, "frame_counts")], stdout=file)
    with open(picture, encoding="utf-8") as file:
        note(file.readline().rstrip("\n"))


class Reference:
    """This machine's picture, drawn while the architectures build: each
    names the file it will be in when it configures, and waits for it
    before its tests."""

    def __init__(self, build_root, pool):
        self.path = os.path.join(build_root, "native-picture.txt")
        log = os.path.join(build_root, "native.log")
        self._drawn = pool.submit(reference_picture, self.path, log)

    def wait(self):
        """Once it is drawn; Failure if that failed."""
        self._drawn.result()


def test_architecture(architecture, build_root, cache_root, reference, log):
    """Makes what the architecture's preset needs, then runs the three
    steps of its workflow one by one, in build_root/ARCH: configure, build
    everything the unit-only build defines, and, once this machine's
    picture is drawn, run its tests under qemu-user. All of the output goes
    to `log`."""
    sysroot = sysroot_for(architecture, cache_root, log)
    gtest = gtest_for(architecture, cache_root, sysroot, log)
    build = os.path.join(build_root, architecture.name)
    # The presets build in build-cross/ARCH, or where this variable, a
    # folder relative to build-cross/, says; from the real folders, whose
    # ".." CMake resolves as written.
    builds = os.path.relpath(os.path.realpath(build_root), os.path.join(TOP, "build-cross"))
    # Configured afresh: the toolchain's flags, which name the sysroot, land
    # in the cache only the first time. (--fresh would also drop the
    # objects that CMakeFiles/ holds, and rebuild them.)
    with contextlib.suppress(FileNotFoundError):
        os.remove(os.path.join(build, "CMakeCache.txt"))
    environment = {
        **os.environ,
        "CORVELLASYNE_CROSS_BUILDS": builds,
        "CORVELLASYNE_CROSS_SYSROOT": sysroot,
        "CORVELLASYNE_CROSS_GTEST": gtest,
        "CORVELLASYNE_REFERENCE_PICTURE": reference.path,
    }
    logged = {"cwd": TOP, "env": environment, "stdout": log, "stderr": subprocess.STDOUT}
    run(["cmake", "--preset", architecture.preset], **logged)
    run(["cmake", "--build", "--preset", architecture.preset], **logged)
    reference.wait()
    run(["ctest", "--preset", architecture.preset], **logged)


def run_architecture(architecture, build_root, cache_root, reference):
    """One architecture's run, its output in build_root/ARCH.log; its result."""
    began = time.monotonic()
    log = os.path.join(build_root, f"{architecture.name}.log")
    passed = True
    # A failure's message ends the log.
    with open(log, "wb") as log_file:
        try:
            test_architecture(architecture, build_root, cache_root, reference, log_file)
        except Failure as failure:
            log_file.write(f"FAIL: {failure}\n".encode())
            passed = False
    return (
        Result(
            architecture.name,
            passed,
            int(time.monotonic() - began),
            ctest_summary(log).strip() or "no tests ran",
        ),
        log,
    )


def cross_test(options):
    """The unit tests and the whole picture on other architectures, under
    qemu-user (all of them unless some are named), side by side."""
    known = {architecture.name: architecture for architecture in architectures()}
    chosen = [known[name] for name in options.architectures] or list(known.values())
    # GoogleTest twice: built for this machine (frame_counts, the reference,
    # comes with the tests) and as source for the cross builds whose
    # packages are another release's.
    need_packages(
        "to build and test for other architectures",
        BUILD_PACKAGES
        + ["libgtest-dev", "googletest", "qemu-user-static"]
        + [architecture.compiler_package for architecture in chosen],
    )
    build_root = options.build_dir
    cache_root = cache_folder("cross")
    os.makedirs(build_root, exist_ok=True)
    os.makedirs(cache_root, exist_ok=True)
    # The architectures and this machine's own build share the processors:
    # each builds and tests with its share of them (the presets name no
    # number of jobs of their own), rounded up, as much of each run waits on
    # the archive, the linker or one long test.
    parallel = str(-(-jobs() // len(chosen)))
    os.environ.setdefault("CMAKE_BUILD_PARALLEL_LEVEL", parallel)
    os.environ.setdefault("CTEST_PARALLEL_LEVEL", parallel)
    width = max(len(architecture.name) for architecture in chosen)

    note(f"== native: the whole picture; beside it {', '.join(a.name for a in chosen)}")
    # Not waited for when the run is ended early: what is running ends on its own.
    pool = concurrent.futures.ThreadPoolExecutor(len(chosen) + 1)
    exit_stack().callback(pool.shutdown, cancel_futures=True)
    reference = Reference(build_root, pool)
    running = [pool.submit(run_architecture, a, build_root, cache_root, reference) for a in chosen]
    results = []
    for future in concurrent.futures.as_completed(running):
        result, log = future.result()
        note(result.line(width))
        note(f"   (log: {log})")
        if not result.passed:
            note(tail(log, 60))
        results.append(result)
    reference.wait()
    note("== architectures checked")
    order = [architecture.name for architecture in chosen]
    results.sort(key=lambda result: order.index(result.architecture))
    for result in results:
        note(result.line(width))
    failed = [result.architecture for result in results if not result.passed]
    if failed:
        raise Failure(f"cross-test: {' '.join(failed)} failed (the logs named above)")


def architecture_name(name):
    """An architecture named on the command line, one of the presets'."""
    names = [architecture.name for architecture in architectures()]
    if name not in names:
        raise argparse.ArgumentTypeError(f"{name!r} is none of {', '.join(names)}")
    return name


def add_subcommands(subcommands):
    command = subcommands.add(
        "cross-test", cross_test, "the unit tests and the whole picture under qemu-user"
    )
    # Checked one by one, not as argparse's choices, which it holds the
    # empty list to when none is named.
    command.add_argument(
        "architectures",
        nargs="*",
        metavar="ARCH",
        type=architecture_name,
        help="the architectures to test (every one of cmake/presets/cross.json)",
    )
    add_build_dir(command, "build-cross")
