# SPDX-License-Identifier: MIT
"""What a build for another platform with a CMake toolchain file (Windows,
the web browser) needs before its presets can run: SDL2 for that
toolchain, built once from Debian's own libsdl2 source package of the
version of this machine's libsdl2-dev and kept in the cache; Emscripten's
tools on Debian's runtimes; and where cpack puts the zip of such a build.

SDL2 is built without the subsystems the program never starts: audio,
joysticks and game controllers (HIDAPI; Windows adds XInput), force
feedback, sensors and power (battery) information. The program starts only
SDL's video (with its events) and uses its renderer and timers; SDL_Init of
any subsystem left out fails, saying SDL was built without it."""

import os
import re
import subprocess
import tempfile

from apt import BUILD_PACKAGES, fetch_debian_source
from cache import cache_folder, fill_cache
from processes import jobs, logged, output, run, succeeds
from report import Failure
from top import TOP

TOOLCHAINS = os.path.join(TOP, "cmake")
WINDOWS_TOOLCHAIN = os.path.join(TOOLCHAINS, "mingw-w64-x86_64.cmake")
WEB_TOOLCHAIN = os.path.join(TOOLCHAINS, "emscripten.cmake")

SDL_LEFT_OUT = [
    "-DSDL_AUDIO=OFF",
    "-DSDL_JOYSTICK=OFF",
    "-DSDL_HIDAPI=OFF",
    "-DSDL_HAPTIC=OFF",
    "-DSDL_SENSOR=OFF",
    "-DSDL_POWER=OFF",
]
# What building SDL2 for both takes: libsdl2-dev's version names the
# source, dpkg-dev's dpkg-source unpacks it.
SDL_TOOLCHAIN_PACKAGES = BUILD_PACKAGES + [
    "dpkg-dev",
    "g++-mingw-w64-x86-64-posix",
    "emscripten",
    "nodejs",
]


def sdl_for_toolchain(platform, toolchain, options):
    """The folder SDL2 for `platform` is installed in, built there once
    with `options`: cache_folder sdl2-PLATFORM-VERSION-display-only."""
    version = subprocess.run(
        ["dpkg-query", "-W", "-f=${source:Version}", "libsdl2-dev"],
        check=False,
        capture_output=True,
        text=True,
    )
    if version.returncode != 0:
        raise Failure(
            f"SDL2 for {platform} is built from the source of this machine's"
            " libsdl2-dev, which is not installed: install SDL_TOOLCHAIN_PACKAGES first"
        )
    prefix = cache_folder(f"sdl2-{platform}-{version.stdout}-display-only")

    def build(partial):
        # Built beside the prefix, the build's folders kept where it fails.
        work = f"{prefix}.build"
        run(["rm", "-rf", work])
        os.makedirs(work)
        fetch_debian_source("libsdl2-dev", f"{work}/source")
        name = os.path.basename(toolchain).removesuffix(".cmake")
        logged(
            f"SDL2 for {name}: configuring",
            f"{work}/configure.log",
            [
                "cmake",
                "-S",
                f"{work}/source",
                "-B",
                f"{work}/build",
                f"-DCMAKE_TOOLCHAIN_FILE={toolchain}",
                "-DCMAKE_BUILD_TYPE=Release",
                "-DSDL_TEST=OFF",
                f"-DCMAKE_INSTALL_PREFIX={partial}",
                *options,
                *SDL_LEFT_OUT,
            ],
        )
        logged(
            f"SDL2 for {name}: building",
            f"{work}/build.log",
            ["cmake", "--build", f"{work}/build", "--parallel", str(jobs())],
        )
        run(["cmake", "--install", f"{work}/build"], quiet=True)
        run(["rm", "-rf", work])

    return fill_cache(
        f"SDL2 {version.stdout} for {platform} from Debian's source package", prefix, build
    )


def sdl_for_windows():
    """SDL2 for 64-bit Windows, a DLL."""
    return sdl_for_toolchain(
        "mingw", WINDOWS_TOOLCHAIN, ["-DSDL_SHARED=ON", "-DSDL_STATIC=OFF", "-DSDL_XINPUT=OFF"]
    )


def sdl_for_web():
    """SDL2 for the web, a static library."""
    return sdl_for_toolchain("emscripten", WEB_TOOLCHAIN, ["-DSDL_SHARED=OFF", "-DSDL_STATIC=ON"])


def use_debian_runtimes_for_emcc():
    """Lets emcc run, and quickly, on Debian's python3 and node modules.
    Emscripten's tools run the first python3 on PATH: where that is a shim
    (pyenv's), it costs a fifth of a second each time, and SDL's configure
    starts them some 800 times; EMSDK_PYTHON names Debian's python3 instead,
    the one Debian's Emscripten is made for. Emscripten's JavaScript tools
    need Debian's node modules (acorn), which a node of another origin first
    on PATH finds only through NODE_PATH."""
    os.environ["EMSDK_PYTHON"] = "/usr/bin/python3"
    with tempfile.TemporaryDirectory() as probe:
        with open(f"{probe}/probe.c", "w", encoding="utf-8") as source:
            source.write("int main(void) { return 0; }\n")
        compile_probe = ["emcc", "-O2", f"{probe}/probe.c", "-o", f"{probe}/probe.js"]
        if succeeds(compile_probe):
            return
        paths = os.environ.get("NODE_PATH")
        os.environ["NODE_PATH"] = "/usr/share/nodejs" + (f":{paths}" if paths else "")
        tried = subprocess.run(compile_probe, check=False, capture_output=True, text=True)
        if tried.returncode != 0:
            node = output(["sh", "-c", "command -v node; node --version"], check=False)
            raise Failure(
                f"emcc does not work with {' '.join(node.split())}:\n"
                f"{tried.stdout}{tried.stderr}"
            )


def zip_of(folder, platform):
    """Where cpack puts the zip for `platform` of the build in `folder`."""
    with open(os.path.join(folder, "CMakeCache.txt"), encoding="utf-8") as cache:
        version = re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.*)$", cache.read(), re.M).group(1)
    return os.path.join(os.path.abspath(folder), f"corvellasyne-{version}-{platform}.zip")
