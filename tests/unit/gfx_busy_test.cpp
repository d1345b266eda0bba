// The busy-scene ROM (four layers, sprites, colour math) run through the
// core, checked against the picture its scene defines; and the headless
// tool's PNG output of it.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "core/ppu/ppu.h"
#include "core/settings.h"
#include "rom_harness.h"

namespace {

uint16_t Rgb(int r, int g, int b) { return uint16_t(r << 11 | g << 6 | b | (g & 0x10) << 1); }

TEST(GfxBusy, PictureMatchesTheScene) {
  EmulatorSettings.Transparency = true;
  EmulatorSettings.MaxSpriteTilesPerLine = 34;
  ASSERT_TRUE(QvlSetupGraphics());
  RomRun run = RunRom(RomPath("gfx_busy"), 8);
  ASSERT_TRUE(run.loaded);
  ASSERT_EQ(run.Verdict(), "PASS") << run.Describe();
  ASSERT_EQ(PpuInternalState.RenderedWidth, 256u);
  const uint16_t layer[4] = {Rgb(8 + 4, 4, 4), Rgb(0, 8, 0), Rgb(0, 0, 8), Rgb(8, 8, 0)};
  const uint16_t *frame = GraphicsState.MainColourBuffer;
  // Above the sprites: line y shows map row (y + 1) / 8.
  for (int y = 0; y < 110; y++)
    for (int x = 0; x < 256; x++) {
      const int cell = (x / 8 + (y + 1) / 8) % 4;
      ASSERT_EQ(frame[y * 512 + x], layer[(4 - cell) % 4]) << x << "," << y;
    }
  int white = 0;
  for (int y = 120; y < 224; y++)
    for (int x = 0; x < 256; x++) white += frame[y * 512 + x] == 0xFFFF;
  EXPECT_GT(white, 16 * 16 * 10);
}

std::string ToolCommand(const std::string &args) {
  std::string runner = QVL_TOOL_RUNNER;
  return (runner.empty() ? "" : runner + " ") + std::string(QVL_TOOLS_DIR) + "/quorvel-headless " + args;
}

// Width and height from a PNG's IHDR chunk (big-endian, after the signature).
bool PngSize(const std::string &path, uint32_t &w, uint32_t &h) {
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return false;
  unsigned char b[24];
  const bool ok = fread(b, 1, 24, f) == 24;
  fclose(f);
  static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (!ok || memcmp(b, sig, 8) != 0 || memcmp(b + 12, "IHDR", 4) != 0) return false;
  w = uint32_t(b[16]) << 24 | uint32_t(b[17]) << 16 | uint32_t(b[18]) << 8 | b[19];
  h = uint32_t(b[20]) << 24 | uint32_t(b[21]) << 16 | uint32_t(b[22]) << 8 | b[23];
  return true;
}

TEST(GfxBusy, HeadlessWritesFramesAsPng) {
  const std::string dir = ::testing::TempDir();
  const std::string last = dir + "/gfx_busy_last.png";
  std::remove(last.c_str());
  std::remove((dir + "/frame-000002.png").c_str());
  const std::string cmd =
      ToolCommand(RomPath("gfx_busy") + " --frames 4 --png " + last + " --png-every 2 " + dir + " > /dev/null");
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(PngSize(last, w, h));
  EXPECT_EQ(w, 256u);
  EXPECT_EQ(h, 224u);
  EXPECT_TRUE(PngSize(dir + "/frame-000002.png", w, h));
  EXPECT_TRUE(PngSize(dir + "/frame-000004.png", w, h));
  EXPECT_FALSE(PngSize(dir + "/frame-000003.png", w, h));
  EXPECT_NE(std::system(ToolCommand(RomPath("gfx_busy") + " --frames 1 --png-every 0 x 2> /dev/null").c_str()), 0);
}

}  // namespace

