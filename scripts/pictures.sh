#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Regenerates the README's pictures from the real program in Xvfb:
# docs/finished.png (the finished window), docs/refinement.gif (the passes as
# they come) and docs/refinement-strip.png (after 1, 4, 16 and 64 passes).
# ImageMagick turns the captured frames into PNG and GIF.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
need_packages "to build Corvellasyne and record its pictures" "${TEST_PACKAGES[@]}" imagemagick

build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DBUILD_TESTING=ON
cmake --build "$build" --parallel "$(nproc)" --target corvellasyne capture_frames

frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT
"$build/tests/capture_frames" "$frames"

mkdir -p docs
convert "$frames/frame-64.ppm" docs/finished.png
# Every pass the capture saw, then the finished picture held for a while.
convert -delay 10 "$frames"/frame-*.ppm -delay 200 "$frames/frame-64.ppm" \
    -loop 0 -layers Optimize docs/refinement.gif
# The strip shows the middle of the window at full size, so the single dots
# of the early passes stay visible: the first frame with at least 1, 4, 16
# and 64 passes.
strip=()
for k in 1 4 16 64; do
    for frame in "$frames"/frame-*.ppm; do
        shown=$(basename "$frame" .ppm)
        if [ $((10#${shown#frame-})) -ge "$k" ]; then
            strip+=("$frame")
            break
        fi
    done
done
convert "${strip[@]}" -crop 320x240+160+120 +repage -bordercolor white -border 4 +append \
    docs/refinement-strip.png
ls -l docs
