// hq2x: the YUV table, the difference thresholds, a lone pixel, a one-pixel
// frame, and the pictures of game-like and random frames.
#include <cstdlib>

#include "scaler_fixture.h"

using namespace scaler_test;

namespace {

struct Yuv {
  int y, u, v;
};
Yuv YuvOf(uint16_t p) {
  uint32_t e = QvlHqYuv(p);
  return {int(e >> 16), int((e >> 8) & 0xFF), int(e & 0xFF)};
}

TEST(Hq2x, YuvTableExamples) {
  const struct {
    uint16_t pixel;
    int y, u, v;
  } cases[] = {
      {0x0000, 0, 137, 160}, {0xFFFF, 253, 137, 160}, {0xF800, 84, 68, 120},
      {0x07E0, 84, 137, 239}, {0x001F, 84, 205, 120}, {0x0400, 42, 137, 200},
  };
  for (const auto &c : cases) {
    Yuv t = YuvOf(c.pixel);
    EXPECT_EQ(t.y, c.y) << std::hex << c.pixel;
    EXPECT_EQ(t.u, c.u) << std::hex << c.pixel;
    EXPECT_EQ(t.v, c.v) << std::hex << c.pixel;
    EXPECT_EQ(QvlHqYuv(c.pixel) >> 24, 0u);
  }
}

// In a 2 × 1 frame (a, b) the top-right output of a is a when b is a
// different colour, and (3a + b) / 4 when it is not.
uint16_t Blended(uint16_t a, uint16_t b) {
  auto q = [](int x, int y) { return (3 * x + y) / 4; };
  return Rgb(q(R(a), R(b)), q(G(a), G(b)), q(B(a), B(b)));
}
bool SeenAsDifferent(uint16_t a, uint16_t b) {
  Image src = Source(2, 1, a);
  src.at(1, 0) = b;
  Image dst = Dest(4, 2);
  Scale(QvlScaleHq2x, src, dst);
  EXPECT_TRUE(dst.at(1, 0) == a || dst.at(1, 0) == Blended(a, b));
  return dst.at(1, 0) == a;
}

TEST(Hq2x, DifferenceThresholdsAreStrict) {
  // For each of Y, U, V: a pair exactly at the threshold and one a step
  // beyond, the other two components within theirs.
  const int limit[3] = {48, 7, 6};
  for (int field = 0; field < 3; field++) {
    for (int step = 0; step < 2; step++) {
      bool found = false;
      for (uint16_t a : {uint16_t(0x0000), uint16_t(0x8410), uint16_t(0x4208), uint16_t(0xFFFF)}) {
        Yuv ya = YuvOf(a);
        for (uint32_t b = 0; b < 65536 && !found; b++) {
          Yuv yb = YuvOf(uint16_t(b));
          int d[3] = {std::abs(ya.y - yb.y), std::abs(ya.u - yb.u), std::abs(ya.v - yb.v)};
          bool others = true;
          for (int k = 0; k < 3; k++)
            if (k != field && d[k] > limit[k]) others = false;
          if (!others || d[field] != limit[field] + step || Blended(a, uint16_t(b)) == a) continue;
          found = true;
          EXPECT_EQ(SeenAsDifferent(a, uint16_t(b)), step == 1)
              << "component " << field << " apart by " << d[field] << ": " << std::hex << a << " " << b;
        }
        if (found) break;
      }
      EXPECT_TRUE(found) << "no pair for component " << field << " step " << step;
    }
  }
  // Only the top green bit apart: Y 0 and 42, V 160 and 200.
  EXPECT_TRUE(SeenAsDifferent(0x0000, 0x0400));
}

TEST(Hq2x, LonePixelBlendsOnlyItsOwnBlock) {
  const uint16_t bg = 0x0000, dot = 0xFFFF;
  Image src = Source(3, 3, bg);
  src.at(1, 1) = dot;
  Image dst = Dest(6, 6);
  Scale(QvlScaleHq2x, src, dst);
  // Its own block: every neighbour differs (mask 255) and up is like left,
  // so each output is (14 dot + up + left) / 16; the neighbours' blocks see
  // it as one different pixel and stay background.
  for (int32_t y = 0; y < 6; y++)
    for (int32_t x = 0; x < 6; x++) {
      bool own = (x == 2 || x == 3) && (y == 2 || y == 3);
      EXPECT_EQ(dst.at(x, y), own ? uint16_t(0xDEFB) : bg) << x << "," << y;
    }
  EXPECT_EQ(WrittenOutside(dst, 6, 6), 0);
}

TEST(Hq2x, OnePixelFrameGivesFourCopies) {
  Image src = Source(1, 1, 0x1234);
  Image dst = Dest(2, 2);
  Scale(QvlScaleHq2x, src, dst);
  for (int i = 0; i < 4; i++) EXPECT_EQ(dst.at(i & 1, i >> 1), 0x1234);
  EXPECT_EQ(WrittenOutside(dst, 2, 2), 0);
}

// Frames of every kind of neighbourhood: few colours (so neighbours are often
// equal), colours one step around the thresholds, and wide and narrow sizes
// (a frame over 1024 columns is worked in spans). The pictures' checksums
// are those of the scaler as first written, pixel by pixel over its 3 × 3
// neighbourhood, so any faster form must give the same bytes.
uint32_t Crc32(const Image &img, int32_t w, int32_t h) {
  uint32_t c = 0xFFFFFFFFu;
  for (int32_t y = 0; y < h; y++)
    for (int32_t x = 0; x < w; x++) {
      const uint16_t p = img.at(x, y);
      for (int k = 0; k < 2; k++) {
        c ^= uint8_t(p >> (8 * k));
        for (int b = 0; b < 8; b++) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
      }
    }
  return ~c;
}

TEST(Hq2x, PicturesKeepTheirBytes) {
  const struct {
    int32_t w, h;
    int colours;  // 0: any pixel value
    uint32_t crc;
  } cases[] = {
      {1, 3, 2, 0xC3D580BAu}, {2, 2, 3, 0xDC21EACEu}, {7, 5, 3, 0x20F629B8u}, {64, 48, 2, 0x928995AFu}, {64, 48, 4, 0x093BD8FCu},
      {256, 224, 6, 0xF1C7CA57u}, {256, 224, 0, 0x401BBAC3u}, {512, 32, 12, 0x59044D01u}, {1500, 6, 3, 0xB6E31626u},
  };
  uint32_t seed = 0x2468ACE1u;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  for (const auto &c : cases) {
    // A palette around one colour: some far apart, some at a threshold's edge.
    uint16_t palette[12];
    for (int i = 0; i < 12; i++) palette[i] = uint16_t(i % 3 == 0 ? next() : (palette[i - 1] ^ (1u << (next() % 16))));
    Image src = Source(c.w, c.h, 0);
    for (int32_t y = 0; y < c.h; y++)
      for (int32_t x = 0; x < c.w; x++) {
        uint32_t r = next();
        // Runs of one colour, as game pictures have.
        if (x > 0 && (r & 3) != 0) src.at(x, y) = src.at(x - 1, y);
        else src.at(x, y) = c.colours ? palette[(r >> 2) % uint32_t(c.colours)] : uint16_t(r >> 2);
      }
    Image dst = Dest(2 * c.w, 2 * c.h);
    Scale(QvlScaleHq2x, src, dst);
    EXPECT_EQ(Crc32(dst, 2 * c.w, 2 * c.h), c.crc) << c.w << "x" << c.h << " " << c.colours;
    EXPECT_EQ(WrittenOutside(dst, 2 * c.w, 2 * c.h), 0);
  }
}

}  // namespace
