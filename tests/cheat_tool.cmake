# quorvel-headless --cheat: codes applied as the emulator's -cheatcode applies
# them, on tests/roms/cheat_wram.s, which logs a work-RAM byte and a ROM byte
# every frame. Run with cmake -P it performs the check.
if(CMAKE_SCRIPT_MODE_FILE)
  set(TOOL ${RUNNER} ${TOOL})
  # The logged bytes of frame 20 ($7E:1000 + n work RAM, $7E:1800 + n ROM).
  function(logged_bytes out args)
    file(REMOVE ${OUT})
    execute_process(COMMAND ${TOOL} ${ROM} --frames 30 ${args} --wram ${OUT}
      RESULT_VARIABLE rc OUTPUT_VARIABLE stdout ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "exit code ${rc}: ${err}")
    endif()
    file(READ ${OUT} game OFFSET 4116 LIMIT 1 HEX)
    file(READ ${OUT} rom OFFSET 6164 LIMIT 1 HEX)
    set(${out} "${game} ${rom}" PARENT_SCOPE)
    set(stderr_text "${err}" PARENT_SCOPE)
  endfunction()
  logged_bytes(plain "")
  if(NOT plain STREQUAL "11 a5")
    message(FATAL_ERROR "without cheats the game logged ${plain}, not 11 a5")
  endif()
  # One code string with two codes, a Pro Action Replay code, one invalid.
  logged_bytes(cheated "--cheat;7E0100=42 + 7E0101=01;--cheat;0180005A;--cheat;bogus")
  if(NOT cheated STREQUAL "42 5a")
    message(FATAL_ERROR "with --cheat the game logged ${cheated}, not 42 5a")
  endif()
  if(NOT stderr_text MATCHES "Code format invalid: bogus")
    message(FATAL_ERROR "the invalid code was not reported: '${stderr_text}'")
  endif()
  return()
endif()

if(TARGET quorvel-headless AND CA65 AND LD65)
  add_test(NAME headless.cheat_codes
    COMMAND ${CMAKE_COMMAND} "-DRUNNER=${CMAKE_CROSSCOMPILING_EMULATOR}" -DTOOL=$<TARGET_FILE:quorvel-headless>
      -DROM=${QVL_ROM_DIR}/cheat_wram.sfc -DOUT=${CMAKE_CURRENT_BINARY_DIR}/cheat-wram.bin
      -P ${CMAKE_CURRENT_LIST_FILE})
endif()
