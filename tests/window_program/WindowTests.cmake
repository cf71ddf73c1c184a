# The program as a player gets it: installed into a prefix of its own, and played in a real
# window on a virtual X screen by clicks sent to the window. Included from tests/CMakeLists.txt.
set(ODDCARD_WINDOW_PROGRAM_DIR ${CMAKE_CURRENT_LIST_DIR})

add_test(NAME program.installed_run
  COMMAND ${ODDCARD_WINDOW_PROGRAM_DIR}/install_run.sh ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR}/program-installed)
set_tests_properties(program.installed_run PROPERTIES LABELS program)