namespace {

// HDMA rewrites BG1's horizontal scroll for every line: line k is shifted by
// 3 k & 255 (the table's entry k reaches console line k).
TEST(GfxHdmaScroll, EachLineTakesItsOwnScroll) {
  EmulatorSettings.Transparency = true;
  ASSERT_TRUE(QvlSetupGraphics());
  RomRun run = RunRom(RomPath("gfx_hdma_scroll"), 6);
  ASSERT_TRUE(run.loaded);
  ASSERT_EQ(run.Verdict(), "PASS") << run.Describe();
  const uint16_t *frame = GraphicsState.MainColourBuffer;
  for (int y = 0; y < 224; y++)
    for (int x = 0; x < 256; x += 5) {
      const int c = 1 + (((x + 3 * y) & 255) >> 3) % 8;
      ASSERT_EQ(frame[y * 512 + x], Rgb(uint16_t(c * 0x0C63) & 31, (c * 0x0C63 >> 5) & 31, c * 0x0C63 >> 10))
          << x << "," << y;
    }
}

}  // namespace

namespace {

// Mode 7 takes its matrix per line from the line records that HDMA updates.
TEST(GfxMode7Hdma, EachLineTakesItsOwnMatrix) {
  EmulatorSettings.Transparency = true;
  ASSERT_TRUE(QvlSetupGraphics());
  RomRun run = RunRom(RomPath("gfx_mode7_hdma"), 40);
  ASSERT_TRUE(run.loaded);
  ASSERT_EQ(run.Verdict(), "PASS") << run.Describe();
  const uint16_t *frame = GraphicsState.MainColourBuffer;
  for (int y = 0; y < 224; y++)
    for (int x = 0; x < 256; x += 3) {
      const int a = 0x100 + 4 * y;
      const int i = 1 + (((a * x) >> 11) & 127);
      ASSERT_EQ(frame[y * 512 + x], Rgb(i & 31, i >> 5, 0)) << x << "," << y;
    }
}

}  // namespace

namespace {

TEST(GfxWindowMath, WindowHidesBG1AndLimitsHalfMath) {
  EmulatorSettings.Transparency = true;
  ASSERT_TRUE(QvlSetupGraphics());
  RomRun run = RunRom(RomPath("gfx_window_math"), 4);
  ASSERT_TRUE(run.loaded);
  ASSERT_EQ(run.Verdict(), "PASS") << run.Describe();
  const uint16_t a = Rgb(20, 8, 4), mixed = Rgb((2 + 8) / 2, (2 + 16) / 2, (2 + 12) / 2);
  const uint16_t *frame = GraphicsState.MainColourBuffer;
  for (int y = 0; y < 224; y += 11)
    for (int x = 0; x < 256; x++) {
      const bool inside = x >= 64 && x <= 191;
      // Halving keeps green's lowest bit as computed: compare the console colour.
      ASSERT_EQ(frame[y * 512 + x] & 0xFFDF, (inside ? mixed : a) & 0xFFDF) << x << "," << y;
    }
}

}  // namespace

namespace {

TEST(GfxHires, Mode5ShowsEveryHiresPixel) {
  EmulatorSettings.Transparency = true;
  ASSERT_TRUE(QvlSetupGraphics());
  RomRun run = RunRom(RomPath("gfx_hires"), 4);
  ASSERT_TRUE(run.loaded);
  ASSERT_EQ(run.Verdict(), "PASS") << run.Describe();
  ASSERT_EQ(PpuInternalState.RenderedWidth, 512u);
  const uint16_t *frame = GraphicsState.MainColourBuffer;
  for (int y = 0; y < 224; y += 7)
    for (int x = 0; x < 512; x++) {
      const int n = 1 + (x & 15) % 15;
      ASSERT_EQ(frame[y * 512 + x], Rgb(2 * n, 2 * n, 2 * n)) << x << "," << y;
    }
}

}  // namespace

namespace {

// Interlaced hires frames are 448 lines high; the two fields interleave so
// that consecutive output lines show consecutive tile rows.
TEST(GfxInterlace, FieldsInterleaveIntoOneTallFrame) {
  EmulatorSettings.Transparency = true;
  ASSERT_TRUE(QvlSetupGraphics());
  RomRun run = RunRom(RomPath("gfx_interlace"), 8);
  ASSERT_TRUE(run.loaded);
  ASSERT_EQ(run.Verdict(), "PASS") << run.Describe();
  ASSERT_EQ(PpuInternalState.RenderedHeight, 448u);
  const uint16_t *frame = GraphicsState.MainColourBuffer;
  auto rowOf = [&](int line) {
    for (int r = 0; r < 15; r++)
      if (frame[line * 512 + 1] == Rgb(r + 1, r + 1, r + 1)) return r;
    return -1;
  };
  // Source rows repeat every 16 (one 16-high tile row of the map); within a
  // tile row of the frame each output line is one row further.
  const int c = rowOf(0);
  ASSERT_GE(c, 0);
  for (int k = 0; k + c < 14; k++) EXPECT_EQ(rowOf(k), k + c) << k;
  for (int k = 32; k + c < 46; k++) EXPECT_EQ(rowOf(k), k + c - 32) << k;
}

}  // namespace

