# Network play: the client against hand-written server bytes, the server
# against hand-written client bytes, and whole sessions of quorvel-nethost
# on the loopback address.
if(CMAKE_SCRIPT_MODE_FILE)
  # One session of the host tool; every player must end with the same work RAM.
  # RUNNER: the emulator of a cross build (empty on the build machine).
  execute_process(COMMAND ${RUNNER} ${TOOL} ${ROM} --frames 600 --clients ${CLIENTS} --sync ${SYNC}
      --hold 1:A+Right:520-600 --hold 2:B+Up:540-590 --hold 2:Start:595-600
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 240)
  math(EXPR players "${CLIENTS} + 1")
  if(NOT rc EQUAL 0 OR NOT out MATCHES "all ${players} players ended with the same work RAM")
    message(FATAL_ERROR "exit code ${rc}\n${out}\n${err}")
  endif()
  # Each player played the 600 frames.
  string(REGEX MATCHALL "player [0-9]: 600 frames" played "${out}")
  list(LENGTH played n)
  if(NOT n EQUAL players)
    message(FATAL_ERROR "not every player played 600 frames:\n${out}")
  endif()
  return()
endif()

include(GoogleTest)
file(GLOB QVL_NETPLAY_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/netplay/*.cpp)
add_executable(quorvel-netplay-tests ${QVL_NETPLAY_TEST_SOURCES})
target_link_libraries(quorvel-netplay-tests PRIVATE quorvel-netplay quorvel-core quorvel-headless-services
  GTest::gtest GTest::gtest_main)
target_compile_definitions(quorvel-netplay-tests PRIVATE QVL_ROM_DIR="${QVL_ROM_DIR}")
add_dependencies(quorvel-netplay-tests test-roms)
if(TARGET quorvel-sdlCOMP)
  target_compile_definitions(quorvel-netplay-tests PRIVATE QVL_SDLCOMP="$<TARGET_FILE:quorvel-sdlCOMP>")
  add_dependencies(quorvel-netplay-tests quorvel-sdlCOMP)
endif()
# Sessions the tests start themselves (not through an emulator of another
# machine: their time is compared with a session's on this one).
if(TARGET quorvel-nethost AND NOT CMAKE_CROSSCOMPILING)
  target_compile_definitions(quorvel-netplay-tests PRIVATE QVL_NETHOST="$<TARGET_FILE:quorvel-nethost>")
  add_dependencies(quorvel-netplay-tests quorvel-nethost)
endif()
gtest_discover_tests(quorvel-netplay-tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
qvl_whole_test_binary(quorvel-netplay-tests)

if(TARGET quorvel-nethost)
  # Freeze files (and the ROM image, which is followed by one) need the real
  # freeze-state unit; the stand-in saves none.
  set(_qvl_net_syncs reset)
  if(EXISTS ${CMAKE_SOURCE_DIR}/core/state/freeze.cpp)
    list(APPEND _qvl_net_syncs freeze rom)
  endif()
  foreach(sync ${_qvl_net_syncs})
    add_test(NAME netplay.session.${sync}
      COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:quorvel-nethost> "-DRUNNER=${CMAKE_CROSSCOMPILING_EMULATOR}"
        -DROM=${QVL_ROM_DIR}/input_ports.sfc
        -DCLIENTS=2 -DSYNC=${sync} -P ${CMAKE_CURRENT_LIST_FILE})
    set_tests_properties(netplay.session.${sync} PROPERTIES TIMEOUT 300)
  endforeach()
endif()
