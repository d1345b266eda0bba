# The host side of the controllers (frontend/input), tested headless with
# SDL's dummy video driver: events pushed into SDL's queue, virtual joysticks.
if(TARGET quorvel-input-host AND NOT QVL_HOST_ONLY)
  add_executable(quorvel-input-host-tests ${CMAKE_CURRENT_SOURCE_DIR}/host/input_host_test.cpp)
  target_link_libraries(quorvel-input-host-tests PRIVATE quorvel-input-host quorvel-headless-services GTest::gtest GTest::gtest_main)
  target_include_directories(quorvel-input-host-tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/unit)
  target_compile_definitions(quorvel-input-host-tests PRIVATE QVL_ROM_DIR="${QVL_ROM_DIR}")
  add_dependencies(quorvel-input-host-tests test-roms)
  gtest_discover_tests(quorvel-input-host-tests DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
  qvl_whole_test_binary(quorvel-input-host-tests ENV "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
endif()

# The compositing program binds the default map and the configuration's pairs.
if(TARGET quorvel-sdlCOMP AND TARGET qvl-ctrl-c)
  add_test(NAME input-program-controls
    COMMAND ${CMAKE_COMMAND} -DPROG=$<TARGET_FILE:quorvel-sdlCOMP> -DCTRL_C=$<TARGET_FILE:qvl-ctrl-c> -DROM=${QVL_ROM_DIR}/demo.sfc
      -DWORK=${CMAKE_CURRENT_BINARY_DIR}/input-program-controls -P ${CMAKE_CURRENT_SOURCE_DIR}/host/program_controls.cmake)
  set_tests_properties(input-program-controls PROPERTIES ENVIRONMENT
    "SDL_VIDEODRIVER=dummy;SDL_RENDER_DRIVER=software;SDL_AUDIODRIVER=dummy")
endif()
