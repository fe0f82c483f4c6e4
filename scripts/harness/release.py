# SPDX-License-Identifier: MIT
"""The release tarball: FOLDER/corvellasyne-VERSION.tar.gz, everything under
corvellasyne-VERSION/, and beside it its .sha256 (sha256sum -c reads it).
VERSION is project()'s in CMakeLists.txt.

It holds the project's files (project_files: what git tracks, without build
folders, caches or a distribution's packaging), as they are in the working
tree. Made again from the same files it is the same bytes: the entries are
sorted by name, owned by 0:0, all with the time of the last commit (or
SOURCE_DATE_EPOCH, packaging/source_date.cmake), files 0644 or 0755, and
gzip stores no name or time.

    python3 scripts/harness release [FOLDER]   (default build-release/ of the checkout)
"""

import hashlib
import os
import re
import subprocess

from apt import need_packages
from processes import describe, output, run, start, work_folder
from project_files import is_git_checkout, project_files
from report import Failure, note
from top import TOP


def project_version(tree=TOP):
    """project()'s version in the CMakeLists.txt of `tree`."""
    with open(os.path.join(tree, "CMakeLists.txt"), encoding="utf-8") as file:
        found = re.search(r"^project\(corvellasyne VERSION ([0-9][0-9.]*) ", file.read(), re.M)
    if not found:
        raise Failure("No version in CMakeLists.txt's project()")
    return found.group(1)


def source_date_epoch(tree=TOP, **options):
    """The time the packages of `tree` give their files, as CPack works it
    out (packaging/source_date.cmake): the one place that says how."""
    script = os.path.join(tree, "packaging", "source_date.cmake")
    return int(output(["cmake", f"-DSOURCE_DIR={tree}", "-P", script], **options))


def make_release(folder):
    """Makes the tarball and its .sha256 in `folder`; the tarball's path."""
    # CMake works out the entries' time (packaging/source_date.cmake).
    need_packages("to make the release tarball", ["cmake"])
    name = f"corvellasyne-{project_version()}"
    status = ["git", "-C", TOP, "status", "--porcelain", "--untracked-files=no"]
    if is_git_checkout(TOP) and output(status):
        note(
            "note: files differ from the last commit; a release is made from a clean checkout of"
            " its tag"
        )
    os.makedirs(folder, exist_ok=True)
    tarball = os.path.join(folder, f"{name}.tar.gz")
    pack(staged_project_files(name), name, source_date_epoch(), tarball)
    write_sha256(tarball)
    return tarball


def staged_project_files(name):
    """The project's files copied into NAME/ of a work folder; the folder."""
    staging = work_folder("release")
    os.mkdir(os.path.join(staging, name))
    files = b"".join(os.fsencode(path) + b"\0" for path in project_files(TOP))
    copy = ["xargs", "-0", "cp", "--parents", "--no-dereference"]
    run([*copy, f"--target-directory={os.path.join(staging, name)}", "--"], input=files, cwd=TOP)
    return staging


def pack(staging, name, epoch, tarball):
    """NAME/ of `staging` into `tarball`, the same bytes from the same files:
    sorted, owned by 0:0, dated `epoch`, gzip without a name or a time. The
    tarball takes its name only once it is whole."""
    partial = f"{tarball}.partial"
    tar = ["tar", "--create", "--format=gnu", "--sort=name", "--owner=0", "--group=0"]
    tar += ["--numeric-owner", f"--mtime=@{epoch}", "--mode=u=rwX,go=rX", f"--directory={staging}"]
    tar += [name]
    with open(partial, "wb") as packed:
        archive = start(tar, stdout=subprocess.PIPE, env={**os.environ, "LC_ALL": "C"})
        gzip = run(["gzip", "-9n"], stdin=archive.stdout, stdout=packed, check=False)
        archive.stdout.close()
        if archive.wait() != 0 or gzip.returncode != 0:
            os.unlink(partial)
            raise Failure(f"{describe(tar)} | gzip -9n > {partial} failed")
    os.replace(partial, tarball)


def write_sha256(tarball):
    """`tarball`.sha256, in sha256sum's own format, for sha256sum --check."""
    with open(tarball, "rb") as packed:
        digest = hashlib.sha256(packed.read()).hexdigest()
    with open(f"{tarball}.sha256", "w", encoding="utf-8") as sums:
        sums.write(f"{digest}  {os.path.basename(tarball)}\n")


def release(options):
    """The release tarball and its .sha256, made in FOLDER."""
    # A folder named on the command line is taken from where it is called.
    folder = os.path.abspath(options.folder or os.path.join(TOP, "build-release"))
    tarball = make_release(folder)
    note(tarball)
    with open(f"{tarball}.sha256", encoding="utf-8") as sums:
        print(sums.read(), end="", flush=True)


def add_subcommands(subcommands):
    command = subcommands.add("release", release, "the release tarball and its .sha256")
    command.add_argument(
        "folder", nargs="?", metavar="FOLDER", help="where they go (build-release/)"
    )
