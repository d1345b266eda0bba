// 2xBR, 2xBR-lv1 and DDT: the luminance table, the size guard, the "alike"
// threshold, the seven-eighths blend of 2xBR and DDT's diagonal choice.
#include <map>

#include "scaler_fixture.h"

using namespace scaler_test;

namespace {

const QvlScaler kXbr[] = {QvlScale2xBR, QvlScale2xBRLv1, QvlScaleDDT};

TEST(Xbr, LumaTableExamples) {
  EXPECT_EQ(QvlXbrLuma(0x0000), 0);
  EXPECT_EQ(QvlXbrLuma(0xFFFF), 13388);
  EXPECT_EQ(QvlXbrLuma(0xF800), 4335);
  EXPECT_EQ(QvlXbrLuma(0x07E0), 7140);
  EXPECT_EQ(QvlXbrLuma(0x001F), 1913);
}

TEST(Xbr, TallOrWideFramesAreLeftAlone) {
  for (QvlScaler s : kXbr) {
    const int32_t refused[][2] = {{4, 240}, {512, 4}, {512, 478}};
    for (const auto &sz : refused) {
      Image src = Gradient(sz[0], sz[1]);
      Image dst = Dest(2 * sz[0], 2 * sz[1]);
      Scale(s, src, dst);
      EXPECT_EQ(Written(dst), 0) << sz[0] << "x" << sz[1];
    }
    const int32_t scaled[][2] = {{4, 239}, {511, 4}};
    for (const auto &sz : scaled) {
      Image src = Gradient(sz[0], sz[1]);
      Image dst(2 * sz[0] + 3, 2 * sz[1] + 2, 2 * sz[0] + 3, 0xDEAD);
      Image other(2 * sz[0] + 3, 2 * sz[1] + 2, 2 * sz[0] + 3, 0x1234);
      Scale(s, src, dst);
      Scale(s, src, other);
      int missed = 0;
      for (int32_t y = 0; y < 2 * sz[1]; y++)
        for (int32_t x = 0; x < 2 * sz[0]; x++) missed += dst.at(x, y) == 0xDEAD && other.at(x, y) == 0x1234;
      EXPECT_EQ(missed, 0) << sz[0] << "x" << sz[1];
      EXPECT_EQ(WrittenOutside(dst, 2 * sz[0], 2 * sz[1]), 0);
    }
  }
}

TEST(Xbr, OnePixelFrameGivesFourCopies) {
  for (QvlScaler s : kXbr) {
    Image src = Source(1, 1, 0xA5A5);
    Image dst = Dest(2, 2);
    Scale(s, src, dst);
    for (int i = 0; i < 4; i++) EXPECT_EQ(dst.at(i & 1, i >> 1), 0xA5A5);
    EXPECT_EQ(WrittenOutside(dst, 2, 2), 0);
  }
}

// 2xBR-lv1's bottom-right corner of the centre of
//   C P C
//   Q C E        with C black, E white
//   C E E
// blends by half when P is alike Q, else by a quarter.
TEST(Xbr, AlikeMeansADistanceBelow155) {
  std::map<int32_t, uint16_t> byLuma;
  for (uint32_t p = 0; p < 0xFFFF; p++) byLuma.emplace(QvlXbrLuma(uint16_t(p)), uint16_t(p));
  for (int32_t apart : {154, 155}) {
    bool found = false;
    for (const auto &q : byLuma) {
      auto p = byLuma.find(q.first + apart);
      if (p == byLuma.end()) continue;
      found = true;
      const uint16_t C = 0x0000, E = 0xFFFF;
      Image src = FromRows({"cpc", "qce", "cee"}, "cpqe", {C, p->second, q.second, E});
      Image dst = Dest(6, 6);
      Scale(QvlScale2xBRLv1, src, dst);
      EXPECT_EQ(dst.at(3, 3), apart < 155 ? uint16_t(0x7BEF) : Rgb(7, 15, 7))
          << std::hex << p->second << " " << q.second;
      break;
    }
    EXPECT_TRUE(found) << apart;
  }
}

// The centre's bottom-right corner of
//   K K r
//   K K g        K black, r red, g green, W white
//   g r W
// reaches the choice with both side distances 0: its own pixel takes seven
// eighths of red, the two beside it the same quarter.
TEST(Xbr, SevenEighthsBlendWritesBothNeighbours) {
  const Image src = FromRows({"KKr", "KKg", "grW"}, "KrgW", {0x0000, 0xF800, 0x07E0, 0xFFFF});
  Image dst = Dest(6, 6);
  Scale(QvlScale2xBR, src, dst);
  EXPECT_EQ(dst.at(2, 2), 0x0000);
  EXPECT_EQ(dst.at(3, 2), 0x3800);
  EXPECT_EQ(dst.at(2, 3), 0x3800);
  EXPECT_EQ(dst.at(3, 3), 0xD800);
}

TEST(Xbr, DDTPicksTheCloserDiagonal) {
  const uint16_t K = 0x0000, W = 0xFFFF, Rd = 0xF800, Gr = 0x07E0;
  const struct {
    const char *rows[2];
    uint16_t tr, bl, br;  // the top-left pixel's block (its own pixel stays)
  } cases[] = {
      // Equal distances: the four-pixel form from half(down, down-right) and TR.
      {{"kw", "kw"}, 0x7BEF, 0x0000, 0x73CE},
      // Down-right like the pixel: blend along that diagonal.
      {{"kr", "gk"}, 0x7800, 0x03E0, 0x0000},
      // The other diagonal is closer: blend right and down.
      {{"kw", "wr"}, 0x7BEF, 0x7BEF, 0xF7DE},
  };
  for (const auto &c : cases) {
    const Image src = FromRows({c.rows[0], c.rows[1]}, "kwrg", {K, W, Rd, Gr});
    Image dst = Dest(4, 4);
    Scale(QvlScaleDDT, src, dst);
    EXPECT_EQ(dst.at(0, 0), K) << c.rows[0];
    EXPECT_EQ(dst.at(1, 0), c.tr) << c.rows[0];
    EXPECT_EQ(dst.at(0, 1), c.bl) << c.rows[0];
    EXPECT_EQ(dst.at(1, 1), c.br) << c.rows[0];
  }
}

}  // namespace
