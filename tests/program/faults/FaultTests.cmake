# The fault tests run the real program as a child process (to kill it, damage its files, starve
# its disk and point it at broken config servers), so they need its path and a built copy; the
# config servers are cpp-httplib on the loopback interface. The asset folders are for a copy of
# the program laid out as installed, for a run as an account that cannot enter the build tree. Included from tests/CMakeLists.txt.
if(TARGET oddcard_tests_program_faults)
  add_dependencies(oddcard_tests_program_faults oddcard)
  target_compile_definitions(oddcard_tests_program_faults PRIVATE ODDCARD_PROGRAM="$<TARGET_FILE:oddcard>"
    ODDCARD_SOURCE_ASSETS="${ODDCARD_SOURCE_ASSETS}" ODDCARD_GENERATED_ASSETS="${ODDCARD_GENERATED_ASSETS}")
  target_link_libraries(oddcard_tests_program_faults PRIVATE PkgConfig::HTTPLIB)
endif()
# One case holds the settings file with its own connection, as another process would.
if(TARGET oddcard_tests_program_faults)
  target_link_libraries(oddcard_tests_program_faults PRIVATE SQLite::SQLite3)
endif()
