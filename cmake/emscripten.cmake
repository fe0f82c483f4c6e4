# SPDX-License-Identifier: MIT
# Building for web browsers with Debian's Emscripten (package emscripten):
#
#   cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake \
#         -DSDL2_DIR=/where/SDL2/for/Emscripten/is/installed/lib/cmake/SDL2
#
# `python3 scripts/harness web-test` builds SDL2 for Emscripten, then the
# program through the presets of cmake/presets/web.json, which name it in
# CORVELLASYNE_WEB_SDL2 from the environment: empty there, the presets
# cannot build yet. SDL2_DIR must name that build: Emscripten's own sysroot
# has an SDL2 package that stands for its SDL port, which it would download.
if(DEFINED CORVELLASYNE_WEB_SDL2 AND NOT CORVELLASYNE_WEB_SDL2)
  message(FATAL_ERROR "No SDL2 for Emscripten (CORVELLASYNE_WEB_SDL2):"
                      " python3 scripts/harness web-test makes it")
endif()
find_path(CORVELLASYNE_EMSCRIPTEN_ROOT cmake/Modules/Platform/Emscripten.cmake
          HINTS ENV EMSCRIPTEN PATHS /usr/share/emscripten /usr/lib/emscripten NO_DEFAULT_PATH)
if(NOT CORVELLASYNE_EMSCRIPTEN_ROOT)
  message(FATAL_ERROR "Emscripten not found (Debian: emscripten); set EMSCRIPTEN to its folder")
endif()
include(${CORVELLASYNE_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)
# Each check of a configure (try_compile) is a project of its own that reads
# this file again, and Emscripten's platform file then runs emcc -v twice for
# the compiler's and Emscripten's versions unless they are set. Handed down to
# those projects, they are asked for once a configure, not once a check.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES EMSCRIPTEN_VERSION CMAKE_C_COMPILER_VERSION
     CMAKE_CXX_COMPILER_VERSION)

# Debian's Emscripten has its system libraries prebuilt for full link-time
# optimisation only, in a cache it may not write to; CMake's own link-time
# optimisation asks the compiler for the thin kind. So the whole build takes
# -flto instead.
set(CMAKE_CXX_FLAGS_INIT -flto)
set(CMAKE_C_FLAGS_INIT -flto)
set(CMAKE_EXE_LINKER_FLAGS_INIT -flto)
set(CORVELLASYNE_IPO OFF CACHE BOOL "Emscripten: -flto from the toolchain file instead")
# The hardening flags are for native programs and their loaders: the stack
# protector passes the compiler's check and then fails the link, Emscripten's
# libraries lacking its guard.
set(CORVELLASYNE_HARDENING OFF CACHE BOOL "Emscripten: nothing to harden")
