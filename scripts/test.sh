#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Corvellasyne with its tests and runs every one of them: the unit
# tests, the built program's failure lines, and the program in a real X
# server (the tests start Xvfb themselves; no display is needed).
#
#   scripts/test.sh [CMake options]   e.g. -DCORVELLASYNE_SANITIZE=ON
#   BUILD_DIR=folder                  build somewhere else than build/
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
need_packages "to build and test Corvellasyne" "${TEST_PACKAGES[@]}" "${DESKTOP_PACKAGES[@]}"

build=${BUILD_DIR:-build}
jobs=$(nproc)
cmake -S . -B "$build" -DBUILD_TESTING=ON -DCORVELLASYNE_REQUIRE_ALL_TESTS=ON "$@"
cmake --build "$build" --parallel "$jobs"
ctest --test-dir "$build" --output-on-failure --no-tests=error --parallel "$jobs"
