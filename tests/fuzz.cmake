# Archive fixtures and fuzz targets for the parsers of outside files.
#
# The archive tests build their LZMA streams with an independent encoder
# (liblzma, Debian package liblzma-dev); without it those tests skip.
pkg_check_modules(LIBLZMA IMPORTED_TARGET liblzma)
if(TARGET quorvel-tests AND LIBLZMA_FOUND)
  target_link_libraries(quorvel-tests PRIVATE PkgConfig::LIBLZMA)
  target_compile_definitions(quorvel-tests PRIVATE QVL_HAVE_LIBLZMA=1)
endif()

# Fuzz targets: the patch appliers (IPS, UPS, BPS), the LZMA decoder, the
# JMA reader and the network play client's message reading, built with AddressSanitizer and UBSan. By default each runs
# under a small driver of our own (tests/fuzz/fuzz_driver.cpp) for a few
# seconds as a ctest test; with QVL_LIBFUZZER (clang) they are libFuzzer
# programs instead:
#   cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQVL_LIBFUZZER=ON
#   build-fuzz/bin/fuzz-jma build-fuzz/fuzz-corpus/jma tests/fuzz/seeds/jma
# Only the fuzzed sources are compiled a second time, so the normal build
# grows by a few files.
option(QVL_FUZZ "Build the fuzz targets and run each briefly as a test" ON)
option(QVL_LIBFUZZER "Build the fuzz targets for libFuzzer (clang only)" OFF)
set(QVL_FUZZ_SECONDS 3 CACHE STRING "Seconds each fuzz target runs as a test")

if(QVL_FUZZ AND NOT QVL_HOST_ONLY AND NOT CMAKE_CROSSCOMPILING)
  set(_qvl_fuzz_dir ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  set(_qvl_fuzz_san -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  if(QVL_LIBFUZZER)
    set(_qvl_fuzz_compile ${_qvl_fuzz_san} -fsanitize=fuzzer-no-link)
    set(_qvl_fuzz_link -fsanitize=fuzzer,address,undefined)
    set(_qvl_fuzz_main)
  else()
    set(_qvl_fuzz_compile ${_qvl_fuzz_san})
    set(_qvl_fuzz_link -fsanitize=address,undefined)
    set(_qvl_fuzz_main ${_qvl_fuzz_dir}/fuzz_driver.cpp)
  endif()

  # The fuzzed code, instrumented; the rest comes from the core library.
  file(GLOB _qvl_fuzz_archive CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/core/cart/archive/*.cpp)
  add_library(qvl-fuzz-parsers OBJECT ${CMAKE_SOURCE_DIR}/core/cart/patch.cpp ${_qvl_fuzz_archive})
  target_link_libraries(qvl-fuzz-parsers PUBLIC quorvel-core quorvel-headless-services)
  target_compile_options(qvl-fuzz-parsers PRIVATE ${_qvl_fuzz_compile})

  # Every target with its seed folder, one line each, for
  # tools/fuzz/campaign.sh.
  set(QVL_FUZZ_MANIFEST ${CMAKE_BINARY_DIR}/fuzz-targets.txt)
  file(WRITE ${QVL_FUZZ_MANIFEST} "")

  # One fuzz program from fuzz/fuzz_<name>.cpp and the objects given after
  # the seed folder, run for QVL_FUZZ_SECONDS as test fuzz.<name>.
  function(qvl_add_fuzz_target name seeds)
    file(APPEND ${QVL_FUZZ_MANIFEST} "${name} ${seeds}\n")
    add_executable(fuzz-${name} ${_qvl_fuzz_dir}/fuzz_${name}.cpp ${_qvl_fuzz_dir}/fuzz_alloc.cpp
      ${_qvl_fuzz_main} ${ARGN})
    target_compile_options(fuzz-${name} PRIVATE ${_qvl_fuzz_compile})
    target_link_options(fuzz-${name} PRIVATE ${_qvl_fuzz_link})
    target_link_libraries(fuzz-${name} PRIVATE quorvel-core quorvel-headless-services)
    if(QVL_LIBFUZZER)
      set(_corpus ${CMAKE_BINARY_DIR}/fuzz-corpus/${name})
      file(MAKE_DIRECTORY ${_corpus})
      add_test(NAME fuzz.${name}
        COMMAND fuzz-${name} -max_total_time=${QVL_FUZZ_SECONDS} -max_len=65536 ${_corpus} ${seeds})
    else()
      add_test(NAME fuzz.${name} COMMAND fuzz-${name} --seconds ${QVL_FUZZ_SECONDS} ${seeds})
    endif()
    set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 300
      ENVIRONMENT "ASAN_OPTIONS=abort_on_error=1:detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1")
  endfunction()

  # The network play client's reading of server messages.
  qvl_add_fuzz_target(netplay ${_qvl_fuzz_dir}/seeds/netplay ${CMAKE_SOURCE_DIR}/netplay/client.cpp
    ${CMAKE_SOURCE_DIR}/netplay/protocol.cpp ${CMAKE_SOURCE_DIR}/netplay/host_link.cpp)
  # The network play server's reading of client messages.
  qvl_add_fuzz_target(netserver ${_qvl_fuzz_dir}/seeds/netserver ${CMAKE_SOURCE_DIR}/netplay/server.cpp
    ${CMAKE_SOURCE_DIR}/netplay/protocol.cpp ${CMAKE_SOURCE_DIR}/netplay/host_link.cpp)

  foreach(name ips ups bps lzma jma)
    qvl_add_fuzz_target(${name} ${_qvl_fuzz_dir}/seeds/${name} $<TARGET_OBJECTS:qvl-fuzz-parsers>)
  endforeach()

  # The freeze-state and movie readers (the state folder's own sources, the
  # cheat files aside), run on the demo ROM.
  file(GLOB _qvl_fuzz_state CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/core/state/*.cpp)
  list(FILTER _qvl_fuzz_state EXCLUDE REGEX "/cheat[^/]*$")
  add_library(qvl-fuzz-state OBJECT ${_qvl_fuzz_state})
  target_link_libraries(qvl-fuzz-state PUBLIC quorvel-core)
  target_compile_options(qvl-fuzz-state PRIVATE ${_qvl_fuzz_compile})
  foreach(name freeze movie)
    qvl_add_fuzz_target(${name} ${_qvl_fuzz_dir}/seeds/${name} $<TARGET_OBJECTS:qvl-fuzz-state>)
    target_compile_definitions(fuzz-${name} PRIVATE QVL_ROM_DIR="${QVL_ROM_DIR}")
    if(TARGET test-roms)
      add_dependencies(fuzz-${name} test-roms)
    endif()
  endforeach()
endif()
