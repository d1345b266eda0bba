// What a call prints on standard output (stdio flushed first).
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

inline std::string Captured(const std::function<void()> &fn) {
  testing::internal::CaptureStdout();
  fn();
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}
