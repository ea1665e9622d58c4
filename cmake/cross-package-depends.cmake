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

# Debian's cross libc6 and libstdc++6 have no symbols files: their shlibs ask for the build
# machine's own versions. The binaries' symbol versions tell the lowest they need: glibc's
# directly, libstdc++'s by the GCC release that brought its newest GLIBCXX version.
execute_process(COMMAND ${CPACK_TOPIC_EXPORT_OBJDUMP} -T ${CPACK_TOPIC_EXPORT_EXECUTABLES}
  OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${CPACK_TOPIC_EXPORT_OBJDUMP} cannot read the executables' symbols")
endif()
function(newest_version prefix out)
  string(REGEX MATCHALL "${prefix}_[0-9.]+" found "${symbols}")
  set(newest 0)
  foreach(version IN LISTS found)
    string(REPLACE "${prefix}_" "" version "${version}")
    if(version VERSION_GREATER newest)
      set(newest ${version})
    endif()
  endforeach()
  set(${out} ${newest} PARENT_SCOPE)
endfunction()
newest_version(GLIBC glibc)
newest_version(GLIBCXX glibcxx)
# GLIBCXX_3.4.N and the GCC release whose libstdc++ first had it.
set(gcc_of_glibcxx 3.4.25 8 3.4.26 9 3.4.28 10 3.4.29 11 3.4.30 12 3.4.31 13 3.4.32 14)
set(libstdcxx "")
while(gcc_of_glibcxx)
  list(POP_FRONT gcc_of_glibcxx glibcxx_version gcc)
  if(NOT glibcxx VERSION_GREATER glibcxx_version)
    set(libstdcxx ${gcc})
    break()
  endif()
endwhile()
if(libstdcxx STREQUAL "")
  message(FATAL_ERROR "no GCC release known for GLIBCXX_${glibcxx}")
endif()
string(REGEX REPLACE "libc6 \\(>= [^)]*\\)" "libc6 (>= ${glibc})" depends "${depends}")
string(REGEX REPLACE "libstdc\\+\\+6( \\([^)]*\\))?" "libstdc++6 (>= ${libstdcxx})" depends
  "${depends}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
message(STATUS "Depends of the ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE} package: ${depends}")
