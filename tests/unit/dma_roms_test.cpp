// Test ROMs of general DMA and HDMA, checked through the memories they fill.
#include <gtest/gtest.h>
#include "core/ppu.h"
#include "rom_harness.h"

namespace {
uint8_t TableByte(int i) { return uint8_t((i * 37 + 11) & 0xFF); }
uint16_t TableWord(int k) { return uint16_t(TableByte(2 * k) | (TableByte(2 * k + 1) << 8)); }
uint16_t VramWord(const RomRun &run, int w) { return uint16_t(run.vram[2 * w] | (run.vram[2 * w + 1] << 8)); }
}  // namespace

TEST(DmaRoms, EveryPortKind) {
  RomRun run = RunRom(RomPath("dma_ports"), 3);
  ASSERT_TRUE(run.loaded);
  ASSERT_EQ(run.Verdict(), "PASS") << run.Describe();

  for (int k = 0; k < 128; k++) ASSERT_EQ(VramWord(run, 0x1000 + k), TableWord(k)) << k;
  for (int k = 0; k < 4; k++) EXPECT_EQ(VramWord(run, 0x2000 + 32 * k), TableWord(k)) << "step 32, " << k;
  EXPECT_EQ(VramWord(run, 0x2001), 0);
  for (int k = 0; k < 8; k++) EXPECT_EQ(VramWord(run, 0x3000 + 8 * k), TableWord(k)) << "remapped, " << k;
  EXPECT_EQ(VramWord(run, 0x3001), 0);

  for (int c = 0; c < 256; c++) ASSERT_EQ(PpuState.CGDATA[c], TableWord(c) & 0x7FFF) << c;
  for (int i = 0; i < 544; i++) ASSERT_EQ(PpuState.OAMData[i], TableByte(i)) << i;
  for (int i = 0; i < 300; i++) ASSERT_EQ(run.wram[0x4000 + i], TableByte(i)) << i;

  // Work RAM to its own port: no byte lands, the port keeps its address and
  // the A address moves on by the count.
  for (int i = 1; i < 16; i++) EXPECT_EQ(run.wram[0x5000 + i], 0x55) << i;  // the power-on fill
  EXPECT_EQ(run.wram[0x5000], 0xAB);
  EXPECT_EQ(run.Word(0), 0x4010);

  // Reading colour memory back: bit 7 of each high byte is the open bus of
  // the second picture chip, the low byte read just before.
  for (int c = 0; c < 256; c++) {
    uint16_t colour = TableWord(c) & 0x7FFF;
    ASSERT_EQ(run.wram[0x6000 + 2 * c], uint8_t(colour)) << c;
    ASSERT_EQ(run.wram[0x6001 + 2 * c], uint8_t((colour & 0x80) | (colour >> 8))) << c;
  }
}

TEST(DmaRoms, HdmaTablesLineByLine) {
  RomRun run = RunRom(RomPath("hdma_lines"), 8);
  ASSERT_TRUE(run.loaded);
  ASSERT_EQ(run.Verdict(), "PASS") << run.Describe();
  // Work RAM holds its power-on fill 0x55 after the bytes sent.
  const uint8_t direct[] = {0x11, 0x21, 0x22, 0x31, 0x55};
  const uint8_t indirect[] = {0xA1, 0xA2, 0xA3, 0xB1, 0x55};
  const uint8_t twoChannels[] = {0xC1, 0xD1, 0x55};
  EXPECT_EQ(0, memcmp(&run.wram[0x2000], direct, sizeof direct));
  EXPECT_EQ(0, memcmp(&run.wram[0x3000], indirect, sizeof indirect));
  EXPECT_EQ(0, memcmp(&run.wram[0x3800], twoChannels, sizeof twoChannels));
}

TEST(DmaRoms, BenchLoadMovesItsBytesEveryFrame) {
  RomRun run = RunRom(RomPath("dma_bench"), 5);
  ASSERT_TRUE(run.loaded);
  ASSERT_EQ(run.Verdict(), "PASS") << run.Describe();
  const SPpuTraceCounters before = PpuTraceCounters;
  QvlRunFrame();
  EXPECT_EQ(PpuTraceCounters.DmaBytes - before.DmaBytes, 4096u + 512u + 544u);
  EXPECT_EQ(PpuTraceCounters.HdmaBytes - before.HdmaBytes, 4u * 4u * 224u);
  EXPECT_EQ(PpuTraceCounters.Nmis - before.Nmis, 1u);
  // The last line's scroll words reached the registers.
  EXPECT_EQ(PpuState.BG[0].HOffset & 0xFF, (96 * 4 * 3) & 0xFF);
}
