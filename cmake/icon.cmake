# SPDX-License-Identifier: MIT
# Included by CMakeLists.txt after the program's library: the window's icon,
# packaging/icons/corvellasyne.bmp (python3 scripts/harness icon makes it from
# the packaged PNGs), put into the program as a list of bytes that src/icon.cpp
# includes. Written at configure time, and again whenever the bitmap changes;
# the page of a web build has an icon of its own and takes none.
if(EMSCRIPTEN)
  return()
endif()
set(icon_bitmap ${PROJECT_SOURCE_DIR}/packaging/icons/corvellasyne.bmp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${icon_bitmap})
file(READ ${icon_bitmap} icon_hex HEX)
# Sixteen bytes a line (CMake's expressions have no counted repeats).
string(REPEAT "0x..," 16 icon_line)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," icon_bytes "${icon_hex}")
string(REGEX REPLACE "(${icon_line})" "\\1\n" icon_bytes "${icon_bytes}")
set(icon_include ${PROJECT_BINARY_DIR}/generated/icon_bmp.inc)
set(icon_written "")
if(EXISTS ${icon_include})
  file(READ ${icon_include} icon_written)
endif()
# Rewritten only when it differs, so that an unchanged icon rebuilds nothing.
if(NOT icon_written STREQUAL icon_bytes)
  file(WRITE ${icon_include} "${icon_bytes}")
endif()
target_include_directories(corvellasyne_core PRIVATE ${PROJECT_BINARY_DIR}/generated)
