# SPDX-License-Identifier: MIT
# shellcheck shell=bash # sourced by bash scripts: no #! line of its own
# Sourced by the scripts whose steps take minutes (lint, SDL2 built for
# another toolchain, npm): a long step runs quietly into a log, says every
# 30 s what it is doing and how far it has got, and when it fails shows the
# end of its log, where the whole log is, and one last line saying what
# failed.
#
#   run_logged WHAT LOG COMMAND [ARGUMENT...]
#       runs COMMAND with its output in LOG; every 30 s prints
#       "WHAT: N s, <the log's last line>". True if COMMAND succeeded; else
#       prints the log's last 40 lines and "FAIL: WHAT (log: LOG)".

run_logged() {
    local what=$1 log=$2
    shift 2
    local start=$SECONDS pid status=0
    "$@" >"$log" 2>&1 &
    pid=$!
    while kill -0 "$pid" 2>/dev/null; do
        # A second at a time, so that a quick step ends quickly.
        for _ in $(seq 30); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 1
        done
        if kill -0 "$pid" 2>/dev/null; then
            echo "$what: $((SECONDS - start)) s, $(grep -v '^[[:space:]]*$' "$log" | tail -n 1 | cut -c1-100)"
        fi
    done
    wait "$pid" || status=$?
    if [ "$status" -ne 0 ]; then
        tail -n 40 "$log"
        echo "FAIL: $what (status $status after $((SECONDS - start)) s; all of its output: $log)"
    fi
    return "$status"
}
