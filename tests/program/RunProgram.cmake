# Runs the program once and checks its exit status and, where asked, its standard output.
#   -DPROGRAM=path        the executable
#   -DARGS=a|b|c          its arguments, '|' between them
#   -DSTATUS=n            the exit status it must end with
#   -DDATA_DIR=folder     emptied first, then passed as --data-dir
#   -DINPUT=file          fed to its standard input
#   -DMATCHES=r1|r2       regular expressions its standard output must match, each
string(REPLACE "|" ";" arguments "${ARGS}")
if(DATA_DIR)
  file(REMOVE_RECURSE "${DATA_DIR}")
  list(APPEND arguments --data-dir "${DATA_DIR}")
endif()
if(INPUT)
  execute_process(COMMAND "${PROGRAM}" ${arguments} INPUT_FILE "${INPUT}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 120)
else()
  execute_process(COMMAND "${PROGRAM}" ${arguments}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 120)
endif()
message("${output}")
if(NOT "${status}" STREQUAL "${STATUS}")
  message(FATAL_ERROR "exit status ${status}, expected ${STATUS}\nstandard error:\n${errors}")
endif()
if(MATCHES)
  string(REPLACE "|" ";" patterns "${MATCHES}")
  foreach(pattern IN LISTS patterns)
    if(NOT output MATCHES "${pattern}")
      message(FATAL_ERROR "the output does not match ${pattern}")
    endif()
  endforeach()
endif()
