# The program as a player gets it: installed into a prefix of its own, and played in a real
# window on a virtual X screen by clicks sent to the window. Included from tests/CMakeLists.txt.
set(ODDCARD_WINDOW_PROGRAM_DIR ${CMAKE_CURRENT_LIST_DIR})

add_test(NAME program.installed_run
  COMMAND ${ODDCARD_WINDOW_PROGRAM_DIR}/install_run.sh ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR}/program-installed)
set_tests_properties(program.installed_run PROPERTIES LABELS program)

# xvfb-run -a picks a free display by looking, so two starting at once can pick the same one:
# the window runs take turns.
if(XVFB_RUN)
  set(ODDCARD_XVFB ${XVFB_RUN} -a -s "-screen 0 1080x1920x24")
  # To the title, a dialog, a stage by clicks, its clear, the between-stage screen and the result.
  add_test(NAME program.window_play
    COMMAND ${ODDCARD_XVFB} ${ODDCARD_WINDOW_PROGRAM_DIR}/window_play.sh $<TARGET_FILE:oddcard>
            ${CMAKE_CURRENT_BINARY_DIR}/program-window-play)
  set_tests_properties(program.window_play PROPERTIES LABELS window RESOURCE_LOCK xvfb
    ENVIRONMENT SDL_AUDIODRIVER=dummy)
  # Another window takes the focus in the middle of a stage: the countdown stands still.
  add_test(NAME program.window_focus_pause
    COMMAND ${ODDCARD_XVFB} ${ODDCARD_WINDOW_PROGRAM_DIR}/window_focus.sh $<TARGET_FILE:oddcard>
            ${CMAKE_CURRENT_BINARY_DIR}/program-window-focus)
  set_tests_properties(program.window_focus_pause PROPERTIES LABELS window RESOURCE_LOCK xvfb
    ENVIRONMENT SDL_AUDIODRIVER=dummy)
  # F11 on and off, resizes to taller, wider, tiny and large, a launch in fullscreen: the game
  # lives, answers and shows frames as drawn whole. A square screen holds a large window of
  # either shape.
  add_test(NAME program.window_resize
    COMMAND ${XVFB_RUN} -a -s "-screen 0 1920x1920x24" ${ODDCARD_WINDOW_PROGRAM_DIR}/window_resize.sh
            $<TARGET_FILE:oddcard> ${CMAKE_CURRENT_BINARY_DIR}/program-window-resize)
  set_tests_properties(program.window_resize PROPERTIES LABELS window RESOURCE_LOCK xvfb
    ENVIRONMENT SDL_AUDIODRIVER=dummy)
  if(TEST program.window_run)
    set_tests_properties(program.window_run PROPERTIES RESOURCE_LOCK xvfb)
  endif()
endif()
