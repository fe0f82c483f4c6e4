# SPDX-License-Identifier: MIT
# Included by CMakeLists.txt before any target: which build types are
# optimised, and link-time optimisation for them (CORVELLASYNE_IPO).
# cmake/hardening.cmake hardens the same build types.
#
# Every build type but Debug is an optimised build, None (distributions'
# own, CMAKE_BUILD_TYPE=None with their CFLAGS) among them. A packager's
# build type decides how the program runs, and with the classes' out-of-line
# methods an unoptimised link is ten times slower.
get_property(corvellasyne_multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
string(TOUPPER "${CMAKE_BUILD_TYPE}" corvellasyne_build_type)
set(CORVELLASYNE_OPTIMISED_BUILD OFF)
if(NOT corvellasyne_multi_config AND NOT corvellasyne_build_type STREQUAL "DEBUG")
  set(CORVELLASYNE_OPTIMISED_BUILD ON)
endif()

# The pass calls small out-of-line methods (CComplex's arithmetic,
# CScreen::SetPixel) in its innermost loop; link-time optimisation inlines
# them across files, so the abstractions cost nothing in the built program.
include(CheckIPOSupported)
check_ipo_supported(RESULT CORVELLASYNE_IPO_SUPPORTED OUTPUT ipo_error LANGUAGES CXX)
if(CORVELLASYNE_IPO AND CORVELLASYNE_IPO_SUPPORTED)
  if(corvellasyne_multi_config)
    set(CMAKE_INTERPROCEDURAL_OPTIMIZATION_RELEASE ON)
    set(CMAKE_INTERPROCEDURAL_OPTIMIZATION_RELWITHDEBINFO ON)
    set(CMAKE_INTERPROCEDURAL_OPTIMIZATION_MINSIZEREL ON)
  elseif(CORVELLASYNE_OPTIMISED_BUILD)
    set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ON)
  endif()
elseif(CORVELLASYNE_IPO)
  message(STATUS "No link-time optimisation with this compiler: ${ipo_error}")
endif()
