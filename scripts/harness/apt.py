# SPDX-License-Identifier: MIT
"""Debian's apt, for everything a step needs and this machine lacks: root
for it, the package lists updated once a run, the lists of what each kind
of work needs, a deb-src entry, and a source package fetched and unpacked.

    need_packages("to build Corvellasyne", BUILD_PACKAGES)
"""

import fnmatch
import os
import shutil
import subprocess
import tempfile
import time

from cache import cache_folder
from processes import exclusive_lock, output, run, succeeds, tail
from report import Failure, note

# Building the program: a compiler, CMake, SDL2, Xlib and libwayland-client
# (which SDL's X11 and Wayland drivers are built on; the program uses them
# to show its window and to read the session), and Mesa's OpenGL drivers,
# which give SDL its accelerated renderer on a machine without a GPU.
BUILD_PACKAGES = [
    "cmake",
    "make",
    "g++",
    "libsdl2-dev",
    "libx11-dev",
    "libwayland-dev",
    "libgl1-mesa-dri",
]

# Testing it as well: GoogleTest, Google Benchmark (built with the tests),
# Xvfb, the X server the window tests start for themselves, valgrind for the
# memory check of a whole run, and dpkg-dev and file, with which CPack works
# out the Debian package's dependencies; python3 for the checks that are
# not C++ (the package's, the release tarball's).
TEST_PACKAGES = BUILD_PACKAGES + [
    "libgtest-dev",
    "libbenchmark-dev",
    "xvfb",
    "valgrind",
    "dpkg-dev",
    "file",
    "python3",
]
# The package checks read the Debian package as a distribution would:
# lintian, desktop-file-validate (desktop-file-utils), appstreamcli
# (appstream), hardening-check (devscripts), and groff and mandoc for the
# manual page.
TEST_PACKAGES += [
    "lintian",
    "desktop-file-utils",
    "appstream",
    "devscripts",
    "groff-base",
    "mandoc",
]
# git for the licence check's own git checkout (a release tarball's tests
# need it for nothing else).
TEST_PACKAGES += ["git"]
# debhelper for the Debian-style build of the release tarball, and
# build-essential, which dpkg-buildpackage takes as a build dependency of
# every package.
TEST_PACKAGES += ["debhelper", "build-essential"]
# dbus-daemon for a session bus of a test's own, which SDL connects to first.
TEST_PACKAGES += ["dbus-daemon"]
# zlib, which inflates the packaged icon for the test of the window's icon.
TEST_PACKAGES += ["zlib1g-dev"]
# xprintidle for the X server's idle time, which the screen saver test
# watches grow while the picture waits.
TEST_PACKAGES += ["xprintidle"]

# The desktops the tests put the program on: openbox, driven by wmctrl and
# xdotool; the window managers whose rules, late starts and sizes the
# program follows (fluxbox with hsetroot, the wallpaper setter it
# recommends: without one it puts a message window over the program's),
# awesome, icewm, i3 and matchbox; picom; weston with XWayland, and
# libdecor's cairo plugin for the title bar SDL draws there (its name
# carries libdecor's ABI versions); sway, headless, with grim to read its
# screen back (sway has no screenshot of its own).
DESKTOP_PACKAGES = [
    "openbox",
    "wmctrl",
    "xdotool",
    "fluxbox",
    "hsetroot",
    "awesome",
    "icewm",
    "i3-wm",
    "matchbox-window-manager",
    "picom",
    "weston",
    "xwayland",
    "libdecor-*-plugin-*-cairo",
    "sway",
    "grim",
    "libdecor-0-plugin-1-gtk",
]
# Packages that only some releases have, wanted where apt's lists offer
# them and passed over elsewhere: libdecor's GTK plugin, GNOME's frame
# (Debian 13 on; Debian 12 has none), whose tests exist only in a build
# that finds it installed.
WHERE_THE_RELEASE_HAS_THEM = {"libdecor-0-plugin-1-gtk"}


def as_root(command):
    """`command` as root: through sudo unless this is root."""
    if os.geteuid() == 0:
        return list(command)
    if shutil.which("sudo"):
        return ["sudo", *command]
    # A fresh Debian installed with a root password has no sudo.
    raise Failure(
        f"{command[0]} must run as root, and this user is not root and has no sudo:"
        " run the script as root, or install sudo"
    )


def apt_get(arguments, **options):
    """apt-get as root, non-interactive, waiting for another installer's lock
    (an unattended upgrade, a second build) instead of failing. apt waits
    for dpkg's lock when told to, but not for its lists' lock, which an
    update takes: this user's runs side by side (CI's steps) take turns."""
    with exclusive_lock(cache_folder("apt.lock")):
        return run(
            as_root(
                [
                    "env",
                    "DEBIAN_FRONTEND=noninteractive",
                    "apt-get",
                    "-o",
                    "DPkg::Lock::Timeout=600",
                    *arguments,
                ]
            ),
            **options,
        )


def update_apt_once(**options):
    """apt-get update, unless this run (this program and what it starts) has
    since the sources changed. In the environment: a program started by this
    one finds the lists fresh too."""
    if os.environ.get("CORVELLASYNE_APT_UPDATED"):
        return
    apt_get(["update", "-qq"], **options)
    os.environ["CORVELLASYNE_APT_UPDATED"] = "1"


def installed(package):
    status = run(
        ["dpkg-query", "-W", "-f=${Status}\n", package], check=False, capture_output=True, text=True
    ).stdout
    return "install ok installed" in status


def missing_packages(packages):
    """Those of `packages` not installed; one of WHERE_THE_RELEASE_HAS_THEM
    only where apt's lists have a candidate for it."""
    return [
        package
        for package in packages
        if not installed(package)
        and (package not in WHERE_THE_RELEASE_HAS_THEM or has_candidate(package))
    ]


