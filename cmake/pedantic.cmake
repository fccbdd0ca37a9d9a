# Everything above the platform layer (src/app, src/dialogue, src/console, their tests among
# them) compiled as ISO C++ alone: a compiler extension there is an error. Compiler-specific
# code belongs in the platform layer, which is compiled as it always is. Included after the
# targets, so that the option reaches these sources in every directory that compiles them.
# The extensions that these builds let through, those spelt with a name of the compiler's own
# (__int128, __attribute__, __extension__), are .ci/check-portable's.
file(GLOB_RECURSE above_platform CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/src/app/*.cc
  ${PROJECT_SOURCE_DIR}/src/dialogue/*.cc
  ${PROJECT_SOURCE_DIR}/src/console/*.cc)
set(pedantic_directories ${PROJECT_SOURCE_DIR})
if(RECIPE_BOOK_TESTS)
  list(APPEND pedantic_directories ${PROJECT_SOURCE_DIR}/tests)
endif()
set_property(SOURCE ${above_platform} DIRECTORY ${pedantic_directories}
  APPEND PROPERTY COMPILE_OPTIONS -pedantic-errors)
