# Static analysis, run as targets of any build and never as part of one. Either target fails on
# any finding, and when its tool is missing.
#
#   tidy      clang-tidy, with the checks of .clang-tidy, over this build's compile commands.
#             The MinGW cross build checks the sources that only it compiles, the Windows
#             platform layer and the check programs of tests/windows, parsed for the Windows
#             target with the cross compiler's C++ library headers; every other source is the
#             native build's too.
#   cppcheck  cppcheck over src/, tests/ and bench/, the same in every build.

set(RECIPE_BOOK_ANALYSIS_JOBS 2 CACHE STRING "How many files the tidy target checks at once")

find_program(RECIPE_BOOK_RUN_CLANG_TIDY NAMES run-clang-tidy run-clang-tidy-14)
find_program(RECIPE_BOOK_CLANG_TIDY NAMES clang-tidy clang-tidy-14)
if(RECIPE_BOOK_RUN_CLANG_TIDY AND RECIPE_BOOK_CLANG_TIDY)
  set(tidy_args -clang-tidy-binary ${RECIPE_BOOK_CLANG_TIDY} -p ${CMAKE_BINARY_DIR} -quiet
                -j ${RECIPE_BOOK_ANALYSIS_JOBS})
  set(tidy_files "")
  if(MINGW)
    set(tidy_files "src/platform/platform-win32\\.cc$" "tests/windows/" "bench/floor_win\\.cc$")
    list(APPEND tidy_args "-extra-arg=--target=${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32")
    # clang brings its own compiler headers and finds the MinGW C headers itself, but not the
    # cross compiler's C++ library; its directories in the compiler's search order.
    foreach(dir IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
      if(dir MATCHES "/c\\+\\+(/|$)")
        list(APPEND tidy_args "-extra-arg=-isystem${dir}")
      endif()
    endforeach()
  endif()
  add_custom_target(tidy
    COMMAND ${RECIPE_BOOK_RUN_CLANG_TIDY} ${tidy_args} ${tidy_files}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    COMMENT "clang-tidy over the compile commands of ${CMAKE_BINARY_DIR}"
    USES_TERMINAL VERBATIM)
else()
  add_custom_target(tidy
    COMMAND ${CMAKE_COMMAND} -E echo "tidy: clang-tidy or run-clang-tidy not found (package clang-tidy)"
    COMMAND ${CMAKE_COMMAND} -E false
    VERBATIM)
endif()

# Without cppcheck's Windows library: it makes the Windows constants macros, which would
# rewrite the platform layer's own constants of the same names.
find_program(RECIPE_BOOK_CPPCHECK cppcheck)
if(RECIPE_BOOK_CPPCHECK)
  add_custom_target(cppcheck
    COMMAND ${RECIPE_BOOK_CPPCHECK} --quiet --error-exitcode=1 --inline-suppr
            --enable=warning,performance,portability --std=c++20 --language=c++
            --library=posix --library=googletest -I src -I tests src tests bench
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    COMMENT "cppcheck over src, tests and bench"
    USES_TERMINAL VERBATIM)
else()
  add_custom_target(cppcheck
    COMMAND ${CMAKE_COMMAND} -E echo "cppcheck: cppcheck not found (package cppcheck)"
    COMMAND ${CMAKE_COMMAND} -E false
    VERBATIM)
endif()
