# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2034 # the lists are the sourcing script's
# Sourced by the other scripts: installs the Debian packages a step needs
# and that this machine lacks, saying which and why; and the lists of them.
#
#   need_packages REASON PACKAGE...   a PACKAGE with a * in its name stands for
#                                     the newest package of that name in apt's
#                                     lists (or the one of them installed)
#   missing_packages PACKAGE...       the PACKAGEs not installed, one a line

source "$(dirname "${BASH_SOURCE[0]}")/apt.sh"

missing_packages() {
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            echo "$package"
        fi
    done
}

need_packages() {
    local reason=$1
    shift
    local missing
    mapfile -t missing < <(missing_packages "$@")
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    if ! command -v apt-get >/dev/null 2>&1; then
        echo "Corvellasyne needs these Debian packages $reason: ${missing[*]}" >&2
        echo "This is not a Debian or Ubuntu machine: install their equivalents by hand." >&2
        return 1
    fi
    # apt's and dpkg's output goes to a log, shown only if they fail.
    local log start=$SECONDS
    log=$(mktemp "${TMPDIR:-/tmp}/corvellasyne-install.XXXXXX")
    if ! update_apt_once >>"$log" 2>&1; then
        tail -n 20 "$log" >&2
        echo "FAIL: apt-get update, to install ${missing[*]} $reason (all of its output: $log): fix what apt says above, or install them by hand" >&2
        return 1
    fi
    local named=()
    local package
    for package in "${missing[@]}"; do
        if [[ $package == *'*'* ]]; then
            named+=("$(newest_package "$package")")
            if [ -z "${named[-1]}" ]; then
                echo "No package in apt's lists is named $package" >&2
                return 1
            fi
        else
            named+=("$package")
        fi
    done
    # One line: what, and once it is done how long it took.
    printf 'Installing %s: %s ...' "$reason" "${named[*]}"
    if ! apt_get install -y -qq --no-install-recommends "${named[@]}" >>"$log" 2>&1; then
        echo " failed"
        tail -n 20 "$log" >&2
        echo "FAIL: installing ${named[*]} $reason (all of apt's output: $log): fix what apt says above, or install them by hand" >&2
        return 1
    fi
    rm -f "$log"
    echo " done in $((SECONDS - start)) s"
}

# Building the program: a compiler, CMake, SDL2, Xlib and libwayland-client
# (which SDL's X11 and Wayland drivers are built on; the program uses them
# to show its window and to read the session), and Mesa's
# OpenGL drivers, which give SDL its accelerated renderer on a machine
# without a GPU.
BUILD_PACKAGES=(cmake make g++ libsdl2-dev libx11-dev libwayland-dev libgl1-mesa-dri)

# Testing it as well: GoogleTest, Google Benchmark (built with the tests),
# Xvfb, the X server the window tests start for themselves, valgrind for the
# memory check of a whole run, and dpkg-dev and file, with which CPack works
# out the Debian package's dependencies.
TEST_PACKAGES=("${BUILD_PACKAGES[@]}" libgtest-dev libbenchmark-dev xvfb valgrind dpkg-dev file)
# The package checks read the Debian package as a distribution would:
# lintian, desktop-file-validate (desktop-file-utils), appstreamcli
# (appstream), hardening-check (devscripts), and groff and mandoc for the
# manual page.
TEST_PACKAGES+=(lintian desktop-file-utils appstream devscripts groff-base mandoc)
# git for the licence check's own git checkout (a release tarball's tests
# need it for nothing else).
TEST_PACKAGES+=(git)
# debhelper for the Debian-style build of the release tarball, and
# build-essential, which dpkg-buildpackage takes as a build dependency of
# every package.
TEST_PACKAGES+=(debhelper build-essential)
# dbus-daemon for a session bus of a test's own, which SDL connects to first.
TEST_PACKAGES+=(dbus-daemon)
# zlib, which inflates the packaged icon for the test of the window's icon.
TEST_PACKAGES+=(zlib1g-dev)
# xprintidle for the X server's idle time, which the screen saver test
# watches grow while the picture waits.
TEST_PACKAGES+=(xprintidle)

# The desktops the tests put the program on: openbox, driven by wmctrl and
# xdotool; the window managers whose rules, late starts and sizes the
# program follows (fluxbox with hsetroot, the wallpaper setter it
# recommends: without one it puts a message window over the program's),
# awesome, icewm, i3 and matchbox; picom; weston with XWayland, and
# libdecor's cairo plugin for the title bar SDL draws there (its name
# carries libdecor's ABI versions); sway, headless, with grim to read its
# screen back (sway has no screenshot of its own).
DESKTOP_PACKAGES=(openbox wmctrl xdotool fluxbox hsetroot awesome icewm i3-wm
    matchbox-window-manager picom weston xwayland 'libdecor-*-plugin-*-cairo' sway grim)
