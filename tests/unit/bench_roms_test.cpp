// The bench ROMs that framebench measures: each must be in its steady state
// well before the frames the measurement skips, and show what it claims.
#include <gtest/gtest.h>
#include <set>
#include "ppu/ppu.h"
#include "rom_harness.h"

namespace {

// m7_bench fills its plane by DMA: up and running within a few frames, with
// the map and texels its loop used to compute.
TEST(BenchRoms, M7BenchStartsUpInAFewFramesWithItsPlane) {
  RomRun run = RunRom(RomPath("m7_bench"), 8);
  ASSERT_TRUE(run.loaded);
  ASSERT_EQ(run.Verdict(), "PASS") << run.Describe();
  EXPECT_GE(run.Word(0), 4) << "frames shown";
  for (int i = 0; i < 16384; i++) {
    ASSERT_EQ(run.vram[2 * i], (i ^ (i >> 7)) & 63) << "map word " << i;
    const int texel = (((i >> 3) & 7) + ((i >> 4) & 0xFC) + (i & 7) + 1) & 0xFF;
    ASSERT_EQ(run.vram[2 * i + 1], texel) << "texel word " << i;
  }
}

// bench_text_idle: text on the backdrop, then only the NMI runs.
TEST(BenchRoms, TextIdleShowsItsTextAndCountsFrames) {
  RomRun run = RunRom(RomPath("bench_text_idle"), 30);
  ASSERT_TRUE(run.loaded);
  ASSERT_EQ(run.Verdict(), "PASS") << run.Describe();
  EXPECT_GE(run.Word(0), 27) << "frames shown";
  EXPECT_LE(run.Word(0), 30) << "frames shown";

  const SGraphicsState &g = GraphicsState;
  ASSERT_NE(g.MainColourBuffer, nullptr);
  std::set<uint16_t> colours;
  size_t white = 0;
  for (uint32_t y = 0; y < 224; y++)
    for (uint32_t x = 0; x < 256; x++) {
      const uint16_t c = g.MainColourBuffer[y * g.FrameStridePixels + x];
      colours.insert(c);
      if (c == 0xFFFF) white++;
    }
  EXPECT_EQ(colours.size(), 2u) << "text and backdrop only";
  // 14 visible text rows of 16 glyphs, a few hundred lit pixels each.
  EXPECT_GT(white, 14u * 16u * 10u);
  // The second text row's first glyph (I, top row $7E) at column 64: drawn
  // line 15 shows background line 16.
  const uint16_t *line = g.MainColourBuffer + 15 * g.FrameStridePixels;
  EXPECT_EQ(line[64], line[0]);
  for (int x = 65; x <= 70; x++) EXPECT_EQ(line[x], 0xFFFF) << x;
  EXPECT_EQ(line[71], line[0]);
}

}  // namespace
