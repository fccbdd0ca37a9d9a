# Programs of a cross build run on this machine through the emulator the toolchain file names
# (CMAKE_CROSSCOMPILING_EMULATOR, QEMU's user-mode emulator). There is no binfmt registration
# to run them directly, so a program that starts itself anew (the death tests re-execute their
# test program by its argv[0]) or that a script starts must go through the emulator every time.
#
# recipe_book_launcher(TARGET VARIABLE) sets VARIABLE to the path that starts TARGET: in a
# native build the program itself, in a cross build a launcher script beside it that runs it
# under the emulator. The emulator gives the program that launcher as its argv[0] (QEMU's -0),
# so that a program starting itself by argv[0] starts the launcher again. ctest's runs of the
# target (add_test, gtest_discover_tests) take the same route.
function(recipe_book_launcher target variable)
  if(NOT CMAKE_CROSSCOMPILING)
    set(${variable} $<TARGET_FILE:${target}> PARENT_SCOPE)
    return()
  endif()
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    message(FATAL_ERROR "A cross build runs its tests under an emulator, and the toolchain file "
                        "names none: install QEMU's user-mode emulator (package qemu-user)")
  endif()
  set(launcher ${CMAKE_BINARY_DIR}/launchers/${target})
  set(command "")
  foreach(word IN LISTS CMAKE_CROSSCOMPILING_EMULATOR)
    string(APPEND command "'${word}' ")
  endforeach()
  file(GENERATE OUTPUT ${launcher}
    CONTENT "#!/bin/sh\nexec ${command}-0 \"$0\" '$<TARGET_FILE:${target}>' \"$@\"\n"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                     WORLD_READ WORLD_EXECUTE)
  set_target_properties(${target} PROPERTIES
    CROSSCOMPILING_EMULATOR "${CMAKE_CROSSCOMPILING_EMULATOR};-0;${launcher}")
  set(${variable} ${launcher} PARENT_SCOPE)
endfunction()
