#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Corvellasyne with its tests and runs every one of them: the unit
# tests, the built program's failure lines, and the program in a real X
# server (the tests start Xvfb themselves; no display is needed).
#
#   bash scripts/test.sh [CMake options] [-- CTest options]
#                                     e.g. -DCORVELLASYNE_SANITIZE=ON -- -L unit
#   BUILD_DIR=folder                  build somewhere else than build/
#   NO_NETWORK=1                      run the tests without network (as root)
#
# A test that would be skipped for something not installed fails here
# (CORVELLASYNE_REQUIRE_ALL_TESTS): this command installs all they need.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
source scripts/options.sh
need_packages "to build and test Corvellasyne" "${TEST_PACKAGES[@]}" "${DESKTOP_PACKAGES[@]}"

split_options "$@"

build=${BUILD_DIR:-build}
jobs=$(nproc)
cmake -S . -B "$build" -DBUILD_TESTING=ON -DCORVELLASYNE_REQUIRE_ALL_TESTS=ON "${cmake_options[@]}"
cmake --build "$build" --parallel "$jobs"
# Without network, the tests run in a network namespace of their own, where
# not even loopback is up, as a distribution's builders run them; the
# packages above were installed before, with it.
offline=()
if [ -n "${NO_NETWORK:-}" ]; then
    offline=(unshare --net)
fi
"${offline[@]}" ctest --test-dir "$build" --output-on-failure --no-tests=error --parallel "$jobs" \
    "${ctest_options[@]}"
