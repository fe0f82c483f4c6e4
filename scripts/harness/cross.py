# SPDX-License-Identifier: MIT
"""The program's sources and the unit tests that need no X server, built for
other architectures Debian ships SDL2 for with Debian's cross compilers and
run under qemu-user on SDL's dummy video driver and software renderer; each
architecture's whole picture is held to the one this machine's own build
draws.

    python3 scripts/harness cross-test [ARCH...]   i386 s390x armhf arm64 (the default: all four)
    BUILD_DIR=folder                              build under folder/ARCH instead of build-cross/

i386 does its double maths on the x87 unless the build says otherwise,
s390x is big-endian, long double is only a double on armhf and a 113-bit
one on arm64 and s390x.

Each architecture is a workflow preset of cmake/presets/cross.json
(cross-ARCH: configure, build, CTest under qemu-user), which also names its
compiler's prefix and its packages' lib/ folder; this module makes what the
presets take through the environment. SDL2 and the libraries it needs are
fetched for each architecture with `apt-get download` and unpacked with
`dpkg -x` into a folder of their own, kept with GoogleTest built for it
under ${XDG_CACHE_HOME:-~/.cache}/corvellasyne/cross/ARCH, keyed on the
packages' versions. Nothing is installed for another architecture, and
apt's own state is not touched: the package lists for it live in that
folder too."""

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
from processes import jobs, output, output_into, run, tail
from report import Failure, note, warn
from toolchain import TOOLCHAINS
from top import TOP

PRESETS = os.path.join(TOP, "cmake", "presets", "cross.json")
TOOLCHAIN = os.path.join(TOOLCHAINS, "cross-linux.cmake")

# The development files the program is built against, beside the libraries
# SDL2 loads: SDL2's, and Xlib's and libwayland-client's, with which the
# program reads the session (x11proto-dev: the X protocol's headers Xlib's
# include).
DEVELOPMENT_PACKAGES = ["libsdl2-dev", "libx11-dev", "libwayland-dev", "x11proto-dev"]
# The other choice beside systemd's library: one of them is enough.
LEFT_OUT = re.compile(r"libelogind[0-9]+")


@dataclasses.dataclass(frozen=True)
class Architecture:
    """One of Debian's architectures, as its preset builds for it."""

    name: str  # Debian's: i386
    triplet: str  # the cross compiler's prefix: i686-linux-gnu
    multiarch: str  # the packages' lib/ folder: i386-linux-gnu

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

    def line(self):
        result = "passed" if self.passed else "FAILED"
        return f"{self.architecture:6} {result:7} {self.seconds:3d}s  {self.tests}"


# --- SDL2 and GoogleTest for each architecture ---------------------------------------------


class Packages:
    """Another architecture's packages as apt sees them, with lists and
    downloads of their own in the cache: apt-cache and apt-get run with
    these options need no root and leave this machine's apt alone."""

    def __init__(self, architecture, folder):
        self.architecture = architecture
        self.folder = folder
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

    def update(self):
        # Stale lists still serve when the archive cannot be reached.
        if run(["apt-get", *self.options, "-qq", "update"], check=False).returncode != 0:
            warn(f"({self.architecture.name}: package lists not refreshed)")

    def sdl_library(self):
        """SDL2's library as libsdl2-dev names it: the name carries SDL's ABI."""
        depends = output(["apt-cache", *self.options, "depends", "libsdl2-dev"])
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
             "--no-enhances", *packages]
        )  # fmt: skip
        # Package names start their lines; what they depend on is indented,
        # virtual packages are in <>.
        return {line for line in depends.splitlines() if line and line[0] not in " <"}

    def package_files(self, packages):
        """The files apt would fetch for `packages`, sorted: their names
        carry the packages' versions."""
        uris = output(["apt-get", *self.options, "download", "--print-uris", *packages])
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
            run(["apt-get", *self.options, "-qq", "download", *missing], cwd=debs)
        for name in files:
            run(["dpkg", "-x", os.path.join(debs, name), sysroot])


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


def sysroot_for(architecture, cache_root):
    """The folder with SDL2's and Xlib's development files and every library
    SDL2 loads, for one architecture; made once for each set of package
    versions."""
    packages = Packages(architecture, os.path.join(cache_root, architecture.name))
    packages.update()
    needed = packages.needs_of([packages.sdl_library()])
    # What the cross compiler brings stays out, and what that needs in turn
    # (the base package of the archive's gcc version).
    runtime = needed & brought_by_cross_compiler(architecture)
    wanted = needed - packages.needs_of(sorted(runtime))
    wanted = sorted(name for name in wanted if not LEFT_OUT.fullmatch(name))
    files = packages.package_files([*DEVELOPMENT_PACKAGES, *wanted])
    key = short_hash("".join(f"{name}\n" for name in files))
    sysroot = os.path.join(packages.folder, f"sysroot-{key}")
    return fill_cache(
        f"{architecture.name}: {len(files)} packages, unpacked",
        sysroot,
        lambda partial: packages.unpack(files, partial),
    )


