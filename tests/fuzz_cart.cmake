# Fuzz targets of the cartridge reader: header detection with identification
# and layouts, and zip archives. Built like the other fuzz targets (see
# fuzz.cmake, whose settings and registration it reuses).
if(TARGET qvl-fuzz-parsers)
  set(_qvl_cart_fuzz_sources
    ${CMAKE_SOURCE_DIR}/core/cart/stream.cpp ${CMAKE_SOURCE_DIR}/core/cart/loader.cpp
    ${CMAKE_SOURCE_DIR}/core/cart/detect.cpp ${CMAKE_SOURCE_DIR}/core/cart/layouts.cpp
    ${CMAKE_SOURCE_DIR}/core/cart/identify.cpp ${CMAKE_SOURCE_DIR}/core/cart/sram.cpp
    ${CMAKE_SOURCE_DIR}/core/cart/multicart.cpp)
  add_library(qvl-fuzz-cart OBJECT ${_qvl_cart_fuzz_sources})
  target_link_libraries(qvl-fuzz-cart PUBLIC quorvel-core quorvel-headless-services)
  target_compile_options(qvl-fuzz-cart PRIVATE ${_qvl_fuzz_compile})
  if(QVL_LIBFUZZER)
    target_compile_options(qvl-fuzz-cart PRIVATE
      -fsanitize-coverage-ignorelist=${CMAKE_CURRENT_SOURCE_DIR}/fuzz/coverage_ignore.txt
      -fsanitize-ignorelist=${CMAKE_CURRENT_SOURCE_DIR}/fuzz/coverage_ignore.txt)
  endif()
  foreach(name detect zip)
    qvl_add_fuzz_target(${name} ${CMAKE_CURRENT_SOURCE_DIR}/data/cart/fuzz-${name}
      $<TARGET_OBJECTS:qvl-fuzz-cart> $<TARGET_OBJECTS:qvl-fuzz-parsers>)
  endforeach()
endif()
