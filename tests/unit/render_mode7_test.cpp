// Mode 7: the plane under the documented transform
//   plane = M * (screen + offset - centre) + centre,  screen y = line + 1,
// the three screen-over modes, flips, EXTBG and mosaic.
#include <random>
#include "core/ppu/mode7walk.h"
#include "render_fixture.h"

namespace {

class RenderMode7 : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    W(0x2105, 0x07);
    W(0x212C, 0x01);
    Colour(0, 0);
    for (int i = 1; i < 256; i++) Colour(i, uint16_t(i * 0x0081 & 0x7FFF));
    // Map cell (cx, cy) holds tile (cx + 3 cy) & 255; texel (px, py) of tile t
    // is 1 + (t + px + 2 py) % 255, never 0 (opaque everywhere).
    for (int cy = 0; cy < 128; cy++)
      for (int cx = 0; cx < 128; cx++) Memory.VRAM[256 * cy + 2 * cx] = uint8_t((cx + 3 * cy) & 255);
    for (int t = 0; t < 256; t++)
      for (int py = 0; py < 8; py++)
        for (int px = 0; px < 8; px++) Memory.VRAM[1 + 128 * t + 16 * py + 2 * px] = uint8_t(1 + (t + px + 2 * py) % 255);
  }
  static uint8_t Texel(int X, int Y) {  // plane pixel, wrapped
    X &= 1023;
    Y &= 1023;
    const uint8_t t = Memory.VRAM[256 * (Y >> 3) + 2 * (X >> 3)];
    return Memory.VRAM[1 + 128 * t + 16 * (Y & 7) + 2 * (X & 7)];
  }
  static uint16_t TexelColour(int X, int Y) { return Rgb(uint16_t(Texel(X, Y) * 0x0081 & 0x7FFF)); }
  static void Reg16(uint16_t r, int v) {
    W(r, uint8_t(v));
    W(r, uint8_t(v >> 8));
  }
  static void Matrix(int a, int b, int c, int d) {
    Reg16(0x211B, a);
    Reg16(0x211C, b);
    Reg16(0x211D, c);
    Reg16(0x211E, d);
  }
  static void Centre(int x, int y) {
    Reg16(0x211F, x);
    Reg16(0x2120, y);
  }
  static void Scroll(int h, int v) {
    Reg16(0x210D, h);
    Reg16(0x210E, v);
  }
};

TEST_F(RenderMode7, TransformsMatchTheDocumentedFormula) {
  const struct {
    const char *what;
    int a, b, c, d, cx, cy, h, v;
  } cases[] = {
      {"identity with scroll", 0x100, 0, 0, 0x100, 0, 0, 37, 100},
      {"rotation by 90 degrees", 0, 0x100, -0x100, 0, 128, 112, 0, 0},
      {"scale 2", 0x200, 0, 0, 0x200, 64, 64, 5, 9},
      {"scale 1/2", 0x80, 0, 0, 0x80, 128, 100, 0, 0},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    Matrix(k.a, k.b, k.c, k.d);
    Centre(k.cx, k.cy);
    Scroll(k.h, k.v);
    RenderFrame();
    for (int y = 0; y < 224; y += 7)
      for (int x = 0; x < 256; x += 3) {
        const int dx = x + k.h - k.cx, dy = y + 1 + k.v - k.cy;
        // Multiples of 1/2 are exact in the 1/256 fixed-point walk.
        const int X = ((k.a * dx + k.b * dy) >> 8) + k.cx, Y = ((k.c * dx + k.d * dy) >> 8) + k.cy;
        ASSERT_EQ(Px(x, y), TexelColour(X, Y)) << x << "," << y;
      }
  }
}

TEST_F(RenderMode7, ScreenOverModesOutsideThePlane) {
  Matrix(0x100, 0, 0, 0x100);
  Scroll(-8, 0);  // columns 0-7 lie left of the plane
  Colour(0, 0x7C00);
  const uint16_t backdrop = Rgb(0x7C00);
  W(0x211A, 0x00);  // wrap
  RenderFrame(nullptr, 8);
  EXPECT_EQ(Px(0, 0), TexelColour(1016, 1));
  W(0x211A, 0x80);  // transparent
  RenderFrame(nullptr, 8);
  EXPECT_EQ(Px(0, 0), backdrop);
  EXPECT_EQ(Px(8, 0), TexelColour(0, 1));
  W(0x211A, 0xC0);  // tile 0 outside
  RenderFrame(nullptr, 8);
  const uint8_t tile0 = Memory.VRAM[1 + 16 * 1 + 2 * 0];  // pixel (1016 & 7, 1) of tile 0
  EXPECT_EQ(Px(0, 0), Rgb(uint16_t(tile0 * 0x0081 & 0x7FFF)));
  W(0x211A, 0x40);  // stored as 0: wrap
  RenderFrame(nullptr, 8);
  EXPECT_EQ(Px(0, 0), TexelColour(1016, 1));
}

TEST_F(RenderMode7, FlipsMirrorTheScreen) {
  Matrix(0x100, 0, 0, 0x100);
  W(0x211A, 0x01);  // horizontal flip
  RenderFrame(nullptr, 8);
  for (int x = 0; x < 256; x += 17) EXPECT_EQ(Px(x, 2), TexelColour(255 - x, 3)) << x;
  W(0x211A, 0x02);  // vertical flip: line y shows row 254 - y
  RenderFrame(nullptr, 8);
  for (int y = 0; y < 8; y++) EXPECT_EQ(Px(10, y), TexelColour(10, 254 - y)) << y;
}

