# SPDX-License-Identifier: MIT
# Run by CPack on the Debian package it has just made: the three members of
# the package's ar archive (debian-binary, control.tar.*, data.tar.*) are
# given mode 0644, as dpkg-deb gives them. CPack writes each from a file it
# has just created, whose mode follows the umask of whoever runs it; with
# this the same files make the same package whatever the umask. An ar
# member's header is 60 bytes of text: name 16, time 12, owner 6, group 6,
# mode 8, size 10, then a back quote and a newline; its data follows, padded
# to an even length.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  file(SIZE "${package}" length)
  set(offset 8)  # after "!<arch>\n"
  while(offset LESS length)
    file(READ "${package}" header OFFSET ${offset} LIMIT 60)
    string(SUBSTRING "${header}" 48 10 size)
    string(STRIP "${size}" size)
    if(NOT size MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${package}: no ar member header at byte ${offset}")
    endif()
    math(EXPR mode_at "${offset} + 40")
    execute_process(COMMAND printf "100644  "
                    COMMAND dd "of=${package}" bs=1 seek=${mode_at} conv=notrunc status=none
                    COMMAND_ERROR_IS_FATAL ANY)
    math(EXPR offset "${offset} + 60 + ${size} + ${size} % 2")
  endwhile()
endforeach()