def gtest_for(architecture, cache_root):
    """GoogleTest, which Debian ships as source, built with the cross
    compiler; kept for each version of it, of the compiler and of the
    toolchain file."""
    versions = output(
        ["dpkg-query", "-W", "-f=${Version}\n", "googletest", architecture.compiler_package]
    )
    with open(TOOLCHAIN, "rb") as file:
        toolchain = hashlib.sha256(file.read()).hexdigest()
    prefix = os.path.join(
        cache_root, architecture.name, f"gtest-{short_hash(versions + toolchain)}"
    )

    def build(partial):
        # Built beside the prefix.
        work = f"{prefix}.build"
        run(["rm", "-rf", work])
        run(
            ["cmake", "-S", "/usr/src/googletest", "-B", work, "-DCMAKE_BUILD_TYPE=Release",
             "-DBUILD_GMOCK=OFF", f"-DCMAKE_TOOLCHAIN_FILE={TOOLCHAIN}",
             f"-DCORVELLASYNE_CROSS_TRIPLET={architecture.triplet}",
             f"-DCORVELLASYNE_CROSS_MULTIARCH={architecture.multiarch}",
             f"-DCMAKE_INSTALL_PREFIX={partial}"],
            quiet=True,
        )  # fmt: skip
        run(["cmake", "--build", work], quiet=True)
        run(["cmake", "--install", work], quiet=True)
        run(["rm", "-rf", work])

    return fill_cache(f"{architecture.name}: GoogleTest", prefix, build)


# --- The reference, and each architecture's build and tests ---------------------------------


def reference_picture(build_root):
    """The picture this machine draws, to hold every architecture to: the
    text file that frame_counts of this machine's test tools writes."""
    picture = os.path.join(build_root, "native-picture.txt")
    tools = native_tools(log=os.path.join(build_root, "native.log"))
    with open(picture, "wb") as file:
        run([os.path.join(tools, "frame_counts")], stdout=file)
    with open(picture, encoding="utf-8") as file:
        note(file.readline().rstrip("\n"))
    return picture


def test_architecture(architecture, build_root, cache_root, reference):
    """Makes what the architecture's preset needs, then runs its workflow:
    configure, build everything the unit-only build defines, and run its
    tests under qemu-user. All of the output goes to standard output and
    error, which the caller has sent to the architecture's log."""
    sysroot = sysroot_for(architecture, cache_root)
    gtest = gtest_for(architecture, cache_root)
    # Configured afresh: the toolchain's flags, which name the sysroot, land
    # in the cache only the first time. (--fresh would also drop the
    # objects that CMakeFiles/ holds, and rebuild them.)
    with contextlib.suppress(FileNotFoundError):
        os.remove(os.path.join(build_root, architecture.name, "CMakeCache.txt"))
    environment = dict(
        os.environ,
        CORVELLASYNE_CROSS_BUILDS=build_root,
        CORVELLASYNE_CROSS_SYSROOT=sysroot,
        CORVELLASYNE_CROSS_GTEST=gtest,
        CORVELLASYNE_REFERENCE_PICTURE=reference,
    )
    run(["cmake", "--workflow", "--preset", architecture.preset], cwd=TOP, env=environment)


def run_architecture(architecture, build_root, cache_root, reference):
    """One architecture's run, its output in build_root/ARCH.log; its result."""
    note(f"== {architecture.name}")
    began = time.monotonic()
    log = os.path.join(build_root, f"{architecture.name}.log")
    passed = True
    # The commands' output and this module's own lines go to the log; a
    # failure's message ends it.
    with open(log, "wb") as log_file, output_into(log_file):
        try:
            test_architecture(architecture, build_root, cache_root, reference)
        except Failure as failure:
            note(f"FAIL: {failure}")
            passed = False
    if not passed:
        note(tail(log, 60))
    result = Result(
        architecture.name,
        passed,
        int(time.monotonic() - began),
        ctest_summary(log).strip() or "no tests ran",
    )
    note(result.line())
    note(f"   (log: {log})")
    return result


def cross_test(options):
    """The unit tests and the whole picture on other architectures, under
    qemu-user (all of them unless some are named)."""
    known = {architecture.name: architecture for architecture in architectures()}
    unknown = [name for name in options.architectures if name not in known]
    if unknown:
        raise Failure(f"unknown architecture {' '.join(unknown)}; known: {' '.join(known)}")
    chosen = [known[name] for name in options.architectures] or list(known.values())
    # GoogleTest twice: built for this machine (frame_counts, the reference,
    # comes with the tests) and as source for each cross build.
    need_packages(
        "to build and test for other architectures",
        BUILD_PACKAGES
        + ["libgtest-dev", "googletest", "qemu-user-static"]
        + [architecture.compiler_package for architecture in chosen],
    )
    build_root = os.path.abspath(os.environ.get("BUILD_DIR") or "build-cross")
    cache_root = cache_folder("cross")
    os.makedirs(build_root, exist_ok=True)
    os.makedirs(cache_root, exist_ok=True)
    # Every build and test run as wide as the machine: the presets name no
    # number of jobs of their own.
    parallel = str(jobs())
    os.environ.setdefault("CMAKE_BUILD_PARALLEL_LEVEL", parallel)
    os.environ.setdefault("CTEST_PARALLEL_LEVEL", parallel)

    note("== native: the whole picture")
    reference = reference_picture(build_root)
    results = [run_architecture(a, build_root, cache_root, reference) for a in chosen]
    note("== architectures checked")
    for result in results:
        note(result.line())
    failed = [result.architecture for result in results if not result.passed]
    if failed:
        raise Failure(f"cross-test: {' '.join(failed)} failed (the logs named above)")


def add_subcommands(subcommands):
    command = subcommands.add(
        "cross-test", cross_test, "the unit tests and the whole picture under qemu-user"
    )
    command.add_argument(
        "architectures",
        nargs="*",
        metavar="ARCH",
        help="the architectures to test: "
        + " ".join(architecture.name for architecture in architectures())
        + " (all of them unless some are named)",
    )
