#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Corvellasyne and runs it on this desktop. Arguments are passed on
# (the program ignores them).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
need_packages "to build Corvellasyne" "${BUILD_PACKAGES[@]}"

# A build folder of its own: the tests' build/ is configured with the
# tests, and sharing it would rebuild one or the other at every switch.
build=${BUILD_DIR:-build-run}
cmake -S . -B "$build" -DBUILD_TESTING=OFF
cmake --build "$build" --parallel "$(nproc)"
exec "$build/corvellasyne" "$@"
