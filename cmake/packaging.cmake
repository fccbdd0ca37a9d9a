# Install rules and release packages: a .deb and a .tar.gz of the native build, a .zip of the
# Windows build. The version is the project's.
include(GNUInstallDirs)

set(RECIPE_BOOK_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/recipe-book)

if(WIN32)
  # The .zip holds the program and its documents side by side.
  install(TARGETS recipe-book RUNTIME DESTINATION .)
  install(FILES README.md LICENSE DESTINATION .)
else()
  install(TARGETS recipe-book RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Debian wants manual pages and changelogs compressed, reproducibly (-n: no name, no time).
  find_program(RECIPE_BOOK_GZIP gzip REQUIRED)
  set(man_page ${CMAKE_CURRENT_BINARY_DIR}/recipe-book.1.gz)
  set(changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
  add_custom_command(OUTPUT ${man_page}
    COMMAND ${RECIPE_BOOK_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/doc/recipe-book.1 > ${man_page}
    DEPENDS doc/recipe-book.1 VERBATIM)
  add_custom_command(OUTPUT ${changelog}
    COMMAND ${RECIPE_BOOK_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/doc/debian/changelog > ${changelog}
    DEPENDS doc/debian/changelog VERBATIM)
  add_custom_target(recipe_book_docs ALL DEPENDS ${man_page} ${changelog})
  install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES README.md LICENSE doc/debian/copyright ${changelog}
          DESTINATION ${RECIPE_BOOK_DOC_DIR})
endif()

set(CPACK_PACKAGE_NAME recipe-book)
set(CPACK_PACKAGE_VENDOR "The recipe book developers")
set(CPACK_PACKAGE_CONTACT "The recipe book developers <recipe-book@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive console recipe book")
# Lines of at most 80 characters, as a Debian description wants them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "One person types recipes in (a name, up to 30 ingredients with their amounts"
  "and measurement units, and the preparation instructions) and then looks them"
  "up by number, within one run. Replies are typed into a line editor on a"
  "terminal, or read from standard input when it is a file or a pipe."
  "Everything lives in memory: no files, no options, no settings.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  # The .zip is named by the processor of its recipe-book.exe.
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
    set(CPACK_SYSTEM_NAME win32)
  else()
    set(CPACK_SYSTEM_NAME win64)
  endif()
else()
  set(CPACK_GENERATOR "DEB;TGZ")
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

  if(CMAKE_CROSSCOMPILING)
    # CPack gives a .deb this machine's architecture; a cross build's is for the machine the
    # compiler builds for, named from the compiler's GNU triplet (package dpkg-dev).
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
      OUTPUT_VARIABLE triplet OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    find_program(RECIPE_BOOK_DPKG_ARCHITECTURE dpkg-architecture REQUIRED)
    execute_process(COMMAND ${RECIPE_BOOK_DPKG_ARCHITECTURE} -t ${triplet} -q DEB_HOST_ARCH
      OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
      ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
    # CPack's own dpkg-shlibdeps run looks for the libraries among this machine's. The cross
    # build's are in the cross compiler's root: cross-deb-depends.cmake computes the
    # dependencies there when the package is made.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
    set(CPACK_RECIPE_BOOK_PROGRAM ${CMAKE_CURRENT_BINARY_DIR}/recipe-book)
    set(CPACK_RECIPE_BOOK_LIBRARY_DIRS "")
    foreach(root IN LISTS CMAKE_FIND_ROOT_PATH)
      list(APPEND CPACK_RECIPE_BOOK_LIBRARY_DIRS ${root}/lib)
    endforeach()
    set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cross-deb-depends.cmake)
    # The .tar.gz names its processor, beside the native one's plain "Linux".
    set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
  endif()
endif()

include(CPack)
