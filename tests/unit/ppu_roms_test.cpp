// Test ROMs of the picture processor: its CPU data ports, the counter latch
// and the forced blank of power-on.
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

// A program that never writes INIDISP keeps the screen blanked past the
// first V-blank: a VRAM DMA in frame 2's active display lands.
TEST(PpuRoms, NoInidispWriteKeepsVramOpenInFrameTwo) {
  RomRun run = RunRom(RomPath("ppu_blank_vram"), 3);
  ASSERT_TRUE(run.loaded);
  ASSERT_EQ(run.Verdict(), "PASS") << run.Describe();
  EXPECT_EQ(run.vram[0x2000], 0x11);
  EXPECT_EQ(run.vram[0x200F], 0x0F);
}

// A first INIDISP write of $0F on line 100 of frame 1 shows the picture
// from that line on, not from the next V-blank.
TEST(PpuRoms, FirstInidispWriteMidFrameShowsFromThatLine) {
  std::vector<uint16_t> first;
  RomRun run = RunRom(RomPath("ppu_blank_first_write"), 2, [&](int n) {
    if (n == 1) first.assign(GraphicsState.MainColourBuffer, GraphicsState.MainColourBuffer + 224 * 512);
  });
  ASSERT_TRUE(run.loaded);
  ASSERT_EQ(run.Verdict(), "PASS") << run.Describe();
  const int v = run.wram[2] | (run.wram[3] << 8);  // the line just after the write
  ASSERT_GE(v, 100);
  ASSERT_LE(v, 101);
  // Row r shows line r + 1.
  for (int y = 0; y < 98; y++) ASSERT_EQ(first[y * 512 + 128], 0) << "row " << y;
  for (int y = 101; y < 224; y++) ASSERT_EQ(first[y * 512 + 128], 0xFFFF) << "row " << y;
  const uint16_t *now = GraphicsState.MainColourBuffer;
  for (int y = 0; y < 224; y++) ASSERT_EQ(now[y * 512 + 128], 0xFFFF) << "frame 2, row " << y;
}
