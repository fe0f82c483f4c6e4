# SPDX-License-Identifier: MIT
# Included by CMakeLists.txt after the program's target and the platform's
# module, before the tests (which read the install folders): what
# `cmake --install` puts where, and the package that CPack makes of it.
#
# On Linux desktops the program comes with its desktop entry and icon, its
# AppStream metadata, its manual page, and the licence and history of the
# package, and `cpack -G DEB` in the build folder makes a Debian package of
# them. Windows and the web install and pack a zip of their own
# (cmake/windows.cmake, cmake/web.cmake); what the package says of itself
# is the same for all.

# The manual page takes project()'s version and CORVELLASYNE_RELEASE_DATE.
configure_file(packaging/corvellasyne.6 ${PROJECT_BINARY_DIR}/corvellasyne.6 @ONLY)

include(GNUInstallDirs)
# The folders `cmake --install` makes are 0755 whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CORVELLASYNE_APPSTREAM_ID org.corvellasyne.corvellasyne)
# Every packaging/icons/NxN/corvellasyne.png, each into the folder of that
# size in the hicolor theme. python3 scripts/harness icon (scripts/harness/images.py)
# chooses the sizes and makes the folders; a new one is installed once CMake
# configures again.
file(GLOB icon_folders RELATIVE ${PROJECT_SOURCE_DIR}/packaging/icons
     ${PROJECT_SOURCE_DIR}/packaging/icons/*/corvellasyne.png)
list(TRANSFORM icon_folders REPLACE "/corvellasyne.png$" "")
if(NOT EMSCRIPTEN)  # the page and its files: cmake/web.cmake
  install(TARGETS corvellasyne RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(NOT WIN32 AND NOT EMSCRIPTEN)
  install(FILES packaging/corvellasyne.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  foreach(folder IN LISTS icon_folders)
    install(FILES packaging/icons/${folder}/corvellasyne.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${folder}/apps)
  endforeach()
  install(FILES packaging/${CORVELLASYNE_APPSTREAM_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${PROJECT_BINARY_DIR}/corvellasyne.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  install(FILES packaging/copyright packaging/changelog DESTINATION ${CMAKE_INSTALL_DOCDIR})
  set(CPACK_GENERATOR DEB)
endif()

# The package's Depends dpkg-shlibdeps works out from the binary (SDL2's
# runtime among them). Whoever builds a package for others puts their own
# name and address here.
set(CORVELLASYNE_MAINTAINER "The Corvellasyne developers <developers@corvellasyne.invalid>"
    CACHE STRING "The Debian package's maintainer, as Name <address>")
set(CPACK_PACKAGE_NAME corvellasyne)
set(CPACK_PACKAGE_VENDOR "The Corvellasyne developers")
set(CPACK_PACKAGE_CONTACT "${CORVELLASYNE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CORVELLASYNE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Mandelbrot set refined in 64 ordered-dither passes")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Corvellasyne opens a 640 x 480 window and draws the Mandelbrot set into it\n"
  "in 64 interleaved passes, 50 ms apart, in the order of an 8 x 8\n"
  "ordered-dither matrix: the picture fills in evenly over the whole window\n"
  "at once, growing sharper with every pass, instead of from top to bottom.\n"
  "When it is complete it stays on screen until the window is closed.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Without a GPU, SDL's accelerated renderer is Mesa's software OpenGL.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
set(CPACK_STRIP_FILES ON)
# What Debian's own tools do to a package's files before packing them: the
# program loses the compilers' notes, manual pages and the changelog are
# compressed (packaging/cpack_finish.cmake).
find_program(CORVELLASYNE_GZIP gzip)
set(CPACK_CORVELLASYNE_OBJCOPY "${CMAKE_OBJCOPY}")
set(CPACK_CORVELLASYNE_GZIP "${CORVELLASYNE_GZIP}")
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/cpack_finish.cmake)
# The .deb's own members 0644, whatever the umask (packaging/deb_member_modes.cmake).
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/deb_member_modes.cmake)
# The same source makes the same package: unless the caller sets
# SOURCE_DATE_EPOCH, the entries take the time of the last commit, or in an
# unpacked release tarball the changelog's date (packaging/source_date.cmake).
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/source_date.cmake)
set(CPACK_CORVELLASYNE_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
include(CPack)
