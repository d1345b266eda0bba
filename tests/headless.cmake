# Tool-level checks of quorvel-headless. Included by tests/CMakeLists.txt it
# registers the tests; run with cmake -P (CMAKE_SCRIPT_MODE_FILE) it performs
# one check, chosen by MODE.
if(CMAKE_SCRIPT_MODE_FILE)
  # RUNNER: the emulator that starts the tool on a cross build (else empty).
  set(TOOL ${RUNNER} ${TOOL})
  if(MODE STREQUAL "load-failure")
    execute_process(COMMAND ${TOOL} ${ROM} --frames 1
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(rc EQUAL 0)
      message(FATAL_ERROR "exit code 0 for an image that cannot be loaded")
    endif()
    if(NOT err MATCHES "cannot load ROM image")
      message(FATAL_ERROR "no clear message on standard error: '${err}'")
    endif()
  elseif(MODE STREQUAL "stats")
    execute_process(COMMAND ${TOOL} ${ROM} --frames 30 --stats
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "exit code ${rc}: ${err}")
    endif()
    string(STRIP "${out}" out)
    string(REGEX REPLACE "^.*\n" "" last "${out}")
    if(NOT last MATCHES "^30 frames in [0-9]+\\.[0-9]+ s: [0-9]+\\.[0-9]+ fps, [0-9]+\\.[0-9]+× real time$")
      message(FATAL_ERROR "last line not in the stats format: '${last}'")
    endif()
  elseif(MODE STREQUAL "rate")
    # R must be F over the console's frame rate for the image's region.
    execute_process(COMMAND ${TOOL} ${ROM} --frames 100 --stats
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "exit code ${rc}: ${err}")
    endif()
    if(NOT out MATCHES "fps, ([0-9]+)\\.([0-9][0-9])× real time")
      message(FATAL_ERROR "no stats line: '${out}'")
    endif()
    set(r100 "${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
    if(NOT out MATCHES " s: ([0-9]+)\\.([0-9]) fps")
      message(FATAL_ERROR "no fps figure: '${out}'")
    endif()
    set(f10 "${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
    # f10 / 10 = r100 / 100 x RATE1000 / 1000, within the rounding of R.
    math(EXPR expected "${r100} * ${RATE1000} / 10000")
    math(EXPR diff "${f10} - ${expected}")
    math(EXPR slack "${RATE1000} / 1000 + 2")
    if(diff GREATER slack OR diff LESS -${slack})
      message(FATAL_ERROR "R does not match F over ${RATE1000}/1000: '${out}'")
    endif()
  elseif(MODE STREQUAL "wram")
    file(REMOVE ${OUT})
    execute_process(COMMAND ${TOOL} ${ROM} --frames 120 --wram ${OUT}
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "exit code ${rc}: ${err}")
    endif()
    file(SIZE ${OUT} size)
    if(NOT size EQUAL 131072)
      message(FATAL_ERROR "work RAM dump has ${size} bytes, not 131072")
    endif()
    file(READ ${OUT} verdict OFFSET 65520 LIMIT 4)
    if(NOT verdict STREQUAL "PASS")
      message(FATAL_ERROR "verdict at $7E:FFF0 is '${verdict}', not PASS")
    endif()
    # The demo's own results: 1028 primes below 8192, frames counted by NMI.
    file(READ ${OUT} primes OFFSET 4 LIMIT 2 HEX)
    if(NOT primes STREQUAL "0404")
      message(FATAL_ERROR "prime count bytes are ${primes}, not 0404")
    endif()
    file(READ ${OUT} frames OFFSET 0 LIMIT 2 HEX)
    if(NOT frames STREQUAL "7700")
      message(FATAL_ERROR "NMI frame count bytes are ${frames}, not 7700 (119 NMIs in 120 frames)")
    endif()
  elseif(MODE STREQUAL "usage")
    execute_process(COMMAND ${TOOL} ${ROM}
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(rc EQUAL 0 OR NOT err MATCHES "usage: quorvel-headless")
      message(FATAL_ERROR "missing --frames not refused with the usage (rc ${rc})")
    endif()
  else()
    message(FATAL_ERROR "unknown MODE ${MODE}")
  endif()
  return()
endif()

if(TARGET quorvel-headless AND CA65 AND LD65)
  set(_qvl_headless_script ${CMAKE_CURRENT_LIST_FILE})
  set(_qvl_demo ${QVL_ROM_DIR}/demo.sfc)
  add_test(NAME headless.load_failure_missing_file
    COMMAND ${CMAKE_COMMAND} -DMODE=load-failure "-DRUNNER=${CMAKE_CROSSCOMPILING_EMULATOR}" -DTOOL=$<TARGET_FILE:quorvel-headless>
      -DROM=${CMAKE_CURRENT_BINARY_DIR}/no-such-image.sfc -P ${_qvl_headless_script})
  # An empty file holds no image.
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/empty-image.sfc "")
  add_test(NAME headless.load_failure_empty
    COMMAND ${CMAKE_COMMAND} -DMODE=load-failure "-DRUNNER=${CMAKE_CROSSCOMPILING_EMULATOR}" -DTOOL=$<TARGET_FILE:quorvel-headless>
      -DROM=${CMAKE_CURRENT_BINARY_DIR}/empty-image.sfc -P ${_qvl_headless_script})
  add_test(NAME headless.stats_line
    COMMAND ${CMAKE_COMMAND} -DMODE=stats "-DRUNNER=${CMAKE_CROSSCOMPILING_EMULATOR}" -DTOOL=$<TARGET_FILE:quorvel-headless>
      -DROM=${_qvl_demo} -P ${_qvl_headless_script})
  add_test(NAME headless.stats_rate_ntsc
    COMMAND ${CMAKE_COMMAND} -DMODE=rate -DRATE1000=60099 "-DRUNNER=${CMAKE_CROSSCOMPILING_EMULATOR}"
      -DTOOL=$<TARGET_FILE:quorvel-headless> -DROM=${_qvl_demo} -P ${_qvl_headless_script})
  add_test(NAME headless.stats_rate_pal
    COMMAND ${CMAKE_COMMAND} -DMODE=rate -DRATE1000=50007 "-DRUNNER=${CMAKE_CROSSCOMPILING_EMULATOR}"
      -DTOOL=$<TARGET_FILE:quorvel-headless> -DROM=${QVL_ROM_DIR}/cpu_pal.sfc -P ${_qvl_headless_script})
  add_test(NAME headless.wram_dump_verdict
    COMMAND ${CMAKE_COMMAND} -DMODE=wram "-DRUNNER=${CMAKE_CROSSCOMPILING_EMULATOR}" -DTOOL=$<TARGET_FILE:quorvel-headless>
      -DROM=${_qvl_demo} -DOUT=${CMAKE_CURRENT_BINARY_DIR}/demo-wram.bin -P ${_qvl_headless_script})
  add_test(NAME headless.usage_without_frames
    COMMAND ${CMAKE_COMMAND} -DMODE=usage "-DRUNNER=${CMAKE_CROSSCOMPILING_EMULATOR}" -DTOOL=$<TARGET_FILE:quorvel-headless>
      -DROM=${_qvl_demo} -P ${_qvl_headless_script})
endif()
