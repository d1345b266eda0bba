# quorvel-sa1bench: usage errors only (measurements run under callgrind and
# are the benchmark's own business, not a test's).
if(TARGET quorvel-sa1bench)
  add_test(NAME sa1bench.usage COMMAND quorvel-sa1bench)
  set_tests_properties(sa1bench.usage PROPERTIES WILL_FAIL TRUE)
  add_test(NAME sa1bench.bad_frames COMMAND quorvel-sa1bench x.sfc --frames 0)
  set_tests_properties(sa1bench.bad_frames PROPERTIES PASS_REGULAR_EXPRESSION "usage: quorvel-sa1bench ROM")
endif()
