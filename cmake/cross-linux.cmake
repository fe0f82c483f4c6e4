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
#   -DCORVELLASYNE_CROSS_QEMU_CPU=model              qemu's processor, if not its default
#
# The C library and libstdc++ come with the cross compiler, in /usr/TRIPLET,
# unless the packages are of a later Debian release than the compiler (riscv64,
# whose packages are Debian 13's): their libraries need that release's C
# library, which the folder then holds and the programs run on.

# try_compile projects read this file again and need the same settings.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CORVELLASYNE_CROSS_TRIPLET
     CORVELLASYNE_CROSS_MULTIARCH CORVELLASYNE_CROSS_SYSROOT CORVELLASYNE_CROSS_GTEST)

set(triplet ${CORVELLASYNE_CROSS_TRIPLET})
set(multiarch ${CORVELLASYNE_CROSS_MULTIARCH})
set(sysroot ${CORVELLASYNE_CROSS_SYSROOT})
# The project's configuring needs the sysroot; the test projects CMake
# makes of its own (link-time optimisation's) are given none and use the
# compiler found already.
get_property(in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT sysroot AND NOT in_try_compile)
  message(FATAL_ERROR "No sysroot for ${triplet}: python3 scripts/harness cross-test makes it"
                      " (and sets CORVELLASYNE_CROSS_SYSROOT)")
endif()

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
  set(root /usr/${triplet})
  if(EXISTS ${sysroot}/usr/lib/${multiarch}/libc.so.6)
    # The packages' own C library, newer than the compiler's: the programs are
    # built against the compiler's, which the newer one serves as well, and
    # run on the newer one, which the packages' libraries need. The linker
    # checks those libraries against the compiler's C library, which lacks
    # the newer symbols; under qemu, the loader resolves every one of them.
    set(root ${sysroot})
    string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -Wl,--allow-shlib-undefined")
    string(APPEND libs :/usr/${triplet}/lib)
  endif()
  # qemu names two processors otherwise than the compilers do.
  string(REPLACE i686 i386 qemu ${CMAKE_SYSTEM_PROCESSOR})
  string(REPLACE powerpc64le ppc64le qemu ${qemu})
  find_program(CORVELLASYNE_CROSS_QEMU qemu-${qemu}-static REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CORVELLASYNE_CROSS_QEMU} -L ${root} -E LD_LIBRARY_PATH=${libs})
  # A model of the processor the architecture's baseline names, where qemu's
  # default model gets what the program relies on wrong (mips64el's 5KEf
  # keeps the floating-point control register's rounding mode and flags as
  # they were whatever is written to them, and glibc's std::fma, which
  # clears the flags and sets its result's last bit if it then finds the
  # inexact flag up, makes exact results a step too high).
  if(CORVELLASYNE_CROSS_QEMU_CPU)
    list(INSERT CMAKE_CROSSCOMPILING_EMULATOR 1 -cpu ${CORVELLASYNE_CROSS_QEMU_CPU})
  endif()
endif()
