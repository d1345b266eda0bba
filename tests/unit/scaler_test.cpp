// The scaler module: mode list and table, the selection rule and output sizes
// for every frame size the picture processor makes, bounded writes, the
// change history of Blocky, TV and Smooth, and the simple scalers' pixels.
#include <cstring>

#include "scaler_fixture.h"

using namespace scaler_test;

namespace {

struct ScalerModule : ::testing::Test {
  void SetUp() override { ASSERT_EQ(QvlInitScalers(), 1); }
  void TearDown() override { QvlReleaseScalers(); }
};

struct Named {
  const char *name;
  QvlScaler scale;
};
const Named kTable[] = {
    {"Blocky", QvlScaleBlocky},       {"TV", QvlScaleTV},       {"Smooth", QvlScaleSmooth},
    {"SuperEagle", QvlScaleSuperEagle}, {"2xSaI", QvlScale2xSaI}, {"Super2xSaI", QvlScaleSuper2xSaI},
    {"EPX", QvlScaleEPX},             {"hq2x", QvlScaleHq2x},   {"2xBR", QvlScale2xBR},
    {"2xBR-lv1", QvlScale2xBRLv1},    {"DDT", QvlScaleDDT},     {"Scanlines 25%", QvlScaleScanlines},
    {"Dot Matrix", QvlScaleDotMatrix},
};
const Named kCopies[] = {
    {"copy", QvlCopyFrame},           {"double lines", QvlDoubleLines}, {"double pixels", QvlDoublePixels},
    {"blend hi-res", QvlBlendHiRes},  {"TV hi-res", QvlScaleTVHiRes},
};

// Runs a scaler twice on fresh destinations with two markers and counts the
// pixels it wrote inside and outside the ow × oh block: a pixel counts as
// written when it differs from the marker in either run.
void Coverage(QvlScaler s, const Image &src, int32_t w, int32_t h, int32_t ow, int32_t oh, int *inside,
              int *outside) {
  Image a(ow + 3, oh + 2, ow + 3, 0xDEAD), b(ow + 3, oh + 2, ow + 3, 0x1234);
  QvlResetScalerHistory();
  s(src.px.data(), src.PitchBytes(), a.px.data(), a.PitchBytes(), w, h);
  QvlResetScalerHistory();
  s(src.px.data(), src.PitchBytes(), b.px.data(), b.PitchBytes(), w, h);
  *inside = *outside = 0;
  for (int32_t y = 0; y < a.height; y++)
    for (int32_t x = 0; x < a.pitch; x++) {
      bool written = a.at(x, y) != 0xDEAD || b.at(x, y) != 0x1234;
      if (!written) continue;
      if (x < ow && y < oh)
        ++*inside;
      else
        ++*outside;
    }
}

TEST(ScalerModes, ListAndTableFollowTheUsageText) {
  ASSERT_EQ(sizeof(QvlVideoModes) / sizeof(QvlVideoModes[0]), 17u);
  static const char *const options[] = {"-v1", "-v2", "-v3", "-v4", "-v5", "-v6", "-v7", "-v8", "-vx",
                                        "-vr", "-vt", "-vs", "-vg", "-vp", "-v0", "-vb", "-vf"};
  for (int i = 0; i < 17; i++) {
    EXPECT_EQ(QvlVideoModes[i].mode, i + 1);
    EXPECT_STREQ(QvlVideoModes[i].option, options[i]);
  }
  EXPECT_STREQ(QvlVideoModes[0].name, "Blocky (default)");
  EXPECT_STREQ(QvlVideoModes[11].name, "Scanlines 25%");
  EXPECT_STREQ(QvlVideoModes[14].name, "standard 320x240 Fullscreen");
  EXPECT_STREQ(QvlVideoModes[16].name, "blend 320x240 Fullscreen");
  for (int i = 0; i < 13; i++) {
    if (i > 0) {
      EXPECT_STREQ(QvlVideoModes[i].name, kTable[i].name);
    }
    EXPECT_EQ(ScalerTable[i], kTable[i].scale) << kTable[i].name;
  }
}

// Every frame size the picture processor makes, through the selection rule:
// the scaler chosen, its output size, and that it writes exactly that block
// of a destination of the largest output size.
TEST_F(ScalerModule, SelectionAndSizesForEveryFrameSize) {
  struct Case {
    int32_t w, h, ow, oh;
    // Chosen for: other modes, mode 2, other modes with blend, mode 2 with
    // blend; nullptr for the mode's own table entry.
    QvlScaler other, tv, otherBlend, tvBlend;
  };
  const Case cases[] = {
      {256, 224, 512, 448, nullptr, nullptr, nullptr, nullptr},
      {256, 239, 512, 478, nullptr, nullptr, nullptr, nullptr},
      {256, 448, 512, 448, QvlDoublePixels, QvlDoublePixels, QvlDoublePixels, QvlDoublePixels},
      {256, 478, 512, 478, QvlDoublePixels, QvlDoublePixels, QvlDoublePixels, QvlDoublePixels},
      {512, 224, 512, 448, QvlDoubleLines, QvlScaleTVHiRes, QvlDoubleLines, QvlScaleTVHiRes},
      {512, 239, 512, 478, QvlDoubleLines, QvlScaleTVHiRes, QvlDoubleLines, QvlScaleTVHiRes},
      {512, 448, 512, 448, QvlCopyFrame, QvlCopyFrame, QvlBlendHiRes, QvlBlendHiRes},
      {512, 478, 512, 478, QvlCopyFrame, QvlCopyFrame, QvlBlendHiRes, QvlBlendHiRes},
  };
  for (const Case &c : cases) {
    Image src = Gradient(c.w, c.h);
    for (int mode = 1; mode <= 13; mode++) {
      for (bool blend : {false, true}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " mode " << mode << " blend " << blend);
        QvlScaler want = mode == 2 ? (blend ? c.tvBlend : c.tv) : (blend ? c.otherBlend : c.other);
        if (!want) want = ScalerTable[mode - 1];
        QvlScaler got = QvlSelectScaler(mode, c.w, c.h, blend);
        EXPECT_EQ(got, want);
        QvlScaledSize size = QvlScaledFrameSize(mode, c.w, c.h, blend);
        EXPECT_EQ(size.width, c.ow);
        EXPECT_EQ(size.height, c.oh);
        ASSERT_LE(size.width, QVL_MAX_SCALED_WIDTH);
        ASSERT_LE(size.height, QVL_MAX_SCALED_HEIGHT);
        // The block is the whole written area, once per scaler kind.
        if (mode == 1 || mode == 2 || mode == 8 || mode == 9 || c.other) {
          int inside, outside;
          Coverage(got, src, c.w, c.h, size.width, size.height, &inside, &outside);
          EXPECT_EQ(inside, size.width * size.height);
          EXPECT_EQ(outside, 0);
        }
      }
    }
  }
}

