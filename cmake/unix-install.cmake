# What a Unix install puts in place, which the Debian package (debian/, scripts/build-package)
# is made of.

# Installed files: both executables, their manual pages, and the documentation with the
# examples for nightly events. Manual pages are compressed as Debian Policy has them.
install(TARGETS topic-export topic-export-386 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The manual page carries the build's version; the nightly examples name the program where this
# build installs it.
set(TOPIC_EXPORT_PROGRAM ${CMAKE_INSTALL_FULL_BINDIR}/topic-export)
set(TOPIC_EXPORT_DOCS ${CMAKE_INSTALL_FULL_DOCDIR})
set(TOPIC_EXPORT_EXAMPLES ${CMAKE_INSTALL_FULL_DOCDIR}/examples)
configure_file(doc/topic-export.1.in ${PROJECT_BINARY_DIR}/doc/topic-export.1 @ONLY)
configure_file(doc/topic-export-386.1 ${PROJECT_BINARY_DIR}/doc/topic-export-386.1 COPYONLY)
# The README and the reference installed side by side and compressed, as Debian Policy has
# documents of more than 4 KB: each link names the other where it lies.
file(READ README.md readme)
string(REPLACE "](doc/reference.md)" "](reference.md.gz)" readme "${readme}")
file(WRITE ${PROJECT_BINARY_DIR}/doc/README.md "${readme}")
file(READ doc/reference.md reference)
string(REPLACE "](../README.md)" "](README.md.gz)" reference "${reference}")
file(WRITE ${PROJECT_BINARY_DIR}/doc/reference.md "${reference}")
configure_file(doc/nightly/crontab.in ${PROJECT_BINARY_DIR}/doc/nightly/crontab @ONLY)
configure_file(doc/nightly/topic-export@.service.in
  ${PROJECT_BINARY_DIR}/doc/nightly/topic-export@.service @ONLY)
set(compressed_docs)
foreach(page topic-export.1 topic-export-386.1 README.md reference.md)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${page}.gz
    COMMAND gzip -9nc ${PROJECT_BINARY_DIR}/doc/${page} > ${PROJECT_BINARY_DIR}/${page}.gz
    DEPENDS ${PROJECT_BINARY_DIR}/doc/${page} VERBATIM)
  list(APPEND compressed_docs ${PROJECT_BINARY_DIR}/${page}.gz)
endforeach()
add_custom_target(compressed-docs ALL DEPENDS ${compressed_docs})
install(FILES ${PROJECT_BINARY_DIR}/topic-export.1.gz ${PROJECT_BINARY_DIR}/topic-export-386.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/README.md.gz ${PROJECT_BINARY_DIR}/reference.md.gz LICENSE
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_BINARY_DIR}/doc/nightly/crontab doc/nightly/example.conf
  doc/nightly/example.replies doc/nightly/on-failure.conf doc/nightly/topic-export-failed@.service
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# The template service and its timer, as units of the system's service manager.
set(TOPIC_EXPORT_SYSTEMD_UNIT_DIR ${CMAKE_INSTALL_PREFIX}/lib/systemd/system
  CACHE PATH "Where the systemd units are installed")
install(FILES ${PROJECT_BINARY_DIR}/doc/nightly/topic-export@.service
  doc/nightly/topic-export@.timer DESTINATION ${TOPIC_EXPORT_SYSTEMD_UNIT_DIR})

if(CMAKE_CROSSCOMPILING)
  # on-target runs a program of this build under the emulator, with the target's libraries.
  string(REPLACE ";" " " emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/on-target
    CONTENT "#!/bin/sh\nexec ${emulator} \"$@\"\n" @ONLY)
  file(CHMOD ${PROJECT_BINARY_DIR}/on-target
    PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()
