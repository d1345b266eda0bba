# One end-to-end check of an emulator program (cmake -P): MODE is usage,
# missing-rom or play; PROG the program, WRAP what starts it (xvfb-run),
# WORK a fresh working directory.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
separate_arguments(WRAP)

if(MODE STREQUAL "usage")
  execute_process(COMMAND ${WRAP} ${PROG} WORKING_DIRECTORY ${WORK}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 1)
    message(FATAL_ERROR "no arguments: exit ${rc}, not 1")
  endif()
  string(REGEX MATCHALL "\n" lines "${out}")
  list(LENGTH lines n)
  if(NOT n EQUAL 134 OR NOT out MATCHES "usage: quorvel \\[options\\] <ROM image filename>")
    message(FATAL_ERROR "usage text has ${n} lines:\n${out}")
  endif()
elseif(MODE STREQUAL "missing-rom")
  execute_process(COMMAND ${WRAP} ${PROG} ${WORK}/no-such-game.sfc WORKING_DIRECTORY ${WORK}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc EQUAL 0 OR NOT err MATCHES "Can't start Rom!!")
    message(FATAL_ERROR "missing ROM: exit ${rc}, stderr '${err}'")
  endif()
  if(EXISTS ${WORK}/sram)
    message(FATAL_ERROR "a failed load ran the save steps")
  endif()
elseif(MODE STREQUAL "rom-dir")
  # A bare name that exists only in the "rom" directory loads at the second
  # attempt.
  file(WRITE ${WORK}/test.conf "[Unix]\nBaseDir = ${WORK}/base\n")
  file(COPY ${ROM} DESTINATION ${WORK}/base/rom)
  get_filename_component(name ${ROM} NAME)
  execute_process(COMMAND ${WRAP} timeout --preserve-status -s INT 2 ${PROG} -mute -conf ${WORK}/test.conf ${name}
    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK}/base/sram/fe_tone.srm)
    message(FATAL_ERROR "ROM from the rom directory: exit ${rc}\n${out}\n${err}")
  endif()
elseif(MODE STREQUAL "start-failures")
  # Network play that cannot connect, and a snapshot that cannot be loaded,
  # end the start with a message and code 1.
  foreach(opts "-net;-server;127.0.0.1" "-loadsnapshot;${WORK}/none.frz")
    execute_process(COMMAND ${WRAP} ${PROG} -mute ${opts} ${ROM}
      WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 1 OR NOT err MATCHES "Failed to connect|Could not start")
      message(FATAL_ERROR "${opts}: exit ${rc}, stderr '${err}'")
    endif()
  endforeach()
elseif(MODE STREQUAL "slot-name")
  # A slot is named without its extension (as the options window passes it):
  # the state written as ".frz" is the one loaded.
  file(WRITE ${WORK}/test.conf "[Unix]\nBaseDir = ${WORK}/base/\n")
  file(MAKE_DIRECTORY ${WORK}/base/savestate)
  execute_process(COMMAND ${HEADLESS} ${ROM} --frames 10 --freeze-at 10 ${WORK}/base/savestate/fe_tone003.frz
    RESULT_VARIABLE rc OUTPUT_QUIET)
  execute_process(COMMAND ${WRAP} timeout --preserve-status -s INT 2 ${PROG} -mute -conf ${WORK}/test.conf
      -loadsnapshot base/savestate/fe_tone003 ${ROM}
    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "Loaded fe_tone003\\.frz")
    message(FATAL_ERROR "-loadsnapshot without extension: exit ${rc}\n${out}\n${err}")
  endif()
elseif(MODE STREQUAL "play")
  # Runs the tone ROM for a few seconds, then SIGINT: the normal exit path
  # must save battery memory and end with 0; the sound played must be the
  # sound the headless runner produces.
  file(WRITE ${WORK}/test.conf "[Unix]\nBaseDir = ${WORK}/base/\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_DISKAUDIOFILE=${WORK}/sound.raw
      ${WRAP} timeout --preserve-status -s INT 4 ${PROG} ${EXTRA} -conf ${WORK}/test.conf ${ROM}
    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "SIGINT: exit ${rc}, not 0\n${out}\n${err}")
  endif()
  if(NOT EXISTS ${WORK}/base/sram/fe_tone.srm)
    message(FATAL_ERROR "battery memory not saved on SIGINT")
  endif()
  file(READ ${WORK}/base/sram/fe_tone.srm srm LIMIT 4)
  if(NOT srm STREQUAL "QVL1")
    message(FATAL_ERROR "battery memory holds '${srm}'")
  endif()
  execute_process(COMMAND ${HEADLESS} ${ROM} --frames 120 --wav ${WORK}/headless.wav
    RESULT_VARIABLE rc OUTPUT_QUIET)
  execute_process(COMMAND ${SOUND_COMPARE} ${WORK}/sound.raw ${WORK}/headless.wav
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "captured sound: ${out}${err}")
  endif()
endif()
