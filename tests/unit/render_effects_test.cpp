// Windows, colour math, mosaic and offset-per-tile in whole frames.
#include "render_fixture.h"

namespace {

class RenderEffects : public RenderTest {
 protected:
  // BG1 (mode 1, 4 bpp) of solid tiles, data at word 0x1000, map at 0x6000.
  static void SolidBG1(uint16_t bgr) {
    W(0x2105, 0x01);
    W(0x210B, 0x01);
    W(0x2107, 0x60);
    SolidTile(0x1000 + 16, 4, 1);
    FillMap(0x6000, 0x0001);
    Colour(1, bgr);
  }
  // BG2 of solid tiles, palette 1 (colour 17), map at 0x6400.
  static void SolidBG2(uint16_t bgr) {
    W(0x210B, uint8_t((PpuState.BG[0].NameBase >> 12) | 0x10));
    W(0x2108, 0x64);
    SolidTile(0x1000 + 32, 4, 1);
    FillMap(0x6400, 0x0402);
    Colour(17, bgr);
  }
  static uint16_t Bgr(int r, int g, int b) { return uint16_t(r | g << 5 | b << 10); }
};

TEST_F(RenderEffects, WindowHidesLayerWhereTheLogicSays) {
  SolidBG1(Bgr(31, 0, 0));
  Colour(0, Bgr(0, 0, 31));
  W(0x212C, 0x01);
  W(0x212E, 0x01);
  W(0x2126, 50);   // window 1: 50-99
  W(0x2127, 99);
  W(0x2128, 80);   // window 2: 80-149
  W(0x2129, 149);
  W(0x2123, 0x0A);  // BG1: both windows, inside
  const struct {
    uint8_t logic;
    bool hidden[4];  // at x = 10, 60, 90, 120
  } cases[] = {
      {0, {false, true, true, true}},
      {1, {false, false, true, false}},
      {2, {false, true, false, true}},
      {3, {true, false, true, false}},
  };
  for (const auto &c : cases) {
    W(0x212A, c.logic);
    RenderFrame(nullptr, 16);
    const int xs[4] = {10, 60, 90, 120};
    for (int k = 0; k < 4; k++)
      EXPECT_EQ(Px(xs[k], 8), Rgb(c.hidden[k] ? Bgr(0, 0, 31) : Bgr(31, 0, 0))) << int(c.logic) << " x " << xs[k];
  }
}

TEST_F(RenderEffects, ColourMathWithSubScreenAndFixedColour) {
  const uint16_t a = Bgr(20, 10, 6), b = Bgr(16, 30, 2), fixed = Bgr(4, 4, 4), back = Bgr(2, 2, 2);
  SolidBG1(a);
  SolidBG2(b);
  Colour(0, back);
  W(0x212C, 0x01);  // main: BG1
  W(0x212D, 0x02);  // sub: BG2
  W(0x2132, 0xE4);  // fixed colour 4, 4, 4
  auto mix = [](uint16_t x, uint16_t y, bool sub, bool half) {
    int c[3];
    for (int k = 0; k < 3; k++) {
      const int p = (x >> (5 * k)) & 31, q = (y >> (5 * k)) & 31;
      int v = sub ? p - q : p + q;
      if (half) v /= 2;
      c[k] = v < 0 ? 0 : v > 31 ? 31 : v;
    }
    return uint16_t(c[0] | c[1] << 5 | c[2] << 10);
  };
  const struct {
    const char *what;
    uint8_t r2130, r2131;
    uint16_t want;
  } cases[] = {
      {"add sub screen", 0x02, 0x01, mix(a, b, false, false)},
      {"add half sub screen", 0x02, 0x41, mix(a, b, false, true)},
      {"subtract sub screen", 0x02, 0x81, mix(a, b, true, false)},
      {"subtract half sub screen", 0x02, 0xC1, mix(a, b, true, true)},
      {"add fixed", 0x00, 0x01, mix(a, fixed, false, false)},
      {"add half fixed", 0x00, 0x41, mix(a, fixed, false, true)},
      {"subtract fixed", 0x00, 0x81, mix(a, fixed, true, false)},
      {"math off for the layer", 0x02, 0x02, a},
      {"backdrop only", 0x02, 0x20, a},
  };
  for (const auto &c : cases) {
    W(0x2130, c.r2130);
    W(0x2131, c.r2131);
    RenderFrame(nullptr, 8);
    // Halving keeps green's lowest bit as computed: compare the console colour.
    EXPECT_EQ(Px(30, 3) & 0xFFDF, Rgb(c.want) & 0xFFDF) << c.what;
  }
  // The backdrop mixes with the sub screen too, and the main screen's black
  // colour window region still adds the sub screen.
  W(0x212C, 0x00);
  W(0x2130, 0x02);
  W(0x2131, 0x20);
  RenderFrame(nullptr, 8);
  EXPECT_EQ(Px(30, 3), Rgb(mix(back, b, false, false)));
  W(0x2130, 0xC2);  // always black
  RenderFrame(nullptr, 8);
  EXPECT_EQ(Px(30, 3), Rgb(b));
}

TEST_F(RenderEffects, HalfMathWhereTheSubScreenIsTransparentAddsTheFixedColourWhole) {
  const uint16_t a = Bgr(20, 10, 6);
  SolidBG1(a);
  W(0x212C, 0x01);
  W(0x212D, 0x00);
  W(0x2132, 0xE4);
  W(0x2130, 0x02);
  W(0x2131, 0x41);
  RenderFrame(nullptr, 8);
  EXPECT_EQ(Px(30, 3), Rgb(Bgr(24, 14, 10)));
}

TEST_F(RenderEffects, DimmedFrameClampsAdditionAtBrightness) {
  SolidBG1(Bgr(31, 31, 31));
  W(0x212C, 0x01);
  W(0x2132, 0xFF);
  W(0x2131, 0x01);
  RenderFrame(nullptr, 8, 7);
  // Level of 31 at brightness 7: 15; the clamp keeps the sum there.
  EXPECT_EQ(Px(30, 3), uint16_t(15 << 11 | 15 << 6 | 15));
}

// Mosaic: each block shows the pixel of its top-left corner; blocks are
// aligned to column 0 and to the line of the last $2106 write.
class RenderMosaic : public RenderEffects {
 protected:
  void SetUp() override {
    RenderEffects::SetUp();
    W(0x2105, 0x01);
    W(0x210B, 0x01);
    W(0x2107, 0x60);
    // Tile k + 1 (k = 0-7): pixel (x, y) has colour 1 + (x + y + k) % 15.
    for (int k = 0; k < 8; k++) {
      uint8_t px[64];
      for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) px[8 * y + x] = uint8_t(1 + (x + y + k) % 15);
      PixelTile(uint16_t(0x1000 + 16 * (k + 1)), 4, px);
    }
    std::vector<uint16_t> map(1024);
    for (int r = 0; r < 32; r++)
      for (int c = 0; c < 32; c++) map[r * 32 + c] = uint16_t(1 + (c + r) % 8);
    VramWords(0x6000, map);
    for (int i = 1; i < 16; i++) Colour(i, uint16_t(i * 0x0421));
    W(0x210E, 0xFF);  // line y shows source row y
    W(0x210E, 0xFF);
    W(0x212C, 0x01);
  }
  // Colour at source pixel (sx, sy) of the map above.
  static uint16_t Source(int sx, int sy) {
    const int k = ((sx >> 3) + (sy >> 3)) % 8;
    return Rgb(uint16_t((1 + ((sx & 7) + (sy & 7) + k) % 15) * 0x0421));
  }
};

