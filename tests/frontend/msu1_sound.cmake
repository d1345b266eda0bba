# MSU-1 sound end to end (cmake -P): a game whose track 1 is a 440 Hz tone
# (TONE writes it beside the game). The headless runner's WAV holds the
# tone; the program plays it at its pitch, and plays nothing with -nomsu1.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY_FILE ${ROM} ${WORK}/game.sfc)
file(WRITE ${WORK}/game.msu "data file of the test game")
execute_process(COMMAND ${TONE} track ${WORK}/game-1.pcm 440 441000 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot write the track")
endif()
file(WRITE ${WORK}/test.conf "[Unix]\nBaseDir = ${WORK}/base/\n")

# Level and pitch of a capture at 48000 Hz into lvl and hz.
function(measure file)
  execute_process(COMMAND ${TONE} measure ${file} 48000 RESULT_VARIABLE rc OUTPUT_VARIABLE out)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "level ([0-9]+) pitch ([0-9.]+) Hz")
    message(FATAL_ERROR "cannot measure ${file}: ${out}")
  endif()
  set(lvl ${CMAKE_MATCH_1} PARENT_SCOPE)
  set(hz ${CMAKE_MATCH_2} PARENT_SCOPE)
endfunction()

function(expect_tone what)
  if(lvl LESS 3000 OR hz LESS 431 OR hz GREATER 449)
    message(FATAL_ERROR "${what}: level ${lvl}, pitch ${hz} Hz, not a 440 Hz tone")
  endif()
endfunction()

execute_process(COMMAND ${HEADLESS} ${WORK}/game.sfc --frames 180 --wav ${WORK}/headless.wav
  RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "headless run: exit ${rc}")
endif()
measure(${WORK}/headless.wav)
expect_tone("quorvel-headless --wav")

# The program plays the track through the device: stopped with SIGINT once a
# second of it has come (see CTRL_C).
execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_DISKAUDIOFILE=${WORK}/on.raw
    ${WRAP} ${CTRL_C} sound:${WORK}/on.raw:192000 INT sh -c "trap : INT; \"$@\"; echo $? > ${WORK}/rc" sh
    ${PROG} -conf ${WORK}/test.conf ${WORK}/game.sfc
  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE waited OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(rc "none (qvl-ctrl-c: ${waited})")
if(waited EQUAL 0 AND EXISTS ${WORK}/rc)
  file(STRINGS ${WORK}/rc rc)
endif()
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "on: exit ${rc}\n${out}\n${err}")
endif()
measure(${WORK}/on.raw)
expect_tone("the program")

# With -nomsu1 no sound comes to wait for: the program's own record of what
# it played over 180 frames (it ends by itself) holds nothing.
file(MAKE_DIRECTORY ${WORK}/off)
execute_process(COMMAND ${WRAP} timeout 300 ${PROG} -nomsu1 -dumpstreams -dumpmaxframes 180 -conf ${WORK}/test.conf
    ${WORK}/game.sfc
  WORKING_DIRECTORY ${WORK}/off RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "off: exit ${rc}\n${out}\n${err}")
endif()
measure(${WORK}/off/audiostream0.dat)
if(lvl GREATER 100)
  message(FATAL_ERROR "-nomsu1: the track still plays (level ${lvl}, pitch ${hz} Hz)")
endif()
