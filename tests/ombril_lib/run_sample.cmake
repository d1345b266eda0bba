# Runs one sample program under xvfb-run (bounded) and checks that it exits
# with 0 and prints the expected line.
execute_process(COMMAND ${WRAP} -a ${PROG} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
  TIMEOUT 90)
message(STATUS "${out}${err}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROG} ended with ${rc}")
endif()
if(NOT out MATCHES "${EXPECT}")
  message(FATAL_ERROR "${PROG} did not print: ${EXPECT}")
endif()
