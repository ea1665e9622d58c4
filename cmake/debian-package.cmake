# What a Unix install puts in place, and the Debian package made of it (cpack -G DEB in the
# build directory, or the package preset).

# Installed files: both executables, their manual pages, and the documentation with the
# examples for nightly events. Manual pages, the README and the changelog are compressed as
# Debian Policy has documentation of more than 4 KiB.
install(TARGETS topic-export topic-export-386 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The manual page carries the build's version; the nightly examples name the program where this
# build installs it.
set(TOPIC_EXPORT_PROGRAM ${CMAKE_INSTALL_FULL_BINDIR}/topic-export)
set(TOPIC_EXPORT_DOCS ${CMAKE_INSTALL_FULL_DOCDIR})
set(TOPIC_EXPORT_EXAMPLES ${CMAKE_INSTALL_FULL_DOCDIR}/examples)
configure_file(doc/topic-export.1.in ${PROJECT_BINARY_DIR}/doc/topic-export.1 @ONLY)
configure_file(doc/topic-export-386.1 ${PROJECT_BINARY_DIR}/doc/topic-export-386.1 COPYONLY)
configure_file(doc/changelog ${PROJECT_BINARY_DIR}/doc/changelog COPYONLY)
configure_file(README.md ${PROJECT_BINARY_DIR}/doc/README.md COPYONLY)
configure_file(doc/reference.md ${PROJECT_BINARY_DIR}/doc/reference.md COPYONLY)
configure_file(doc/nightly/crontab.in ${PROJECT_BINARY_DIR}/doc/nightly/crontab @ONLY)
configure_file(doc/nightly/topic-export@.service.in
  ${PROJECT_BINARY_DIR}/doc/nightly/topic-export@.service @ONLY)
set(compressed_docs)
foreach(page topic-export.1 topic-export-386.1 changelog README.md reference.md)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${page}.gz
    COMMAND gzip -9nc ${PROJECT_BINARY_DIR}/doc/${page} > ${PROJECT_BINARY_DIR}/${page}.gz
    DEPENDS ${PROJECT_BINARY_DIR}/doc/${page} VERBATIM)
  list(APPEND compressed_docs ${PROJECT_BINARY_DIR}/${page}.gz)
endforeach()
add_custom_target(compressed-docs ALL DEPENDS ${compressed_docs})
install(FILES ${PROJECT_BINARY_DIR}/topic-export.1.gz ${PROJECT_BINARY_DIR}/topic-export-386.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/README.md.gz ${PROJECT_BINARY_DIR}/reference.md.gz LICENSE doc/copyright ${PROJECT_BINARY_DIR}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_BINARY_DIR}/doc/nightly/crontab
  ${PROJECT_BINARY_DIR}/doc/nightly/topic-export@.service
  doc/nightly/topic-export@.timer doc/nightly/example.conf doc/nightly/example.replies
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The Debian package.
set(CPACK_PACKAGE_NAME topic-export)
set(CPACK_PACKAGE_VENDOR "topic-export developers")
set(CPACK_PACKAGE_CONTACT "topic-export developers <maintainers@users.noreply.c-seed-d29b7014.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "file listings of a MORQ bulletin-board installation")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "topic-export asks for a MORQ bulletin-board installation's directory and a
database topic letter, reads the installation's record files and writes, for
every matching topic, a plain-text .BBS listing of the topic's files.
.
It runs on a terminal, or unattended from cron or a systemd timer with the
replies on standard input. topic-export-386 is the 80386 build of the same
program.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(CMAKE_CROSSCOMPILING)
  # on-target runs a program of this build under the emulator, with the target's libraries.
  string(REPLACE ";" " " emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/on-target
    CONTENT "#!/bin/sh\nexec ${emulator} \"$@\"\n" @ONLY)
  file(CHMOD ${PROJECT_BINARY_DIR}/on-target
    PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  # A package for the target's architecture; its Depends come from the target's libraries.
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${TOPIC_EXPORT_DEBIAN_ARCHITECTURE})
  set(CPACK_TOPIC_EXPORT_TARGET_LIBRARIES /usr/${TOPIC_EXPORT_TRIPLE}/lib)
  set(CPACK_TOPIC_EXPORT_EXECUTABLES
    ${PROJECT_BINARY_DIR}/topic-export ${PROJECT_BINARY_DIR}/topic-export-386)
  set(CPACK_TOPIC_EXPORT_OBJDUMP ${CMAKE_OBJDUMP})
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cross-package-depends.cmake)
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
