#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Measures what the program adds to its pauses, in a Release build:
#  - the benchmark: the whole picture by the program's pass (BM_Frame) and
#    by hand (BM_FrameBaseline), and one presentation of the full buffer in
#    a real X server (BM_Update; an Xvfb of its own unless DISPLAY is set),
#    as medians of repetitions;
#  - the real program in Xvfb, taking turns with a plain SDL program of the
#    same passes and pauses: launch to the first picture presented and
#    seen, overhead per pass, and the start-up's ratio to the plain one's;
#  - the whole picture once more from a build configured as Debian's dh
#    configures one (CMAKE_BUILD_TYPE=None, the flags of dpkg-buildflags),
#    taking turns with the Release build's: a distribution's build type
#    must be as fast.
#   bash scripts/bench.sh [RUNS]   (runs of each program, 5 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
need_packages "to build and measure Corvellasyne" "${TEST_PACKAGES[@]}"

build=${BUILD_DIR:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target corvellasyne corvellasyne_bench plain_program measure_pace sdl_interposer

echo "== machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
# Debian's libbenchmark is built without NDEBUG, and says "Library was built
# as DEBUG": that is the benchmark library's own bookkeeping, not the code it
# times, which is this Release build's.
echo "(a warning below that the library was built as DEBUG is about Debian's libbenchmark, not this build: nothing to do)"
"$build/bench/corvellasyne_bench" --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true
echo "== the real program and a plain SDL program with the same pace, in Xvfb"
"$build/bench/measure_pace" "${1:-5}"

echo "== BM_Frame built as Debian builds it (CMAKE_BUILD_TYPE=None, dpkg-buildflags) and in Release"
packaged=$build-packaged
# dh passes CPPFLAGS in CXXFLAGS, since CMake reads no CPPFLAGS.
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
    LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    cmake -S . -B "$packaged" -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=ON >/dev/null
cmake --build "$packaged" --parallel "$(nproc)" --target corvellasyne_bench
# The median of BM_Frame's repetitions, in ms.
frame_median() {
    "$1/bench/corvellasyne_bench" --benchmark_filter='^BM_Frame$' --benchmark_repetitions=5 \
        --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
        awk -F, '$1 == "\"BM_Frame_median\"" { print $3 }'
}
release_times=()
packaged_times=()
for _ in 1 2 3; do
    release_times+=("$(frame_median "$build")")
    packaged_times+=("$(frame_median "$packaged")")
done
echo "BM_Frame medians, Release: ${release_times[*]} ms; None: ${packaged_times[*]} ms"
middle() { printf '%s\n' "$@" | sort -g | sed -n 2p; }
# A distribution's build type must be as fast: checked, not only printed.
if ! awk -v r="$(middle "${release_times[@]}")" -v p="$(middle "${packaged_times[@]}")" \
    'BEGIN { printf "None / Release: %.3f (1.05 at most)\n", p / r; exit !(p / r <= 1.05) }'; then
    echo "FAIL: the None build's BM_Frame is more than 1.05 times the Release build's: on an idle machine run bash scripts/bench.sh again; if it stays, compare the flags of $packaged and $build (compile_commands, CMakeCache.txt)"
    exit 1
fi
