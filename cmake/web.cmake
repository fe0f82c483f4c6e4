# SPDX-License-Identifier: MIT
# Included by CMakeLists.txt for web browsers (Emscripten), after the
# program's target and before cmake/packaging.cmake: all that the program is
# there and nowhere else. The compiler is the toolchain file's,
# cmake/emscripten.cmake, which also turns link-time optimisation and
# hardening off for it; `python3 scripts/harness web-test` builds SDL2 and
# the program that way (the presets of cmake/presets/web.json), and runs the
# page's checks, this build's tests.
#
# In a web browser the program is a page, packaging/web/index.html, that
# loads corvellasyne.js and corvellasyne.wasm, with the program's icon,
# corvellasyne.png, beside it. Asyncify lets the loops pause as they are,
# handing the browser its turn to show each pass; the exit status and the
# failure line reach the page. Only the pause hands the browser its turn,
# and only direct calls lead to it: Asyncify leaves the indirect calls
# uninstrumented (a .wasm a fifth smaller). The page is kept as it is
# written (Debian's Emscripten 3.1.6 cannot run its HTML minifier).
set(web_page ${PROJECT_SOURCE_DIR}/packaging/web/index.html)
set_target_properties(corvellasyne PROPERTIES SUFFIX .html LINK_DEPENDS ${web_page})
target_link_options(corvellasyne PRIVATE -sASYNCIFY -sASYNCIFY_IGNORE_INDIRECT -sEXIT_RUNTIME=1
                    -sMINIFY_HTML=0 "--shell-file=${web_page}")
set(web_icon ${PROJECT_BINARY_DIR}/corvellasyne.png)
configure_file(packaging/icons/32x32/corvellasyne.png ${web_icon} COPYONLY)

# `cpack -G ZIP` makes corvellasyne-<version>-web.zip: the page as
# index.html, what it loads, and the licence, for any static web server.
install(FILES $<TARGET_FILE:corvellasyne> DESTINATION . RENAME index.html)
install(FILES $<TARGET_FILE_DIR:corvellasyne>/corvellasyne.js
              $<TARGET_FILE_DIR:corvellasyne>/corvellasyne.wasm ${web_icon} LICENSE
        DESTINATION .)
set(CPACK_GENERATOR ZIP)
set(CPACK_SYSTEM_NAME web)

# This build's tests are its page's checks in browsers (tests/web); the
# program's own tests need an X server, and are the native builds'. CTest is
# included here, before the root CMakeLists.txt does, for the tests to be
# registered with it.
include(CTest)
if(BUILD_TESTING)
  add_subdirectory(tests/web)
endif()
