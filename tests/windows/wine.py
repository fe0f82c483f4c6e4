# SPDX-License-Identifier: MIT
"""The Windows program under wine, for the Windows build's checks: each
check's own desktop (the host tools' desktop_server, an Xvfb with openbox)
and its own wine prefix (a copy of the one Windows.WinePrefix made in the
cache, once for each version of wine), the program started in the
background and waited for, and every wine process of the prefix ended at
exit, before the desktop it shows on; and a check skipped where what it
runs is not installed.

    options = parse(arguments, "window", add_options)   # and --emulator, --tools
    skip_unless_wine_runs(options)
    wine = wine_of_its_own(options, start_desktop(options.tools))
    program = wine.start([exe], 600, WINEPATH=wine.windows_path(folder))
    status = program.finish()
"""

import argparse
import os
import re
import shutil
import subprocess
import time

from cache import cache_folder
from processes import (
    end_process,
    exit_stack,
    output,
    run,
    start,
    succeeds,
    wait_for_line,
    work_folder,
)
from report import Failure, Skipped, note

# Wine's errors only (a crash among them), not its notes on what it lacks.
WINEDEBUG = "fixme-all,warn-all"
# No Mono or Gecko: nothing here needs them, and wine would offer to
# download them.
WINEDLLOVERRIDES = "mscoree,mshtml="

# What every check under wine runs, and the Debian package of each.
NEEDED = {"Xvfb": "xvfb", "openbox": "openbox", "wmctrl": "wmctrl", "wineserver": "wine"}


def parse(arguments, check, add_options=None):
    """The options of a check under wine: the emulator and the host tools'
    folder; `add_options(parser)` adds the check's."""
    parser = argparse.ArgumentParser(prog=f"windows-check {check}")
    parser.add_argument("--emulator", nargs="+", required=True, help="what runs a Windows program")
    parser.add_argument("--tools", required=True, help="a native build's tests/ folder")
    if add_options:
        add_options(parser)
    return parser.parse_args(arguments)


def add_run_options(parser, named=True):
    """The options of a check that runs the program: the program, the folder
    SDL2.dll is in and, if `named`, the build's name for the checks' lines."""
    if named:
        parser.add_argument("--what", required=True, help="the build, for the checks' lines")
    parser.add_argument("--program", required=True)
    parser.add_argument("--sdl", required=True, help="the folder SDL2.dll is in")


def skip_unless_installed(programs):
    """Skipped, naming what is missing of `programs` ({program: Debian
    package}) on PATH."""
    missing = [
        f"{name} ({package})" for name, package in programs.items() if not shutil.which(name)
    ]
    if missing:
        raise Skipped(f"not installed: {', '.join(missing)}")


def skip_unless_wine_runs(options, more=None):
    skip_unless_installed({options.emulator[0]: "wine", **NEEDED, **(more or {})})
    for tool in ("check_window", "check_frames", "desktop_server"):
        if not os.access(os.path.join(options.tools, tool), os.X_OK):
            raise Failure(
                f"{options.tools} has no {tool}: build it there (`cmake --build"
                f" {os.path.dirname(options.tools)} --target {tool}`)"
            )


def start_desktop(tools, xvfb_arguments=()):
    """An Xvfb with openbox on a free display (":N"), ended at exit."""
    folder = work_folder("desktop")
    display_file = os.path.join(folder, "display")
    log = os.path.join(folder, "desktop.log")
    with open(display_file, "wb") as display, open(log, "wb") as errors:
        server = start(
            [os.path.join(tools, "desktop_server"), *xvfb_arguments], stdout=display, stderr=errors
        )
    if not wait_for_line(display_file, server, 120):
        note(read(log))
        raise Failure("Xvfb with openbox did not start")
    return read(display_file).strip()


def read(path):
    with open(path, "rb") as file:
        return file.read().decode(errors="replace")


def prefix_folder(emulator):
    """Where the wine prefix the checks copy is kept, made once for each
    version of wine (Windows.WinePrefix) and never run in itself."""
    version = output([*emulator, "--version"], stderr=subprocess.DEVNULL).removeprefix("wine-")
    return cache_folder("wine-prefix-" + re.sub(r"[^\w.~+-]+", "-", version).strip("-"))


