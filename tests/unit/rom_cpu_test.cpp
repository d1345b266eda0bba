// Processor test ROMs run through the whole core.
#include <gtest/gtest.h>

#include "rom_harness.h"

namespace {

TEST(RomCpu, SelfTestPasses) {
  RomRun run = RunRom(RomPath("cpu_selftest"), 5);
  ASSERT_TRUE(run.loaded);
  EXPECT_EQ(run.Verdict(), "PASS") << run.Describe();
  EXPECT_EQ(run.Word(0), 56) << "the last check of the ROM was reached";
}

// Absolute words crossing banks, (dp,X) and the 65C816's own stack
// instructions in emulation mode, checked byte by byte by the ROM.
TEST(RomCpu, AddressingRulesOfTheHardware) {
  RomRun run = RunRom(RomPath("cpu_addressing"), 5);
  ASSERT_TRUE(run.loaded);
  EXPECT_EQ(run.Verdict(), "PASS") << run.Describe();
  EXPECT_EQ(run.Word(2), 23) << "the last check of the ROM was reached";
  EXPECT_EQ(run.wram[0], 0x99) << "no word wrapped within bank $7E";
}

// Two runs from a full reset end in the same state, byte for byte.
TEST(RomCpu, RunsAreDeterministic) {
  RomRun first = RunRom(RomPath("cpu_bench"), 50);
  RomRun second = RunRom(RomPath("cpu_bench"), 50);
  ASSERT_TRUE(first.loaded && second.loaded);
  EXPECT_EQ(first.wram, second.wram);
  EXPECT_EQ(first.Word(2), 49) << "one NMI per frame after the first";
  EXPECT_GT(first.Word(0), 0) << "the workload made progress";
}

}  // namespace
