# What a person keeps of a game through the real programs: battery files,
# movies, cheat files and the headless runner's outputs, each script in
# tests/user_files run as the person would meet it (the windows under
# xvfb-run, keys through xdotool).
# (The scripts start the programs themselves: not on a cross build, whose
# programs run under an emulator; its unit tests cover the file formats.)
if(NOT TARGET quorvel-headless OR CMAKE_CROSSCOMPILING)
  return()
endif()
set(_uf ${CMAKE_CURRENT_SOURCE_DIR}/user_files)
set(_uf_work ${CMAKE_CURRENT_BINARY_DIR}/user-files)
set(_uf_headless $<TARGET_FILE:quorvel-headless>)

add_test(NAME files-headless-sram COMMAND sh ${_uf}/headless_sram.sh ${_uf_headless} ${QVL_ROM_DIR}/fe_battery.sfc
  ${_uf_work}/headless-sram)
add_test(NAME files-headless-movie-kill COMMAND sh ${_uf}/movie_kill.sh ${_uf_headless} ${QVL_ROM_DIR}/joypad_log.sfc
  ${_uf_work}/movie-kill)
if(TARGET quorvel-nethost)
  # A full disk needs a mount of the test's own: skipped where none can be made.
  add_test(NAME files-headless-full-disk COMMAND sh ${_uf}/full_disk.sh ${_uf_headless} $<TARGET_FILE:quorvel-nethost>
    ${QVL_ROM_DIR}/fe_battery.sfc ${_uf_work}/full-disk)
  set_tests_properties(files-headless-full-disk PROPERTIES SKIP_RETURN_CODE 77)
endif()
set_tests_properties(files-headless-sram files-headless-movie-kill PROPERTIES TIMEOUT 120)

find_program(XVFB_RUN xvfb-run)
find_program(XDOTOOL xdotool)
if(NOT XVFB_RUN OR NOT XDOTOOL)
  return()
endif()
set(display 610)
foreach(build COMP EGL)
  if(NOT TARGET quorvel-sdl${build})
    continue()
  endif()
  set(prog $<TARGET_FILE:quorvel-sdl${build}>)
  set(cases rewind-key battery-copies)
  if(build STREQUAL "COMP")
    list(APPEND cases cheat-bound)
  endif()
  foreach(case ${cases})
    string(REPLACE "-" "_" script ${case})
    if(case STREQUAL "cheat-bound")
      set(args ${prog} ${QVL_ROM_DIR}/fe_battery.sfc)
    else()
      set(args ${prog} ${_uf_headless} ${QVL_ROM_DIR}/fe_battery.sfc)
    endif()
    add_test(NAME files-${build}-${case}
      COMMAND ${XVFB_RUN} -a -n ${display} sh ${_uf}/${script}.sh ${args} ${_uf_work}/${build}-${case})
    set_tests_properties(files-${build}-${case} PROPERTIES TIMEOUT 180 ENVIRONMENT
      "SDL_AUDIODRIVER=dummy;SDL_RENDER_DRIVER=software;LIBGL_ALWAYS_SOFTWARE=1")
    math(EXPR display "${display} + 10")
  endforeach()
endforeach()
