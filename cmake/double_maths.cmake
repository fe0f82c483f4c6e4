# SPDX-License-Identifier: MIT
# Included by CMakeLists.txt before the program's targets: doubles computed
# as doubles on every target, so that every build draws the same picture.
# The flags are on the INTERFACE target corvellasyne_double_maths, which each
# library that does not build on another of ours links PUBLIC (so whatever
# builds on it computes the same way), and the tests' SDL interposer PRIVATE.
#
# 32-bit x86 does its double maths on the x87 unless told otherwise: once
# link-time optimisation inlines CComplex's arithmetic, the iterates stay in
# 80-bit registers and two pixels of column 432 get other counts. SSE2 does
# them in doubles, as every other target does; every x86 processor of this
# century has it. The test asks what the compiler targets, not what the
# build machine is, so x86-64 (Linux or Windows), ARM and s390x builds are
# left as they are.
#
# No multiply and add fused into one operation either, on any target. GCC
# and Clang fuse them where the target has the instruction (ppc64el, arm64,
# riscv64 and s390x in their base instruction sets, x86-64 only when built
# for a processor with FMA), and a fused operation rounds once where the
# written one rounds twice: an iteration such as re * re - im * im + c.re
# would then give other iterates, and other counts, on some architectures
# than on others. Off, every operation rounds as written, everywhere. (MSVC
# fuses nothing under its default /fp:precise since Visual Studio 2022.)
include(CheckCXXSourceCompiles)
check_cxx_source_compiles([=[
#if !defined(__i386__) || defined(__SSE2_MATH__)
#error "not double maths on the x87"
#endif
int main() { return 0; }
]=] CORVELLASYNE_X87_MATHS)
add_library(corvellasyne_double_maths INTERFACE)
target_compile_options(corvellasyne_double_maths
                       INTERFACE $<$<COMPILE_LANG_AND_ID:CXX,GNU,Clang>:-ffp-contract=off>
                                 $<$<COMPILE_LANG_AND_ID:C,GNU,Clang>:-ffp-contract=off>)
if(CORVELLASYNE_X87_MATHS)
  message(STATUS "32-bit x86: double maths in SSE2 instead of the x87")
  target_compile_options(corvellasyne_double_maths INTERFACE -msse2 -mfpmath=sse)
endif()
