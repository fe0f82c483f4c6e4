# SPDX-License-Identifier: MIT
# Cross-building for 64-bit Windows with Debian's mingw-w64 (the posix
# threading variant, g++-mingw-w64-x86-64-posix):
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DCMAKE_PREFIX_PATH=/where/SDL2/for/Windows/is/installed
#
# `python3 scripts/harness windows-test` builds SDL2 for Windows, then the
# program through the presets of cmake/presets/windows.json, which name it
# in CORVELLASYNE_WINDOWS_SDL2 from the environment: empty there, the
# presets cannot build yet.
if(DEFINED CORVELLASYNE_WINDOWS_SDL2 AND NOT CORVELLASYNE_WINDOWS_SDL2)
  message(FATAL_ERROR "No SDL2 for Windows (CORVELLASYNE_WINDOWS_SDL2):"
                      " python3 scripts/harness windows-test makes it")
endif()
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)
# What runs a Windows program here: the checks of the Windows build
# (tests/windows) start the program with it.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# Headers, libraries and CMake packages come from the Windows side only: the
# compiler's own folder and whatever prefixes the build names (SDL2's among
# them); programs run during the build are the build machine's.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
