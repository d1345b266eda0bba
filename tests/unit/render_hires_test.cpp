// 512-wide frames: hires modes 5 and 6, pseudo-hires, the two-pixel family,
// interlace, and the hires tile caches.
#include "core/ppu/tile.h"
#include "core/ppu/tiledraw.h"
#include "render_fixture.h"

namespace {

class RenderHires : public RenderTest {
 protected:
  // Mode 5 BG1 (4 bpp): one map entry = 16 hires pixels, tiles 2 and 3.
  // Hires pixel h (0-15) of every row has colour number 1 + h % 15.
  void HiresScene() {
    W(0x2105, 0x05);
    W(0x210B, 0x01);
    W(0x2107, 0x60);
    uint8_t a[64], b[64];
    for (int y = 0; y < 8; y++)
      for (int x = 0; x < 8; x++) {
        a[8 * y + x] = uint8_t(1 + x % 15);
        b[8 * y + x] = uint8_t(1 + (x + 8) % 15);
      }
    PixelTile(0x1000 + 16 * 2, 4, a);
    PixelTile(0x1000 + 16 * 3, 4, b);
    FillMap(0x6000, 0x0002);
    for (int i = 0; i < 16; i++) Colour(i, uint16_t(i * 0x0842));
  }
  static uint16_t HiresColour(int h) { return Rgb(uint16_t((1 + (h & 15) % 15) * 0x0842)); }
};

TEST_F(RenderHires, Mode5ShowsAllSixteenPixelsOfEachEntry) {
  HiresScene();
  W(0x212C, 0x01);
  W(0x212D, 0x01);  // the sub screen carries the even hires pixels
  RenderFrame(nullptr, 16);
  EXPECT_EQ(PpuInternalState.RenderedWidth, 512u);
  for (int x = 0; x < 512; x++) ASSERT_EQ(Px(x, 5), HiresColour(x)) << x;
}

TEST_F(RenderHires, FineScrollStillWritesTheFirstPairOfEachLine) {
  HiresScene();
  W(0x212C, 0x01);
  W(0x212D, 0x01);
  W(0x210D, 3);  // fine scroll: the line starts inside the first tile
  W(0x210D, 0);
  RenderFrame(nullptr, 16);
  for (int y = 0; y < 16; y++) {
    ASSERT_NE(Px(0, y), kStale) << y;
    for (int x = 0; x < 512; x++) ASSERT_EQ(Px(x, y), HiresColour(x + 6)) << x << "," << y;
  }
  // The last pair of a line writes nothing after itself.
  EXPECT_EQ(Px(0, 16), kStale);
}

TEST_F(RenderHires, HorizontallyFlippedEntryMirrorsAllSixteenPixels) {
  HiresScene();
  FillMap(0x6000, 0x4002);
  W(0x212C, 0x01);
  W(0x212D, 0x01);
  RenderFrame(nullptr, 4);
  for (int x = 0; x < 512; x++) ASSERT_EQ(Px(x, 1), HiresColour(15 - (x & 15))) << x;
}

TEST_F(RenderHires, PseudoHiresPairsSubAndMainScreens) {
  W(0x2105, 0x01);
  W(0x210B, 0x11);
  W(0x2107, 0x60);
  W(0x2108, 0x64);
  SolidTile(0x1000 + 16, 4, 1);
  SolidTile(0x1000 + 32, 4, 2);
  FillMap(0x6000, 0x0001);
  FillMap(0x6400, 0x0002);
  Colour(1, 0x001F);
  Colour(2, 0x03E0);
  W(0x212C, 0x01);
  W(0x212D, 0x02);
  W(0x2133, 0x08);
  RenderFrame(nullptr, 8);
  EXPECT_EQ(PpuInternalState.RenderedWidth, 512u);
  for (int x = 0; x < 512; x += 2) {
    ASSERT_EQ(Px(x, 3), Rgb(0x03E0)) << x;      // left: sub screen
    ASSERT_EQ(Px(x + 1, 3), Rgb(0x001F)) << x;  // right: main screen
  }
}

TEST_F(RenderHires, SwitchingToMode5MidFrameWidensTheLinesAbove) {
  W(0x2105, 0x01);
  W(0x210B, 0x01);
  W(0x2107, 0x60);
  SolidTile(0x1000 + 16, 4, 1);
  FillMap(0x6000, 0x0001);
  Colour(1, 0x001F);
  W(0x212C, 0x01);
  RenderFrame([](int line) {
    if (line == 50) W(0x2105, 0x05);
  }, 60);
  EXPECT_EQ(PpuInternalState.RenderedWidth, 512u);
  EXPECT_EQ(Px(0, 10), Rgb(0x001F));
  EXPECT_EQ(Px(511, 10), Rgb(0x001F));
}

// Once a frame is 512 wide, a later band in a normal mode draws its main
// screen with two equal output pixels per console pixel.
TEST_F(RenderHires, NormalModeBandInAWideFrameDoublesPixels) {
  HiresScene();
  W(0x212C, 0x01);
  W(0x212D, 0x01);
  RenderFrame([](int line) {
    if (line == 8) W(0x2105, 0x01);  // mode 1 from line 8: tiles 2 and 3 are 8 pixels each
  }, 16);
  for (int x = 0; x < 512; x += 2) {
    ASSERT_EQ(Px(x, 12), Px(x + 1, 12)) << x;
    ASSERT_EQ(Px(x, 12), HiresColour(x / 2 % 8)) << x;  // tile 2's pixels 0-7
  }
  EXPECT_EQ(Px(3, 4), HiresColour(3));  // the hires band above keeps its pixels
}

// In a span forced to black the main screen's pixel starts from black, while
// the sub-screen half of each pair mixes black with the layer's real colour.
TEST_F(RenderHires, BlackSpanPairsMixBlackWithTheRealColour) {
  HiresScene();
  W(0x212C, 0x01);
  W(0x212D, 0x01);
  W(0x2130, 0xC2);  // always black, sub screen as addend
  RenderFrame(nullptr, 4);
  for (int x = 0; x < 512; x++) ASSERT_EQ(Px(x, 1), 0) << x;  // no math: all black
  W(0x2131, 0x01);  // add on BG1
  RenderFrame(nullptr, 4);
  for (int x = 2; x < 510; x += 2) {
    // Right: black + the sub screen there (the even hires pixel x).
    ASSERT_EQ(Px(x + 1, 1), HiresColour(x)) << x;
    // Left: black + the layer colour of the console pixel to its left (odd pixel x - 1).
    ASSERT_EQ(Px(x, 1), HiresColour(x - 1)) << x;
  }
}

// Where the main screen shows its backdrop, each pair's right pixel is the
// backdrop colour and the left pixel of the next pair the sub screen's (a
// span forced to black gives black for both); the line's first pixel is the
// sub screen's and its last pair writes nothing after itself.
TEST_F(RenderHires, BackdropPairsTakeTheSubScreensPixelsBetweenThem) {
  HiresScene();
  Colour(0, 0x7C00);
  W(0x212C, 0x00);  // main screen: the backdrop only
  W(0x212D, 0x01);
  W(0x2125, 0x20);  // colour window 1 ...
  W(0x2126, 100);
  W(0x2127, 199);
  W(0x2130, 0x80);  // ... forced to black inside
  RenderFrame(nullptr, 4);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 512; x++) {
      const bool black = x % 2 ? (x / 2 >= 100 && x / 2 <= 199) : (x / 2 - 1 >= 100 && x / 2 - 1 <= 199);
      const uint16_t want = black ? 0 : x % 2 ? Rgb(0x7C00) : HiresColour(x);
      ASSERT_EQ(Px(x, y), want) << x << "," << y;
    }
  EXPECT_EQ(Px(0, 4), kStale);
  // A sub screen of the backdrop only: two equal pixels of colour 0.
  W(0x212D, 0x00);
  RenderFrame(nullptr, 4);
  for (int x = 0; x < 512; x++) ASSERT_EQ(SubPx(x, 2), Rgb(0x7C00)) << x;
}