TEST_F(ScalerModule, ModesWithoutScalerSelectNone) {
  for (int mode : {0, -3, 14, 15, 16, 17, 18}) {
    EXPECT_EQ(QvlSelectScaler(mode, 256, 224, false), nullptr) << mode;
    QvlScaledSize s = QvlScaledFrameSize(mode, 256, 224, false);
    EXPECT_EQ(s.width, 0);
    EXPECT_EQ(s.height, 0);
  }
  // Wide or tall frames do not depend on the mode.
  EXPECT_EQ(QvlSelectScaler(16, 512, 478, true), QvlBlendHiRes);
  EXPECT_EQ(QvlSelectScaler(14, 512, 224, false), QvlDoubleLines);
  EXPECT_EQ(QvlSelectScaler(17, 256, 448, false), QvlDoublePixels);
  EXPECT_EQ(QvlScaledFrameSize(1, 0, 224, false).width, 0);
  EXPECT_EQ(QvlScaledFrameSize(1, 256, -1, false).height, 0);
}

TEST_F(ScalerModule, EmptyOrNegativeSizesWriteNothing) {
  Image src = Gradient(8, 8);
  const int32_t sizes[][2] = {{0, 8}, {8, 0}, {-1, 8}, {8, -5}, {0, 0}};
  for (const auto *list : {kTable, kCopies}) {
    size_t n = list == kTable ? sizeof(kTable) / sizeof(kTable[0]) : sizeof(kCopies) / sizeof(kCopies[0]);
    for (size_t i = 0; i < n; i++)
      for (const auto &s : sizes) {
        Image dst = Dest(16, 16);
        Scale(list[i].scale, src, dst, s[0], s[1]);
        EXPECT_EQ(Written(dst), 0) << list[i].name << " " << s[0] << "x" << s[1];
      }
  }
}

