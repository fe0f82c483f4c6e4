# SPDX-License-Identifier: MIT
# The time the packages give their files, so that the same source makes the
# same bytes wherever and whenever it is packed: SOURCE_DATE_EPOCH when the
# caller sets it; else the time of the last commit, when the source folder
# is a git checkout of its own; else (an unpacked release tarball) the date
# of the newest entry of packaging/changelog.
#
# CPack includes it (CPACK_PROJECT_CONFIG_FILE) before it packs, and it sets
# SOURCE_DATE_EPOCH for the Debian package's and the zip's entries. Run as a
# script it prints the time, for the release tarball (scripts/harness/release.py):
#   cmake -DSOURCE_DIR=folder -P packaging/source_date.cmake

# The seconds since 1970 of the newest entry of a Debian changelog: its
# signature line ends in the date, "Tue, 22 Dec 2026 12:00:00 +0000", which
# date(1) reads.
function(corvellasyne_changelog_epoch changelog result)
  file(STRINGS "${changelog}" signatures REGEX "^ -- .*>  ")
  if(NOT signatures)
    message(FATAL_ERROR "${changelog}: no entry with a date")
  endif()
  list(GET signatures 0 newest)
  string(REGEX REPLACE "^ -- .*>  " "" date "${newest}")
  execute_process(COMMAND date -u -d "${date}" +%s OUTPUT_VARIABLE epoch
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(${result} ${epoch} PARENT_SCOPE)
endfunction()

function(corvellasyne_source_date_epoch source_dir result)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(${result} "$ENV{SOURCE_DATE_EPOCH}" PARENT_SCOPE)
    return()
  endif()
  find_program(CORVELLASYNE_GIT git)
  if(CORVELLASYNE_GIT)
    execute_process(COMMAND "${CORVELLASYNE_GIT}" -C "${source_dir}" rev-parse --show-toplevel
                    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                    RESULT_VARIABLE status)
    get_filename_component(top "${top}" REALPATH)
    get_filename_component(source_real "${source_dir}" REALPATH)
    # Only the project's own repository: a tarball unpacked inside another
    # (a packaging repository, a build folder) has the changelog's date.
    if(status EQUAL 0 AND top STREQUAL source_real)
      execute_process(COMMAND "${CORVELLASYNE_GIT}" -C "${source_dir}" log -1 --format=%ct
                      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                      COMMAND_ERROR_IS_FATAL ANY)
      set(${result} "${epoch}" PARENT_SCOPE)
      return()
    endif()
  endif()
  corvellasyne_changelog_epoch("${source_dir}/packaging/changelog" epoch)
  set(${result} "${epoch}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  if(NOT SOURCE_DIR)
    message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=folder -P ${CMAKE_SCRIPT_MODE_FILE}")
  endif()
  corvellasyne_source_date_epoch("${SOURCE_DIR}" epoch)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${epoch}")
else()
  corvellasyne_source_date_epoch("${CPACK_CORVELLASYNE_SOURCE_DIR}" epoch)
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
  # A zip stores its entries' time as a local date and time: in UTC, the
  # same bytes in every time zone.
  set(ENV{TZ} UTC0)
endif()
