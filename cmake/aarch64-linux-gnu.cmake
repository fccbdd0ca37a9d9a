# Cross build for 64-bit Arm Linux with Debian's cross compiler (package g++-aarch64-linux-gnu).
# The target's programs run on this machine under QEMU's user-mode emulator (package qemu-user
# or qemu-user-static), with the target's libraries from the cross compiler's sysroot.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)  # GoogleTest's project enables C too
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(RECIPE_BOOK_SYSROOT /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH ${RECIPE_BOOK_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(RECIPE_BOOK_QEMU NAMES qemu-aarch64 qemu-aarch64-static)
if(RECIPE_BOOK_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${RECIPE_BOOK_QEMU} -L ${RECIPE_BOOK_SYSROOT})
endif()
