#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Static checks: the code must be formatted as .clang-format says and clean
# under .clang-tidy and cppcheck. Exits non-zero at the first that is not.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
need_packages "to check the code" "${TEST_PACKAGES[@]}" clang-format clang-tidy cppcheck

sources=$(git ls-files '*.cpp' '*.h')

echo "clang-format:"
# shellcheck disable=SC2086
clang-format --dry-run --Werror $sources

echo "clang-tidy:"
build=${BUILD_DIR:-build-lint}
cmake -S . -B "$build" -DBUILD_TESTING=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" >/dev/null
# One file per core; clang-tidy's count of suppressed warnings in system
# headers is noise, its findings go to standard output.
git ls-files '*.cpp' | xargs -P "$(nproc)" -n 1 clang-tidy -p "$build" --quiet 2>/dev/null

echo "cppcheck:"
cppcheck --enable=warning,style,performance,portability --std=c++17 --library=googletest \
    --error-exitcode=1 --inline-suppr --suppressions-list=.cppcheck-suppressions --quiet \
    -I src -I tests -I bench src tests bench
echo "all clean"