// One colour in, one colour out, for the scalers that keep flat areas, in
// frames of one pixel, odd sizes, a full frame and a hi-res line.
TEST_F(ScalerModule, FlatFramesStayFlat) {
  const QvlScaler flat[] = {QvlScaleBlocky, QvlScaleSuperEagle, QvlScale2xSaI, QvlScaleSuper2xSaI,
                            QvlScaleEPX,    QvlScaleHq2x,       QvlScale2xBR,  QvlScale2xBRLv1,
                            QvlScaleDDT};
  const int32_t sizes[][2] = {{1, 1}, {3, 2}, {5, 7}, {256, 224}, {256, 239}, {511, 3}};
  for (QvlScaler s : flat)
    for (const auto &sz : sizes) {
      Image src = Source(sz[0], sz[1], 0x4A69);
      Image dst = Dest(2 * sz[0], 2 * sz[1]);
      QvlResetScalerHistory();
      Scale(s, src, dst);
      int wrong = 0;
      for (int32_t y = 0; y < 2 * sz[1]; y++)
        for (int32_t x = 0; x < 2 * sz[0]; x++) wrong += dst.at(x, y) != 0x4A69;
      EXPECT_EQ(wrong, 0) << sz[0] << "x" << sz[1];
      EXPECT_EQ(WrittenOutside(dst, 2 * sz[0], 2 * sz[1]), 0);
    }
}

// Each field of a pixel at seven eighths and three quarters, as the halving
// steps give them.
uint16_t Seven8(uint16_t p) {
  auto f = [](int v) { return v / 2 + v / 4 + v / 8; };
  return Rgb(f(R(p)), f(G(p)), f(B(p)));
}
uint16_t Three4(uint16_t p) {
  auto f = [](int v) { return v / 2 + v / 4; };
  return Rgb(f(R(p)), f(G(p)), f(B(p)));
}

TEST_F(ScalerModule, TVInterpolatesAndDarkensEverySecondLine) {
  const uint16_t a = 0x0000, b = 0xFFFF, c = Rgb(3, 9, 30), d = Rgb(17, 40, 2);
  Image src = Source(4, 1, 0);
  src.at(0, 0) = a, src.at(1, 0) = b, src.at(2, 0) = c, src.at(3, 0) = d;
  Image dst = Dest(8, 2);
  Scale(QvlScaleTV, src, dst);
  const uint16_t upper[8] = {a, Mean2(a, b), b, Mean2(b, c), c, Mean2(c, d), d, d};
  for (int x = 0; x < 8; x++) {
    EXPECT_EQ(dst.at(x, 0), upper[x]) << x;
    EXPECT_EQ(dst.at(x, 1), Seven8(upper[x])) << x;
  }
  EXPECT_EQ(WrittenOutside(dst, 8, 2), 0);
}

