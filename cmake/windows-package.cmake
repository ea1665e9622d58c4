# The Windows zip: one folder named with the version, holding both executables, the README,
# the licence and the nightly batch file.
install(TARGETS topic-export topic-export-386 RUNTIME DESTINATION .)
install(FILES doc/windows.md DESTINATION . RENAME README.md)
install(FILES LICENSE doc/windows/nightly-listings.bat DESTINATION .)
# The executables hold MinGW-w64's runtime and winpthreads, and GCC's runtime, linked
# statically: their licence notices, as the toolchain's Debian packages give them, go with them.
string(CONCAT notices
  "The executables contain, linked statically, MinGW-w64's runtime and winpthreads\n"
  "and GCC's runtime libraries (libstdc++, libgcc, under the GCC Runtime Library Exception).\n"
  "Their copyright and licence notices follow, as Debian's packages of the toolchain give them.\n")
foreach(notice /usr/share/doc/mingw-w64-x86-64-dev/copyright
    /usr/share/doc/gcc-mingw-w64-base/copyright)
  if(NOT EXISTS ${notice})
    message(FATAL_ERROR "the licence notice ${notice} of the Windows toolchain is missing")
  endif()
  file(READ ${notice} text)
  string(APPEND notices "\n==== ${notice}\n\n${text}")
endforeach()
string(REPLACE "\n" "\r\n" notices "${notices}")
file(WRITE ${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt "${notices}")
install(FILES ${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt DESTINATION .)
set(CPACK_PACKAGE_NAME topic-export)
set(CPACK_PACKAGE_FILE_NAME topic-export-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_GENERATOR ZIP)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
# The release's checksum beside the zip (NAME.zip.sha256, as sha256sum -c reads it).
set(CPACK_PACKAGE_CHECKSUM SHA256)
include(CPack)
