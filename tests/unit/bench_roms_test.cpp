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

namespace {

uint16_t Rgb(int r, int g, int b) { return uint16_t(r << 11 | g << 6 | b | (g & 0x10) << 1); }

// bench_window_hdma: every line takes its own window edges and its own colour
// math settings from the two HDMA channels, in the same frame. Each 8x8 cell
// of the busy scene shows one layer; the sprites (white) cover the lower part.
TEST(BenchRoms, WindowHdmaTakesEachLinesWindowAndMath) {
  RomRun run = RunRom(RomPath("bench_window_hdma"), 6);
  ASSERT_TRUE(run.loaded);
  ASSERT_EQ(run.Verdict(), "PASS") << run.Describe();
  const SGraphicsState &g = GraphicsState;
  ASSERT_NE(g.MainColourBuffer, nullptr);
  ASSERT_EQ(PpuInternalState.RenderedWidth, 256u);
  const uint16_t layer[4] = {Rgb(8, 0, 0), Rgb(0, 8, 0), Rgb(0, 0, 8), Rgb(8, 8, 0)};
  size_t inside = 0, white = 0;
  for (int y = 0; y < 224; y++) {
    const int dy = y - 112, r2 = 96 * 96 - dy * dy;
    int h = 0;
    while ((h + 1) * (h + 1) <= r2) h++;
    const int left = r2 < 0 ? 255 : 128 - h, right = r2 < 0 ? 0 : 127 + h;
    const bool evenGroup = (y / 8) % 2 == 0;
    for (int x = 0; x < 256; x++) {
      const uint16_t got = g.MainColourBuffer[y * g.FrameStridePixels + x];
      if (got == 0xFFFF && y >= 110) {
        white++;
        continue;
      }
      const bool in = x >= left && x <= right;
      const bool math = evenGroup ? in : !in;
      const int l = (4 - (x / 8 + (y + 1) / 8) % 4) % 4;
      uint16_t want = layer[l];
      if (l == 1 && in) want = math && evenGroup ? Rgb(12, 12, 12) : 0;  // the backdrop
      if (l == 0 && math) want = evenGroup ? Rgb(20, 12, 12) : 0;
      inside += in;
      ASSERT_EQ(got, want) << x << "," << y << " window " << left << "-" << right;
    }
  }
  EXPECT_GT(inside, 20000u);
  EXPECT_GT(white, 16u * 16u * 10u);
}

// bench_hires_colormath: 512 pixels wide; over window 2 (no sub-screen layer)
// the sub-screen pixels are the fixed colour of their tile row added to
// the black backdrop, a new one every 8 lines; over window 1 the main pixels
// are BG1's colours unmixed.
TEST(BenchRoms, HiresColourMathShowsAFixedColourPerTileRow) {
  RomRun run = RunRom(RomPath("bench_hires_colormath"), 10);
  ASSERT_TRUE(run.loaded);
  ASSERT_EQ(run.Verdict(), "PASS") << run.Describe();
  const SGraphicsState &g = GraphicsState;
  ASSERT_NE(g.MainColourBuffer, nullptr);
  ASSERT_EQ(PpuInternalState.RenderedWidth, 512u);
  std::set<uint16_t> palette;
  for (int n = 0; n < 256; n++) {
    const int bgr = n * 0x83;
    palette.insert(Rgb(bgr & 31, (bgr >> 5) & 31, (bgr >> 10) & 31));
  }
  int phase = -1;
  for (int y = 0; y < 224; y++) {
    const uint16_t *line = g.MainColourBuffer + y * g.FrameStridePixels;
    const uint16_t fixed = line[2 * 161];
    for (int x = 161; x <= 223; x++) ASSERT_EQ(line[2 * x], fixed) << x << "," << y;
    int row = -1;
    for (int k = 0; k < 28; k++)
      if (fixed == Rgb((k * 3) % 32, (k * 3) % 32, (k * 7 + 3) % 32)) row = k;
    ASSERT_GE(row, 0) << "line " << y;
    if (phase < 0) phase = 8 * row - y;
    ASSERT_EQ(row, (y + phase) / 8) << "line " << y;
    for (int x = 65; x < 127; x++) ASSERT_EQ(palette.count(line[2 * x + 1]), 1u) << x << "," << y;
  }
}

}  // namespace
