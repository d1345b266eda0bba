# The emulator program binds its controls at start-up (cmake -P): the
# default map from the options file binds without a complaint, and the
# configuration's own pairs are bound after it, each failure reported.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/test.conf "[Unix]\nBaseDir = ${WORK}/base/\n"
  "[Driver written by Velmoor for AmigaOS4/P96 Compositing Controls]\n"
  "K00:SDLK_a = Joypad1 Start\nJ00:Q1 = Joypad1 A\nK00:SDLK_z = NoSuchCommand\n"
  "K00:SDLK_q = Joypad2 Start\nK00:w = Joypad2 Select\nK00:SDLK_F10 = Joypad2 L\nK00:Keypad 5 = Joypad2 R\n")
# Stopped with SIGINT once the game plays (its sound through SDL's disk driver
# is the sign that the main loop runs; see CTRL_C).
execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=${WORK}/sound.raw
    ${CTRL_C} sound:${WORK}/sound.raw:4 INT sh -c "trap : INT; \"$@\"; echo $? > ${WORK}/rc" sh
    ${PROG} -conf ${WORK}/test.conf ${ROM}
  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE waited OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(rc "none (qvl-ctrl-c: ${waited})")
if(waited EQUAL 0 AND EXISTS ${WORK}/rc)
  file(STRINGS ${WORK}/rc rc)
endif()
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "exit ${rc}\n${out}\n${err}")
endif()
foreach(want "Unrecognized input device name 'J00:Q1'" "Could not map 'Joypad1 A' to 'J00:Q1'"
             "Unrecognized command 'NoSuchCommand'")
  string(FIND "${err}" "${want}" at)
  if(at LESS 0)
    message(FATAL_ERROR "no '${want}' on standard error:\n${err}")
  endif()
endforeach()
# Nothing else: every default pair bound, and every key SDL names; and no
# errno text where no call failed.
if(err MATCHES "Success")
  message(FATAL_ERROR "an errno text on standard error:\n${err}")
endif()
string(REGEX MATCHALL "Could not map|Unknown key name|Unrecognized" found "${err}")
list(LENGTH found n)
if(NOT n EQUAL 3)
  message(FATAL_ERROR "${n} mapping messages, not 3:\n${err}")
endif()
if(NOT out MATCHES "Port 1: Pad #1\\. Port 2: ")
  message(FATAL_ERROR "no port report:\n${out}")
endif()
