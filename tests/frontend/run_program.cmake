# One end-to-end check of an emulator program (cmake -P): MODE is usage,
# missing-rom, rom-dir, start-failures, slot-name, play, dump, demo-sound, stop,
# ctrl-c, display-lost or picture; PROG the program, WRAP what starts it
# (xvfb-run), WORK a fresh working directory.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
separate_arguments(WRAP)

# Runs the program (under WRAP) with its sound going to ${WORK}/sound.raw
# through SDL's disk driver and sends it SIGNAL once that holds BYTES bytes
# of sound (see CTRL_C: the device plays silence until the game runs in the
# main loop). Sets rc to the program's exit status, out and err.
function(run_until_sound sig bytes)
  file(REMOVE ${WORK}/rc ${WORK}/sound.raw)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=${WORK}/sound.raw
      ${WRAP} ${CTRL_C} sound:${WORK}/sound.raw:${bytes} ${sig}
      sh -c "trap : INT TERM; \"$@\"; echo $? > ${WORK}/rc" sh ${PROG} ${ARGN}
    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE waited OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(code "none (qvl-ctrl-c: ${waited})")
  if(waited EQUAL 0 AND EXISTS ${WORK}/rc)
    file(STRINGS ${WORK}/rc code)
  endif()
  set(rc "${code}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

if(MODE STREQUAL "usage")
  execute_process(COMMAND ${WRAP} ${PROG} WORKING_DIRECTORY ${WORK}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 1)
    message(FATAL_ERROR "no arguments: exit ${rc}, not 1")
  endif()
  string(REGEX MATCHALL "\n" lines "${out}")
  list(LENGTH lines n)
  if(NOT n EQUAL 156 OR NOT out MATCHES "usage: quorvel \\[options\\] <ROM image filename>"
     OR NOT out MATCHES "Keys while a game runs:\n  Escape +Quit")
    message(FATAL_ERROR "usage text has ${n} lines:\n${out}")
  endif()
  # An option nobody knows is named before the usage.
  execute_process(COMMAND ${WRAP} ${PROG} -nosuchoption ${ROM} WORKING_DIRECTORY ${WORK}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 1 OR NOT err MATCHES "^Unknown option '-nosuchoption'\n" OR NOT out MATCHES "\nusage: quorvel")
    message(FATAL_ERROR "unknown option: exit ${rc}\n${out}\n${err}")
  endif()
  # A value that is no number, out of its range, no device, or missing: one
  # line naming the option and what is wrong before the usage.
  foreach(case "-playbackrate,abc|Option '-playbackrate': 'abc' is not a number"
               "-interpolationmethod,9|Option '-interpolationmethod': 9 is outside 0-4"
               "-port1,banana|Option '-port1': 'banana' is no controller"
               "${ROM},-buffersize|Option '-buffersize' needs a value")
    string(REPLACE "|" ";" case "${case}")
    list(GET case 1 said)
    list(GET case 0 words)
    string(REPLACE "," ";" words "${words}")
    execute_process(COMMAND ${WRAP} ${PROG} -mute ${words} ${ROM} WORKING_DIRECTORY ${WORK}
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(words MATCHES "^${ROM}")  # the option last, with nothing after it
      execute_process(COMMAND ${WRAP} ${PROG} -mute ${words} WORKING_DIRECTORY ${WORK}
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    endif()
    string(FIND "${err}" "${said}\n" at)
    if(NOT rc EQUAL 1 OR NOT at EQUAL 0 OR NOT out MATCHES "\nusage: quorvel")
      message(FATAL_ERROR "${words}: exit ${rc}\n${out}\n${err}")
    endif()
  endforeach()
elseif(MODE STREQUAL "missing-rom")
  # A ROM that cannot be loaded: the message names the file and the reason.
  file(MAKE_DIRECTORY ${WORK}/folder.sfc)
  file(WRITE ${WORK}/empty.sfc "")
  foreach(case "no-such-game.sfc|No such file or directory" "folder.sfc|it is a directory"
               "empty.sfc|the file is empty")
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 rom)
    list(GET case 1 why)
    execute_process(COMMAND ${WRAP} ${PROG} ${WORK}/${rom} WORKING_DIRECTORY ${WORK}
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    string(FIND "${err}" "Can't start ROM \"${WORK}/${rom}\": ${why}." at)
    if(rc EQUAL 0 OR at LESS 0 OR out MATCHES "ROM file header")
      message(FATAL_ERROR "${rom}: exit ${rc}, stdout '${out}', stderr '${err}'")
    endif()
  endforeach()
  # A plain cartridge given as the slot A cartridge of a set is named as it is.
  file(COPY_FILE ${ROM} ${WORK}/plain.sfc)
  execute_process(COMMAND ${WRAP} ${PROG} -mute -multi -carta ${WORK}/plain.sfc WORKING_DIRECTORY ${WORK}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(FIND "${err}" "Can't start ROM \"${WORK}/plain.sfc\": it is neither a Sufami Turbo game nor a cartridge with a satellite slot.\n" at)
  if(NOT rc EQUAL 1 OR at LESS 0)
    message(FATAL_ERROR "-multi -carta: exit ${rc}, stdout '${out}', stderr '${err}'")
  endif()
  # Archives that fail to read, and a file too small to be an image.
  include(${CMAKE_CURRENT_LIST_DIR}/bad_images.cmake)
  qvl_write_bad_images(${WORK} ${ROM})
  foreach(case IN LISTS QVL_BAD_IMAGES)
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 rom)
    list(GET case 1 why)
    execute_process(COMMAND ${WRAP} ${PROG} -mute ${WORK}/${rom} WORKING_DIRECTORY ${WORK}
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 1 OR NOT err MATCHES "Can't start ROM \"[^\"]*/${rom}\": ${why}\\.\n")
      message(FATAL_ERROR "${rom}: exit ${rc}, stdout '${out}', stderr '${err}'")
    endif()
  endforeach()
  if(EXISTS ${WORK}/sram)
    message(FATAL_ERROR "a failed load ran the save steps")
  endif()
elseif(MODE STREQUAL "config-mistakes")
  # Each mistake of the configuration file is one line with the file, the
  # line and the key; a key of the options file that names no key says its
  # button has none. The start then ends on a game that is not there, so
  # nothing waits.
  file(WRITE ${WORK}/my.conf "[Sound]\nRate = fast\nInputRate = 99999\n[Display]\nNoSuchKey = 1\n")
  file(WRITE ${WORK}/quorvel.cfg "k1buttona NOSUCHKEY\n")
  execute_process(COMMAND ${PROG} -mute -conf ${WORK}/my.conf ${WORK}/none.sfc WORKING_DIRECTORY ${WORK}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(f ${WORK}/my.conf)
  foreach(line "${f}:2: Sound::Rate: 'fast' is not a number; the default 48000 stays"
               "${f}:3: Sound::InputRate: 99999 is outside 31700-32300; the default 31950 stays"
               "${f}:5: Display::NoSuchKey: unknown key"
               "Unknown key name 'NOSUCHKEY' for k1buttona in the options file: that button has no key")
    string(FIND "${err}" "${line}\n" at)
    if(at LESS 0)
      message(FATAL_ERROR "no '${line}':\n${err}")
    endif()
  endforeach()
  if(NOT rc EQUAL 1 OR NOT err MATCHES "Can't start ROM")
    message(FATAL_ERROR "exit ${rc}\n${err}")
  endif()
elseif(MODE STREQUAL "rom-dir")
  # A bare name that exists only in the "rom" directory loads at the second
  # attempt.
  file(WRITE ${WORK}/test.conf "[Unix]\nBaseDir = ${WORK}/base\n")
  file(COPY ${ROM} DESTINATION ${WORK}/base/rom)
  get_filename_component(name ${ROM} NAME)
  run_until_sound(INT 4 -conf ${WORK}/test.conf ${name})
  if(NOT rc STREQUAL "0" OR NOT EXISTS ${WORK}/base/sram/fe_tone.srm)
    message(FATAL_ERROR "ROM from the rom directory: exit ${rc}\n${out}\n${err}")
  endif()
elseif(MODE STREQUAL "start-failures")
  # Network play that cannot connect, and a snapshot or movie that cannot be
  # loaded, end the start with a message and code 1; the snapshot and movie
  # say what is wrong with them.
  file(WRITE ${WORK}/text.qmv "not a movie at all, only some text that is longer than a header of sixty-four bytes\n")
  file(WRITE ${WORK}/cut.frz "#!qvlsnp:0012\nNAM:000004:abc")
  # A case: the options joined with ",", then "|" and what is said.
  set(cases "-net,-server,127.0.0.1|Failed to connect" "-loadsnapshot,${WORK}/none.frz|Snapshot none.frz does not exist")
  if(NOT WRAP)  # the messages are the core's: one build says them, without a server to start each time
    list(APPEND cases "-loadsnapshot,${WORK}/cut.frz|Snapshot cut.frz is damaged or cut short"
      "-playmovie,${WORK}/none.qmv|Movie none.qmv: not found" "-playmovie,${WORK}/text.qmv|Movie text.qmv: not a movie")
  endif()
  foreach(case IN LISTS cases)
    string(REPLACE "," ";" case "${case}")
    string(REPLACE "|" ";" case "${case}")
    list(GET case -1 said)
    list(REMOVE_AT case -1)
    execute_process(COMMAND ${WRAP} ${PROG} -mute ${case} ${ROM}
      WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    string(FIND "${out}${err}" "${said}" at)
    if(NOT rc EQUAL 1 OR NOT err MATCHES "Failed to connect|Could not start" OR at LESS 0)
      message(FATAL_ERROR "${case}: exit ${rc}, stdout '${out}', stderr '${err}'")
    endif()
  endforeach()
elseif(MODE STREQUAL "slot-name")
  # A slot is named without its extension (as the options window passes it):
  # the state written as ".frz" is the one loaded.
  file(WRITE ${WORK}/test.conf "[Unix]\nBaseDir = ${WORK}/base/\n")
  file(MAKE_DIRECTORY ${WORK}/base/savestate)
  execute_process(COMMAND ${HEADLESS} ${ROM} --frames 10 --freeze-at 10 ${WORK}/base/savestate/fe_tone003.frz
    RESULT_VARIABLE rc OUTPUT_QUIET)
  run_until_sound(INT 4 -conf ${WORK}/test.conf -loadsnapshot base/savestate/fe_tone003 ${ROM})
  if(NOT rc STREQUAL "0" OR NOT out MATCHES "Loaded fe_tone003\\.frz")
    message(FATAL_ERROR "-loadsnapshot without extension: exit ${rc}\n${out}\n${err}")
  endif()
elseif(MODE STREQUAL "stop")
  # SIGINT and SIGTERM to the program with its real window once the game
  # plays: the normal exit path saves battery memory and ends with 0.
  foreach(sig INT TERM)
    file(REMOVE_RECURSE ${WORK}/base)
    file(WRITE ${WORK}/test.conf "[Unix]\nBaseDir = ${WORK}/base/\n")
    run_until_sound(${sig} 4 -conf ${WORK}/test.conf ${ROM})
    if(NOT rc STREQUAL "0" OR NOT EXISTS ${WORK}/base/sram/fe_tone.srm)
      message(FATAL_ERROR "SIG${sig}: exit ${rc}, battery memory saved: ${WORK}/base/sram/fe_tone.srm\n${out}\n${err}")
    endif()
  endforeach()
elseif(MODE STREQUAL "ctrl-c")
  # Ctrl-C in the terminal that runs xvfb-run, once the game plays, reaches
  # the whole job: the X server ends at the same moment as the program is
  # asked to stop. The battery memory is saved and the program still ends
  # with 0.
  file(WRITE ${WORK}/test.conf "[Unix]\nBaseDir = ${WORK}/base/\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=${WORK}/sound.raw
      ${CTRL_C} sound:${WORK}/sound.raw:4 INT ${WRAP} sh -c "trap : INT TERM; \"$@\"; echo $? > ${WORK}/rc" sh
      ${PROG} -conf ${WORK}/test.conf ${ROM}
    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK}/rc)
    message(FATAL_ERROR "Ctrl-C: the job did not end (${rc})\n${out}\n${err}")
  endif()
  file(STRINGS ${WORK}/rc prog_rc)
  if(NOT prog_rc STREQUAL "0" OR NOT EXISTS ${WORK}/base/sram/fe_tone.srm)
    message(FATAL_ERROR "Ctrl-C: exit ${prog_rc}, battery memory saved: ${WORK}/base/sram/fe_tone.srm\n${out}\n${err}")
  endif()
elseif(MODE STREQUAL "display-lost")
  # The X server goes away under the running program once the game plays (its
  # lock file names it): the battery memory is saved, and the program ends
  # with 1 and says why.
  file(WRITE ${WORK}/test.conf "[Unix]\nBaseDir = ${WORK}/base/\n")
  file(WRITE ${WORK}/lose.sh "\"$@\" &
pid=$!
${CTRL_C} sound:${WORK}/sound.raw:4
kill -TERM $(cat /tmp/.X\${DISPLAY#:}-lock)
wait $pid
echo $? > ${WORK}/rc
")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=${WORK}/sound.raw
      ${WRAP} sh ${WORK}/lose.sh ${PROG} -conf ${WORK}/test.conf ${ROM}
    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(STRINGS ${WORK}/rc prog_rc)
  if(NOT prog_rc STREQUAL "1" OR NOT err MATCHES "Lost the connection to the display."
     OR NOT EXISTS ${WORK}/base/sram/fe_tone.srm)
    message(FATAL_ERROR "display lost: exit ${prog_rc}, battery memory saved: ${WORK}/base/sram/fe_tone.srm\n${out}\n${err}")
  endif()
elseif(MODE STREQUAL "picture")
  # The program shows a still picture in a 640x480 window on a 640x480 X
  # screen; the screen (Xvfb's frame-buffer file) must show the frame the
  # headless runner makes, scaled over the window (or, for the OpenGL build
  # with -nooverscan, letterboxed with its shape kept). The screen is taken
  # once a second until it matches, for at most 180 tries (a busy machine
  # starts the program late).
  execute_process(COMMAND ${HEADLESS} ${ROM} --frames 60 --png ${WORK}/frame.png RESULT_VARIABLE rc OUTPUT_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "headless runner: exit ${rc}")
  endif()
  set(flags -mute)
  set(keep "")
  if(OPTS STREQUAL "nooverscan")
    list(APPEND flags -nooverscan)
    if(BUILD STREQUAL "EGL")
      set(keep --keep-shape)
    endif()
  endif()
  file(WRITE ${WORK}/test.conf "[Unix]\nBaseDir = ${WORK}/base/\n")
  file(WRITE ${WORK}/look.sh "\"$@\" &
pid=$!
i=0
while [ $i -lt 180 ]; do
  sleep 1
  cp ${WORK}/Xvfb_screen0 ${WORK}/screen.xwd && ${SCREEN_COMPARE} ${WORK}/screen.xwd ${WORK}/frame.png ${keep} > ${WORK}/compare.txt && break
  i=$((i + 1))
done
kill -TERM $pid
wait $pid
[ $i -lt 180 ]
")
  execute_process(COMMAND ${XVFB_RUN} -a -n ${DISPLAY_NUMBER} -s "-screen 0 640x480x24 -fbdir ${WORK}"
      sh ${WORK}/look.sh ${PROG} ${flags} -conf ${WORK}/test.conf ${ROM}
    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(READ ${WORK}/compare.txt compared)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the screen does not show the frame: ${compared}\n${out}\n${err}")
  endif()
elseif(MODE STREQUAL "play")
  # Runs the tone ROM for a second of sound, then SIGINT: the normal exit
  # path must save battery memory and end with 0; the sound played must be
  # the sound the headless runner produces.
  file(WRITE ${WORK}/test.conf "[Unix]\nBaseDir = ${WORK}/base/\n")
  run_until_sound(INT 192000 ${EXTRA} -conf ${WORK}/test.conf ${ROM})
  if(NOT rc STREQUAL "0")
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
elseif(MODE STREQUAL "dump")
  # -dumpstreams writes every frame's picture and sound; -dumpmaxframes
  # ends the program after that many frames.
  file(WRITE ${WORK}/test.conf "[Unix]\nBaseDir = ${WORK}/base/\n")
  execute_process(COMMAND ${WRAP} timeout 300 ${PROG} ${EXTRA} -dumpstreams -dumpmaxframes 90 -conf ${WORK}/test.conf ${ROM}
    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "Logging ended\\.")
    message(FATAL_ERROR "-dumpstreams: exit ${rc}\n${out}\n${err}")
  endif()
  file(SIZE ${WORK}/videostream0.dat video)
  math(EXPR want "90 * 256 * 224 * 2")
  if(NOT video EQUAL want)
    message(FATAL_ERROR "video stream of ${video} bytes, not ${want}")
  endif()
  # About 1.5 s of 48000 Hz stereo, and the tone in it.
  file(SIZE ${WORK}/audiostream0.dat audio)
  if(audio LESS 250000 OR audio GREATER 330000)
    message(FATAL_ERROR "audio stream of ${audio} bytes")
  endif()
  execute_process(COMMAND ${TONE} measure ${WORK}/audiostream0.dat 48000 OUTPUT_VARIABLE level)
  if(NOT level MATCHES "level ([0-9]+)" OR CMAKE_MATCH_1 LESS 1000)
    message(FATAL_ERROR "the audio stream is silent: ${level}")
  endif()
elseif(MODE STREQUAL "demo-sound")
  # The README's first command: the demo in a window with sound, for a
  # second of it.
  run_until_sound(INT 192000 ${EXTRA} ${DEMO})
  if(NOT rc STREQUAL "0")
    message(FATAL_ERROR "demo: exit ${rc}\n${out}\n${err}")
  endif()
  execute_process(COMMAND ${TONE} measure ${WORK}/sound.raw 48000 OUTPUT_VARIABLE level)
  if(NOT level MATCHES "level ([0-9]+)" OR CMAKE_MATCH_1 LESS 1000)
    message(FATAL_ERROR "the demo played no sound: ${level}")
  endif()
endif()