TEST_F(RenderMosaic, BlocksShowTheirFirstPixel) {
  W(0x2106, 0x21);  // size 3, BG1
  RenderFrame();
  for (int y = 0; y < 60; y++)
    for (int x = 0; x < 256; x++) ASSERT_EQ(Px(x, y), Source(x / 3 * 3, y / 3 * 3)) << x << "," << y;
}

TEST_F(RenderMosaic, MidFrameWriteRestartsTheGridAtItsLine) {
  W(0x2106, 0x21);
  RenderFrame([](int line) {
    if (line == 100) W(0x2106, 0x61);  // size 7 from line 100
  });
  for (int y = 90; y < 100; y++) ASSERT_EQ(Px(4, y), Source(3, y / 3 * 3)) << y;
  for (int y = 100; y < 160; y++)
    for (int x = 0; x < 256; x += 5)
      ASSERT_EQ(Px(x, y), Source(x / 7 * 7, 100 + (y - 100) / 7 * 7)) << x << "," << y;
}

// Each block row takes the offsets of its first line: a scroll change inside
// a tile row ends the run of block rows drawn together.
TEST_F(RenderMosaic, BlockRowsFollowPerLineScroll) {
  for (int size : {2, 3, 4, 5}) {
    W(0x2106, uint8_t((size - 1) << 4 | 1));
    RenderFrame([](int line) {
      if (line == 0) {
        W(0x210E, 0xFF), W(0x210E, 0xFF), W(0x210D, 0), W(0x210D, 0);
      } else if (line == 30) {
        W(0x210E, 0x0F), W(0x210E, 0x00);  // source row = line + 16
      } else if (line == 45) {
        W(0x210D, 9), W(0x210D, 0);
      }
    }, 64);
    for (int y = 0; y < 64; y++) {
      const int y0 = y / size * size, v = y0 >= 30 ? 16 : 0, h = y0 >= 45 ? 9 : 0;
      for (int x = 0; x < 256; x++)
        ASSERT_EQ(Px(x, y), Source(x / size * size + h, y0 + v)) << "size " << size << " at " << x << "," << y;
    }
  }
}