TEST_F(RenderHires, TwoPixelFamilyDoublesEveryConsolePixel) {
  // Sub screen of a mode 5 frame: the two-pixel family.
  HiresScene();
  W(0x212C, 0x00);
  W(0x212D, 0x01);
  RenderFrame(nullptr, 4);
  for (int x = 0; x < 512; x += 2) ASSERT_EQ(SubPx(x, 1), SubPx(x + 1, 1)) << x;
  for (int x = 0; x < 512; x += 2) ASSERT_EQ(SubPx(x, 1), HiresColour(x)) << x;
}

TEST_F(RenderHires, InterlacedFieldsInterleaveTileRows) {
  W(0x2105, 0x05);
  W(0x210B, 0x01);
  W(0x2107, 0x60);
  // Tile rows of distinct colours: row r of tile 2 has colour 1 + r, tile 18
  // (below) 9 + r, capped at 15.
  uint8_t top[64], bottom[64];
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++) {
      top[8 * y + x] = uint8_t(1 + y);
      bottom[8 * y + x] = uint8_t(9 + y < 15 ? 9 + y : 15);
    }
  PixelTile(0x1000 + 16 * 2, 4, top);
  PixelTile(0x1000 + 16 * 3, 4, top);
  PixelTile(0x1000 + 16 * 18, 4, bottom);
  PixelTile(0x1000 + 16 * 19, 4, bottom);
  W(0x2105, 0x15);  // BG1 16 high
  FillMap(0x6000, 0x0002);
  for (int i = 0; i < 17; i++) Colour(i, uint16_t(i * 0x0421));
  W(0x212C, 0x01);
  W(0x2133, 0x01);  // interlace
  Memory.RegisterSpace[0x213F] &= 0x7F;
  RenderFrame(nullptr, 6);
  Memory.RegisterSpace[0x213F] |= 0x80;
  RenderFrame(nullptr, 6);
  EXPECT_EQ(PpuInternalState.RenderedHeight, 448u);
  // Output line k shows source row k + c for one constant c, over both fields.
  auto rowOf = [](uint16_t px) {
    for (int r = 0; r < 15; r++)
      if (px == Rgb(uint16_t((1 + r) * 0x0421))) return r;
    return -1;
  };
  const int c = rowOf(Px(1, 0));
  ASSERT_GE(c, 0);
  for (int k = 0; k < 12 && k + c < 14; k++) EXPECT_EQ(rowOf(Px(1, k)), k + c) << k;
}

