# The packaging: its files checked as a distribution checks them (quick, every build), and the
# Debian package built from a clean clone, installed, played and purged (a whole build of its
# own, a few minutes: the "package" label). The package's build takes every core, so it runs
# on its own rather than slow the timed window tests beside it. Included from tests/CMakeLists.txt.
option(ODDCARD_PACKAGE_TEST "Build the Debian package from a clean clone in the test suite" ON)
set(ODDCARD_PACKAGING_TESTS ${CMAKE_CURRENT_LIST_DIR})

add_test(NAME packaging.files_validate
  COMMAND ${ODDCARD_PACKAGING_TESTS}/checks.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}
          ${CMAKE_CURRENT_BINARY_DIR}/packaging-checks)
set_tests_properties(packaging.files_validate PROPERTIES LABELS packaging)

if(ODDCARD_PACKAGE_TEST)
  add_test(NAME packaging.debian_package
    COMMAND ${ODDCARD_PACKAGING_TESTS}/package_test.sh ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/packaging-deb)
  set_tests_properties(packaging.debian_package PROPERTIES LABELS "packaging;package" SKIP_RETURN_CODE 77
    TIMEOUT 1500 RUN_SERIAL TRUE)
endif()