def wine_of_its_own(options, display):
    """A copy of the prefix Windows.WinePrefix made, for one check."""
    made = prefix_folder(options.emulator)
    if not os.path.isdir(made):
        raise Failure(f"there is no wine prefix at {made}: Windows.WinePrefix makes it")
    folder = work_folder("wine")
    prefix = os.path.join(folder, "prefix")
    # coreutils' cp clones the files where the file system can (the prefix
    # is some 700 MB).
    run(["cp", "-a", made, prefix])
    # After its wine processes have ended (the exit stack's last first).
    exit_stack().callback(remove_prefix, prefix)
    return Wine(options.emulator, prefix, display, folder)


def remove_prefix(prefix):
    """Removes a prefix until it stays removed: a wineserver that a signal
    to the check's process group had already sent on its way out still
    saves the registry into it as it goes."""
    for _ in range(10):
        run(["rm", "-rf", "--one-file-system", prefix])
        time.sleep(0.5)
        if not os.path.exists(prefix):
            return


class Wine:
    """A wine prefix of the check's own, its programs shown on `display`."""

    def __init__(self, emulator, prefix, display, folder):
        self.emulator = emulator
        self.prefix = prefix
        self.display = display
        # What the program started last printed, and wine's own output.
        self.folder = folder
        self.output = os.path.join(folder, "out")
        self.log = os.path.join(folder, "wine.log")
        self.environment = dict(
            os.environ,
            WINEPREFIX=prefix,
            WINEDEBUG=WINEDEBUG,
            WINEDLLOVERRIDES=WINEDLLOVERRIDES,
            DISPLAY=display,
        )
        self.wineserver = shutil.which("wineserver") or "/usr/lib/wine/wineserver"
        # Wine's processes end before the desktop they show on, which was
        # started first.
        exit_stack().callback(self.end)

    def end(self):
        """Every wine process of this prefix, and then its wineserver, gone."""
        self._wineserver("-k", 30)
        self._wineserver("-w", 30)

    def wait_for_end(self, seconds):
        """Waits until the prefix's processes and its wineserver have ended
        by themselves; whether they did."""
        return self._wineserver("-w", seconds)

    def _wineserver(self, option, seconds):
        try:
            return succeeds([self.wineserver, option], env=self.environment, timeout=seconds)
        except subprocess.TimeoutExpired:
            return False

    def start(self, program, seconds, **environment):
        """`program` (a Windows program's path, or a command of wine's)
        started under wine with `environment` beside wine's own; it is
        stopped after `seconds`. Its output goes to self.folder's out, and
        wine's to wine.log."""
        with open(self.output, "wb") as output, open(self.log, "wb") as log:
            process = start(
                [*self.emulator, *program],
                stdout=output,
                stderr=log,
                env=dict(self.environment, **environment),
            )
        return Program(process, seconds)

    def command(self, arguments, seconds):
        """Runs a command of wine's (reg, winepath) to its end: its status,
        its output in self.folder's out and wine.log."""
        return self.start(arguments, seconds).finish()

    def windows_path(self, path):
        """`path` as a Windows program sees it."""
        if self.command(["winepath", "-w", path], 120) != 0:
            note(read(self.log))
            raise Failure(f"winepath -w {path} failed")
        return read(self.output).strip()

    def log_text(self):
        return read(self.log)

    def output_bytes(self):
        with open(self.output, "rb") as file:
            return file.read()


class Program:
    """A program started under wine, stopped once its time is up."""

    def __init__(self, process, seconds):
        self.process = process
        self.deadline = time.monotonic() + seconds
        self.pid = process.pid

    def running(self):
        return self.process.poll() is None

    def finish(self):
        """Waits for its end, its time at most: its exit status (a negative
        one for a signal, SIGTERM where it ran out of time)."""
        try:
            return self.process.wait(max(0.0, self.deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            note("the program was still running when its time was up: ended")
            self.end()
            return self.process.returncode

    def end(self):
        end_process(self.process)
