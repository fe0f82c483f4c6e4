# SPDX-License-Identifier: MIT
# shellcheck shell=bash # sourced by bash scripts: no #! line of its own
# Sourced by the release script and the licence test: which files of a
# source tree are the project's own.
#
# In a git checkout of the project (the folder is its repository's top) they
# are the files git tracks; in an unpacked release tarball, which has no
# repository, every file but those of the build folders (build*/, as
# .gitignore has it, and obj-*/, where Debian's dh builds). Either way not the
# folders a distribution adds to package the program: debian/, rpm/ and the
# .pc/ that quilt keeps of the patches it applied are the packager's, under
# the packager's terms.
#
#   project_files FOLDER   the paths relative to FOLDER, NUL-terminated, sorted

# Whether FOLDER is the top of a git checkout of its own; a tarball unpacked
# inside some other repository (a build folder, a packaging repository) is not.
is_git_checkout() {
    local top
    command -v git >/dev/null 2>&1 &&
        top=$(git -C "$1" rev-parse --show-toplevel 2>/dev/null) &&
        [ "$(cd "$top" && pwd -P)" = "$(cd "$1" && pwd -P)" ]
}

project_files() {
    local folder=$1
    {
        if is_git_checkout "$folder"; then
            git -C "$folder" ls-files -z
        else
            (cd "$folder" && find . \( -type d \( -name .git -o -name 'build*' -o -path './obj-*' \) \) \
                -prune -o \( -type f -o -type l \) -print0) | sed -z 's,^\./,,'
        fi
    } | grep -zv '^\(debian\|rpm\|\.pc\)/' | LC_ALL=C sort -z
}
