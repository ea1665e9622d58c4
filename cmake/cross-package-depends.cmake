# Run by cpack for a cross-built Debian package: the Depends of the target's shared libraries.
# Debian's cross libraries are owned by packages named for the build machine ("libc6-arm64-cross",
# "libc6:arm64"); on the target the same libraries are libc6, libgcc-s1 and libstdc++6 of its own
# architecture, which a Depends names without a suffix.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(work ${CPACK_TOPLEVEL_DIRECTORY}/cross-depends)
file(MAKE_DIRECTORY ${work}/debian)
file(TOUCH ${work}/debian/control)
execute_process(
  COMMAND dpkg-shlibdeps -O -l${CPACK_TOPIC_EXPORT_TARGET_LIBRARIES} ${CPACK_TOPIC_EXPORT_EXECUTABLES}
  WORKING_DIRECTORY ${work}
  OUTPUT_VARIABLE found
  ERROR_VARIABLE complaints
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT found MATCHES "^shlibs:Depends=([^\n]+)")
  message(FATAL_ERROR "dpkg-shlibdeps found no dependencies (${status}): ${complaints}")
endif()
set(depends "${CMAKE_MATCH_1}")
string(REPLACE ":${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}" "" depends "${depends}")
string(REPLACE "-${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}-cross" "" depends "${depends}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
message(STATUS "Depends of the ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE} package: ${depends}")
