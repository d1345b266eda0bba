// The SA-1 test ROM on the whole machine: both processors run their halves
// of tests/roms/sa1_selftest.s.
#include <gtest/gtest.h>

#include "chips/sa1.h"
#include "rom_harness.h"
#include "settings.h"

TEST(SA1Rom, BothProcessorsRunTheirHalves) {
  RomRun run = RunRom(RomPath("sa1_selftest"), 20);
  ASSERT_TRUE(run.loaded);
  EXPECT_TRUE(EmulatorSettings.HasSA1);
  ASSERT_EQ(run.Verdict(), "PASS") << run.Describe();
  auto value40 = [&run](int at) {
    int64_t v = 0;
    for (int i = 4; i >= 0; i--) v = v << 8 | run.wram[size_t(at + i)];
    return v;
  };
  EXPECT_EQ(value40(0), (int64_t(0x1234) * -0x0567) & 0xFFFFFFFFFFll);
  EXPECT_EQ(value40(10), (int64_t(100) * 200 - 300 * 400 + int64_t(0x7FFF) * 0x7FFF) & 0xFFFFFFFFFFll);
  EXPECT_GE(run.wram[0x40], 1) << "the SA-1 took the main processor's IRQ";
  EXPECT_EQ(run.wram[0x41], 1) << "the main processor took the SA-1's IRQ once";
  for (int i = 0; i < 16; i += 2) {
    EXPECT_EQ(run.vram[size_t(0x2000 + i)], 0x55) << "character conversion type 1, row " << i / 2;
    EXPECT_EQ(run.vram[size_t(0x2001 + i)], 0x33) << "character conversion type 1, row " << i / 2;
  }
  // The SA-1 idles in its loop: it keeps pace with the main processor.
  EXPECT_LT(SA1State.Cycles - 3 * CpuState.Cycles, 100);
  EmulatorSettings.HasSA1 = false;
}
