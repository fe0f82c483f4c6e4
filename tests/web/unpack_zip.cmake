# SPDX-License-Identifier: MIT
# The web build's zip, made by cpack in BUILD as a web server's user gets it,
# unpacked into FOLDER for the page checks that serve it:
#
#   cmake -DCPACK=cpack -DBUILD=build-web -DZIP=build-web/corvellasyne-VERSION-web.zip \
#         -DFOLDER=where -P unpack_zip.cmake
#
# FOLDER/index.html is then the zip's page: the zip's one folder, which is
# named as the zip is, becomes FOLDER.
execute_process(COMMAND ${CPACK} -G ZIP WORKING_DIRECTORY ${BUILD} RESULT_VARIABLE status
                OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0 OR NOT EXISTS ${ZIP})
  message(FATAL_ERROR "cpack -G ZIP in ${BUILD} (status ${status}) made no ${ZIP}:\n${output}")
endif()
get_filename_component(top ${ZIP} NAME_WLE)
file(REMOVE_RECURSE ${FOLDER}.unpacked ${FOLDER})
file(ARCHIVE_EXTRACT INPUT ${ZIP} DESTINATION ${FOLDER}.unpacked)
if(NOT EXISTS ${FOLDER}.unpacked/${top}/index.html)
  message(FATAL_ERROR "${ZIP} has no ${top}/index.html")
endif()
file(RENAME ${FOLDER}.unpacked/${top} ${FOLDER})
file(REMOVE_RECURSE ${FOLDER}.unpacked)
