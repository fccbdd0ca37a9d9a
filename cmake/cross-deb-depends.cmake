# Run by cpack before it makes a cross build's packages (CPACK_PROJECT_CONFIG_FILE): the .deb's
# dependencies on the target's shared libraries, computed by dpkg-shlibdeps for the target's
# architecture from the libraries of the cross compiler's root.
#
# Debian's cross libraries describe themselves in their cross packages' terms: a library's
# package is named "libc6:arm64" or "libgcc-s1-arm64-cross" there, where the target machine's
# own package is plain "libc6" or "libgcc-s1". Both forms are put back to the target's names.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

set(work ${CPACK_TOPLEVEL_DIRECTORY}/cross-deb-depends)
file(REMOVE_RECURSE ${work})
# dpkg-shlibdeps wants to run in a source package's folder, and the binary in its package's.
file(WRITE ${work}/debian/control "")
file(MAKE_DIRECTORY ${work}/package/DEBIAN)
file(COPY ${CPACK_RECIPE_BOOK_PROGRAM} DESTINATION ${work}/package)
get_filename_component(program ${CPACK_RECIPE_BOOK_PROGRAM} NAME)

set(library_dirs "")
foreach(dir IN LISTS CPACK_RECIPE_BOOK_LIBRARY_DIRS)
  list(APPEND library_dirs -l${dir})
endforeach()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C DEB_HOST_ARCH=${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}
          dpkg-shlibdeps ${library_dirs} -O package/${program}
  WORKING_DIRECTORY ${work}
  OUTPUT_VARIABLE substitution OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT substitution MATCHES "^shlibs:Depends=(.+)$")
  message(FATAL_ERROR "dpkg-shlibdeps for ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE} failed:\n${errors}")
endif()
set(depends ${CMAKE_MATCH_1})
string(REPLACE "-${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}-cross" "" depends "${depends}")
string(REPLACE ":${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}" "" depends "${depends}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
file(REMOVE_RECURSE ${work})
