# SPDX-License-Identifier: MIT
"""Every file in the repository says under which licence it is: an SPDX line
in its first line, or its second after a #! or <?xml line. The few files
that cannot carry one are named below with the reason; a new kind of file
fails here until it has its line or its reason. The files are the project's
own, in a git checkout or an unpacked release tarball alike; a
distribution's packaging (debian/ and the like) is not checked
(scripts/harness/project_files.py).

    python3 tests/licence_test.py SOURCE-FOLDER
"""

import fnmatch
import os
import re
import sys

TESTS = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(TESTS, "..", "scripts", "harness"))
# pylint: disable=wrong-import-position # the harness's modules, found through the path above
from processes import run_as_program  # noqa: E402
from project_files import project_files  # noqa: E402
from report import Checks, Failure  # noqa: E402

# path pattern | its licence, or None: it carries no line, for the reason given
LICENCES = [
    ("LICENSE", None),  # the licence's own text
    ("packaging/copyright", None),  # names the licence of every file itself
    ("packaging/changelog", None),  # Debian's changelog format has no comments
    # pictures: packaging/copyright's "Files: *" covers them
    ("*.png", None),
    ("*.gif", None),
    ("*.bmp", None),
    ("*.ico", None),
    ("*.json", None),  # JSON has no comments: packaging/copyright's "Files: *" covers it
    ("*.metainfo.xml", "CC0-1.0"),  # software centres take only free metadata
    ("*", "MIT"),
]


def licence_of(path):
    return next(licence for pattern, licence in LICENCES if fnmatch.fnmatchcase(path, pattern))


def has_line(path, licence):
    """Whether the file's first line (its second after #! or <?xml) is the
    SPDX line, in any of the comments the project's files are written in."""
    with open(path, "rb") as file:
        line = file.readline()
        if line.startswith((b"#!", b"<?xml ")):
            line = file.readline()
    wanted = rf'(// |# |\.\\" |<!-- )SPDX-License-Identifier: {re.escape(licence)}( -->)?'
    return re.fullmatch(wanted, line.decode(errors="replace").removesuffix("\n")) is not None


def main(arguments):
    folder = arguments[0]
    checks = Checks("licence")
    checked = 0
    for path in project_files(folder):
        licence = licence_of(path)
        if licence is None:
            continue
        checked += 1
        if not has_line(os.path.join(folder, path), licence):
            checks.failed(f"{path} has no 'SPDX-License-Identifier: {licence}' line at its top")
    if checked == 0:
        raise Failure(f"no files found in {folder}")
    if not checks.failures:
        checks.passed(f"all {checked} files that can carry one have their SPDX line")
    checks.finish()


if __name__ == "__main__":
    run_as_program(main, sys.argv[1:])
