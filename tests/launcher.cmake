# The launcher (its steps in process, the program on installed fixtures, the
# start-up script through Regina and WBRun) and the bridge library's settings.
if(TARGET QuorvelLauncher AND TARGET ombril)
  add_executable(quorvel-launcher-stub ${CMAKE_CURRENT_SOURCE_DIR}/launcher/stub.cpp)
  target_link_libraries(quorvel-launcher-stub PRIVATE quorvel-platform)
  file(GLOB QVL_LAUNCHER_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/launcher/*_test.cpp)
  add_executable(quorvel-launcher-tests ${QVL_LAUNCHER_TEST_SOURCES})
  target_link_libraries(quorvel-launcher-tests PRIVATE quorvel-launcher-logic GTest::gtest GTest::gtest_main)
  target_compile_definitions(quorvel-launcher-tests PRIVATE
    QVL_LAUNCHER_BIN="$<TARGET_FILE:QuorvelLauncher>"
    QVL_WBRUN_BIN="$<TARGET_FILE:WBRun>"
    QVL_STUB_BIN="$<TARGET_FILE:quorvel-launcher-stub>")
  add_dependencies(quorvel-launcher-tests QuorvelLauncher WBRun quorvel-launcher-stub)
  # The start-up script as the options window writes it, where it is built.
  if(TARGET quorvel-gui-logic)
    target_link_libraries(quorvel-launcher-tests PRIVATE quorvel-gui-logic)
    target_compile_definitions(quorvel-launcher-tests PRIVATE QVL_HAVE_GUI_LOGIC=1)
  endif()
  # The chain through the real options window and the build's data set.
  if(TARGET QuorvelGUI)
    target_compile_definitions(quorvel-launcher-tests PRIVATE QVL_GUI_BIN="$<TARGET_FILE:QuorvelGUI>")
    add_dependencies(quorvel-launcher-tests QuorvelGUI quorvel-sdl quorvel-gui-dataset)
  endif()

  file(GLOB QVL_OMBRIL_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ombril/*_test.cpp)
  add_executable(quorvel-ombril-tests ${QVL_OMBRIL_TEST_SOURCES})
  target_link_libraries(quorvel-ombril-tests PRIVATE ombril GTest::gtest GTest::gtest_main)
  target_compile_definitions(quorvel-ombril-tests PRIVATE
    QVL_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    QVL_SDLEGL_BIN="$<TARGET_FILE:quorvel-sdlEGL>")
  add_dependencies(quorvel-ombril-tests quorvel-sdlEGL)

  include(GoogleTest)
  gtest_discover_tests(quorvel-launcher-tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS launcher TIMEOUT 60)
  gtest_discover_tests(quorvel-ombril-tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ombril TIMEOUT 60)
  qvl_whole_test_binary(quorvel-launcher-tests)
  qvl_whole_test_binary(quorvel-ombril-tests)
endif()