// Blocks cut by a window edge and by the scroll, over flipped tiles, for
// sizes below, at and above a tile's width.
TEST_F(RenderMosaic, BlocksUnderScrollFlipsAndWindow) {
  std::vector<uint16_t> map(1024);
  for (int r = 0; r < 32; r++)
    for (int c = 0; c < 32; c++) map[r * 32 + c] = uint16_t((1 + (c + r) % 8) | (((c * 3 + r) & 3) << 14));
  VramWords(0x6000, map);
  const int scroll = 5;
  W(0x210D, scroll);
  W(0x210D, 0);
  W(0x2126, 37);  // window 1: 37-140 hides BG1
  W(0x2127, 140);
  W(0x2123, 0x02);
  W(0x212E, 0x01);
  auto source = [&](int sx, int sy) {
    sx &= 255;
    const uint16_t e = map[(sy >> 3) * 32 + (sx >> 3)];
    const int x = (e & 0x4000) ? 7 - (sx & 7) : sx & 7, y = (e & 0x8000) ? 7 - (sy & 7) : sy & 7;
    return Rgb(uint16_t((1 + (x + y + (e & 0x3FF) - 1) % 15) * 0x0421));
  };
  for (int size : {2, 3, 5, 8, 13, 16}) {
    W(0x2106, uint8_t((size - 1) << 4 | 1));
    RenderFrame(nullptr, 48);
    for (int y = 0; y < 48; y++)
      for (int x = 0; x < 256; x++) {
        const uint16_t want = (x >= 37 && x <= 140) ? Rgb(0) : source(x / size * size + scroll, y / size * size);
        ASSERT_EQ(Px(x, y), want) << "size " << size << " at " << x << "," << y;
      }
  }
}

// Mode 5: each main-screen pixel shows the left (even) column of its hires
// pair, blocks of any size counted in pairs, one-pixel blocks included.
TEST_F(RenderMosaic, HiresBlocksShowTheirFirstEvenColumn) {
  W(0x2105, 0x05);
  // Tile t (t = 0-15): pixel (x, y) has colour 1 + (x + y + t) % 15; map
  // entry (r, c) holds the pair 2k, 2k + 1 with k = (c + r) % 8.
  for (int t = 0; t < 16; t++) {
    uint8_t px[64];
    for (int y = 0; y < 8; y++)
      for (int x = 0; x < 8; x++) px[8 * y + x] = uint8_t(1 + (x + y + t) % 15);
    PixelTile(uint16_t(0x1000 + 16 * t), 4, px);
  }
  std::vector<uint16_t> map(1024);
  for (int r = 0; r < 32; r++)
    for (int c = 0; c < 32; c++) map[r * 32 + c] = uint16_t(2 * ((c + r) % 8));
  VramWords(0x6000, map);
  W(0x210D, 3);
  W(0x210D, 0);
  auto source = [](int sx, int sy) {
    sx &= 255;
    const int h = 2 * (sx & 7), tile = 2 * (((sx >> 3) + (sy >> 3)) % 8) + (h >> 3);
    return Rgb(uint16_t((1 + ((h & 7) + (sy & 7) + tile) % 15) * 0x0421));
  };
  for (int size : {1, 2, 3, 8}) {
    W(0x2106, uint8_t((size - 1) << 4 | 1));
    RenderFrame(nullptr, 40);
    for (int y = 0; y < 40; y++)
      for (int x = 0; x < 256; x++)
        ASSERT_EQ(Px(2 * x + 1, y), source(x / size * size + 3, y / size * size)) << "size " << size << " at " << x
                                                                                  << "," << y;
  }
}

