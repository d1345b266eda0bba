# quorvel-scalerbench: usage errors, and one scaler measured under callgrind
# (its counts per frame are printed beside the times).
if(TARGET quorvel-scalerbench)
  add_test(NAME scalerbench.usage COMMAND quorvel-scalerbench --only nosuch)
  set_tests_properties(scalerbench.usage PROPERTIES PASS_REGULAR_EXPRESSION "no scaler named \"nosuch\"\nusage: quorvel-scalerbench")
  find_program(QVL_VALGRIND valgrind)
  # (valgrind cannot run a sanitizer build)
  if(QVL_VALGRIND AND NOT CMAKE_CROSSCOMPILING AND NOT QVL_SANITIZE)
    add_test(NAME scalerbench.callgrind COMMAND quorvel-scalerbench 2 --callgrind --only hq2x)
    set_tests_properties(scalerbench.callgrind PROPERTIES TIMEOUT 300 PASS_REGULAR_EXPRESSION
      "512x448 \\(M\\)\nhq2x +[0-9]+\\.[0-9]+ +[0-9]+\\.[0-9]+ +[0-9]+\\.[0-9][0-9] +[0-9]+\\.[0-9][0-9]\n")
  endif()
endif()
