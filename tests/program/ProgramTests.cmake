# The real program, headless, driven by scripts and by the bot; included at the end of
# tests/CMakeLists.txt. Each run starts from an empty data folder of its own.
set(ODDCARD_RUN_PROGRAM ${CMAKE_CURRENT_LIST_DIR}/RunProgram.cmake)
set(ODDCARD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/scripts)

# oddcard_program_test(name status [INPUT file] [MATCHES "r1|r2"] ARGS arguments...)
function(oddcard_program_test name status)
  cmake_parse_arguments(T "" "INPUT;MATCHES" "ARGS" ${ARGN})
  string(REPLACE ";" "|" arguments "${T_ARGS}")
  add_test(NAME program.${name}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:oddcard> "-DARGS=${arguments}" -DSTATUS=${status}
            -DDATA_DIR=${CMAKE_CURRENT_BINARY_DIR}/program-${name} "-DINPUT=${T_INPUT}" "-DMATCHES=${T_MATCHES}"
            -P ${ODDCARD_RUN_PROGRAM})
  set_tests_properties(program.${name} PROPERTIES LABELS program)
endfunction()

# A stage left to run out of time: the miss, its saved answers, the retry popup, back to the title.
oddcard_program_test(script_stage_timeout 0
  ARGS --headless --seed 1 --script ${ODDCARD_SCRIPTS}/stage-timeout.jsonl)
# The same script on standard input.
oddcard_program_test(script_from_standard_input 0
  INPUT ${ODDCARD_SCRIPTS}/stage-timeout.jsonl
  ARGS --headless --seed 1 --script -)
# Bad lines are answered and the run goes on, but the exit status says so.
oddcard_program_test(script_bad_lines 1
  MATCHES "is not JSON|no object has the path|\"quit\":true"
  ARGS --headless --script ${ODDCARD_SCRIPTS}/bad-lines.jsonl)
# The bot closes the launch's advert and plays a few stages, misses included, until the game
# time runs out.
oddcard_program_test(autoplay_few_stages 0
  MATCHES "\"autoplay\":\"stopped\"|\"stages\":[1-9]|\"advertsClosed\":[1-9]"
  ARGS --headless --seed 1 --autoplay --miss-rate 0.5 --quit-after 6)
# --help lists every key and controller button from the table the help panel shows.
oddcard_program_test(help_lists_keys 0
  MATCHES "Keys in the window:|Shift\\+Tab|controller: D-pad|Ctrl\\+Q|controller: Start"
  ARGS --help)
# Values the program refuses before it starts.
oddcard_program_test(bad_miss_rate 2 ARGS --headless --autoplay --miss-rate 2)
oddcard_program_test(bad_runs 2 ARGS --headless --autoplay --runs 0)
oddcard_program_test(missing_script 2 ARGS --headless --script ${ODDCARD_SCRIPTS}/no-such-script.jsonl)
oddcard_program_test(contradicting_network 2 ARGS --headless --online --offline)
# A whole run of 200 stages with misses and retries, to the result and back to the title, with
# the advert pacing turned off by the operator's document (no advert network to watch one on).
oddcard_program_test(autoplay_whole_run 0
  MATCHES "\"autoplay\":\"finished\".*\"stages\":200.*\"resultRate\":\"75%\""
  ARGS --headless --seed 7 --autoplay --miss-rate 0.25
       --config-url file://${CMAKE_SOURCE_DIR}/bench/no-advert-pacing.json)

# The remote-config checker: its cases in the automation tests, the bundled document here.
target_link_libraries(oddcard_tests_tools_configcheck PRIVATE oddcard_configcheck)
# and the checker itself, run as the operator runs it.
add_dependencies(oddcard_tests_tools_configcheck oddcard-configcheck)
target_compile_definitions(oddcard_tests_tools_configcheck PRIVATE ODDCARD_CONFIGCHECK="$<TARGET_FILE:oddcard-configcheck>")
add_test(NAME configcheck.bundled_document
  COMMAND $<TARGET_FILE:oddcard-configcheck> ${CMAKE_SOURCE_DIR}/assets/Config/remote.json)
add_test(NAME configcheck.bad_document
  COMMAND $<TARGET_FILE:oddcard-configcheck> ${ODDCARD_SCRIPTS}/bad-remote.json)
set_tests_properties(configcheck.bad_document PROPERTIES WILL_FAIL TRUE)
set_tests_properties(configcheck.bundled_document configcheck.bad_document PROPERTIES LABELS program)

# Adverts from the house network by its default profile: the bot closes every interstitial and
# watches every rewarded video the pacing asks for, and plays the 200 stages through.
oddcard_program_test(autoplay_default_whole_run 0
  MATCHES "\"autoplay\":\"finished\".*\"stages\":200.*\"advertsClosed\":[1-9].*\"videosWatched\":[1-9]"
  ARGS --headless --seed 1 --autoplay)
# A profile in which no rewarded video ever fills: the bot stops where the game demands one.
oddcard_program_test(autoplay_no_video_fill 1
  MATCHES "\"autoplay\":\"failed\".*offers only the rewarded-video button.*\"stages\":3"
  ARGS --headless --seed 1 --autoplay --ads ${ODDCARD_SCRIPTS}/no-video-fill.json)
# The failed video loads of that profile, as the events command lists them.
oddcard_program_test(script_advert_events 0
  MATCHES "\"events\":..\"name\":\"[A-Z]+_Reward_"
  ARGS --headless --seed 1 --ads ${ODDCARD_SCRIPTS}/no-video-fill.json --script ${ODDCARD_SCRIPTS}/advert-events.jsonl)
oddcard_program_test(bad_ads_profile 2 ARGS --headless --ads ${ODDCARD_SCRIPTS}/no-such-profile.json)
