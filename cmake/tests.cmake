# The tests: which source belongs to which test executable, and how each kind of test runs on
# each host. Every build runs the host-neutral unit tests; the native Linux build runs the POSIX
# host's own and the terminal tests; the Windows build runs under Wine and the builds for other
# Linux machines under qemu-user, each with its end-to-end scenarios (end_to_end/morq/).
#
# A new test file goes into one list below: host-neutral, POSIX host, Windows host or terminal.

enable_testing()

# GoogleTest from Debian's sources (the googletest package), built with the build's own
# compiler and options: the one way for the native, the cross and the Windows builds.
set(TOPIC_EXPORT_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${TOPIC_EXPORT_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# Its sources are not held to this project's warnings.
target_compile_options(gtest PRIVATE -w)
target_compile_options(gtest_main PRIVATE -w)
include(GoogleTest)

# The unit tests that hold on every host.
set(host_neutral_tests
  export/deliverables_test.cpp
  export/export_progress_test.cpp
  export/main_flow_test.cpp
  export/record_bytes_test.cpp
  platform/cp437_test.cpp
  platform/dos_components_test.cpp
  platform/key_decoder_test.cpp
  platform/lines_screen_test.cpp
  platform/machine_test.cpp
  platform/open_handles_test.cpp
  platform/unattended_test.cpp
  services/console/console_test.cpp
  services/files/files_test.cpp
  services/lifecycle/command_line_test.cpp
  services/lifecycle/program_test.cpp
  services/lifecycle/settings_test.cpp
  services/text/text_test.cpp
)
# This POSIX host's own unit tests, on a real file system.
set(posix_host_tests
  platform/posix/terminal/ansi_sequences_test.cpp
  platform/posix/descriptor_link_test.cpp
  platform/posix/dos_names_test.cpp
  platform/posix/host_files_test.cpp
  platform/posix/locale_charset_test.cpp
  platform/posix/signals/handlers_test.cpp
  platform/posix/terminal/input_test.cpp
  platform/posix/terminal/output_test.cpp
  platform/posix/terminal/settings_test.cpp
  platform/posix/terminal/start_test.cpp
  platform/posix/terminal/terminfo_test.cpp
)
# The Win32 host's own unit tests.
set(windows_host_tests
  platform/windows/code_page_charset_test.cpp
  platform/windows/console_test.cpp
  platform/windows/host_files_test.cpp
  platform/windows/host_flow_test.cpp
  platform/windows/wide_glyphs_test.cpp
  platform/windows/wide_names_test.cpp
)
# The built executables in a real terminal emulator through a pseudo-terminal, and unattended
# (unattended_test.cpp) on pipes, files and the journal.
set(terminal_tests
  end_to_end/dialogue_terminal_test.cpp
  end_to_end/dumb_terminal_terminal_test.cpp
  end_to_end/export_terminal_test.cpp
  end_to_end/fault_matrix_terminal_test.cpp
  end_to_end/input_terminal_test.cpp
  end_to_end/installation_safety_terminal_test.cpp
  end_to_end/jobs_terminal_test.cpp
  end_to_end/lifecycle_terminal_test.cpp
  end_to_end/locales_terminal_test.cpp
  end_to_end/resizes_terminal_test.cpp
  end_to_end/screen_cells_terminal_test.cpp
  end_to_end/terminal_kinds_terminal_test.cpp
  end_to_end/unattended_test.cpp
)

# The host-neutral support (testing/), one library in every build: a memory console, a drive in
# memory, typed keys, records built byte for byte and the tests' own answers (testing/golden/),
# embedded so that Wine and qemu have them.
add_library(topic_export_testing STATIC
  testing/dos_name_cases.cpp
  testing/entries.cpp
  testing/golden.cpp
  testing/injected_machine.cpp
  testing/memory_console.cpp
  testing/memory_dos_files.cpp
  testing/typed_keys.cpp
  tools/installation_writer.cpp
)
target_link_libraries(topic_export_testing PUBLIC topic_export_core GTest::gtest)
set(golden_files testing/golden/locations.txt testing/golden/records.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${golden_files})
file(READ testing/golden/locations.txt TOPIC_EXPORT_GOLDEN_LOCATIONS)
file(READ testing/golden/records.txt TOPIC_EXPORT_GOLDEN_RECORDS)
configure_file(testing/golden_text.hpp.in ${PROJECT_BINARY_DIR}/generated/golden_text.hpp @ONLY)
target_include_directories(topic_export_testing PRIVATE ${PROJECT_BINARY_DIR}/generated)

# Each scenario of a Python end-to-end module is a CTest test of its own, PREFIX.Class.test_name,
# which `ctest -R` selects; the module lists its scenarios when the build is configured. The
# scenarios take the executables from the environment given after the module.
function(add_scenarios prefix module)
  set(package ${PROJECT_SOURCE_DIR}/end_to_end)
  string(REPLACE "." "/" source ${module})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${package}/${source}.py)
  execute_process(COMMAND python3 -m morq.scenarios ${module} WORKING_DIRECTORY ${package}
    OUTPUT_VARIABLE scenarios RESULT_VARIABLE listed)
  if(NOT listed EQUAL 0)
    message(FATAL_ERROR "${module} does not list its scenarios")
  endif()
  string(STRIP "${scenarios}" scenarios)
  string(REPLACE "\n" ";" scenarios "${scenarios}")
  set(names)
  foreach(scenario IN LISTS scenarios)
    string(REPLACE "${module}." "${prefix}." name ${scenario})
    add_test(NAME ${name}
      COMMAND ${CMAKE_COMMAND} -E env ${ARGN} python3 -m unittest -v ${scenario}
      WORKING_DIRECTORY ${package})
    list(APPEND names ${name})
  endforeach()
  # A scenario that cannot run says why and is counted as skipped.
  set_tests_properties(${names} PROPERTIES SKIP_REGULAR_EXPRESSION "OK \\(skipped=")
  set(scenario_tests ${names} PARENT_SCOPE)
endfunction()

if(WIN32)
  # The tests that hold on every host, and the Win32 host's own, under Wine.
  add_executable(windows_unit_tests ${host_neutral_tests} ${windows_host_tests})
  target_link_libraries(windows_unit_tests PRIVATE topic_export_testing GTest::gtest_main)
  # One Wine prefix and a running wineserver for all of them.
  add_test(NAME wine_prefix COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-prefix start)
  add_test(NAME wine_prefix_stop COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-prefix stop)
  set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine)
  set_tests_properties(wine_prefix_stop PROPERTIES FIXTURES_CLEANUP wine)
  add_test(NAME windows_unit_tests COMMAND windows_unit_tests)
  # The read-only attribute binds only an unprivileged user.
  add_test(NAME windows_read_only_as_nobody
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-as-nobody $<TARGET_FILE:windows_unit_tests>
            --gtest_filter=WindowsFiles.AReadOnlyListingIsAccessDenied)
  # Both executables in a console in a tmux pane, and unattended from pipes.
  add_scenarios(windows_end_to_end morq.windows_test
    TOPIC_EXPORT=$<TARGET_FILE:topic-export> TOPIC_EXPORT_386=$<TARGET_FILE:topic-export-386>
    TOPIC_EXPORT_UNIT_TESTS=$<TARGET_FILE:windows_unit_tests>)
  set_tests_properties(windows_unit_tests windows_read_only_as_nobody ${scenario_tests}
    PROPERTIES FIXTURES_REQUIRED wine RESOURCE_LOCK wine)
  # After the last pane: no tmux server of the scenarios still runs, no socket of one is left.
  add_test(NAME windows_no_tmux_left COMMAND sh -c
    "! ls -d \"\${TMPDIR:-/tmp}\"/topic-export-tmux-* 2>/dev/null && ! pgrep -f '[t]mux -S .*topic-export-tmux-'")
  set_tests_properties(windows_no_tmux_left PROPERTIES FIXTURES_CLEANUP wine)
  return()
