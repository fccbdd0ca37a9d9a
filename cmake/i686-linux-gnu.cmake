# 32-bit x86 Linux on a 64-bit x86 Debian machine: Clang for the i686-linux-gnu target with the
# :i386 packages of the C and C++ libraries and of GoogleTest (libc6-dev:i386,
# libstdc++-12-dev:i386, libgtest-dev:i386, libgmock-dev:i386). The kernel runs the target's
# programs itself, so to CMake this is no cross build: the tests run them directly, and the
# compiler's library directories (/usr/lib/i386-linux-gnu) lead CMake to the target's packages.
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET i686-linux-gnu)
