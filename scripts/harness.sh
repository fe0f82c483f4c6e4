# SPDX-License-Identifier: MIT
# shellcheck shell=bash # sourced by the entry points: no #! line of its own
# Sourced by the project's entry points (scripts/test.sh, scripts/run.sh,
# .ci/run): everything they do is scripts/harness's, a Python program on
# Debian's python3 and its standard library, which a fresh minimal system
# may lack and which is installed first then.
#
#   harness SUBCOMMAND [ARGUMENT...]   runs it in place of the calling script

harness() {
    local python=/usr/bin/python3
    if [ ! -x "$python" ]; then
        local root=()
        [ "$(id -u)" -eq 0 ] || root=(sudo)
        echo "Installing python3, which runs Corvellasyne's scripts ..."
        "${root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update -qq
        "${root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 \
            install -y -qq --no-install-recommends python3 >/dev/null
        export CORVELLASYNE_APT_UPDATED=1
    fi
    exec "$python" "$(dirname "${BASH_SOURCE[0]}")/harness" "$@"
}
