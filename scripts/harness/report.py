# SPDX-License-Identifier: MIT
"""How the harness reports: a check's PASS or FAIL line, a step's time, a
failure that ends the run with one line saying what failed, and a skip that
says why the check cannot run here.

Every subcommand and every check script reports through this module, so
that a log reads the same whichever of them wrote it:

    checks = Checks("Windows")
    checks.check(size == (640, 480), "the window is 640 x 480", f"the window is {size}")
    checks.finish()          # "PASS: every Windows check", or the count and exit status 1
    checks.finish(skipped="not installed: lintian")   # a skip, once every check that ran passed

    raise Failure("apt-get update failed (its output: /tmp/x.log)")
    raise Skipped("wine is not installed (Debian package wine)")
"""

import sys
import time


# The status CTest is told means skipped (SKIP_RETURN_CODE in tests/).
SKIP_STATUS = 77


class Failure(Exception):
    """What ended the run: __main__ prints "FAIL: <message>" and exits 1."""


class Skipped(Exception):
    """A check that cannot run here, for want of a tool or a package the
    message names: "SKIPPED: <message>" and status SKIP_STATUS, which CTest
    counts as a skip (a build meant to run every test counts it a
    failure)."""


def note(text):
    """A line of progress, on standard output with the checks' lines."""
    print(text, flush=True)


def warn(text):
    """A line for the reader that is not a check's (standard error)."""
    print(text, file=sys.stderr, flush=True)


class Checks:
    """The PASS and FAIL lines of one subject's checks, and their count."""

    def __init__(self, subject):
        self.subject = subject
        self.failures = 0

    def passed(self, text):
        note(f"PASS: {text}")

    def failed(self, text):
        note(f"FAIL: {text}")
        self.failures += 1

    def check(self, condition, passed, failed):
        """One check: `passed` is printed if `condition` holds, else `failed`."""
        if condition:
            self.passed(passed)
        else:
            self.failed(failed)
        return bool(condition)

    def finish(self, skipped=None):
        """The last line: every check passed, or how many failed (Failure);
        with `skipped` (why some checks could not run), Skipped once every
        check that ran passed."""
        if self.failures:
            raise Failure(f"{self.failures} {self.subject} checks failed")
        if skipped:
            raise Skipped(f"every {self.subject} check that ran passed; {skipped}")
        note(f"PASS: every {self.subject} check")


class Steps:
    """A run of named steps: each announced as it begins ("== NAME") and
    timed as it ends; a failing one named with its time."""

    def __init__(self):
        self.times = []
        self.current = None
        self.started = time.monotonic()
        self._step_started = self.started

    def begin(self, name):
        self.end()
        self.current = name
        self._step_started = time.monotonic()
        note(f"== {name}")

    def end(self):
        if self.current is not None:
            line = f"{self.seconds(self._step_started):5d} s  {self.current}"
            self.times.append(line)
            note(f"== {line}")
        self.current = None

    def record(self, name, seconds):
        """The time of a job that ran beside the steps, once it has ended."""
        line = f"{seconds:5d} s  {name}, beside the steps"
        self.times.append(line)
        note(f"== {line}")

    def step_seconds(self):
        return self.seconds(self._step_started)

    @staticmethod
    def seconds(since):
        return int(time.monotonic() - since)

    def total_seconds(self):
        return self.seconds(self.started)

    def summary(self):
        return "\n".join(self.times)
