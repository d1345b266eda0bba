// Runs the hand-written processor vectors of tests/data/cpu on a processor
// given by its register file and two steps: load a case's registers, run
// one instruction (packing the status). Shared by the main processor's and
// the SA-1's instances of the core.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cpu/cpu.h"
#include "tools/cputest/vectors.h"

namespace qvltest {

// Every case the filter accepts, over ram (16 MB, cleared per case); the
// number of cases that differ from their final state. label names the run.
inline int RunCpuVectorFiles(std::vector<uint8_t> &ram, const SCpuRegisters &r,
                             const std::function<void(const FlatRegisters &)> &load,
                             const std::function<void()> &step, const std::function<bool(const Case &)> &accept,
                             const char *label) {
  std::vector<std::string> files;
  for (const auto &entry : std::filesystem::directory_iterator(QVL_TEST_DATA_DIR "/cpu"))
    if (entry.path().extension() == ".json") files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  int failures = 0, cases = 0;
  std::string text;
  Case c;
  for (const std::string &path : files) {
    EXPECT_TRUE(ReadWholeFile(path.c_str(), text)) << path;
    Reader in(text.data(), text.data() + text.size());
    in.Expect('[');
    if (in.Take(']')) continue;
    do {
      if (!ReadCase(in, c)) break;
      if (!accept(c)) continue;
      cases++;
      std::fill(ram.begin(), ram.end(), 0);
      for (const auto &m : c.initial.ram) ram[m.first] = m.second;
      load(c.initial.reg);
      step();
      const FlatRegisters &w = c.final.reg;
      bool same = r.PCw == (w.pc & 0xFFFF) && r.PB == (w.pbr & 0xFF) && (r.P.H & 1) == (w.e & 1) &&
                  r.P.L == (w.p & 0xFF) && r.A.W == (w.a & 0xFFFF) && r.X.W == (w.x & 0xFFFF) &&
                  r.Y.W == (w.y & 0xFFFF) && r.S.W == (w.s & 0xFFFF) && r.D.W == (w.d & 0xFFFF) &&
                  r.DB == (w.dbr & 0xFF);
      for (const auto &m : c.final.ram) same = same && ram[m.first] == m.second;
      if (!same) {
        failures++;
        ADD_FAILURE() << path << ": " << c.name << label;
      }
    } while (!in.failed() && in.Take(','));
    EXPECT_FALSE(in.failed()) << path << ": " << in.error();
  }
  EXPECT_GT(cases, 100);
  return failures;
}

}  // namespace qvltest
