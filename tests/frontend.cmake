# Tests of the emulator programs: unit tests of the front end (one program
# per display driver) and the programs run end to end, headless.
if(NOT TARGET quorvel-frontend)
  return()
endif()

file(GLOB QVL_FE_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/frontend/*_test.cpp)
add_executable(quorvel-frontend-tests ${QVL_FE_TEST_SOURCES})
target_link_libraries(quorvel-frontend-tests PRIVATE quorvel-display-compositing quorvel-frontend GTest::gtest
  GTest::gtest_main)
target_compile_definitions(quorvel-frontend-tests PRIVATE QVL_ROM_DIR="${QVL_ROM_DIR}")
add_dependencies(quorvel-frontend-tests test-roms)
gtest_discover_tests(quorvel-frontend-tests DISCOVERY_TIMEOUT 60
  PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_RENDER_DRIVER=software;SDL_AUDIODRIVER=dummy")
qvl_whole_test_binary(quorvel-frontend-tests ENV "SDL_VIDEODRIVER=dummy;SDL_RENDER_DRIVER=software;SDL_AUDIODRIVER=dummy")

find_program(XVFB_RUN xvfb-run)
add_executable(quorvel-opengl-tests ${CMAKE_CURRENT_SOURCE_DIR}/frontend/readback_test.cpp)
target_link_libraries(quorvel-opengl-tests PRIVATE quorvel-display-opengl quorvel-frontend GTest::gtest
  GTest::gtest_main)
target_compile_definitions(quorvel-opengl-tests PRIVATE QVL_ROM_DIR="${QVL_ROM_DIR}" QVL_DISPLAY_GL=1)
add_dependencies(quorvel-opengl-tests test-roms)
if(XVFB_RUN)
  # Each xvfb-run starts its search for a free display at a number of its own:
  # runs that start together at the same number race for it.
  add_test(NAME frontend-opengl-readback COMMAND ${XVFB_RUN} -a -n 140 $<TARGET_FILE:quorvel-opengl-tests>)
  set_tests_properties(frontend-opengl-readback PROPERTIES ENVIRONMENT "LIBGL_ALWAYS_SOFTWARE=1;SDL_AUDIODRIVER=dummy")
endif()

add_executable(qvl-sound-compare ${CMAKE_CURRENT_SOURCE_DIR}/frontend/sound_compare.cpp)
add_executable(qvl-ctrl-c ${CMAKE_CURRENT_SOURCE_DIR}/frontend/ctrl_c.cpp)
add_executable(qvl-screen-compare ${CMAKE_CURRENT_SOURCE_DIR}/frontend/screen_compare.cpp)
target_link_libraries(qvl-screen-compare PRIVATE PNG::PNG)
add_executable(qvl-tone ${CMAKE_CURRENT_SOURCE_DIR}/frontend/tone_tool.cpp)
target_link_libraries(qvl-tone PRIVATE m)

# MSU-1 sound through the headless runner and the compositing program.
add_test(NAME frontend-COMP-msu1-sound
  COMMAND ${CMAKE_COMMAND} -DPROG=$<TARGET_FILE:quorvel-sdlCOMP> -DHEADLESS=$<TARGET_FILE:quorvel-headless>
    -DTONE=$<TARGET_FILE:qvl-tone> -DCTRL_C=$<TARGET_FILE:qvl-ctrl-c> -DROM=${QVL_ROM_DIR}/chip_msu1.sfc -DWORK=${CMAKE_CURRENT_BINARY_DIR}/frontend-COMP-msu1
    -P ${CMAKE_CURRENT_SOURCE_DIR}/frontend/msu1_sound.cmake)
set_tests_properties(frontend-COMP-msu1-sound PROPERTIES ENVIRONMENT
  "SDL_VIDEODRIVER=dummy;SDL_RENDER_DRIVER=software;SDL_AUDIODRIVER=disk")

# Every sound buffer time through SDL's disk driver, in both builds.
foreach(build COMP EGL)
  set(xvfb "")
  set(extra "")
  if(build STREQUAL "EGL")
    if(NOT XVFB_RUN)
      continue()
    endif()
    set(xvfb ${XVFB_RUN})
    set(extra -soundthread)  # the sound thread's path, in one of the two
  endif()
  add_test(NAME frontend-${build}-buffer-sizes
    COMMAND ${CMAKE_COMMAND} -DPROG=$<TARGET_FILE:quorvel-sdl${build}> -DXVFB=${xvfb} -DEXTRA=${extra} -DFEW=${QVL_SANITIZE}
      -DTONE=$<TARGET_FILE:qvl-tone> -DROM=${QVL_ROM_DIR}/chip_msu1.sfc
      -DWORK=${CMAKE_CURRENT_BINARY_DIR}/frontend-${build}-buffer-sizes
      -P ${CMAKE_CURRENT_SOURCE_DIR}/frontend/buffer_sizes.cmake)
  set(env "SDL_AUDIODRIVER=disk;LIBGL_ALWAYS_SOFTWARE=1")
  if(NOT xvfb)
    set(env "SDL_VIDEODRIVER=dummy;SDL_RENDER_DRIVER=software;${env}")
  endif()
  # Alone: the test measures whether sound keeps up, which a machine busy
  # with the rest of the suite would not let it.
  set_tests_properties(frontend-${build}-buffer-sizes PROPERTIES ENVIRONMENT "${env}" RUN_SERIAL TRUE)
endforeach()

# End to end: frontend/run_program.cmake runs one program in one way.
foreach(build COMP EGL)
  set(prog $<TARGET_FILE:quorvel-sdl${build}>)
  set(wrap "")
  set(extra "")
  if(build STREQUAL "EGL")
    set(extra -soundthread)  # the sound thread's path, in one of the two runs
    if(NOT XVFB_RUN)
      continue()
    endif()
  endif()
  set(display 150)
  foreach(mode usage missing-rom rom-dir start-failures slot-name play dump demo-sound)
    if(build STREQUAL "EGL")
      math(EXPR display "${display} + 10")
      set(wrap ${XVFB_RUN} -a -n ${display})
    endif()
    add_test(NAME frontend-${build}-${mode}
      COMMAND ${CMAKE_COMMAND} -DMODE=${mode} -DPROG=${prog} "-DWRAP=${wrap}" "-DEXTRA=${extra}"
        -DHEADLESS=$<TARGET_FILE:quorvel-headless> -DSOUND_COMPARE=$<TARGET_FILE:qvl-sound-compare> -DTONE=$<TARGET_FILE:qvl-tone> -DCTRL_C=$<TARGET_FILE:qvl-ctrl-c> -DROM=${QVL_ROM_DIR}/fe_tone.sfc -DDEMO=${QVL_ROM_DIR}/demo.sfc
        -DWORK=${CMAKE_CURRENT_BINARY_DIR}/frontend-${build}-${mode}
        -P ${CMAKE_CURRENT_SOURCE_DIR}/frontend/run_program.cmake)
    set_tests_properties(frontend-${build}-${mode} PROPERTIES ENVIRONMENT
      "SDL_VIDEODRIVER=dummy;SDL_RENDER_DRIVER=software;LIBGL_ALWAYS_SOFTWARE=1;SDL_AUDIODRIVER=disk")
  endforeach()
endforeach()
# Mistakes of the configuration and options files, named at the start (the
# same code in both builds).
add_test(NAME frontend-COMP-config-mistakes
  COMMAND ${CMAKE_COMMAND} -DMODE=config-mistakes -DPROG=$<TARGET_FILE:quorvel-sdlCOMP>
    -DWORK=${CMAKE_CURRENT_BINARY_DIR}/frontend-COMP-config-mistakes -P ${CMAKE_CURRENT_SOURCE_DIR}/frontend/run_program.cmake)
set_tests_properties(frontend-COMP-config-mistakes PROPERTIES ENVIRONMENT
  "SDL_VIDEODRIVER=dummy;SDL_RENDER_DRIVER=software;SDL_AUDIODRIVER=dummy")
# The OpenGL build runs under X, not the dummy video driver.
if(XVFB_RUN)
  foreach(mode usage missing-rom rom-dir start-failures slot-name play dump demo-sound)
    set_tests_properties(frontend-EGL-${mode} PROPERTIES ENVIRONMENT
      "LIBGL_ALWAYS_SOFTWARE=1;SDL_AUDIODRIVER=disk")
  endforeach()
endif()

# Stopping both programs with their real windows under X: a signal to the
# program, Ctrl-C to the whole xvfb-run job, and the X server going away.
if(XVFB_RUN)
  set(display 230)
  foreach(build COMP EGL)
    foreach(mode stop ctrl-c display-lost)
      math(EXPR display "${display} + 10")
      add_test(NAME frontend-${build}-x11-${mode}
        COMMAND ${CMAKE_COMMAND} -DMODE=${mode} -DPROG=$<TARGET_FILE:quorvel-sdl${build}>
          "-DWRAP=${XVFB_RUN} -a -n ${display}" -DCTRL_C=$<TARGET_FILE:qvl-ctrl-c> -DROM=${QVL_ROM_DIR}/fe_tone.sfc
          -DWORK=${CMAKE_CURRENT_BINARY_DIR}/frontend-${build}-x11-${mode}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/frontend/run_program.cmake)
      set_tests_properties(frontend-${build}-x11-${mode} PROPERTIES ENVIRONMENT
        "LIBGL_ALWAYS_SOFTWARE=1;SDL_AUDIODRIVER=dummy")
    endforeach()
    # The picture on the X server's screen against the headless runner's
    # frame, as the program starts by default and with -nooverscan.
    foreach(opts default nooverscan)
      math(EXPR display "${display} + 10")
      add_test(NAME frontend-${build}-x11-picture-${opts}
        COMMAND ${CMAKE_COMMAND} -DMODE=picture -DPROG=$<TARGET_FILE:quorvel-sdl${build}> -DBUILD=${build}
          -DOPTS=${opts} -DXVFB_RUN=${XVFB_RUN} -DDISPLAY_NUMBER=${display}
          -DHEADLESS=$<TARGET_FILE:quorvel-headless> -DSCREEN_COMPARE=$<TARGET_FILE:qvl-screen-compare>
          -DROM=${QVL_ROM_DIR}/fe_bands.sfc -DWORK=${CMAKE_CURRENT_BINARY_DIR}/frontend-${build}-x11-picture-${opts}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/frontend/run_program.cmake)
      set_tests_properties(frontend-${build}-x11-picture-${opts} PROPERTIES ENVIRONMENT
        "LIBGL_ALWAYS_SOFTWARE=1;SDL_AUDIODRIVER=dummy")
    endforeach()
  endforeach()
endif()

# The save keys of a fresh installation, typed into the real window.
find_program(XDOTOOL xdotool)
if(XVFB_RUN AND XDOTOOL)
  add_test(NAME frontend-COMP-save-keys
    COMMAND ${XVFB_RUN} -a -n 330 sh ${CMAKE_CURRENT_SOURCE_DIR}/frontend/save_keys.sh $<TARGET_FILE:quorvel-sdlCOMP>
      ${QVL_ROM_DIR}/fe_tone.sfc ${CMAKE_CURRENT_BINARY_DIR}/frontend-COMP-save-keys)
  set_tests_properties(frontend-COMP-save-keys PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy;SDL_RENDER_DRIVER=software")
  # The mouse moved in the real window reaches a program at its speed setting.
  add_test(NAME frontend-COMP-mouse-speed
    COMMAND ${XVFB_RUN} -a -n 350 sh ${CMAKE_CURRENT_SOURCE_DIR}/frontend/mouse_speed.sh $<TARGET_FILE:quorvel-sdlCOMP>
      ${QVL_ROM_DIR}/input_mouse.sfc ${CMAKE_CURRENT_BINARY_DIR}/frontend-COMP-mouse-speed)
  set_tests_properties(frontend-COMP-mouse-speed PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy;SDL_RENDER_DRIVER=software")
endif()
