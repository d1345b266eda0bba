# Every sound buffer time plays cleanly (cmake -P): a game whose MSU-1 track
# 1 is a 440 Hz tone plays through SDL's disk driver (SDL_AUDIODRIVER=disk)
# with each "-buffersize" of a table, all at once; each capture must have no
# gap and no click, and the pitch of the run without the option within 0.5 %.
# Too short a time is raised, with a message. PROG the program, XVFB
# xvfb-run for a program that needs X, EXTRA options for every run, FEW
# to play only a few of the times.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY_FILE ${ROM} ${WORK}/game.sfc)
file(WRITE ${WORK}/game.msu "data file of the test game")
execute_process(COMMAND ${TONE} track ${WORK}/game-1.pcm 440 441000 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot write the track")
endif()
file(WRITE ${WORK}/test.conf "[Unix]\nBaseDir = ${WORK}/base/\n")

# A run: its name, then its options ("-" for none).
set(runs "default|-" "1|-buffersize 1" "20|-buffersize 20" "77|-buffersize 77" "100|-buffersize 100"
  "200|-buffersize 200" "10000|-buffersize 10000" "mono100|-nostereo -buffersize 100")
# Under X the programs draw through software GL, which takes a core each,
# and a sanitizer build runs slower: there (and with FEW) a few of the times.
if(XVFB OR FEW)
  list(FILTER runs INCLUDE REGEX "^(default|20|100)[|]")
endif()
# A machine too busy to give the programs their time starves runs, the
# default's as well: the runs that were not clean are played again, up to
# four rounds (a fault of a buffer time shows in every round). The pitch is
# the default run's of its last round.
set(pitch 0)
foreach(round 1 2 3 4)
  # With XVFB each run gets a display of its own (runs that start together at
  # one number race for it).
  set(script "")
  set(display 230)
  foreach(run IN LISTS runs)
    string(REPLACE "|" ";" run "${run}")
    list(GET run 0 name)
    list(GET run 1 opts)
    if(opts STREQUAL "-")
      set(opts "")
    endif()
    set(wrap "")
    if(XVFB)
      math(EXPR display "${display} + 10")
      set(wrap "${XVFB} -a -n ${display} ")
    endif()
    string(APPEND script "SDL_DISKAUDIOFILE=${WORK}/${name}.raw ${wrap}timeout --preserve-status -s INT 8 "
      "${PROG} ${EXTRA} ${opts} -conf ${WORK}/test.conf ${WORK}/game.sfc >${WORK}/${name}.out 2>${WORK}/${name}.err "
      "|| echo ${name} \$? >>${WORK}/failed &\n")
  endforeach()
  file(WRITE ${WORK}/runs.sh "${script}wait\n")
  execute_process(COMMAND sh ${WORK}/runs.sh WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc)
  if(EXISTS ${WORK}/failed)
    file(READ ${WORK}/failed failed)
    message(FATAL_ERROR "runs that did not end with 0 (name, code):\n${failed}")
  endif()

  # Pitches in tenths of a hertz; the default run first.
  set(bad "")
  set(again "")
  foreach(entry IN LISTS runs)
    string(REPLACE "|" ";" run "${entry}")
    list(GET run 0 name)
    # A mono capture read as stereo frames is its every other sample.
    set(rate 48000)
    if(name MATCHES "^mono")
      set(rate 24000)
    endif()
    execute_process(COMMAND ${TONE} analyse ${WORK}/${name}.raw ${rate} RESULT_VARIABLE rc OUTPUT_VARIABLE out)
    if(NOT rc EQUAL 0 OR NOT out MATCHES "gaps ([0-9]+) clicks ([0-9]+) pitch ([0-9]+)\\.([0-9]) Hz")
      message(FATAL_ERROR "${name}: cannot analyse the capture: ${out}")
    endif()
    set(gaps ${CMAKE_MATCH_1})
    set(clicks ${CMAKE_MATCH_2})
    set(tenths "${CMAKE_MATCH_3}${CMAKE_MATCH_4}")
    string(STRIP "${out}" out)
    message(STATUS "${name}: ${out}")
    if(name STREQUAL "default")
      set(pitch ${tenths})
    endif()
    math(EXPR off "(${tenths} - ${pitch}) * 1000 / ${pitch}")
    file(READ ${WORK}/${name}.err err)
    if(name MATCHES "^(1|20|77)$" AND NOT err MATCHES "A sound buffer of ${name} ms is too small for the device: using 100 ms.")
      message(FATAL_ERROR "${name}: not said to be raised: ${err}")
    elseif(name MATCHES "^(default|100|200|10000)$" AND err MATCHES "too small")
      message(FATAL_ERROR "${name}: said to be raised: ${err}")
    endif()
    if(NOT gaps EQUAL 0 OR NOT clicks EQUAL 0 OR off GREATER 5 OR off LESS -5 OR tenths LESS 4000)
      string(APPEND bad "${name}: ${out}\n")
      list(APPEND again "${entry}")
    endif()
  endforeach()
  if(NOT bad)
    break()
  endif()
  message(STATUS "round ${round}, not clean:\n${bad}")
  set(runs ${again})
  file(REMOVE ${WORK}/failed)
endforeach()
if(bad)
  message(FATAL_ERROR "sound that is not clean, against the default's ${pitch} tenths of a hertz:\n${bad}")
endif()
