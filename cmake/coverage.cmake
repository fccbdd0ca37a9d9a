# Line coverage of the unit tests, by clang's source-based coverage and llvm-cov (Debian
# package llvm-14 for clang 14). Every program of the build is instrumented; whatever runs
# writes its counts to the pool of raw profiles below, without any setting of its own.
#
#   coverage-reset  removes the raw profiles of earlier runs
#   coverage        merges the raw profiles of the unit tests and prints the line coverage of
#                   each folder of src/; the per-file report and every line in HTML land in
#                   coverage/ of the build.
#
# The figures are for reading: no threshold fails the build.

if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "RECIPE_BOOK_COVERAGE needs clang (found ${CMAKE_CXX_COMPILER_ID})")
endif()
if(NOT RECIPE_BOOK_TESTS)
  message(FATAL_ERROR "RECIPE_BOOK_COVERAGE measures the unit tests: RECIPE_BOOK_TESTS=ON")
endif()

# %4m: at most four files for each instrumented program, merged into as its runs end.
set(coverage_profiles ${CMAKE_BINARY_DIR}/coverage/profiles)
add_compile_options(-fprofile-instr-generate=${coverage_profiles}/%4m.profraw -fcoverage-mapping)
add_link_options(-fprofile-instr-generate)

# The tools of the compiler's own version: the raw profile format changes between versions.
string(REGEX MATCH "^[0-9]+" clang_major ${CMAKE_CXX_COMPILER_VERSION})
find_program(RECIPE_BOOK_LLVM_PROFDATA NAMES llvm-profdata-${clang_major} llvm-profdata)
find_program(RECIPE_BOOK_LLVM_COV NAMES llvm-cov-${clang_major} llvm-cov)
if(NOT RECIPE_BOOK_LLVM_PROFDATA OR NOT RECIPE_BOOK_LLVM_COV)
  message(FATAL_ERROR
    "RECIPE_BOOK_COVERAGE needs llvm-profdata and llvm-cov (package llvm-${clang_major})")
endif()

add_custom_target(coverage-reset
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${coverage_profiles}
  COMMENT "Removing the raw coverage profiles"
  VERBATIM)
add_custom_target(coverage
  COMMAND ${CMAKE_COMMAND}
    -DPROFDATA=${RECIPE_BOOK_LLVM_PROFDATA}
    -DCOV=${RECIPE_BOOK_LLVM_COV}
    -DPROFILES=${coverage_profiles}
    -DOUTPUT=${CMAKE_BINARY_DIR}/coverage
    -DPROGRAM=$<TARGET_FILE:recipe_book_tests>
    -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
    -P ${PROJECT_SOURCE_DIR}/cmake/coverage-report.cmake
  COMMENT "Line coverage of the unit tests"
  USES_TERMINAL VERBATIM)
