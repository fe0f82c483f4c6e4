# SPDX-License-Identifier: MIT
"""Which files of a source tree are the project's own.

In a git checkout of the project (the folder is its repository's top) they
are the files git tracks; in an unpacked release tarball, which has no
repository, every file but those of the build folders (build*/, as
.gitignore has it, and obj-*/, where Debian's dh builds) and of the
__pycache__/ folders, the byte-code Python leaves beside the harness's
modules once they have run in the tree, and of git's own (.git, a folder
or, in a worktree, a file). Either way not the folders a
distribution adds to package the program: debian/, rpm/ and the .pc/ that
quilt keeps of the patches it applied are the packager's, under the
packager's terms."""

import os
import shutil

from processes import run

PACKAGERS_FOLDERS = ("debian/", "rpm/", ".pc/")


def is_git_checkout(folder):
    """Whether `folder` is the top of a git checkout of its own; a tarball
    unpacked inside some other repository (a build folder, a packaging
    repository) is not."""
    if not shutil.which("git"):
        return False
    top = run(
        ["git", "-C", folder, "rev-parse", "--show-toplevel"],
        check=False,
        capture_output=True,
        text=True,
    )
    return top.returncode == 0 and os.path.realpath(top.stdout.strip()) == os.path.realpath(folder)


def project_files(folder):
    """The paths relative to `folder`, sorted bytewise."""
    if is_git_checkout(folder):
        listed = (
            run(["git", "-C", folder, "ls-files", "-z"], check=True, capture_output=True)
            .stdout.decode()
            .split("\0")
        )
        files = [name for name in listed if name]
    else:
        files = []
        for top, folders, names in os.walk(folder):
            relative = os.path.relpath(top, folder)
            # A link to a folder is an entry of its own, not followed.
            links = [name for name in folders if os.path.islink(os.path.join(top, name))]
            folders[:] = [
                name for name in folders if name not in links and not _build_folder(relative, name)
            ]
            # A git worktree's or submodule's .git is a file naming the
            # repository: git's, as its folder is.
            files += [
                os.path.normpath(os.path.join(relative, name))
                for name in names + links
                if name != ".git"
            ]
    files = [name for name in files if not name.startswith(PACKAGERS_FOLDERS)]
    return sorted(files, key=os.fsencode)


def _build_folder(parent, name):
    return (
        name in (".git", "__pycache__")
        or name.startswith("build")
        or (parent == "." and name.startswith("obj-"))
    )
