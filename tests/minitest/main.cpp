/*
 * Runs the registered tests in turn, prints a result for each and returns 1 if one or more failed.
 */
#include <gtest/gtest.h>

int main() {
  int failed = 0;
  for (const auto &c : minitest::Registry()) {
    minitest::CurrentFailed() = false;
    c.fn();
    printf("[%s] %s.%s\n", minitest::CurrentFailed() ? "FAILED" : "  OK  ", c.suite, c.name);
    if (minitest::CurrentFailed()) failed++;
  }
  printf("%zu tests, %d failed\n", minitest::Registry().size(), failed);
  return failed ? 1 : 0;
}
