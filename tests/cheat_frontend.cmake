# The emulator's cheat options end to end: -cheatcode and -cheat, the cheat
# file read after the ROM and written on the exit path. The program runs
# with SDL's dummy drivers from a folder of its own (PROGDIR: is where the
# program is) and ends by itself through its exit path after 10 frames
# (-dumpstreams -dumpmaxframes: the silent game gives no sign to stop it on).
# RUNNER: the emulator that starts it on a cross build (else empty).
if(CMAKE_SCRIPT_MODE_FILE)
  file(REMOVE_RECURSE ${DIR})
  file(MAKE_DIRECTORY ${DIR})  # no cheat directory yet: the first save makes it
  file(CREATE_LINK ${PROGRAM} ${DIR}/quorvel-sdlCOMP COPY_ON_ERROR)
  configure_file(${ROM} ${DIR}/game.sfc COPYONLY)
  set(CHT ${DIR}/cheat/game.cht)
  macro(run_emulator)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
        ${TIMEOUT} 300 ${RUNNER} ${DIR}/quorvel-sdlCOMP -dumpstreams -dumpmaxframes 10 ${ARGN} ${DIR}/game.sfc
      WORKING_DIRECTORY ${DIR} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "the emulator did not leave through its exit path (${rc}): ${out}${err}")
    endif()
  endmacro()
  macro(expect_file text what)
    file(READ ${CHT} got)
    if(NOT got STREQUAL "${text}")
      message(FATAL_ERROR "${what}: the cheat file reads\n${got}")
    endif()
  endmacro()
  set(first "cheat\n  name: Unknown\n  code: 7e0100=42\n  enable\n\n")
  set(second "cheat\n  name: Unknown\n  code: 7e0101=01\n  enable\n\n")

  run_emulator(-cheatcode 7E0100=42 -cheatcode bogus)
  if(NOT out MATCHES "Code format invalid")
    message(FATAL_ERROR "the invalid code was not reported: ${out}")
  endif()
  expect_file("${first}" "a new code with no cheat file yet")
  run_emulator()
  expect_file("${first}" "a run without cheats")
  run_emulator(-cheatcode 7E0101=01)
  expect_file("${first}" "a code without -cheat, so without the file read")
  if(NOT out MATCHES "was not loaded")
    message(FATAL_ERROR "the unsaved code was not reported: ${out}")
  endif()
  run_emulator(-cheat -cheatcode 7E0101=01)
  expect_file("${first}${second}" "a code with -cheat")
  # The same codes again, one written otherwise: applied, not added again.
  run_emulator(-cheat -cheatcode 7E0101=01 -cheatcode 7e0100=42)
  expect_file("${first}${second}" "codes the file already holds")
  return()
endif()

find_program(QVL_TIMEOUT timeout)
if(TARGET quorvel-sdlCOMP AND CA65 AND LD65 AND QVL_TIMEOUT)
  add_test(NAME frontend.cheat_options
    COMMAND ${CMAKE_COMMAND} "-DRUNNER=${CMAKE_CROSSCOMPILING_EMULATOR}" -DPROGRAM=$<TARGET_FILE:quorvel-sdlCOMP> -DROM=${QVL_ROM_DIR}/cheat_wram.sfc
      -DDIR=${CMAKE_CURRENT_BINARY_DIR}/cheat-frontend -DTIMEOUT=${QVL_TIMEOUT} -P ${CMAKE_CURRENT_LIST_FILE})
  set_tests_properties(frontend.cheat_options PROPERTIES TIMEOUT 60)
endif()
