# SPDX-License-Identifier: MIT
# Run by CPack on the installed files it is about to pack, as Debian's
# dh_strip and dh_compress would: the program loses the .comment section, in
# which every compiler and start-up file names its version, and the manual
# pages and the changelog are compressed with gzip -9n (no name or time stamp
# inside, so the same files make the same package). A plain `cmake --install`
# leaves them as they are.
file(GLOB_RECURSE files LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
set(programs ${files})
list(FILTER programs INCLUDE REGEX "/bin/[^/]+$")
set(compressed ${files})
list(FILTER compressed INCLUDE REGEX "/man/man[^/]+/[^/]+\\.[0-9]$|/doc/[^/]+/changelog$")

foreach(program IN LISTS programs)
  if(CPACK_CORVELLASYNE_OBJCOPY)
    execute_process(COMMAND "${CPACK_CORVELLASYNE_OBJCOPY}" --remove-section=.comment "${program}"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()

foreach(file IN LISTS compressed)
  if(NOT CPACK_CORVELLASYNE_GZIP)
    message(FATAL_ERROR "gzip is needed to compress ${file}")
  endif()
  execute_process(COMMAND "${CPACK_CORVELLASYNE_GZIP}" -9nf "${file}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
