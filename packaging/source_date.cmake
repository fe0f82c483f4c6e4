# SPDX-License-Identifier: MIT
# The time the packages give their files, so that the same source makes the
# same bytes wherever and whenever it is packed: SOURCE_DATE_EPOCH when the
# caller sets it; else the time of the last commit, when the source folder
# is a git checkout of its own; else (an unpacked release tarball) the date
# of the newest entry of packaging/changelog.
#
# CPack includes it (CPACK_PROJECT_CONFIG_FILE) before it packs, and it sets
# SOURCE_DATE_EPOCH for the Debian package's and the zip's entries. Run as a
# script it prints the time, for scripts/release.sh:
#   cmake -DSOURCE_DIR=folder -P packaging/source_date.cmake

# The seconds since 1970 of a Debian changelog's date,
# "Tue, 22 Dec 2026 12:00:00 +0000".
function(corvellasyne_changelog_epoch changelog result)
  file(READ "${changelog}" text)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  if(NOT text MATCHES
     "\n -- [^\n]*  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ([0-9]+):([0-9]+):([0-9]+) ([-+])([0-9][0-9])([0-9][0-9])")
    message(FATAL_ERROR "${changelog}: no entry with a date")
  endif()
  set(fields ${CMAKE_MATCH_1} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4} ${CMAKE_MATCH_5} ${CMAKE_MATCH_6}
             ${CMAKE_MATCH_8} ${CMAKE_MATCH_9})
  set(sign ${CMAKE_MATCH_7})
  list(FIND months ${CMAKE_MATCH_2} month)
  if(month LESS 0)
    message(FATAL_ERROR "${changelog}: no month ${CMAKE_MATCH_2}")
  endif()
  # Without leading zeros, which math() would not read as decimals.
  list(TRANSFORM fields REPLACE "^0+([0-9])" "\\1")
  list(GET fields 0 day)
  list(GET fields 1 year)
  # Days since 1970-01-01 of a date in the proleptic Gregorian calendar, in
  # years that start in March, so that the leap day comes last.
  math(EXPR month "${month} + 1")
  if(month GREATER 2)
    math(EXPR shifted "${month} - 3")
  else()
    math(EXPR shifted "${month} + 9")
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  math(EXPR day_of_year "(153 * ${shifted} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era
       "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
  list(SUBLIST fields 2 -1 clock)
  list(GET clock 0 hours)
  list(GET clock 1 minutes)
  list(GET clock 2 seconds)
  list(GET clock 3 zone_hours)
  list(GET clock 4 zone_minutes)
  math(EXPR epoch "${days} * 86400 + ${hours} * 3600 + ${minutes} * 60 + ${seconds}
                   - (${sign}1) * (${zone_hours} * 3600 + ${zone_minutes} * 60)")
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
endif()
