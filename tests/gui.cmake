# The options window: its logic in process, the program end to end on
# installed fixtures, and its pictures under a virtual display.
if(TARGET QuorvelGUI)
  find_package(PNG REQUIRED)
  file(GLOB QVL_GUI_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/gui/*.cpp)
  add_executable(quorvel-gui-tests ${QVL_GUI_TEST_SOURCES})
  target_link_libraries(quorvel-gui-tests PRIVATE quorvel-gui-logic quorvel-platform-imgui PNG::PNG GTest::gtest GTest::gtest_main)
  target_compile_definitions(quorvel-gui-tests PRIVATE
    QVL_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    QVL_GUI_BIN="$<TARGET_FILE:QuorvelGUI>"
    QVL_SDL_STUB="$<TARGET_FILE:quorvel-sdl>"
    QVL_XVFB_RUN="${CMAKE_CURRENT_SOURCE_DIR}/xvfb-run.sh")
  add_dependencies(quorvel-gui-tests QuorvelGUI quorvel-sdl quorvel-gui-dataset)
  if(TARGET qvl-ctrl-c)
    target_compile_definitions(quorvel-gui-tests PRIVATE QVL_CTRL_C="$<TARGET_FILE:qvl-ctrl-c>")
    add_dependencies(quorvel-gui-tests qvl-ctrl-c)
  endif()
  # The real emulator, for the path from the window to its refusal.
  if(TARGET quorvel-sdlCOMP)
    target_compile_definitions(quorvel-gui-tests PRIVATE QVL_SDLCOMP_BIN="$<TARGET_FILE:quorvel-sdlCOMP>")
    add_dependencies(quorvel-gui-tests quorvel-sdlCOMP)
  endif()
  include(GoogleTest)
  gtest_discover_tests(quorvel-gui-tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS gui)
  qvl_whole_test_binary(quorvel-gui-tests)
endif()