endif()

# The POSIX host's support on every Linux machine: temporary directories, installations on
# them, processes and unattended runs.
add_library(topic_export_posix_testing STATIC
  testing/posix/installation.cpp
  testing/posix/processes.cpp
  testing/posix/temporary_directory.cpp
  testing/posix/unattended_run.cpp
)
target_link_libraries(topic_export_posix_testing PUBLIC topic_export_testing)

if(CMAKE_CROSSCOMPILING)
  # Another Linux machine (arm64, armhf, s390x): the tests run under the user-mode emulator with
  # the target's libraries.
  add_executable(emulated_unit_tests ${host_neutral_tests} ${posix_host_tests})
  target_link_libraries(emulated_unit_tests PRIVATE topic_export_posix_testing GTest::gtest_main)
  add_test(NAME emulated_unit_tests COMMAND emulated_unit_tests)
  # Both executables unattended, as a nightly event runs them there; the emulator's command
  # line with its words between blanks.
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
  add_scenarios(emulated_end_to_end morq.emulated_test "TOPIC_EXPORT_EMULATOR=${emulator}"
    TOPIC_EXPORT=$<TARGET_FILE:topic-export> TOPIC_EXPORT_386=$<TARGET_FILE:topic-export-386>)
  return()
endif()

# The host-neutral unit tests, labelled `unit` (`ctest --preset unit` runs them alone, in well
# under a second), and the POSIX host's own on real files.
add_executable(unit_tests ${host_neutral_tests})
target_link_libraries(unit_tests PRIVATE topic_export_testing GTest::gtest_main)
gtest_discover_tests(unit_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit TIMEOUT 60)
add_executable(posix_host_tests ${posix_host_tests})
target_link_libraries(posix_host_tests PRIVATE topic_export_posix_testing GTest::gtest_main)
gtest_discover_tests(posix_host_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS host TIMEOUT 60)

