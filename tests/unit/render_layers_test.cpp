// Background layers in modes 0-6: bit depths, palettes, layer order, tile
// sizes, flips and scrolling, drawn through the band renderer.
#include "render_fixture.h"

namespace {

// Colour memory filled with distinct colours: index i has red i & 31, green
// i >> 5 and blue 31 - red, so every index is told apart.
uint16_t Cg(int i) { return uint16_t((i & 31) | ((i >> 5) << 5) | ((31 - (i & 31)) << 10)); }

class RenderLayers : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    for (int i = 0; i < 256; i++) Colour(i, Cg(i));
  }

  static int Bpp(int mode, int bg) {
    static const int table[7][4] = {{2, 2, 2, 2}, {4, 4, 2, 0}, {4, 4, 0, 0}, {8, 4, 0, 0},
                                    {8, 2, 0, 0}, {4, 2, 0, 0}, {4, 0, 0, 0}};
    return table[mode][bg];
  }
  // Layer bg: tile data at word 0x1000 * (bg + 1), one 32x32 map at 0x6000 +
  // 0x400 * bg, every entry tile 1 with palette bg + 1 and the given priority.
  // Returns the colour index the layer shows.
  static int SolidLayer(int mode, int bg, bool priority) {
    const int bpp = Bpp(mode, bg);
    const uint16_t data = uint16_t(0x1000 * (bg + 1));
    const int colourNumber = bpp == 8 ? 0x40 + bg : 1;
    SolidTile(uint16_t(data + bpp * 4), bpp, uint8_t(colourNumber));
    // In the hires modes an entry also covers the tile after it.
    if (mode >= 5) SolidTile(uint16_t(data + bpp * 8), bpp, uint8_t(colourNumber));
    FillMap(uint16_t(0x6000 + 0x400 * bg), uint16_t(1 | ((bg + 1) << 10) | (priority ? 0x2000 : 0)));
    W(uint16_t(0x2107 + bg), uint8_t((0x6000 + 0x400 * bg) >> 8));
    if (bg < 2)
      W(0x210B, uint8_t((PpuState.BG[0].NameBase >> 12) | (PpuState.BG[1].NameBase >> 8) |
                        (bg == 0 ? (data >> 12) : (data >> 8))));
    else
      W(0x210C, uint8_t((PpuState.BG[2].NameBase >> 12) | (PpuState.BG[3].NameBase >> 8) |
                        (bg == 2 ? (data >> 12) : (data >> 8))));
    const int start = mode == 0 ? 32 * bg : 0;
    if (bpp == 8) return colourNumber;
    return start + (bpp == 2 ? 4 : 16) * (bg + 1) + colourNumber;
  }
  // The colour shown at console pixel (x, y), whatever the frame width.
  static uint16_t Shown(int x, int y) {
    return PpuInternalState.DoubleWidth ? Px(2 * x + 1, y) : Px(x, y);
  }
};

TEST_F(RenderLayers, EachModeShowsEachLayerAloneAndBG1OnTop) {
  for (int mode = 0; mode <= 6; mode++) {
    SCOPED_TRACE(mode);
    SetUp();
    W(0x2105, uint8_t(mode));
    int index[4] = {-1, -1, -1, -1};
    for (int bg = 0; bg < 4; bg++)
      if (Bpp(mode, bg)) index[bg] = SolidLayer(mode, bg, false);
    for (int bg = 0; bg < 4; bg++) {
      if (index[bg] < 0) continue;
      W(0x212C, uint8_t(1 << bg));
      RenderFrame();
      EXPECT_EQ(Shown(0, 0), Rgb(Cg(index[bg]))) << "BG" << bg + 1;
      EXPECT_EQ(Shown(255, 223), Rgb(Cg(index[bg]))) << "BG" << bg + 1;
    }
    W(0x212C, 0x0F);
    RenderFrame();
    EXPECT_EQ(Shown(100, 100), Rgb(Cg(index[0])));
    // A priority-1 BG2 tile lies in front of a priority-0 BG1 tile in every mode.
    if (index[1] >= 0) {
      SolidLayer(mode, 1, true);
      RenderFrame();
      EXPECT_EQ(Shown(100, 100), Rgb(Cg(index[1])));
    }
    // In the hires modes the left pixel of each pair is the sub screen (here the backdrop).
    if (mode >= 5) {
      EXPECT_EQ(Px(200, 100), Rgb(Cg(0)));
    }
  }
}

TEST_F(RenderLayers, Mode1BG3PriorityBitPutsHighBG3InFront) {
  W(0x2105, 0x09);  // mode 1, BG3 priority
  SolidLayer(1, 0, true);
  const int bg3 = SolidLayer(1, 2, true);
  W(0x212C, 0x05);
  RenderFrame();
  EXPECT_EQ(Px(10, 10), Rgb(Cg(bg3)));
  W(0x2105, 0x01);
  RenderFrame();
  EXPECT_NE(Px(10, 10), Rgb(Cg(bg3)));
}

