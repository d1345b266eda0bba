# tools/framebench/framebench.sh on a build that has only some of the bench
# ROMs: those measured get their line and a row against their target, the
# others a note and a "not built" row. Included by tests/CMakeLists.txt it
# registers the test; run with cmake -P it performs the check.
if(CMAKE_SCRIPT_MODE_FILE)
  # A build folder of our own: the real tool, two of the bench ROMs.
  file(REMOVE_RECURSE ${DIR})
  file(MAKE_DIRECTORY ${DIR}/bin ${DIR}/tests/roms)
  file(CREATE_LINK ${TOOL} ${DIR}/bin/quorvel-headless SYMBOLIC)
  foreach(rom cpu_bench superfx_draw)
    file(CREATE_LINK ${ROMS}/${rom}.sfc ${DIR}/tests/roms/${rom}.sfc SYMBOLIC)
  endforeach()
  execute_process(COMMAND sh ${SCRIPT} --build ${DIR} --frames 1
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "exit code ${rc}: ${err}")
  endif()
  foreach(name cpu_bench superfx_draw superfx_draw@21MHz)
    if(NOT out MATCHES "(^|\n)${name}: [0-9]+ host instructions per frame \\(1 frames\\)\n")
      message(FATAL_ERROR "no line for ${name}:\n${out}")
    endif()
  endforeach()
  # The 21 MHz run does about twice the coprocessor's work.
  string(REGEX MATCH "\nsuperfx_draw: ([0-9]+)" m "${out}")
  set(slow ${CMAKE_MATCH_1})
  string(REGEX MATCH "\nsuperfx_draw@21MHz: ([0-9]+)" m "${out}")
  if(NOT CMAKE_MATCH_1 GREATER slow)
    message(FATAL_ERROR "21 MHz not dearer than 10.7 MHz:\n${out}")
  endif()
  if(NOT err MATCHES "framebench: bench_text_idle: [^\n]*/tests/roms/bench_text_idle.sfc not built yet, skipped")
    message(FATAL_ERROR "no note for a ROM not built:\n${err}")
  endif()
  # The table after the lines: a row per ROM of the set, in its order.
  string(FIND "${out}" "\n\nROM " at)
  if(at LESS 0)
    message(FATAL_ERROR "no table:\n${out}")
  endif()
  string(SUBSTRING "${out}" ${at} -1 table)
  if(NOT table MATCHES "^\n\nROM +per frame +target +met\n")
    message(FATAL_ERROR "no table header:\n${out}")
  endif()
  set(last 0)
  foreach(row
      "cpu_bench +[0-9]+\\.[0-9][0-9] M +- +-"
      "dma_bench +not built +- +-"
      "m7_bench +not built +<= 3\\.00 M +-"
      "superfx_draw +[0-9]+\\.[0-9][0-9] M +<= 5\\.00 M +(yes|no)"
      "superfx_draw@21MHz +[0-9]+\\.[0-9][0-9] M +<= 8\\.00 M +(yes|no)"
      "bench_bright_dma +not built +<= 12\\.00 M +-"
      "bench_window_hdma +not built +<= 5\\.50 M +-"
      "bench_text_idle +not built +<= 1\\.50 M +-")
    string(REGEX MATCH "\n${row}\n" found "${table}")
    string(FIND "${table}" "${found}" pos)
    if(NOT found OR pos LESS last)
      message(FATAL_ERROR "no row '${row}' in its place:\n${table}")
    endif()
    set(last ${pos})
  endforeach()
  return()
endif()

find_program(QVL_VALGRIND valgrind)
# valgrind cannot run a sanitizer build.
if(TARGET quorvel-headless AND CA65 AND LD65 AND QVL_VALGRIND AND NOT CMAKE_CROSSCOMPILING AND NOT QVL_SANITIZE)
  add_test(NAME framebench.partial_set
    COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:quorvel-headless> -DROMS=${QVL_ROM_DIR}
      -DSCRIPT=${CMAKE_SOURCE_DIR}/tools/framebench/framebench.sh -DDIR=${CMAKE_CURRENT_BINARY_DIR}/framebench-partial
      -P ${CMAKE_CURRENT_LIST_FILE})
endif()