TEST_F(RenderMode7, DirectColourAndExtbg) {
  Matrix(0x100, 0, 0, 0x100);
  W(0x2130, 0x01);  // direct colour for BG1
  RenderFrame(nullptr, 8);
  const uint8_t t = Texel(5, 1);
  // BBGGGRRR -> red (t & 7) << 2, green ((t >> 3) & 7) << 2, blue (t >> 6) << 3.
  const uint16_t direct = uint16_t(((t & 7) << 2) | (((t >> 3) & 7) << 2) << 5 | ((t >> 6) << 3) << 10);
  EXPECT_EQ(Px(5, 0), Rgb(direct));
  // EXTBG: BG2 reads the same plane, bit 7 is priority, 0 (or 0x80) transparent.
  W(0x2130, 0x00);
  W(0x2133, 0x40);
  W(0x212C, 0x02);
  for (int px = 0; px < 8; px++) {
    Memory.VRAM[1 + 2 * px] = px == 0 ? 0x80 : uint8_t(0x80 | px);  // tile 0, row 0
  }
  // Cell (0, 0) holds tile 0; line 0 shows plane row 1, so use row 0 via scroll.
  Scroll(0, -1);
  Colour(0, 0x7C00);
  RenderFrame(nullptr, 2);
  EXPECT_EQ(Px(0, 0), Rgb(0x7C00));
  EXPECT_EQ(Px(3, 0), Rgb(uint16_t(3 * 0x0081)));
}

TEST_F(RenderMode7, MosaicBlocksAndMidFrameWrite) {
  Matrix(0x100, 0, 0, 0x100);
  Scroll(0, -1);  // line y shows plane row y
  W(0x2106, 0x31);  // size 4
  RenderFrame([](int line) {
    if (line == 100) W(0x2106, 0x61);  // size 7 from line 100
  });
  for (int y = 0; y < 100; y++)
    for (int x = 0; x < 256; x += 3) ASSERT_EQ(Px(x, y), TexelColour(x / 4 * 4, y / 4 * 4)) << x << "," << y;
  for (int y = 100; y < 224; y++)
    for (int x = 0; x < 256; x += 3)
      ASSERT_EQ(Px(x, y), TexelColour(x / 7 * 7, 100 + (y - 100) / 7 * 7)) << x << "," << y;
}

TEST_F(RenderMode7, Bg2MosaicFlagGivesHorizontalBlocksOnly) {
  Matrix(0x100, 0, 0, 0x100);
  Scroll(0, -1);
  for (uint32_t a = 1; a < 0x10000; a += 2) Memory.VRAM[a] |= 0x80;  // BG2 texels: priority, still opaque
  W(0x2133, 0x40);
  W(0x212C, 0x02);
  W(0x2106, 0x32);  // size 4, BG2 only
  RenderFrame(nullptr, 16);
  auto bg2 = [](int X, int Y) { return Rgb(uint16_t((Texel(X, Y) & 0x7F) * 0x0081 & 0x7FFF)); };
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 256; x += 3) ASSERT_EQ(Px(x, y), bg2(x / 4 * 4, y)) << x << "," << y;
}

// The walk the wrapping plane takes on the screen's lines (both coordinates
// packed in one word on 64-bit hosts) meets the same texels as the plain
// two-coordinate walk, over a full line and after skipped blocks.
TEST(RenderMode7Walk, FastWalkMeetsThePlainWalksTexels) {
  using namespace qvlrender;
  std::vector<uint8_t> vram(0x10000);
  std::mt19937 rng(7);
  for (uint8_t &b : vram) b = uint8_t(rng());
  const struct {
    const char *what;
    uint32_t X, Y, sx, sy;
  } cases[] = {
      {"identity", 0x00000000, 0x00000100, 0x100, 0},
      {"steps near the plane's size", 0x0003FF80, 0x0003FFFF, 0x3FFFF, 0x3FF01},
      {"negative steps", 0x00012345, 0xFFFE0000, 0xFFFFFF01, 0xFFFC0001},
      {"far outside, wrapping", 0x7FFFFFFF, 0x80000000, 0x7FFF, 0x80007FFF},
      {"all ones", 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
  };
  auto check = [&](const char *what, const Mode7Walk &start) {
    FastWalk<OVER_WRAP> fast(start);
    PlainWalk<OVER_WRAP> plain(start);
    for (int k = 0; k < 256; k++) {
      ASSERT_EQ(fast.Texel(vram.data()), plain.Texel(vram.data())) << what << ", step " << k;
      if (k % 3 == 0) {
        fast.Skip(8);
        plain.Skip(8);
        k += 7;
      } else {
        fast.Step();
        plain.Step();
      }
    }
  };
  for (const auto &c : cases) check(c.what, Mode7Walk{c.X, c.Y, c.sx, c.sy});
  for (int n = 0; n < 200; n++) check("random", Mode7Walk{uint32_t(rng()), uint32_t(rng()), uint32_t(rng()), uint32_t(rng())});
}

}  // namespace
