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
# The README installed beside the reference: its link names the reference where it lies.
file(READ README.md readme)
string(REPLACE "](doc/reference.md)" "](reference.md)" readme "${readme}")
file(WRITE ${PROJECT_BINARY_DIR}/doc/README.md "${readme}")
configure_file(doc/reference.md ${PROJECT_BINARY_DIR}/doc/reference.md COPYONLY)
configure_file(doc/nightly/crontab.in ${PROJECT_BINARY_DIR}/doc/nightly/crontab @ONLY)
configure_file(doc/nightly/topic-export@.service.in
  ${PROJECT_BINARY_DIR}/doc/nightly/topic-export@.service @ONLY)
set(compressed_docs)
foreach(page topic-export.1 topic-export-386.1)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${page}.gz
    COMMAND gzip -9nc ${PROJECT_BINARY_DIR}/doc/${page} > ${PROJECT_BINARY_DIR}/${page}.gz
    DEPENDS ${PROJECT_BINARY_DIR}/doc/${page} VERBATIM)
  list(APPEND compressed_docs ${PROJECT_BINARY_DIR}/${page}.gz)
endforeach()
add_custom_target(compressed-docs ALL DEPENDS ${compressed_docs})
install(FILES ${PROJECT_BINARY_DIR}/topic-export.1.gz ${PROJECT_BINARY_DIR}/topic-export-386.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Uncompressed, so that the README's link to the reference opens where they are installed.
install(FILES ${PROJECT_BINARY_DIR}/doc/README.md ${PROJECT_BINARY_DIR}/doc/reference.md LICENSE
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_BINARY_DIR}/doc/nightly/crontab doc/nightly/example.conf
  doc/nightly/example.replies DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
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
