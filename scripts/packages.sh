# SPDX-License-Identifier: MIT
# Sourced by the other scripts: installs the Debian packages a step needs
# and that this machine lacks, saying which and why.

need_packages() {
    local reason=$1
    shift
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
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
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    echo "Installing $reason: ${missing[*]}"
    # Another installer may hold dpkg's lock for a while (an unattended
    # upgrade, a second build): wait for it instead of failing.
    local wait=(-o DPkg::Lock::Timeout=600)
    "${sudo[@]}" apt-get "${wait[@]}" update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get "${wait[@]}" install -y -qq --no-install-recommends "${missing[@]}"
}

# Building the program: a compiler, CMake, SDL2, and Mesa's OpenGL drivers,
# which give SDL its accelerated renderer on a machine without a GPU.
BUILD_PACKAGES=(cmake make g++ libsdl2-dev libgl1-mesa-dri)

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
# xdotool; picom; weston with XWayland, libdecor's cairo plugin for the title
# bar SDL draws there, and imagemagick to read weston's screenshots.
DESKTOP_PACKAGES=(openbox wmctrl xdotool picom weston xwayland libdecor-0-plugin-1-cairo imagemagick)
