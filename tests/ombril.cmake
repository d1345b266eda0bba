# Tests of the bridge library: unit tests on SDL's dummy drivers, the two
# sample programs under xvfb-run over Mesa's software renderer, and a fuzz
# target for the module loader.
if(NOT TARGET ombril)
  return()
endif()

file(GLOB QVL_OMBRIL_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ombril_lib/*_test.cpp)
add_executable(ombril-tests ${QVL_OMBRIL_TEST_SOURCES})
target_include_directories(ombril-tests PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/ombril
  ${CMAKE_CURRENT_SOURCE_DIR}/ombril_lib)
target_link_libraries(ombril-tests PRIVATE ombril SDL2::SDL2 GTest::gtest GTest::gtest_main)
target_compile_definitions(ombril-tests PRIVATE QVL_TOOLS_DIR="${CMAKE_BINARY_DIR}/bin")
add_dependencies(ombril-tests ombril-modplay)
gtest_discover_tests(ombril-tests DISCOVERY_TIMEOUT 60
  PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;LIBGL_ALWAYS_SOFTWARE=1;OMBRIL_ROOT=${CMAKE_CURRENT_BINARY_DIR}/ombril-root" TIMEOUT 120)
qvl_whole_test_binary(ombril-tests ENV "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;LIBGL_ALWAYS_SOFTWARE=1;OMBRIL_ROOT=${QVL_WHOLE_DIR}/ombril-tests/root")

find_program(XVFB_RUN xvfb-run)
if(XVFB_RUN)
  foreach(sample es2-triangle glut-demo)
    if(sample STREQUAL "es2-triangle")
      set(expect "es2-triangle: 320x240, centre pixel 255 0 0, corner pixel 0 0 0")
    else()
      set(expect "glut-demo: 120 frames in [0-9.]+ s: [0-9.]+ fps")
    endif()
    add_test(NAME ombril-sample-${sample}
      COMMAND ${CMAKE_COMMAND} -DPROG=$<TARGET_FILE:ombril-${sample}> -DWRAP=${XVFB_RUN} "-DEXPECT=${expect}"
        -P ${CMAKE_CURRENT_SOURCE_DIR}/ombril_lib/run_sample.cmake)
    set_tests_properties(ombril-sample-${sample} PROPERTIES TIMEOUT 120
      ENVIRONMENT "LIBGL_ALWAYS_SOFTWARE=1;SDL_AUDIODRIVER=dummy;OMBRIL_ROOT=${CMAKE_CURRENT_BINARY_DIR}/ombril-root")
  endforeach()
endif()

# The module loader under the fuzz driver (see fuzz.cmake).
if(COMMAND qvl_add_fuzz_target)
  add_library(qvl-fuzz-modload OBJECT ${CMAKE_SOURCE_DIR}/ombril/modload.cpp ${CMAKE_SOURCE_DIR}/ombril/modtables.cpp
    ${CMAKE_SOURCE_DIR}/ombril/modplayer.cpp ${CMAKE_SOURCE_DIR}/platform/ahi.cpp)
  target_include_directories(qvl-fuzz-modload PUBLIC ${CMAKE_SOURCE_DIR}/ombril/include ${CMAKE_SOURCE_DIR}/ombril)
  target_link_libraries(qvl-fuzz-modload PUBLIC SDL2::SDL2)
  target_compile_options(qvl-fuzz-modload PRIVATE ${_qvl_fuzz_compile})
  qvl_add_fuzz_target(modload ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/seeds/modload $<TARGET_OBJECTS:qvl-fuzz-modload>)
  target_include_directories(fuzz-modload PRIVATE ${CMAKE_SOURCE_DIR}/ombril/include ${CMAKE_SOURCE_DIR}/ombril)
  target_link_libraries(fuzz-modload PRIVATE SDL2::SDL2)
endif()
