# The Windows zip: one folder named with the version, holding both executables, the README,
# the licence and the nightly batch file.
install(TARGETS topic-export topic-export-386 RUNTIME DESTINATION .)
install(FILES doc/windows.md DESTINATION . RENAME README.md)
install(FILES LICENSE doc/windows/nightly-listings.bat DESTINATION .)
set(CPACK_PACKAGE_NAME topic-export)
set(CPACK_PACKAGE_FILE_NAME topic-export-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_GENERATOR ZIP)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
