# SPDX-License-Identifier: MIT
# Cross-building for another Linux architecture with Debian's cross compiler,
# against Debian's packages of that architecture unpacked into a folder
# (python3 scripts/harness cross-test makes it and passes it in through the
# presets of cmake/presets/cross.json), and running the results under qemu-user.
#
#   -DCORVELLASYNE_CROSS_TRIPLET=s390x-linux-gnu     the compiler's prefix
#   -DCORVELLASYNE_CROSS_MULTIARCH=s390x-linux-gnu   the packages' lib/ folder
#   -DCORVELLASYNE_CROSS_SYSROOT=folder              the unpacked packages
#   -DCORVELLASYNE_CROSS_GTEST=folder                GoogleTest built for it (optional)
#
# The C library and libstdc++ come with the cross compiler, in /usr/TRIPLET.

# try_compile projects read this file again and need the same settings.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CORVELLASYNE_CROSS_TRIPLET
     CORVELLASYNE_CROSS_MULTIARCH CORVELLASYNE_CROSS_SYSROOT CORVELLASYNE_CROSS_GTEST)

set(triplet ${CORVELLASYNE_CROSS_TRIPLET})
set(multiarch ${CORVELLASYNE_CROSS_MULTIARCH})
set(sysroot ${CORVELLASYNE_CROSS_SYSROOT})

set(CMAKE_SYSTEM_NAME Linux)
string(REGEX MATCH "^[^-]+" CMAKE_SYSTEM_PROCESSOR "${triplet}")
set(CMAKE_C_COMPILER ${triplet}-gcc)
set(CMAKE_CXX_COMPILER ${triplet}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${multiarch})

# Packages are looked for in the unpacked folders only, programs on this machine.
set(CMAKE_FIND_ROOT_PATH ${sysroot} ${CORVELLASYNE_CROSS_GTEST})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(sysroot)
  # PulseAudio's client keeps a private library in a folder of its own.
  set(libs ${sysroot}/usr/lib/${multiarch}:${sysroot}/lib/${multiarch})
  string(APPEND libs :${sysroot}/usr/lib/${multiarch}/pulseaudio)
  # SDL's configuration names usr/include and usr/include/SDL2 but not the
  # architecture's own folder, where Debian puts SDL's platform header; the
  # C of the tests' SDL interposer includes it too. Flags are a command
  # line's words: a folder in them is quoted, as the cache folder the sysroot
  # lies in may hold a space.
  string(APPEND CMAKE_CXX_FLAGS_INIT " -isystem \"${sysroot}/usr/include/${multiarch}\"")
  string(APPEND CMAKE_C_FLAGS_INIT " -isystem \"${sysroot}/usr/include/${multiarch}\"")
  # SDL's own dependencies, which the linker checks, lie beside it.
  string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " \"-Wl,-rpath-link,${libs}\"")

  # Test programs (and GoogleTest's discovery) run under qemu, with the
  # compiler's C library as the root and the unpacked libraries beside it.
  string(REPLACE i686 i386 qemu ${CMAKE_SYSTEM_PROCESSOR})
  find_program(CORVELLASYNE_CROSS_QEMU qemu-${qemu}-static REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CORVELLASYNE_CROSS_QEMU} -L /usr/${triplet}
      -E LD_LIBRARY_PATH=${libs})
endif()