namespace {

// Backdrop colour, BG1 colour and brightness written by three HDMA channels
// in the same H-blank all take effect on the same row: rows 4g..4g+3 are
// alike, and the two kinds of group alternate from row 0.
TEST(GfxHdmaColourBright, WritesOfOneHBlankLandOnOneRow) {
  EmulatorSettings.Transparency = true;
  ASSERT_TRUE(QvlSetupGraphics());
  RomRun run = RunRom(RomPath("gfx_hdma_colour_bright"), 6);
  ASSERT_TRUE(run.loaded);
  ASSERT_EQ(run.Verdict(), "PASS") << run.Describe();
  const uint16_t *frame = GraphicsState.MainColourBuffer;
  const uint16_t bg[2] = {frame[0], frame[4 * 512]}, backdrop[2] = {frame[200], frame[4 * 512 + 200]};
  ASSERT_NE(bg[0], bg[1]);
  ASSERT_NE(backdrop[0], backdrop[1]);
  for (int y = 0; y < 224; y++) {
    const int g = (y / 4) % 2;
    ASSERT_EQ(frame[y * 512 + 10], bg[g]) << "row " << y;
    ASSERT_EQ(frame[y * 512 + 200], backdrop[g]) << "row " << y;
  }
}

// Master brightness b scales each component c to c * (b + 1) / 16, the
// hardware's multiplier; brightness 0 is black. Band k of 14 rows is shown at
// brightness k: BG1 on the left, the backdrop on the right.
TEST(GfxBrightnessSteps, EachLevelIsTheHardwareProduct) {
  EmulatorSettings.Transparency = true;
  ASSERT_TRUE(QvlSetupGraphics());
  RomRun run = RunRom(RomPath("gfx_brightness_steps"), 6);
  ASSERT_TRUE(run.loaded);
  ASSERT_EQ(run.Verdict(), "PASS") << run.Describe();
  const uint16_t *frame = GraphicsState.MainColourBuffer;
  auto level = [](int c, int b) { return b ? c * (b + 1) / 16 : 0; };
  for (int y = 0; y < 224; y++) {
    const int b = y / 14;
    EXPECT_EQ(frame[y * 512 + 10], Rgb(level(24, b), level(12, b), level(3, b))) << "row " << y;
    EXPECT_EQ(frame[y * 512 + 200], Rgb(level(31, b), level(17, b), level(9, b))) << "row " << y;
  }
}

// A mosaic turned on at line 100 keeps its block grid when a later write
// (CGRAM, line 121, odd frames only) cuts the frame into another band.
TEST(GfxMosaicBands, BlockGridDoesNotDependOnBandCuts) {
  EmulatorSettings.Transparency = true;
  ASSERT_TRUE(QvlSetupGraphics());
  std::vector<uint16_t> frames[2];
  RomRun run = RunRom(RomPath("gfx_mosaic_bands"), 8, [&](int n) {
    if (n >= 7) frames[n - 7].assign(GraphicsState.MainColourBuffer, GraphicsState.MainColourBuffer + 224 * 512);
  });
  ASSERT_TRUE(run.loaded);
  ASSERT_EQ(run.Verdict(), "PASS") << run.Describe();
  // Two frames in a row: one of them has the extra band.
  for (int y = 0; y < 224; y++)
    for (int x = 0; x < 256; x += 7) ASSERT_EQ(frames[0][y * 512 + x], frames[1][y * 512 + x]) << x << "," << y;
  // The grid starts at the first row drawn with the new value: blocks of 5 rows from row 99.
  const std::vector<uint16_t> &f = frames[1];
  EXPECT_NE(f[98 * 512], f[99 * 512]);
  for (int y = 99; y < 224; y++) EXPECT_EQ(f[y * 512], f[(99 + (y - 99) / 5 * 5) * 512]) << "row " << y;
}

}  // namespace
