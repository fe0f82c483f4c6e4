# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2034 # work is the sourcing script's
# Sourced by the scripts that start servers and programs of their own (the
# Windows build under wine, the web build in Chromium): a work folder, what
# is undone when the script exits however it ends, and the wait for a
# server's first line.
#
#   work_folder NAME     sets work to a new temporary folder; at exit, after
#                        every other step, the script's children are waited
#                        for and the folder removed
#   on_exit COMMAND [ARGUMENT...]
#                        COMMAND runs at exit, before the ones added earlier
#   end_process PID...   ends the processes named, quietly; an empty PID is none
#   wait_for_line FILE PID SECONDS
#                        waits until FILE holds a line or the process PID has
#                        ended, SECONDS at most; true if FILE holds one

# Each step is kept as its words, one array element each, in one flat
# array: a step is its word count followed by its words, newest first.
exit_steps=()

on_exit() {
    exit_steps=("$#" "$@" "${exit_steps[@]}")
}

run_exit_steps() {
    local at=0 count
    while [ "$at" -lt ${#exit_steps[@]} ]; do
        count=${exit_steps[$at]}
        "${exit_steps[@]:$((at + 1)):$count}" || true
        at=$((at + 1 + count))
    done
}

work_folder() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/corvellasyne-$1.XXXXXX")
    on_exit rm -rf "$work"
    on_exit wait
    trap run_exit_steps EXIT
    # Interrupted or stopped by CI's time limit: exit, which cleans up.
    trap 'exit 1' INT TERM HUP
}

end_process() {
    local pid
    for pid in "$@"; do
        kill "$pid" 2>/dev/null || true
    done
}

# The process opens FILE itself: it may not be there yet.
has_line() {
    [ -f "$1" ] && [ "$(wc -l <"$1")" -ge 1 ]
}

wait_for_line() {
    local file=$1 pid=$2 seconds=$3
    for _ in $(seq $((seconds * 10))); do
        if has_line "$file" || ! kill -0 "$pid" 2>/dev/null; then
            break
        fi
        sleep 0.1
    done
    has_line "$file"
}
