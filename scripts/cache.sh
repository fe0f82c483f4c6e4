# SPDX-License-Identifier: MIT
# shellcheck shell=bash # sourced by bash scripts: no #! line of its own
# Sourced by the scripts that keep what they fetch or build between runs
# (SDL2 for another platform, puppeteer-core, other architectures' packages
# and GoogleTest): where it is kept, and how a folder gets there whole or not
# at all.
#
#   cache_folder NAME   ${XDG_CACHE_HOME:-~/.cache}/corvellasyne/NAME
#   fill_cache WHAT FOLDER COMMAND [ARGUMENT...]
#                       unless FOLDER is there, runs COMMAND PARTIAL
#                       ARGUMENT..., which fills the new folder PARTIAL; that
#                       takes FOLDER's name only once COMMAND has succeeded.
#                       Says on standard error which, WHAT naming the contents.

cache_folder() {
    echo "${XDG_CACHE_HOME:-$HOME/.cache}/corvellasyne/$1"
}

fill_cache() {
    local what=$1 folder=$2 command=$3
    shift 3
    if [ -d "$folder" ]; then
        echo "== $what: reusing $folder" >&2
        return 0
    fi
    echo "== $what, into $folder" >&2
    local start=$SECONDS
    rm -rf "$folder.partial"
    mkdir -p "$folder.partial"
    "$command" "$folder.partial" "$@" || return 1
    mv "$folder.partial" "$folder"
    echo "$what: made in $((SECONDS - start)) s" >&2
}
