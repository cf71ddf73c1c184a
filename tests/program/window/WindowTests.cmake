# The program as a player gets it: installed into a prefix of its own, and played in a real
# window on a virtual X screen by clicks sent to the window. Included from tests/CMakeLists.txt.
set(ODDCARD_WINDOW_PROGRAM_DIR ${CMAKE_CURRENT_LIST_DIR})

add_test(NAME program.installed_run
  COMMAND ${ODDCARD_WINDOW_PROGRAM_DIR}/install_run.sh ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR}/program-installed)
set_tests_properties(program.installed_run PROPERTIES LABELS program)

# Every screen, dialog and advert in each language, headless: the environment's rule, --lang
# over it, and every text measured against its rectangle. English: no Japanese anywhere;
# Japanese (by its locale, and by C, which the game reads as its own language): exactly the
# texts the game has always shown.
set(ODDCARD_LANGUAGE_SCREENS ${ODDCARD_WINDOW_PROGRAM_DIR}/language_screens.sh)
set(ODDCARD_LANGUAGE_ENV "LANGUAGE=" "LC_ALL=" "LC_MESSAGES=" SDL_AUDIODRIVER=dummy)
add_test(NAME program.language_screens_en
  COMMAND ${ODDCARD_LANGUAGE_SCREENS} $<TARGET_FILE:oddcard> ${CMAKE_CURRENT_BINARY_DIR}/program-language-en headless en)
set_tests_properties(program.language_screens_en PROPERTIES ENVIRONMENT "${ODDCARD_LANGUAGE_ENV};LANG=en_US.UTF-8")
add_test(NAME program.language_screens_ja
  COMMAND ${ODDCARD_LANGUAGE_SCREENS} $<TARGET_FILE:oddcard> ${CMAKE_CURRENT_BINARY_DIR}/program-language-ja headless ja
          ${ODDCARD_WINDOW_PROGRAM_DIR}/language-ja.tsv)
set_tests_properties(program.language_screens_ja PROPERTIES ENVIRONMENT "${ODDCARD_LANGUAGE_ENV};LANG=ja_JP.UTF-8")
add_test(NAME program.language_screens_c
  COMMAND ${ODDCARD_LANGUAGE_SCREENS} $<TARGET_FILE:oddcard> ${CMAKE_CURRENT_BINARY_DIR}/program-language-c headless ja
          ${ODDCARD_WINDOW_PROGRAM_DIR}/language-ja.tsv)
set_tests_properties(program.language_screens_c PROPERTIES ENVIRONMENT "${ODDCARD_LANGUAGE_ENV};LANG=C.UTF-8")
add_test(NAME program.language_flag_over_environment
  COMMAND ${ODDCARD_LANGUAGE_SCREENS} $<TARGET_FILE:oddcard> ${CMAKE_CURRENT_BINARY_DIR}/program-language-flag headless en)
set_tests_properties(program.language_flag_over_environment PROPERTIES
  ENVIRONMENT "${ODDCARD_LANGUAGE_ENV};LANG=ja_JP.UTF-8;LANGUAGE_TEST_ARGS=--lang en")
set_tests_properties(program.language_screens_en program.language_screens_ja program.language_screens_c
  program.language_flag_over_environment PROPERTIES LABELS program)

# The same walk at the window sizes players make, small phone to square monitor, each screen's
# layout checked (layout-check.jq) as well as its texts: in Japanese launched at the size; in
# English launched at another size and resized once the title is up, so every advert made at
# the launch must follow the window.
set(ODDCARD_LAYOUT_SIZES 360x640 540x960 1080x1920 1280x720 1920x1080 1920x1920)
foreach(size ${ODDCARD_LAYOUT_SIZES})
  set(launch 540x960)
  if(size STREQUAL 540x960)
    set(launch 1280x720)
  endif()
  add_test(NAME program.layout_${size}_ja
    COMMAND ${ODDCARD_LANGUAGE_SCREENS} $<TARGET_FILE:oddcard> ${CMAKE_CURRENT_BINARY_DIR}/program-layout-${size}-ja headless ja)
  set_tests_properties(program.layout_${size}_ja PROPERTIES LABELS program
    ENVIRONMENT "${ODDCARD_LANGUAGE_ENV};LANG=ja_JP.UTF-8;LANGUAGE_TEST_ARGS=--screen ${size}")
  add_test(NAME program.layout_${size}_en_resized
    COMMAND ${ODDCARD_LANGUAGE_SCREENS} $<TARGET_FILE:oddcard> ${CMAKE_CURRENT_BINARY_DIR}/program-layout-${size}-en headless en)
  set_tests_properties(program.layout_${size}_en_resized PROPERTIES LABELS program
    ENVIRONMENT "${ODDCARD_LANGUAGE_ENV};LANG=en_US.UTF-8;LANGUAGE_TEST_ARGS=--screen ${launch};RESIZE_TO=${size}")
