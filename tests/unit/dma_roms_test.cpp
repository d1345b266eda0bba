// Test ROMs of general DMA and HDMA, checked through the memories they fill.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "core/ppu/ppu.h"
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

namespace {
std::string HeadlessCommand(const std::string &args) {
  std::string runner = QVL_TOOL_RUNNER;
  return (runner.empty() ? "" : runner + " ") + std::string(QVL_TOOLS_DIR) + "/quorvel-headless " + args;
}
std::vector<uint8_t> ReadAll(const std::string &path) {
  std::vector<uint8_t> bytes;
  if (FILE *f = fopen(path.c_str(), "rb")) {
    int c;
    while ((c = fgetc(f)) != EOF) bytes.push_back(uint8_t(c));
    fclose(f);
  }
  return bytes;
}
uint8_t BenchSource(int i) { return uint8_t((i * 13 + 7) & 0xFF); }
}  // namespace

// The headless tool's memory dumps and its per-frame trace.
TEST(DmaRoms, HeadlessDumpsAndFrameTrace) {
  const std::string dir = ::testing::TempDir();
  const std::string vram = dir + "/bench.vram", cgram = dir + "/bench.cgram", oam = dir + "/bench.oam",
                    trace = dir + "/bench.trace";
  const std::string cmd = HeadlessCommand(RomPath("dma_bench") + " --frames 3 --trace-frames --vram " + vram +
                                          " --cgram " + cgram + " --oam " + oam + " > " + trace);
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

  std::vector<uint8_t> v = ReadAll(vram), c = ReadAll(cgram), o = ReadAll(oam);
  ASSERT_EQ(v.size(), 0x10000u);
  ASSERT_EQ(c.size(), 512u);
  ASSERT_EQ(o.size(), 544u);
  for (int i = 0; i < 4096; i++) ASSERT_EQ(v[i], BenchSource(i)) << i;
  for (int k = 0; k < 256; k++) {  // little-endian words, bit 15 clear
    ASSERT_EQ(c[2 * k], BenchSource(2 * k)) << k;
    ASSERT_EQ(c[2 * k + 1], BenchSource(2 * k + 1) & 0x7F) << k;
  }
  for (int i = 0; i < 544; i++) ASSERT_EQ(o[i], BenchSource(i)) << i;

  // The first frame sets up (NMI on at its V-blank); from the second on each
  // frame has its full load.
  std::vector<uint8_t> t = ReadAll(trace);
  std::string text(t.begin(), t.end());
  EXPECT_NE(text.find("\nframe 1 nmi 1 irq 0 dma 0 "), std::string::npos) << text;  // after the load report
  EXPECT_NE(text.find("frame 2 nmi 1 irq 0 dma 5152 hdma 3584\n"), std::string::npos) << text;
  EXPECT_NE(text.find("frame 3 nmi 1 irq 0 dma 5152 hdma 3584\n"), std::string::npos) << text;
}

// HDMA's frame set-up takes its channel from a $420B write: a pending
// transfer there never runs, a running one stops at line 0.
TEST(DmaRoms, HdmaTakesItsChannelFromAGeneralTransfer) {
  RomRun run = RunRom(RomPath("dma_hdma_channel"), 6);
  ASSERT_TRUE(run.loaded);
  ASSERT_EQ(run.Verdict(), "PASS") << run.Describe();
  EXPECT_EQ(run.Word(2), 16);  // channel 1's count: untouched
  EXPECT_GT(run.wram[4], 4);   // the write returned after channel 0 ran past line 0
  // The lone transfer stopped at line 0: what it moved and what it left make 4000.
  EXPECT_EQ(run.Word(6) - 0x8000 + run.Word(8), 4000);
  EXPECT_GT(run.Word(8), 0);
  EXPECT_LT(run.wram[0x0A], 4);
}

// A one-byte general DMA takes 32 or 40 clocks by the phase of the 8-clock
// DMA clock: the H counter latched around it moves 50 or 52 dots; a line's
// HDMA of one byte the same, around 17 NOPs: 98 or 100.
TEST(DmaRoms, TransfersFollowTheDmaClock) {
  RomRun run = RunRom(RomPath("dma_clock"), 10);
  ASSERT_TRUE(run.loaded);
  ASSERT_EQ(run.Verdict(), "PASS") << run.Describe();
  for (int k = 0; k < 24; k++) EXPECT_EQ(run.wram[k], (k & 1) ? 52 : 50) << "run " << k;
  EXPECT_EQ(run.wram[0x20], 12);
  EXPECT_EQ(run.wram[0x21], 12);
  for (int k = 0; k < 24; k++) {
    const int d = run.wram[0x40 + k];
    EXPECT_TRUE(d == 98 || d == 100) << "HDMA run " << k << ": " << d;
  }
  EXPECT_EQ(run.wram[0x60] + run.wram[0x61], 24);
  EXPECT_GT(run.wram[0x60], 0);
  EXPECT_GT(run.wram[0x61], 0);
}
