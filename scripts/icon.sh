#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the program's icon from its own finished picture (docs/finished.png,
# which scripts/pictures.sh records from the running program): the set
# cropped square around its body, then scaled to each size a desktop's icon
# theme asks for, into packaging/icons/NxN/corvellasyne.png. The PNGs are
# committed, so building needs no image tool; run this again after the
# picture changes. It also makes the two the program carries itself, from
# the same PNGs: packaging/icons/corvellasyne.bmp, which the build puts into
# the program for its window (SDL reads BMP from memory), and
# packaging/windows/corvellasyne.ico, the Windows program's icon resource
# with every size (icoutils' icotool).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
need_packages "to make the icon" imagemagick icoutils

# The main cardioid and the large bulb left of it, without the thin
# antenna, which would vanish at small sizes; a little of the blue around.
crop=330x330+195+75
# The sizes are chosen here alone: the build installs, and the package test
# looks for, each folder this makes.
sizes=(16 32 48 64 128 256)
for size in "${sizes[@]}"; do
    folder=packaging/icons/${size}x${size}
    mkdir -p "$folder"
    # No timestamps or other metadata, so the same picture gives the same file.
    convert docs/finished.png -crop "$crop" +repage -filter Lanczos -resize "${size}x${size}" \
        -strip -define png:exclude-chunks=date,time "$folder/corvellasyne.png"
done
# The window's icon: one size, which the window system scales. 64 x 64 is
# sharp in a task switcher and adds 12 KiB to the program; a plain 24-bit
# BMP, the picture having no transparency.
convert packaging/icons/64x64/corvellasyne.png -strip BMP3:packaging/icons/corvellasyne.bmp
# Every size, smallest first; the largest (the last) kept as PNG, as Windows
# reads it, which makes the file a third of its size with a bitmap there.
icons=()
for size in "${sizes[@]}"; do
    icons+=("packaging/icons/${size}x${size}/corvellasyne.png")
done
icotool --create --output=packaging/windows/corvellasyne.ico "${icons[@]:0:${#icons[@]}-1}" \
    --raw="${icons[-1]}"
ls -l packaging/icons/*/corvellasyne.png packaging/icons/corvellasyne.bmp \
    packaging/windows/corvellasyne.ico
