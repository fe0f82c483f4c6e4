#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Corvellasyne and runs it on this desktop. Arguments are passed on
# (the program ignores them).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
need_packages "to build Corvellasyne" "${BUILD_PACKAGES[@]}"

build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DBUILD_TESTING=OFF
cmake --build "$build" --parallel "$(nproc)"
exec "$build/corvellasyne" "$@"