TEST_F(ScalerModule, SmoothBlendsWithTheLineAbove) {
  const uint16_t a = Rgb(30, 60, 2), b = Rgb(2, 4, 30), c = 0xFFFF, d = Rgb(10, 0, 20);
  const Image src = FromRows({"ab", "cd"}, "abcd", {a, b, c, d});
  Image dst = Dest(4, 4);
  Scale(QvlScaleSmooth, src, dst);
  const uint16_t i0[4] = {a, Mean2(a, b), b, b}, i1[4] = {c, Mean2(c, d), d, d};
  for (int x = 0; x < 4; x++) {
    EXPECT_EQ(dst.at(x, 0), Mean2(i0[x], 0)) << x;  // nothing above the first line
    EXPECT_EQ(dst.at(x, 1), i0[x]) << x;
    EXPECT_EQ(dst.at(x, 2), Mean2(i1[x], i0[x])) << x;
    EXPECT_EQ(dst.at(x, 3), i1[x]) << x;
  }
  EXPECT_EQ(WrittenOutside(dst, 4, 4), 0);
}

TEST_F(ScalerModule, ScanlinesAndDotMatrixDarkenByPosition) {
  const Image white = Source(2, 2, 0xFFFF);
  Image dst = Dest(4, 4);
  Scale(QvlScaleScanlines, white, dst);
  for (int x = 0; x < 4; x++) {
    EXPECT_EQ(dst.at(x, 0), 0xFFFF);
    EXPECT_EQ(dst.at(x, 1), 0xBDF7);  // 23, 47, 23: each field at 6/8
  }
  Image dots = Dest(4, 4);
  Scale(QvlScaleDotMatrix, white, dots);
  const uint16_t want[4][4] = {{0xFE1F, 0xFFF8, 0xC7FF, 0xFFFF},
                               {0xC618, 0xFFFF, 0xC618, 0xFFFF},
                               {0xC7FF, 0xFFFF, 0xFE1F, 0xFFF8},
                               {0xC618, 0xFFFF, 0xC618, 0xFFFF}};
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++) EXPECT_EQ(dots.at(x, y), want[y][x]) << x << "," << y;
  EXPECT_EQ(WrittenOutside(dots, 4, 4), 0);
}

TEST_F(ScalerModule, EPXRoundsStairsAndKeepsCornersInside) {
  const uint16_t X = 0x1111, Y = 0xEEEE, Z = 0xF800;
  Image dst = Dest(6, 6);
  Scale(QvlScaleEPX, FromRows({"XXY", "XYY", "YYY"}, "XY", {X, Y}), dst);
  const char *want[] = {"XXXXYY", "XXXYYY", "XXXYYY", "XYYYYY", "YYYYYY", "YYYYYY"};
  for (int y = 0; y < 6; y++)
    for (int x = 0; x < 6; x++) EXPECT_EQ(dst.at(x, y), want[y][x] == 'X' ? X : Y) << x << "," << y;
  // A corner pixel changes only its inner output pixel.
  Image corner = Dest(6, 6);
  Scale(QvlScaleEPX, FromRows({"ZXX", "XXX", "XXX"}, "XZ", {X, Z}), corner);
  EXPECT_EQ(corner.at(0, 0), Z);
  EXPECT_EQ(corner.at(1, 0), Z);
  EXPECT_EQ(corner.at(0, 1), Z);
  EXPECT_EQ(corner.at(1, 1), X);
  EXPECT_EQ(WrittenOutside(corner, 6, 6), 0);
}

