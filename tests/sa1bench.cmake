# quorvel-sa1bench: usage errors, and one short measurement under callgrind
# whose figures must be counts (the halted SA-1's step costs a few host
# instructions, never fewer than none).
if(TARGET quorvel-sa1bench)
  add_test(NAME sa1bench.usage COMMAND quorvel-sa1bench)
  set_tests_properties(sa1bench.usage PROPERTIES WILL_FAIL TRUE)
  add_test(NAME sa1bench.bad_frames COMMAND quorvel-sa1bench x.sfc --frames 0)
  set_tests_properties(sa1bench.bad_frames PROPERTIES PASS_REGULAR_EXPRESSION "usage: quorvel-sa1bench ROM")
  find_program(QVL_VALGRIND valgrind)
  # (valgrind cannot run a sanitizer build)
  if(QVL_VALGRIND AND NOT CMAKE_CROSSCOMPILING AND NOT QVL_SANITIZE)
    add_test(NAME sa1bench.halted_figure COMMAND quorvel-sa1bench ${QVL_ROM_DIR}/sa1_bench.sfc --frames 1)
    set_tests_properties(sa1bench.halted_figure PROPERTIES TIMEOUT 300 PASS_REGULAR_EXPRESSION
      "host instructions per emulated frame \\(1 frames\\)\nhalted SA-1: [0-9]+\\.[0-9] host instructions per main-processor instruction")
  endif()
endif()
