# Single-instruction vectors through quorvel-cputest, with the per-mode tables
# as the core selects them and again with the mode-testing table only.
if(TARGET quorvel-cputest)
  file(GLOB QVL_CPU_VECTORS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/data/cpu/*.json)
  add_test(NAME cputest.vectors COMMAND quorvel-cputest ${QVL_CPU_VECTORS})
  add_test(NAME cputest.vectors_mode_testing COMMAND quorvel-cputest --mode-testing ${QVL_CPU_VECTORS})

  # A file with a wrong expectation fails, names the case and the field, and
  # reports the cycle difference apart from the failures.
  set(QVL_CPU_MISMATCH ${CMAKE_CURRENT_SOURCE_DIR}/data/cpu/mismatch/wrong_expectations.json)
  add_test(NAME cputest.mismatch_exits_nonzero COMMAND quorvel-cputest ${QVL_CPU_MISMATCH})
  set_tests_properties(cputest.mismatch_exits_nonzero PROPERTIES WILL_FAIL TRUE)
  add_test(NAME cputest.mismatch_report COMMAND quorvel-cputest ${QVL_CPU_MISMATCH})
  set_tests_properties(cputest.mismatch_report PROPERTIES PASS_REGULAR_EXPRESSION
    "wrong expected accumulator: a = \\$12, expected \\$13.*1 cases with a different cycle count.*\n1 passed, 1 failed\n")
  add_test(NAME cputest.missing_file COMMAND quorvel-cputest ${CMAKE_CURRENT_SOURCE_DIR}/data/cpu/no-such-file.json)
  set_tests_properties(cputest.missing_file PROPERTIES WILL_FAIL TRUE)
endif()
