# Fuzz targets of the cartridge reader: header detection with identification
# and layouts, and zip archives. Built like the other fuzz targets (see
# fuzz.cmake, which this file follows and whose settings it reuses).
if(TARGET qvl-fuzz-parsers)
  set(_qvl_cart_fuzz_sources
    ${CMAKE_SOURCE_DIR}/core/stream.cpp ${CMAKE_SOURCE_DIR}/core/loader.cpp
    ${CMAKE_SOURCE_DIR}/core/detect.cpp ${CMAKE_SOURCE_DIR}/core/layouts.cpp
    ${CMAKE_SOURCE_DIR}/core/identify.cpp ${CMAKE_SOURCE_DIR}/core/sram.cpp
    ${CMAKE_SOURCE_DIR}/core/multicart.cpp)
  add_library(qvl-fuzz-cart OBJECT ${_qvl_cart_fuzz_sources})
  target_link_libraries(qvl-fuzz-cart PUBLIC quorvel-core)
  target_compile_options(qvl-fuzz-cart PRIVATE ${_qvl_fuzz_compile})
  foreach(name detect zip)
    add_executable(fuzz-${name} ${_qvl_fuzz_dir}/fuzz_${name}.cpp ${_qvl_fuzz_dir}/fuzz_alloc.cpp
      ${_qvl_fuzz_main} $<TARGET_OBJECTS:qvl-fuzz-cart> $<TARGET_OBJECTS:qvl-fuzz-parsers>)
    target_compile_options(fuzz-${name} PRIVATE ${_qvl_fuzz_compile})
    target_link_options(fuzz-${name} PRIVATE ${_qvl_fuzz_link})
    target_link_libraries(fuzz-${name} PRIVATE quorvel-core)
    set(_seeds ${CMAKE_CURRENT_SOURCE_DIR}/data/cart/fuzz-${name})
    if(QVL_LIBFUZZER)
      set(_corpus ${CMAKE_BINARY_DIR}/fuzz-corpus/${name})
      file(MAKE_DIRECTORY ${_corpus})
      add_test(NAME fuzz.${name}
        COMMAND fuzz-${name} -max_total_time=${QVL_FUZZ_SECONDS} -max_len=65536 ${_corpus} ${_seeds})
    else()
      add_test(NAME fuzz.${name} COMMAND fuzz-${name} --seconds ${QVL_FUZZ_SECONDS} ${_seeds})
    endif()
    set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 300
      ENVIRONMENT "ASAN_OPTIONS=abort_on_error=1:detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1")
  endforeach()
endif()