// A 16x16 map entry uses tiles n, n+1, n+16, n+17; flips swap the halves.
TEST_F(RenderLayers, SixteenPixelTilesAndFlips) {
  W(0x2105, 0x11);  // mode 1, BG1 16x16
  W(0x210B, 0x01);  // BG1 data at word 0x1000
  W(0x2107, 0x60);
  const int tiles[4] = {2, 3, 18, 19};
  for (int k = 0; k < 4; k++) SolidTile(uint16_t(0x1000 + 16 * tiles[k]), 4, uint8_t(k + 1));
  // Four map entries in the first row: plain, h-flip, v-flip, both.
  VramWords(0x6000, {0x0002, 0x4002, 0x8002, 0xC002});
  W(0x210E, 0xFF);  // VOffset -1: line 0 shows row 0
  W(0x210E, 0xFF);
  W(0x212C, 0x01);
  RenderFrame();
  // quadrant colour number at (column half, row half) for each entry.
  const int expect[4][2][2] = {{{1, 2}, {3, 4}}, {{2, 1}, {4, 3}}, {{3, 4}, {1, 2}}, {{4, 3}, {2, 1}}};
  for (int e = 0; e < 4; e++)
    for (int qy = 0; qy < 2; qy++)
      for (int qx = 0; qx < 2; qx++)
        EXPECT_EQ(Px(16 * e + 8 * qx + 3, 8 * qy + 3), Rgb(Cg(expect[e][qy][qx]))) << e << qx << qy;
}

// Horizontal fine scroll cuts the first and last tiles of the line; vertical
// scroll picks the map row. Checked pixel by pixel against the map.
TEST_F(RenderLayers, ScrolledLayerMatchesMapPixelByPixel) {
  W(0x2105, 0x01);
  W(0x210B, 0x01);
  W(0x2107, 0x61);  // 64 entries wide
  for (int k = 1; k <= 8; k++) SolidTile(uint16_t(0x1000 + 16 * k), 4, uint8_t(k));
  std::vector<uint16_t> left(1024), right(1024);
  for (int r = 0; r < 32; r++)
    for (int c = 0; c < 32; c++) {
      left[r * 32 + c] = uint16_t(1 + (c + 3 * r) % 8);
      right[r * 32 + c] = uint16_t(1 + (c + 32 + 3 * r) % 8);
    }
  VramWords(0x6000, left);
  VramWords(0x6400, right);
  const int h = 250, v = 37;
  W(0x210D, uint8_t(h));
  W(0x210D, uint8_t(h >> 8));
  W(0x210E, uint8_t(v));
  W(0x210E, uint8_t(v >> 8));
  W(0x212C, 0x01);
  RenderFrame();
  for (int y = 0; y < 224; y += 13)
    for (int x = 0; x < 256; x++) {
      const int sx = (x + h) & 511, sy = (y + v + 1) & 255;
      const int colourNumber = 1 + ((sx >> 3) + 3 * (sy >> 3)) % 8;
      ASSERT_EQ(Px(x, y), Rgb(Cg(colourNumber))) << x << "," << y;
    }
}

// Direct colour: an 8 bpp pixel byte BBGGGRRR and the entry's palette bits
// give the colour without colour memory.
TEST_F(RenderLayers, DirectColourTiles) {
  W(0x2105, 0x03);
  W(0x210B, 0x01);
  W(0x2107, 0x60);
  SolidTile(0x1000 + 32, 8, 0xFF);
  FillMap(0x6000, uint16_t(1 | (5 << 10)));
  W(0x2130, 0x01);
  W(0x212C, 0x01);
  RenderFrame(nullptr, 4);
  EXPECT_EQ(Px(7, 2), Rgb(uint16_t(30 | 28 << 5 | 28 << 10)));
  W(0x2130, 0x00);
  RenderFrame(nullptr, 4);
  EXPECT_EQ(Px(7, 2), Rgb(Cg(0xFF)));
}

// A register change mid-frame first draws the lines before it with the old state.
TEST_F(RenderLayers, ModeChangeMidFrameSplitsTheBand) {
  W(0x2105, 0x01);
  const int bg1 = SolidLayer(1, 0, false);
  W(0x212C, 0x01);
  RenderFrame([](int line) {
    if (line == 100) W(0x212C, 0x00);
  });
  EXPECT_EQ(Px(5, 99), Rgb(Cg(bg1)));
  EXPECT_EQ(Px(5, 100), Rgb(Cg(0)));
}

// Per-line scroll (as HDMA writes it) is honoured line by line.
TEST_F(RenderLayers, PerLineScrollStartsNewGroups) {
  W(0x2105, 0x01);
  W(0x210B, 0x01);
  W(0x2107, 0x60);
  for (int k = 1; k <= 4; k++) SolidTile(uint16_t(0x1000 + 16 * k), 4, uint8_t(k));
  std::vector<uint16_t> map(1024);
  for (int i = 0; i < 1024; i++) map[i] = uint16_t(1 + (i % 32) % 4);
  VramWords(0x6000, map);
  W(0x212C, 0x01);
  RenderFrame([](int line) {
    W(0x210D, uint8_t(8 * (line % 4)));
    W(0x210D, 0);
  });
  for (int y = 0; y < 8; y++) EXPECT_EQ(Px(0, y), Rgb(Cg(1 + (y % 4)))) << y;
}

}  // namespace