def has_candidate(package):
    """Whether apt's lists have a version of `package` to install."""
    if not shutil.which("apt-cache"):
        return False
    for line in output(["apt-cache", "policy", package], check=False).splitlines():
        words = line.split()
        if len(words) == 2 and words[0] == "Candidate:":
            return words[1] != "(none)"
    return False


def newest_package(pattern):
    """The newest name in apt's lists matching the glob `pattern` (a
    library's ABI version in the name), or None."""
    names = output(["apt-cache", "pkgnames", pattern.split("*")[0]], check=False).split()
    matches = [name for name in names if fnmatch.fnmatchcase(name, pattern)]
    if not matches:
        return None
    return output(["sort", "-V"], input="\n".join(matches) + "\n").splitlines()[-1]


def need_packages(reason, packages):
    """Installs those of `packages` this machine lacks, saying which and why.
    A package with a * in its name stands for the newest package of that
    name in apt's lists (or the one of them installed). One of
    WHERE_THE_RELEASE_HAS_THEM is installed where the lists, updated first
    if another package is missing, have it."""
    missing = missing_packages(packages)
    if not missing:
        return
    if not shutil.which("apt-get"):
        raise Failure(
            f"Corvellasyne needs these Debian packages {reason}: {' '.join(missing)}."
            " This is not a Debian machine: install their equivalents by hand."
        )
    # apt's and dpkg's output goes to a log, shown only if they fail.
    log_fd, log = tempfile.mkstemp(prefix="corvellasyne-install.")
    with os.fdopen(log_fd, "wb") as log_file:
        began = time.monotonic()
        update_lists_to_install(missing, reason, log_file, log)
        missing = missing_packages(packages)
        named = [package_named(package) for package in missing]
        # One line: what, and once it is done how long it took.
        print(f"Installing {reason}: {' '.join(named)} ...", end="", flush=True)
        status = apt_get(
            ["install", "-y", "-qq", "--no-install-recommends", *named],
            check=False,
            stdout=log_file,
            stderr=subprocess.STDOUT,
        ).returncode
    if status != 0:
        note(" failed")
        note(tail(log, 20))
        raise Failure(
            f"installing {' '.join(named)} {reason} (all of apt's output: {log}):"
            " fix what apt says above, or install them by hand"
        )
    os.unlink(log)
    note(f" done in {int(time.monotonic() - began)} s")


def update_lists_to_install(missing, reason, log_file, log):
    """apt's lists updated (once a run), its output into `log_file`."""
    try:
        update_apt_once(stdout=log_file, stderr=subprocess.STDOUT)
    except Failure as failure:
        log_file.flush()
        note(tail(log, 20))
        raise Failure(
            f"apt-get update, to install {' '.join(missing)} {reason} (all of its"
            f" output: {log}): fix what apt says above, or install them by hand"
        ) from failure


def package_named(package):
    """The package apt installs for `package`: itself, or for a glob the
    newest in apt's lists that matches it."""
    name = newest_package(package) if "*" in package else package
    if name is None:
        raise Failure(f"No package in apt's lists is named {package}")
    return name


def source_of(binary):
    """The source package and its version of the installed package `binary`
    (without a binary-only rebuild's suffix)."""
    return (
        output(["dpkg-query", "-W", "-f=${source:Package}", binary]),
        output(["dpkg-query", "-W", "-f=${source:Version}", binary]),
    )


def add_deb_src(binary):
    """A deb-src entry for the archive the binary package `binary` comes
    from, unless apt has its source already."""
    source, _ = source_of(binary)
    if succeeds(["apt-get", "source", "--print-uris", source]):
        return
    origin = None
    for line in output(["apt-cache", "policy", binary]).splitlines():
        words = line.split()
        if len(words) >= 3 and words[1].startswith(("http:", "https:")) and words[-1] == "Packages":
            origin = words[1], words[2]
            break
    if origin is None:
        raise Failure(f"Cannot tell which archive {binary} comes from")
    uri, suite = origin
    suite, _, component = suite.partition("/")
    entry = "/etc/apt/sources.list.d/corvellasyne-deb-src.sources"
    note(f"Adding a deb-src entry for {uri} {suite} {component} in {entry}, for {source}'s source")
    run(
        as_root(["tee", entry]),
        input=f"Types: deb-src\nURIs: {uri}\nSuites: {suite}\n" f"Components: {component}\n",
        text=True,
        stdout=subprocess.DEVNULL,
    )
    # New sources: the lists are stale whatever ran before.
    os.environ.pop("CORVELLASYNE_APT_UPDATED", None)
    update_apt_once()


def fetch_debian_source(binary, folder):
    """The source package of `binary` as installed here, downloaded and
    unpacked into `folder`."""
    source, version = source_of(binary)
    add_deb_src(binary)
    download = f"{folder}.download"
    run(["rm", "-rf", folder, download])
    os.makedirs(download)
    # apt's notes (a download as root not sandboxed) shown only if it fails.
    fetched = run(
        ["apt-get", "source", "-qq", "--download-only", f"{source}={version}"],
        cwd=download,
        check=False,
        capture_output=True,
        text=True,
    )
    if fetched.returncode != 0:
        note(fetched.stdout + fetched.stderr)
        raise Failure(f"apt-get source {source}={version} failed")
    descriptions = [name for name in os.listdir(download) if name.endswith(".dsc")]
    run(
        ["dpkg-source", "--no-check", "-x", os.path.join(download, descriptions[0]), folder],
        quiet=True,
    )
    run(["rm", "-rf", download])