endforeach()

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
  # Never a black window: read back from its map on, the window shows the game's pixels.
  add_test(NAME program.window_first_pixels
    COMMAND ${ODDCARD_XVFB} ${ODDCARD_WINDOW_PROGRAM_DIR}/window_first_pixels.sh $<TARGET_FILE:oddcard>
            ${CMAKE_BINARY_DIR}/bench/first_pixels ${CMAKE_CURRENT_BINARY_DIR}/program-window-first-pixels)
  set_tests_properties(program.window_first_pixels PROPERTIES LABELS window RESOURCE_LOCK xvfb
    SKIP_RETURN_CODE 77 ENVIRONMENT SDL_AUDIODRIVER=dummy)
  # Another window takes the focus in the middle of a stage: the countdown stands still.
  add_test(NAME program.window_focus_pause
    COMMAND ${ODDCARD_XVFB} ${ODDCARD_WINDOW_PROGRAM_DIR}/window_focus.sh $<TARGET_FILE:oddcard>
            ${CMAKE_CURRENT_BINARY_DIR}/program-window-focus)
  set_tests_properties(program.window_focus_pause PROPERTIES LABELS window RESOURCE_LOCK xvfb
    ENVIRONMENT SDL_AUDIODRIVER=dummy)
  # The same screens in English in a real window, a picture of each (in the test's folder).
  add_test(NAME program.window_language_en
    COMMAND ${ODDCARD_XVFB} ${ODDCARD_LANGUAGE_SCREENS} $<TARGET_FILE:oddcard>
            ${CMAKE_CURRENT_BINARY_DIR}/program-window-language-en window en)
  set_tests_properties(program.window_language_en PROPERTIES LABELS window RESOURCE_LOCK xvfb
    ENVIRONMENT "${ODDCARD_LANGUAGE_ENV};LANG=en_US.UTF-8")
  # F11 on and off, resizes to taller, wider, tiny and large, a launch in fullscreen: the game
  # lives, answers and shows frames as drawn whole. A square screen holds a large window of
  # either shape.
  add_test(NAME program.window_resize
    COMMAND ${XVFB_RUN} -a -s "-screen 0 1920x1920x24" ${ODDCARD_WINDOW_PROGRAM_DIR}/window_resize.sh
            $<TARGET_FILE:oddcard> ${CMAKE_CURRENT_BINARY_DIR}/program-window-resize)
  set_tests_properties(program.window_resize PROPERTIES LABELS window RESOURCE_LOCK xvfb
    ENVIRONMENT SDL_AUDIODRIVER=dummy)
  # The window's edge dragged: bursts of sizes 30-60 ms apart on the title, in a stage and during
  # the rewarded video, on the bare X server and under a window manager.
  foreach(manager none openbox)
    add_test(NAME program.window_resize_bursts_${manager}
      COMMAND ${XVFB_RUN} -a -s "-screen 0 1920x1920x24" ${ODDCARD_WINDOW_PROGRAM_DIR}/window_resize_bursts.sh
              $<TARGET_FILE:oddcard> ${CMAKE_CURRENT_BINARY_DIR}/program-window-resize-bursts-${manager} ${manager})
    set_tests_properties(program.window_resize_bursts_${manager} PROPERTIES LABELS window RESOURCE_LOCK xvfb
      ENVIRONMENT SDL_AUDIODRIVER=dummy)
    # Three launches on one data folder: each opens where the last closed, fullscreen and back
    # in between.
    add_test(NAME program.window_place_${manager}
      COMMAND ${XVFB_RUN} -a -s "-screen 0 1920x1920x24" ${ODDCARD_WINDOW_PROGRAM_DIR}/window_place.sh
              $<TARGET_FILE:oddcard> ${CMAKE_CURRENT_BINARY_DIR}/program-window-place-${manager} ${manager})
    set_tests_properties(program.window_place_${manager} PROPERTIES LABELS window RESOURCE_LOCK xvfb
      ENVIRONMENT SDL_AUDIODRIVER=dummy)
  endforeach()
  if(TEST program.window_run)
    set_tests_properties(program.window_run PROPERTIES RESOURCE_LOCK xvfb)
  endif()
endif()