// A vertical edge between two colours, two pixels each side.
TEST_F(ScalerModule, SaIFamilyOnAVerticalEdge) {
  const uint16_t X = Rgb(4, 10, 6), Y = Rgb(28, 51, 21), m = Mean2(X, Y);
  const Image src = FromRows({"XXYY", "XXYY"}, "XY", {X, Y});
  struct Case {
    const char *name;
    QvlScaler s;
    uint16_t tl, tr, bl, br;  // block of the last X pixel; all others keep their colour
  };
  const Case cases[] = {
      {"2xSaI", QvlScale2xSaI, X, m, X, Mean4(X, Y, X, Y)},
      {"Super2xSaI", QvlScaleSuper2xSaI, X, m, X, m},
      {"SuperEagle", QvlScaleSuperEagle, Mean4(X, X, X, m), Mean4(Y, Y, Y, m), Mean4(X, X, X, m),
       Mean4(Y, Y, Y, m)},
  };
  for (const Case &c : cases) {
    Image dst = Dest(8, 4);
    Scale(c.s, src, dst);
    for (int y = 0; y < 4; y++) {
      SCOPED_TRACE(testing::Message() << c.name << " line " << y);
      const uint16_t row[8] = {X, X, y & 1 ? c.bl : c.tl, y & 1 ? c.br : c.tr, Y, Y, Y, Y};
      for (int x = 0; x < 8; x++) EXPECT_EQ(dst.at(x, y), row[x]) << x;
    }
    EXPECT_EQ(WrittenOutside(dst, 8, 4), 0);
  }
}

TEST_F(ScalerModule, LineCopiesForWideAndTallFrames) {
  const uint16_t a = Rgb(31, 0, 0), b = Rgb(0, 63, 0), c = Rgb(0, 0, 31), d = 0xFFFF;
  const Image src = FromRows({"abcd", "dcba"}, "abcd", {a, b, c, d});
  Image copy = Dest(4, 2), lines = Dest(4, 4), pixels = Dest(8, 2), blend = Dest(4, 2), tv = Dest(4, 4);
  Scale(QvlCopyFrame, src, copy);
  Scale(QvlDoubleLines, src, lines);
  Scale(QvlDoublePixels, src, pixels);
  Scale(QvlBlendHiRes, src, blend);
  Scale(QvlScaleTVHiRes, src, tv);
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 4; x++) {
      uint16_t p = src.at(x, y);
      EXPECT_EQ(copy.at(x, y), p);
      EXPECT_EQ(lines.at(x, 2 * y), p);
      EXPECT_EQ(lines.at(x, 2 * y + 1), p);
      EXPECT_EQ(pixels.at(2 * x, y), p);
      EXPECT_EQ(pixels.at(2 * x + 1, y), p);
      EXPECT_EQ(tv.at(x, 2 * y), p);
      EXPECT_EQ(tv.at(x, 2 * y + 1), Three4(p));
    }
  // Even outputs blend with the pixel on the left (the first with itself),
  // odd ones with their pair's left pixel.
  const uint16_t want[4] = {a, Mean2(a, b), Mean2(c, b), Mean2(c, d)};
  for (int x = 0; x < 4; x++) EXPECT_EQ(blend.at(x, 0), want[x]) << x;
  EXPECT_EQ(WrittenOutside(copy, 4, 2) + WrittenOutside(lines, 4, 4) + WrittenOutside(pixels, 8, 2) +
                WrittenOutside(blend, 4, 2) + WrittenOutside(tv, 4, 4),
            0);
}

// ---------------------------------------------------------------------------
// Change history

// A frame scaled after another into the same destination equals the frame
// scaled whole, for each change-detecting scaler and changes at the edges.
TEST_F(ScalerModule, SkippingUnchangedPairsGivesTheFullPicture) {
  for (QvlScaler s : {QvlScaleBlocky, QvlScaleTV, QvlScaleSmooth}) {
    Image first = Noise(37, 11, 1), second = first;
    for (auto xy : {std::pair<int, int>{0, 0}, {36, 0}, {36, 10}, {0, 10}, {17, 5}, {18, 5}, {20, 6}})
      second.at(xy.first, xy.second) ^= 0x0841;
    Image incremental = Dest(74, 22), whole = Dest(74, 22);
    Scale(s, first, incremental);
    Scale(s, second, incremental);
    Scale(s, second, whole);  // another destination: the history starts again
    for (int32_t y = 0; y < 22; y++)
      for (int32_t x = 0; x < 74; x++) ASSERT_EQ(incremental.at(x, y), whole.at(x, y)) << x << "," << y;
  }
}

