# The tree's own checks, as targets of any build; CI runs the same scripts. Each fails on any
# finding and names the file and line.
#
#   check-format      every C++ file as clang-format 14 makes it with .clang-format
#   check-whitespace  no blank or tab at a line's end, carriage return, tab or missing final
#                     newline in a tracked text file (byte-exact test data left out)
#   check-portable    no name of a compiler's own above the platform layer
foreach(check format whitespace portable)
  add_custom_target(check-${check}
    COMMAND ${PROJECT_SOURCE_DIR}/.ci/check-${check}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    USES_TERMINAL VERBATIM)
endforeach()
