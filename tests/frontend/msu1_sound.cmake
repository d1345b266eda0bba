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

foreach(run on off)
  set(opts "")
  if(run STREQUAL "off")
    set(opts -nomsu1)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_DISKAUDIOFILE=${WORK}/${run}.raw
      ${WRAP} timeout --preserve-status -s INT 4 ${PROG} ${opts} -conf ${WORK}/test.conf ${WORK}/game.sfc
    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${run}: exit ${rc}\n${out}\n${err}")
  endif()
  measure(${WORK}/${run}.raw)
  if(run STREQUAL "on")
    expect_tone("the program")
  elseif(lvl GREATER 100)
    message(FATAL_ERROR "-nomsu1: the track still plays (level ${lvl}, pitch ${hz} Hz)")
  endif()
endforeach()
