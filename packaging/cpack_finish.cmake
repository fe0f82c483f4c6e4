# SPDX-License-Identifier: MIT
# Run by CPack on the installed files it is about to pack, as Debian's
# dh_strip and dh_compress would: the program loses the .comment section, in
# which every compiler and start-up file names its version, and the manual
# pages and the changelog are compressed with gzip -9n (no name or time stamp
# inside, so the same files make the same package). A plain `cmake --install`
# leaves them as they are. And every folder is made 0755: CPack makes some
# of them itself, and those follow the umask of whoever runs it.
file(GLOB_RECURSE files LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
set(folders ${entries})
list(REMOVE_ITEM folders ${files})
foreach(folder IN ITEMS "${CPACK_TEMPORARY_INSTALL_DIRECTORY}" ${folders})
  file(CHMOD "${folder}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
       GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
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
