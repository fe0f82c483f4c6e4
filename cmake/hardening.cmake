# SPDX-License-Identifier: MIT
# Included by CMakeLists.txt before the program's targets, after
# cmake/optimisation.cmake (whose optimised build types it hardens): the
# hardening flags (CORVELLASYNE_HARDENING). It sets CORVELLASYNE_HARDENED and
# CORVELLASYNE_FORTIFIED, which tell the package test what to expect of the
# program.
#
# Hardening, as Debian builds its packages: a stack protector, glibc's
# fortified functions, stack-clash and control-flow (branch) protection, a
# position-independent executable, and relocations made read-only after an
# immediate binding. Each only where this compiler and linker take it, and
# only for ELF platforms (Windows and macOS have their own defaults). Ours go
# in front of CMAKE_CXX_FLAGS and CMAKE_EXE_LINKER_FLAGS, so that what a
# packager passes in CXXFLAGS and LDFLAGS comes after them and wins. So they
# are the build's only flags not on an INTERFACE target (CMakeLists.txt): a
# target's flags come after those variables, where they would win over the
# packager's.
set(CORVELLASYNE_HARDENED OFF)
set(CORVELLASYNE_FORTIFIED OFF)
if(CORVELLASYNE_HARDENING AND NOT WIN32 AND NOT APPLE AND CORVELLASYNE_OPTIMISED_BUILD)
  set(CORVELLASYNE_HARDENED ON)
  include(CheckCXXCompilerFlag)
  include(CheckPIESupported)
  include(CheckLinkerFlag OPTIONAL RESULT_VARIABLE corvellasyne_have_check_linker_flag)

  check_pie_supported(OUTPUT_VARIABLE pie_error LANGUAGES CXX)
  if(CMAKE_CXX_LINK_PIE_SUPPORTED)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  else()
    message(STATUS "No position-independent executable: ${pie_error}")
  endif()

  set(hardening_compile "")
  # -fcf-protection is x86's control-flow protection, -mbranch-protection
  # AArch64's, asked for only there: clang for x86-64 takes it with no more
  # than a warning that it is unused.
  set(hardening_flags -fstack-protector-strong -fstack-clash-protection -fcf-protection)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
    list(APPEND hardening_flags -mbranch-protection=standard)
  endif()
  foreach(flag IN LISTS hardening_flags)
    string(MAKE_C_IDENTIFIER "CORVELLASYNE_CXX_HAS${flag}" has_flag)
    check_cxx_compiler_flag(${flag} ${has_flag})
    if(${has_flag})
      string(APPEND hardening_compile " ${flag}")
    endif()
  endforeach()
  # The fortified functions need the optimiser: the build type's flags run
  # it, or in a None build the packager's own, whose last -O counts. A
  # packager who sets a level of their own keeps it (a second definition
  # would only warn). AddressSanitizer brings checks of its own in their place.
  string(REGEX MATCHALL "(^| )-O[^ ]*" optimiser_levels
         " ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${corvellasyne_build_type}}")
  list(POP_BACK optimiser_levels optimiser_level)
  if(CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
    set(CORVELLASYNE_FORTIFIED ON)
  elseif(NOT CORVELLASYNE_SANITIZE AND optimiser_level AND NOT optimiser_level MATCHES "-O0$")
    string(APPEND hardening_compile " -D_FORTIFY_SOURCE=2")
    set(CORVELLASYNE_FORTIFIED ON)
  endif()

  set(hardening_link "")
  if(corvellasyne_have_check_linker_flag)
    foreach(flag IN ITEMS -z,relro -z,now)
      string(MAKE_C_IDENTIFIER "CORVELLASYNE_LINKER_HAS${flag}" has_flag)
      check_linker_flag(CXX "LINKER:${flag}" ${has_flag})
      if(${has_flag})
        string(APPEND hardening_link " -Wl,${flag}")
      endif()
    endforeach()
  endif()

  string(STRIP "${hardening_compile} ${CMAKE_CXX_FLAGS}" CMAKE_CXX_FLAGS)
  string(STRIP "${hardening_link} ${CMAKE_EXE_LINKER_FLAGS}" CMAKE_EXE_LINKER_FLAGS)
  message(STATUS "Hardening:${hardening_compile}${hardening_link}")
endif()
