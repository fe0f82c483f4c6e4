#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Corvellasyne with its tests and runs every one of them: the unit
# tests, the built program's failure lines, and the program in a real X
# server (the tests start Xvfb themselves; no display is needed).
#
#   bash scripts/test.sh [--no-network] [CMake options] [-- CTest options]
#                                     e.g. -DCORVELLASYNE_SANITIZE=ON -- -L unit
#   --no-network                      build and test without network (as root)
#
# It is the gcc workflow preset (cmake/presets/host.json), in build gcc/.
# It first installs the Debian packages they need (scripts/harness/apt.py
# lists them); a test that would be skipped for something not installed
# fails here (CORVELLASYNE_REQUIRE_ALL_TESTS).
set -euo pipefail
source "$(dirname "$0")/harness.sh"
harness test "$@"