TEST_F(ScalerModule, UnchangedPairsAreNotWritten) {
  Image src = Noise(16, 8, 7);
  Image dst = Dest(32, 16);
  Scale(QvlScaleBlocky, src, dst);
  std::fill(dst.px.begin(), dst.px.end(), kMarker);
  Scale(QvlScaleBlocky, src, dst);
  EXPECT_EQ(Written(dst), 0);
  src.at(5, 3) ^= 1;  // pair 4-5 of line 3: four columns of two lines
  Scale(QvlScaleBlocky, src, dst);
  EXPECT_EQ(Written(dst), 8);
  EXPECT_NE(dst.at(8, 6), kMarker);
  EXPECT_NE(dst.at(11, 7), kMarker);

  // TV redoes the pair before a change too: its last pixel blends with it.
  Image tv = Dest(32, 16);
  Scale(QvlScaleTV, src, tv);
  std::fill(tv.px.begin(), tv.px.end(), kMarker);
  src.at(4, 3) ^= 1;
  Scale(QvlScaleTV, src, tv);
  EXPECT_EQ(Written(tv), 16);
  EXPECT_NE(tv.at(4, 6), kMarker);
}

TEST_F(ScalerModule, FreshHistorySkipsOnlyPairsOfItsFill) {
  Image src = Source(4, 1, 0x8000);
  src.at(3, 0) = 0x1234;
  Image dst = Dest(8, 2);
  Scale(QvlScaleBlocky, src, dst);
  EXPECT_EQ(dst.at(0, 0), kMarker);  // pair of two 0x8000 pixels: as if unchanged
  EXPECT_EQ(dst.at(4, 0), 0x8000);
  EXPECT_EQ(dst.at(7, 1), 0x1234);
}

// A size change in TV mode restarts the history: the next frame is written
// whole; so does a change of scaler into the same destination.
TEST_F(ScalerModule, SizeOrScalerChangeRewritesTheWholeFrame) {
  Image src = Noise(16, 8, 3);
  Image dst = Dest(32, 16);
  QvlSelectScaler(2, 16, 8, false)(src.px.data(), src.PitchBytes(), dst.px.data(), dst.PitchBytes(), 16, 8);
  std::fill(dst.px.begin(), dst.px.end(), kMarker);
  QvlSelectScaler(2, 16, 8, false)(src.px.data(), src.PitchBytes(), dst.px.data(), dst.PitchBytes(), 16, 8);
  EXPECT_EQ(Written(dst), 0);
  QvlSelectScaler(2, 16, 7, false)(src.px.data(), src.PitchBytes(), dst.px.data(), dst.PitchBytes(), 16, 7);
  EXPECT_EQ(Written(dst), 32 * 14);

  // Blocky, then hq2x over the same destination, then Blocky again.
  Image out = Dest(32, 16), want = Dest(32, 16);
  for (int mode : {1, 8, 1})
    QvlSelectScaler(mode, 16, 8, false)(src.px.data(), src.PitchBytes(), out.px.data(), out.PitchBytes(), 16, 8);
  Scale(QvlScaleBlocky, src, want);
  EXPECT_EQ(out.px, want.px);
}

TEST(ScalerHistory, WithoutHistoryEveryPixelIsWritten) {
  QvlReleaseScalers();
  Image src = Noise(8, 4, 9);
  Image dst = Dest(16, 8);
  Scale(QvlScaleBlocky, src, dst);
  std::fill(dst.px.begin(), dst.px.end(), kMarker);
  Scale(QvlScaleBlocky, src, dst);
  EXPECT_EQ(Written(dst), 16 * 8);
}

}  // namespace
