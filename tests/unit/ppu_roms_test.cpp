// Test ROM of the picture processor's CPU data ports and counter latch.
#include <gtest/gtest.h>
#include "rom_harness.h"

TEST(PpuRoms, DataPortsAndCounterLatch) {
  RomRun run = RunRom(RomPath("ppu_ports"), 3);
  ASSERT_TRUE(run.loaded);
  ASSERT_EQ(run.Verdict(), "PASS") << run.Describe();
  const uint8_t *r = run.wram.data();

  const uint8_t oam[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  EXPECT_EQ(0, memcmp(r, oam, 8));
  EXPECT_EQ(r[0x08], 0xA5);
  EXPECT_EQ(r[0x09], 0x5A);
  EXPECT_EQ(r[0x0A], 0xC3) << "words $110-$11F alias $100-$10F";

  // Bit 7 of a high byte is the second chip's open bus: the low byte before.
  const uint8_t colours[4] = {0xFF, 0xFF, 0x34, 0x12};
  EXPECT_EQ(0, memcmp(r + 0x10, colours, 4));

  const uint16_t words[10] = {0x0001, 0x0002, 0x0003, 0xBBAA, 0xDDCC, 0x1211, 0x1413, 0x2221, 0x2423, 0x3231};
  const uint16_t at[10] = {0x1000, 0x1001, 0x1002, 0x2000, 0x2001, 0x3000, 0x3020, 0x3100, 0x3180, 0x3408};
  for (int k = 0; k < 10; k++) {
    EXPECT_EQ(run.Word(0x20 + 2 * k), words[k]) << "read back, word " << std::hex << at[k];
    EXPECT_EQ(run.vram[2 * at[k]] | (run.vram[2 * at[k] + 1] << 8), words[k]) << "VRAM word " << std::hex << at[k];
  }
  EXPECT_EQ(run.vram[2 * 0x3401], 0) << "the remapped write did not land unmapped";

  EXPECT_TRUE(r[0x40] & 0x40) << "latched";
  EXPECT_FALSE(r[0x41] & 0x40) << "the flag clears on read";
  const int h = r[0x42] | (r[0x43] << 8), v = r[0x44] | (r[0x45] << 8);
  EXPECT_LE(h, 339);
  EXPECT_GE(v, 225);
  EXPECT_LE(v, 226);
}
