#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the program's icon from its own finished picture (docs/finished.png,
# which scripts/pictures.sh records from the running program): the set
# cropped square around its body, then scaled to each size a desktop's icon
# theme asks for, into packaging/icons/NxN/corvellasyne.png. The PNGs are
# committed, so building needs no image tool; run this again after the
# picture changes.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
need_packages "to make the icon" imagemagick

# The main cardioid and the large bulb left of it, without the thin
# antenna, which would vanish at small sizes; a little of the blue around.
crop=330x330+195+75
# The sizes are chosen here alone: the build installs, and the package test
# looks for, each folder this makes.
for size in 16 32 48 64 128 256; do
    folder=packaging/icons/${size}x${size}
    mkdir -p "$folder"
    # No timestamps or other metadata, so the same picture gives the same file.
    convert docs/finished.png -crop "$crop" +repage -filter Lanczos -resize "${size}x${size}" \
        -strip -define png:exclude-chunks=date,time "$folder/corvellasyne.png"
done
ls -l packaging/icons/*/corvellasyne.png
