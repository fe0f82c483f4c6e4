#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Corvellasyne (the run workflow preset, into build-run/) and runs it
# on this desktop. Arguments are passed on (the program ignores them).
set -euo pipefail
source "$(dirname "$0")/harness.sh"
harness run "$@"
