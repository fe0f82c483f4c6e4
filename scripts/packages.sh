# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2034 # the lists are the sourcing script's
# Sourced by the other scripts: installs the Debian packages a step needs
# and that this machine lacks, saying which and why; and the lists of them.
#
#   need_packages REASON PACKAGE...   a PACKAGE with a * in its name stands for
#                                     the newest package of that name in apt's
#                                     lists (or the one of them installed)

source "$(dirname "${BASH_SOURCE[0]}")/apt.sh"

need_packages() {
    local reason=$1
    shift
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    if ! command -v apt-get >/dev/null 2>&1; then
        echo "Corvellasyne needs these Debian packages $reason: ${missing[*]}" >&2
        echo "This is not a Debian or Ubuntu machine: install their equivalents by hand." >&2
        return 1
    fi
    update_apt_once
    local named=()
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
    echo "Installing $reason: ${named[*]}"
    apt_get install -y -qq --no-install-recommends "${named[@]}"
}

# Building the program: a compiler, CMake, SDL2, Xlib (which SDL's X11
# driver is built on; the program uses it to show its window), and Mesa's
# OpenGL drivers, which give SDL its accelerated renderer on a machine
# without a GPU.
BUILD_PACKAGES=(cmake make g++ libsdl2-dev libx11-dev libgl1-mesa-dri)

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

# The desktops the tests put the program on: openbox, driven by wmctrl and
# xdotool; picom; weston with XWayland, and libdecor's cairo plugin for the
# title bar SDL draws there (its name carries libdecor's ABI versions).
DESKTOP_PACKAGES=(openbox wmctrl xdotool fluxbox hsetroot awesome icewm i3-wm matchbox-window-manager picom weston xwayland 'libdecor-*-plugin-*-cairo')
