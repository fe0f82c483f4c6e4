#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every file in the repository says under which licence it is: an SPDX line
# in its first line, or its second after a #! or <?xml line. The few files
# that cannot carry one are named below with the reason; a new kind of file
# fails here until it has its line or its reason. The files are the
# project's own, in a git checkout or an unpacked release tarball alike; a
# distribution's packaging (debian/ and the like) is not checked
# (scripts/project_files.sh).
#   licence_test.sh SOURCE-FOLDER
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/project_files.sh"
cd "$1"
failed=0
checked=0
while IFS= read -r -d '' file; do
    case $file in
    LICENSE) continue ;;             # the licence's own text
    packaging/copyright) continue ;; # names the licence of every file itself
    packaging/changelog) continue ;; # Debian's changelog format has no comments
    *.png | *.gif | *.bmp | *.ico) continue ;; # pictures: packaging/copyright's "Files: *" covers them
    *.json) continue ;;              # JSON has no comments: packaging/copyright's "Files: *" covers it
    *.metainfo.xml) licence=CC0-1.0 ;; # software centres take only free metadata
    *) licence=MIT ;;
    esac
    line=1
    if head -n 1 "$file" | grep -q '^\(#!\|<?xml \)'; then
        line=2
    fi
    checked=$((checked + 1))
    if ! sed -n "${line}p" "$file" |
        grep -q "^\(// \|# \|\.\\\\\" \|<!-- \)SPDX-License-Identifier: $licence\( -->\)\?\$"; then
        echo "FAIL: $file has no 'SPDX-License-Identifier: $licence' line at its top"
        failed=1
    fi
done < <(project_files .)
if [ $checked -eq 0 ]; then
    echo "FAIL: no files found in $1"
    exit 1
fi
[ $failed -eq 0 ] && echo "ok: all $checked files that can carry one have their SPDX line"
exit $failed
