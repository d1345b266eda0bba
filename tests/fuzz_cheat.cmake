# Fuzz targets of the cheat readers: the markup tree, the cheat file and the
# code parsers. Built like the other fuzz targets (see fuzz.cmake, whose
# settings and registration it reuses).
if(TARGET qvl-fuzz-parsers)
  file(GLOB _qvl_cheat_fuzz_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/core/state/cheat*.cpp)
  add_library(qvl-fuzz-cheat OBJECT ${_qvl_cheat_fuzz_sources})
  target_link_libraries(qvl-fuzz-cheat PUBLIC quorvel-core)
  target_compile_options(qvl-fuzz-cheat PRIVATE ${_qvl_fuzz_compile})
  foreach(name markup cheatfile cheatcode)
    qvl_add_fuzz_target(${name} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/seeds/${name} $<TARGET_OBJECTS:qvl-fuzz-cheat>)
  endforeach()
endif()
