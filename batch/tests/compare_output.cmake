# Runs the scorer on INPUT and compares what it writes with EXPECTED.
execute_process(COMMAND ${SCORER} ${INPUT}
  OUTPUT_VARIABLE actual RESULT_VARIABLE status)
file(READ ${EXPECTED} expected)
if(NOT status EQUAL 1)
  message(FATAL_ERROR "exit status ${status}, expected 1 (the example refuses one row)")
endif()
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "output differs from ${EXPECTED}:\n${actual}")
endif()
