# SPDX-License-Identifier: MIT
"""The release tarball, the Debian package, the Windows program and its
zip, and the zip for web servers made twice, each time from a fresh clone
of this repository in another folder, a little later, with nothing set by
hand (no SOURCE_DATE_EPOCH) and with what a builder's machine varies
varied: umask 022 against 077, the time zone, the locale. The two of each
must be the same bytes (where they are not, diffoscope shows what differs)
and the .deb's folders 0755.

The clones hold the last commit: changes not committed are not in them.
SDL2 for Windows and for the web is the one the Windows and web checks
build and keep (toolchain.py)."""

import glob
import os
import shutil
import sys
import time

from apt import need_packages
from build import preset_folder, workflow
from packages_made import same_bytes
from processes import logged, output, run
from report import Checks, note
from subcommands import add_build_dir
from toolchain import (
    SDL_TOOLCHAIN_PACKAGES,
    TOP,
    sdl_for_web,
    sdl_for_windows,
    use_debian_runtimes_for_emcc,
    zip_of,
)

HARNESS = os.path.dirname(os.path.abspath(__file__))

# Two folders whose paths differ in length as well as in name, the second's
# with spaces: a path split into words anywhere fails to build there.
CLONES = [("first", "corvellasyne"), ("the second one", "elsewhere", "corvellasyne copy")]
# Each clone's umask, time zone and locale.
SETTINGS = [(0o022, "UTC", "C.UTF-8"), (0o077, "Pacific/Kiritimati", "C")]

# The release tarball, made by the clone's own tooling into FOLDER.
RELEASE = [sys.executable, "scripts/harness", "release"]
# The rest, the clone's workflow presets: the .deb, the Windows program and
# its zip, the zip for web servers.
PRESETS = ["deb", "windows-program", "web-program"]


def reproducible_test(options):
    """The release tarball, the Debian package, the Windows program and its
    zip, and the zip for web servers, each made twice from clones of the
    last commit with umask, time zone and locale varied, and compared byte
    for byte; the clones and their builds go into the build folder."""
    os.chdir(TOP)
    need_packages("to make each package twice", SDL_TOOLCHAIN_PACKAGES + ["file", "git"])
    out = options.build_dir
    run(["rm", "-rf", out])
    os.makedirs(out)
    if output(["git", "status", "--porcelain", "--untracked-files=no"]):
        note("note: uncommitted changes are not in the clones")
    os.environ.pop("SOURCE_DATE_EPOCH", None)
    use_debian_runtimes_for_emcc()
    sdl = [sdl_for_windows(), sdl_for_web()]

    clones = [os.path.join(out, *parts) for parts in CLONES]
    for number, (clone, (mask, zone, locale)) in enumerate(zip(clones, SETTINGS)):
        note(f"== {clone}: umask {mask:03o}, TZ={zone}, LC_ALL={locale}")
        logged(
            f"making the packages in {clone}",
            os.path.join(out, f"make-{number}.log"),
            [sys.executable, HARNESS, "reproducible-clone", clone, *sdl],
            umask=mask,
            env=dict(os.environ, TZ=zone, LC_ALL=locale),
        )
        # The second a second later: a time taken from the clock would differ.
        time.sleep(1)

    checks = Checks("reproducibility")
    first, second = (os.path.join(clone, "made") for clone in clones)
    for name in sorted(os.listdir(first), key=os.fsencode):
        same_bytes(checks, name, os.path.join(first, name), os.path.join(second, name))
    packages = glob.glob(os.path.join(glob.escape(second), "corvellasyne_*.deb"))
    if not packages:
        checks.failed(f"made with umask 077, no .deb in {second}")
    else:
        odd = [
            line
            for line in output(["dpkg-deb", "-c", packages[0]]).splitlines()
            if line.startswith("d") and line.split()[0] != "drwxr-xr-x"
        ]
        checks.check(
            not odd,
            "made with umask 077, the .deb's folders are 0755",
            "made with umask 077, the .deb has folders " + "\n".join(odd[:3]),
        )
    checks.finish()


def reproducible_clone(options):
    """CLONE MINGW-SDL WEB-SDL: this checkout cloned into CLONE, and every
    package made there into CLONE/made/, with the umask, time zone and
    locale of the caller."""
    clone, mingw_sdl, web_sdl = options.clone, options.mingw_sdl, options.web_sdl
    run(["git", "clone", "--quiet", "--no-hardlinks", TOP, clone])
    made = os.path.join(clone, "made")
    os.mkdir(made)
    run([*RELEASE, "made"], cwd=clone, quiet=True)
    # What the presets of the Windows program and the web page read; each
    # preset builds in its folder of the clone, its output logged beside.
    os.environ.update(CORVELLASYNE_WINDOWS_SDL2=mingw_sdl, CORVELLASYNE_WEB_SDL2=web_sdl)
    for preset in PRESETS:
        workflow(preset, source=clone, log=os.path.join(clone, f"{preset}.log"))
    deb, windows, web = (preset_folder(preset, clone) for preset in PRESETS)
    for package in glob.glob(os.path.join(glob.escape(deb), "corvellasyne_*.deb")):
        shutil.move(package, made)
    shutil.copy(os.path.join(windows, "corvellasyne.exe"), made)
    shutil.move(zip_of(windows, "win64"), made)
    shutil.move(zip_of(web, "web"), made)


def add_subcommands(subcommands):
    command = subcommands.add(
        "reproducible-test",
        reproducible_test,
        "every package made twice from clones, umask, time zone and locale varied, and compared",
    )
    add_build_dir(command, "build-reproducible")
    command = subcommands.add(
        "reproducible-clone",
        reproducible_clone,
        "(reproducible-test's) a clone made and every package in it",
    )
    command.add_argument("clone", metavar="CLONE", help="the folder the clone goes to")
    command.add_argument("mingw_sdl", metavar="MINGW-SDL", help="SDL2 built for mingw-w64")
    command.add_argument("web_sdl", metavar="WEB-SDL", help="SDL2 built for Emscripten")