// Cache slots are addressed by VRAM address; for tile 1023 the right half of
// a hires slot is tile 0 of the layer's name base, which another name base
// sharing the slot must not see.
TEST_F(RenderHires, Tile1023PairsWithTileZeroOfItsOwnNameBase) {
  // 4 bpp: name base A = byte 0 (tile 1023 at 0x7FE0), name base B = 0x2000
  // (tile 767 at the same address; its next tile is 768 at 0x8000).
  SolidTile(0x0000, 4, 5);        // tile 0 of A: colour 5
  SolidTile(0x4000, 4, 9);        // tile 768 of B: colour 9
  SolidTile(0x3FF0, 4, 3);        // the shared tile: colour 3
  QvlSelectTileConverter(4, 1, 0, 0);
  LayerDrawContext.NameSelect = 0;
  LayerDrawContext.NameBase = 0x0000;
  const uint8_t *e = qvlrender::LookupTile(1023);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e[0], 3);
  EXPECT_EQ(e[4], 5);
  LayerDrawContext.NameBase = 0x2000;
  e = qvlrender::LookupTile(767);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e[4], 9);
  LayerDrawContext.NameBase = 0x0000;
  e = qvlrender::LookupTile(1023);
  EXPECT_EQ(e[4], 5);
}

}  // namespace
