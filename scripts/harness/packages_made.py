# SPDX-License-Identifier: MIT
"""Checks of what a build made for its users: two builds of one file the
same bytes, and a zip holding what it should, as it should.

    checks = Checks("reproducibility")
    same_bytes(checks, "the .deb", first, second)
    check_zip(checks, zip_path, ["corvellasyne-1.0.0-web/LICENSE", ...])
"""

import filecmp
import os
import time

from apt import need_packages
from processes import output, run, work_folder
from release import source_date_epoch
from report import Failure, note


def same_bytes(checks, what, first, second):
    """A check that two builds of `what` are the same bytes; where not,
    diffoscope, Debian's tool for it, shows what differs (installed then,
    and only then)."""
    name = os.path.basename(first)
    if not os.path.isfile(second):
        return checks.failed(f"{what}: the second build made no {second}")
    if filecmp.cmp(first, second, shallow=False):
        checks.passed(f"{what}: two builds, the same bytes ({name})")
        return True
    checks.failed(f"{what}: two builds differ: {first} and {second}")
    try:
        need_packages("to show where two builds differ", ["diffoscope"])
    except Failure as failure:
        note(f"(diffoscope cannot show where: {failure})")
        return False
    run(["diffoscope", "--no-progress", first, second], check=False)
    return False


def check_zip(checks, zip_path, files):
    """Checks that the zip holds `files` and no others, folders 0755 and
    files 0644 or 0755, all dated as the packages are; False if there is no
    zip at all."""
    if not os.path.isfile(zip_path):
        checks.failed(f"cpack made no {zip_path}")
        return False
    check_zip_contents(checks, zip_path, files)
    check_zip_modes(checks, zip_path)
    check_zip_dates(checks, zip_path)
    return True


def check_zip_contents(checks, zip_path, files):
    name = os.path.basename(zip_path)
    expected = sorted(files)
    contents = sorted(
        entry
        for entry in output(["cmake", "-E", "tar", "tf", zip_path]).splitlines()
        if not entry.endswith("/")
    )
    size = os.path.getsize(zip_path) // 1024
    checks.check(
        contents == expected,
        f"{name} holds {' '.join(contents)} ({size} KB)",
        f"{name} holds {' '.join(contents)}, expected {' '.join(expected)}",
    )


def check_zip_modes(checks, zip_path):
    """Folders 0755, files 0644 or 0755, whatever the umask of the build."""
    name = os.path.basename(zip_path)
    modes = ("drwxr-xr-x", "-rw-r--r--", "-rwxr-xr-x")
    odd = [
        line
        for line in output(["cmake", "-E", "tar", "tvf", zip_path]).splitlines()
        if line.split() and line.split()[0] not in modes
    ]
    checks.check(
        not odd,
        f"{name}: folders 0755, files 0644 or 0755",
        f"{name} has entries of other modes: {' '.join(odd)}",
    )


def check_zip_dates(checks, zip_path):
    """Every entry dated as the packages are (SOURCE_DATE_EPOCH when it is
    set): unpacked, each file takes the time the zip gives it in UTC."""
    name = os.path.basename(zip_path)
    epoch = source_date_epoch()
    unpacked = work_folder("zip")
    run(["cmake", "-E", "tar", "xf", os.path.abspath(zip_path)], cwd=unpacked)
    odd = [
        os.path.join(top, file)
        for top, _, names in os.walk(unpacked)
        for file in names
        if not (epoch - 1) * 10**9
        < os.lstat(os.path.join(top, file)).st_mtime_ns
        <= epoch * 10**9
    ]
    date = time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(epoch))
    checks.check(
        not odd,
        f"{name}: every file dated {date} UTC",
        f"{name} has files not dated {date} UTC: {' '.join(odd)}",
    )
