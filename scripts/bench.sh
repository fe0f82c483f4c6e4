#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Measures what the program adds to its pauses, in a Release build:
#  - the benchmark: the whole picture by the program's pass (BM_Frame) and
#    by hand (BM_FrameBaseline), and one presentation of the full buffer in
#    a real X server (BM_Update; an Xvfb of its own unless DISPLAY is set),
#    as medians of repetitions;
#  - the real program in Xvfb, taking turns with a plain SDL program of the
#    same passes and pauses: launch to first pass, overhead per pass.
#   scripts/bench.sh [RUNS]   (runs of each program, 5 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
need_packages "to build and measure Corvellasyne" "${TEST_PACKAGES[@]}"

build=${BUILD_DIR:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target corvellasyne corvellasyne_bench plain_program measure_pace

echo "== machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
"$build/bench/corvellasyne_bench" --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true
echo "== the real program and a plain SDL program with the same pace, in Xvfb"
"$build/bench/measure_pace" "${1:-5}"