// Offset-per-tile (mode 2): tile column n >= 1 takes its offsets from BG3's
// entries in column n - 1; the leftmost column never does.
TEST_F(RenderEffects, OffsetPerTileMode2) {
  W(0x2105, 0x02);
  W(0x210B, 0x01);
  W(0x2107, 0x60);
  W(0x2109, 0x68);  // BG3 map at 0x6800
  for (int k = 1; k <= 8; k++) SolidTile(uint16_t(0x1000 + 16 * k), 4, uint8_t(k));
  for (int k = 1; k <= 8; k++) Colour(k, uint16_t(k * 0x0C63));
  std::vector<uint16_t> map(1024);
  for (int r = 0; r < 32; r++)
    for (int c = 0; c < 32; c++) map[r * 32 + c] = uint16_t(1 + (c + 4 * r) % 8);
  VramWords(0x6000, map);
  VramWord(0x6800 + 0, 0x2000 | 16);       // row 0, column 0: BG1 horizontal 16
  VramWord(0x6800 + 32 + 2, 0x2000 | 8);   // row 1, column 2: BG1 vertical 8
  VramWord(0x6800 + 4, 0x4000 | 24);       // column 4: BG2 only
  W(0x212C, 0x01);
  RenderFrame(nullptr, 8);
  auto want = [](int col, int row) { return Rgb(uint16_t((1 + (col + 4 * row) % 8) * 0x0C63)); };
  EXPECT_EQ(Px(4, 0), want(0, 0));
  EXPECT_EQ(Px(12, 0), want(3, 0));  // tile column 1 moved by 16
  EXPECT_EQ(Px(20, 0), want(2, 0));
  EXPECT_EQ(Px(28, 0), want(3, 1));  // tile column 3 moved down by 8
  EXPECT_EQ(Px(44, 0), want(5, 0));  // BG2's entry leaves BG1 alone
}

// Mode 4: one entry per column, bit 15 picks vertical; BG2 of mode 4 is 2 bpp.
TEST_F(RenderEffects, OffsetPerTileMode4) {
  W(0x2105, 0x04);
  W(0x210B, 0x01);
  W(0x2107, 0x60);
  W(0x2109, 0x68);
  for (int k = 1; k <= 8; k++) SolidTile(uint16_t(0x1000 + 32 * k), 8, uint8_t(k));
  for (int k = 1; k <= 8; k++) Colour(k, uint16_t(k * 0x0C63));
  std::vector<uint16_t> map(1024);
  for (int r = 0; r < 32; r++)
    for (int c = 0; c < 32; c++) map[r * 32 + c] = uint16_t(1 + (c + 4 * r) % 8);
  VramWords(0x6000, map);
  VramWord(0x6800 + 0, 0x2000 | 16);           // column 0: horizontal 16 for BG1
  VramWord(0x6800 + 1, 0x8000 | 0x2000 | 8);   // column 1: vertical 8 for BG1
  VramWord(0x6800 + 2, 0x8000 | 0x4000 | 8);   // column 2: vertical, BG2 only
  W(0x212C, 0x01);
  RenderFrame(nullptr, 8);
  auto want = [](int col, int row) { return Rgb(uint16_t((1 + (col + 4 * row) % 8) * 0x0C63)); };
  EXPECT_EQ(Px(12, 0), want(3, 0));  // tile column 1: entry 0
  EXPECT_EQ(Px(20, 0), want(2, 1));  // tile column 2: entry 1 moves it down a row
  EXPECT_EQ(Px(28, 0), want(3, 0));  // tile column 3: entry 2 is not BG1's
}

}  // namespace
