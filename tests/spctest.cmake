# Sound-CPU step vectors through quorvel-spctest.
if(TARGET quorvel-spctest)
  file(GLOB QVL_SPC700_VECTORS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/data/spc700/*.json)
  add_test(NAME spctest-vectors COMMAND quorvel-spctest ${QVL_SPC700_VECTORS})
  set_tests_properties(spctest-vectors PROPERTIES PASS_REGULAR_EXPRESSION "\n[1-9][0-9]* passed, 0 failed\n")

  # A wrong expectation must fail the run and name the first difference.
  set(QVL_SPC700_BAD ${CMAKE_CURRENT_BINARY_DIR}/spc700-bad.json)
  file(WRITE ${QVL_SPC700_BAD} "[{\"name\": \"e8 wrong\", \"initial\": {\"pc\": 512, \"a\": 0, \"x\": 0, \"y\": 0, \"sp\": 239, \"psw\": 0, \"ram\": [[512, 232], [513, 5]]}, \"final\": {\"pc\": 514, \"a\": 6, \"x\": 0, \"y\": 0, \"sp\": 239, \"psw\": 0, \"ram\": []}, \"cycles\": [[512, 232, \"read\"], [513, 5, \"read\"]]},\n {\"name\": \"e8 right\", \"initial\": {\"pc\": 512, \"a\": 0, \"x\": 0, \"y\": 0, \"sp\": 239, \"psw\": 0, \"ram\": [[512, 232], [513, 5]]}, \"final\": {\"pc\": 514, \"a\": 5, \"x\": 0, \"y\": 0, \"sp\": 239, \"psw\": 0, \"ram\": [[512, 232]]}, \"cycles\": [[512, 232, \"read\"], [513, 5, \"read\"], [null, null, \"wait\"]]}]\n")
  add_test(NAME spctest-reports-failures COMMAND quorvel-spctest ${QVL_SPC700_BAD})
  set_tests_properties(spctest-reports-failures PROPERTIES WILL_FAIL TRUE)
  add_test(NAME spctest-failure-text COMMAND quorvel-spctest ${QVL_SPC700_BAD})
  set_tests_properties(spctest-failure-text PROPERTIES
    PASS_REGULAR_EXPRESSION "FAIL e8 wrong: a: expected \\$06, got \\$05.*FAIL e8 right: cycles: expected 3, got 2.*0 passed, 2 failed")
endif()