if(NOT TOPIC_EXPORT_END_TO_END_TESTS)
  return()
endif()

# The native Linux build: a real terminal emulator (libvterm) and faults from a FUSE file
# system.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VTERM REQUIRED IMPORTED_TARGET vterm)
pkg_check_modules(FUSE3 REQUIRED IMPORTED_TARGET fuse3)
add_library(topic_export_terminal_testing STATIC
  testing/posix/faulty_file_system.cpp
  testing/posix/session.cpp
  testing/posix/shell.cpp
  testing/posix/terminal_emulator.cpp
)
target_link_libraries(topic_export_terminal_testing PUBLIC topic_export_posix_testing
  PkgConfig::VTERM PkgConfig::FUSE3)

add_executable(terminal_tests ${terminal_tests})
target_link_libraries(terminal_tests PRIVATE topic_export_terminal_testing GTest::gtest_main)
target_compile_definitions(terminal_tests PRIVATE
  TOPIC_EXPORT_BINARY="$<TARGET_FILE:topic-export>"
  TOPIC_EXPORT_386_BINARY="$<TARGET_FILE:topic-export-386>"
  MAKE_SAMPLE_INSTALLATION_BINARY="$<TARGET_FILE:make-sample-installation>"
  TOPIC_EXPORT_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  TOPIC_EXPORT_BUILD_DIR="${PROJECT_BINARY_DIR}"
  TOPIC_EXPORT_INSTALLED_PROGRAM="${TOPIC_EXPORT_PROGRAM}"
  $<$<BOOL:${TOPIC_EXPORT_SANITIZE}>:TOPIC_EXPORT_SANITIZED>)
add_dependencies(terminal_tests topic-export topic-export-386 make-sample-installation)
gtest_discover_tests(terminal_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)

# The end-to-end tests' records, which the Wine and emulated scenarios write, against the golden
# ones.
add_scenarios(ScriptRecords morq.records_test)
