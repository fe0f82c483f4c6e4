#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every source file in the repository says under which licence it is: an
# SPDX line at its top, after the #! line where there is one.
#   licence_test.sh SOURCE-FOLDER
set -euo pipefail
cd "$1"
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "not a git checkout: nothing to list"
    exit 77
fi
failed=0
while IFS= read -r file; do
    line=1
    if head -n 1 "$file" | grep -q '^#!'; then
        line=2
    fi
    if ! sed -n "${line}p" "$file" | grep -q '^\(//\|#\|\.\\"\) SPDX-License-Identifier: MIT$'; then
        echo "FAIL: $file has no SPDX-License-Identifier line at its top"
        failed=1
    fi
done < <(git ls-files '*.cpp' '*.h' 'CMakeLists.txt' '*/CMakeLists.txt' '*.cmake' '*.sh' \
    '.ci/run' 'packaging/corvellasyne.6' 'packaging/corvellasyne.desktop')
[ $failed -eq 0 ] && echo "ok: every source file has its SPDX line"
exit $failed
