# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2034 # sourced by bash scripts (no #! line); the arrays are the sourcing script's
# Sourced by the scripts that take CMake's options and, after a --, CTest's
# (scripts/test.sh, and the release tarball's test, which hands them on to
# it): the one place where the two are told apart.
#
#   split_options ARGUMENT...   sets cmake_options to the ARGUMENTs before the
#                               first -- and ctest_options to those after it,
#                               each word kept whole

split_options() {
    cmake_options=()
    ctest_options=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        cmake_options+=("$1")
        shift
    done
    [ $# -gt 0 ] && shift # the --
    ctest_options=("$@")
}
