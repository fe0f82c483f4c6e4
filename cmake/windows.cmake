# SPDX-License-Identifier: MIT
# Included by CMakeLists.txt on Windows, after the program's target and
# before cmake/packaging.cmake: all that the program is there and nowhere
# else. It carries its runtimes, is run from the folder it was unpacked into,
# and is packed with SDL2.dll beside it in a zip; its checks run it under
# wine (tests/windows). The cross compiler is the toolchain file's,
# cmake/mingw-w64-x86_64.cmake, with which scripts/harness/toolchain.py
# builds SDL2 and cmake/presets/windows.json the program.
if(MINGW)
  # The C and C++ runtimes and winpthread go into the program, so that on
  # Windows it needs nothing beside it but SDL2.dll.
  target_link_options(corvellasyne PRIVATE -static)
  # No link time in the PE header: the same source links to the same bytes.
  target_link_options(corvellasyne PRIVATE LINKER:--no-insert-timestamp)
  # The icon and the manifest, as resources: windres finds the files the
  # script names in the script's own folder and in generated/, where the
  # manifest gets project()'s version (four numbers, as Windows takes it). CMake
  # sees only #include lines in a resource script, so it is told of the two
  # files, to compile the script again when either changes.
  string(REGEX MATCH "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+" CORVELLASYNE_MANIFEST_VERSION
               ${PROJECT_VERSION}.0.0.0)
  set(manifest ${PROJECT_BINARY_DIR}/generated/corvellasyne.manifest)
  configure_file(packaging/windows/corvellasyne.manifest.in ${manifest} @ONLY)
  enable_language(RC)
  target_sources(corvellasyne PRIVATE packaging/windows/corvellasyne.rc)
  set_property(SOURCE packaging/windows/corvellasyne.rc APPEND PROPERTY COMPILE_OPTIONS
               --include-dir=${PROJECT_SOURCE_DIR}/packaging/windows
               --include-dir=${PROJECT_BINARY_DIR}/generated)
  set_property(SOURCE packaging/windows/corvellasyne.rc APPEND PROPERTY OBJECT_DEPENDS
               ${PROJECT_SOURCE_DIR}/packaging/windows/corvellasyne.ico ${manifest})
endif()

# The program is run from the folder it was unpacked into. Set before
# cmake/packaging.cmake includes GNUInstallDirs, which would name bin/.
set(CMAKE_INSTALL_BINDIR . CACHE PATH "User executables")

# `cpack -G ZIP` makes corvellasyne-<version>-win64.zip: the program,
# SDL2.dll beside it, the licence and how to run it.
install(FILES $<TARGET_FILE:SDL2::SDL2> LICENSE packaging/windows/README.txt DESTINATION .)
set(CPACK_GENERATOR ZIP)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(CPACK_SYSTEM_NAME win64)
endif()

# The checks of this build (tests/windows) compare what the program shows
# under wine with what this machine's own build of the test tools computes,
# and run it on that build's desktop: they need the folder of those tools (a
# native build's tests/, with check_window, check_frames and desktop_server).
# They are this build's tests; the GoogleTest suite is the Linux program's.
set(CORVELLASYNE_HOST_TOOLS "" CACHE PATH
    "A native build's tests/ folder, whose tools the Windows build's checks run")
# With every test required, a build without them cannot run its checks.
if(BUILD_TESTING AND CORVELLASYNE_REQUIRE_ALL_TESTS AND NOT EXISTS "${CORVELLASYNE_HOST_TOOLS}/check_window")
  message(FATAL_ERROR "No test tools in \"${CORVELLASYNE_HOST_TOOLS}\" (CORVELLASYNE_HOST_TOOLS):"
                      " cmake --workflow --preset tools makes them")
endif()
if(BUILD_TESTING AND CORVELLASYNE_HOST_TOOLS)
  # Here, before CMakeLists.txt's include(CTest), which would enable it too late.
  enable_testing()
  add_subdirectory(tests/windows)
endif()
