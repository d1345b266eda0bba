// Sprites: priorities against the backgrounds in every mode, per-line
// sprite and tile limits with the $213E flags, sizes and flips.
#include <string>
#include "render_fixture.h"

namespace {

const uint16_t kSpriteColour = 0x001F, kBgColour = 0x03E0, kBackdrop = 0x7C00;

class RenderSprites : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    HideAllSprites();
    Colour(0, kBackdrop);
    for (int p = 0; p < 8; p++) Colour(128 + 16 * p + 1, kSpriteColour);
    W(0x2101, 0x02);  // sprite tiles at word 0x4000 (byte 0x8000), 8x8 / 16x16
    SolidTile(0x4000 + 16, 4, 1);  // sprite tile 1
    for (int t = 2; t < 256; t++) SolidTile(uint16_t(0x4000 + 16 * t), 4, 1);
  }
  static uint8_t Stat77() { return QvlReadPPURegister(0x213E); }
};

// Documented front-to-back orders: S = sprite priority, nH/nL = BGn tile with
// priority bit set/clear.
struct ModeOrder {
  int mode;
  const char *order;
  uint8_t r2105;
};
const ModeOrder kOrders[] = {
    {0, "S3 1H 2H S2 1L 2L S1 3H 4H S0 3L 4L", 0x00},
    {1, "S3 1H 2H S2 1L 2L S1 3H S0 3L", 0x01},
    {1, "3H S3 1H 2H S2 1L 2L S1 S0 3L", 0x09},
    {2, "S3 1H S2 2H S1 1L S0 2L", 0x02},
    {3, "S3 1H S2 2H S1 1L S0 2L", 0x03},
    {4, "S3 1H S2 2H S1 1L S0 2L", 0x04},
    {5, "S3 1H S2 2H S1 1L S0 2L", 0x05},
    {6, "S3 1H S2 S1 1L S0", 0x06},
};

std::vector<std::string> Tokens(const char *s) {
  std::vector<std::string> t;
  std::string cur;
  for (const char *p = s;; p++) {
    if (*p == ' ' || !*p) {
      if (!cur.empty()) t.push_back(cur);
      cur.clear();
      if (!*p) break;
    } else {
      cur += *p;
    }
  }
  return t;
}

TEST_F(RenderSprites, PriorityAgainstBackgroundsInEveryMode) {
  for (const ModeOrder &m : kOrders) {
    const std::vector<std::string> order = Tokens(m.order);
    for (size_t bi = 0; bi < order.size(); bi++) {
      if (order[bi][0] == 'S') continue;
      const int bg = order[bi][0] - '1';
      const bool high = order[bi][1] == 'H';
      for (size_t si = 0; si < order.size(); si++) {
        if (order[si][0] != 'S') continue;
        const int prio = order[si][1] - '0';
        SCOPED_TRACE("mode " + std::to_string(m.mode) + " " + order[si] + " vs " + order[bi]);
        SetUp();
        W(0x2105, m.r2105);
        const int bpp = (m.mode == 0 || (m.mode == 1 && bg == 2) || (m.mode == 4 && bg == 1) ||
                         (m.mode == 5 && bg == 1))
                            ? 2
                            : (m.mode == 3 || m.mode == 4) && bg == 0 ? 8 : 4;
        SolidTile(uint16_t(0x1000 + bpp * 4), bpp, 1);
        SolidTile(uint16_t(0x1000 + bpp * 8), bpp, 1);  // the hires modes' right half
        FillMap(0x6000, uint16_t(1 | (high ? 0x2000 : 0)));
        W(uint16_t(0x2107 + bg), 0x60);
        W(0x210B, 0x11);
        W(0x210C, 0x11);
        Colour(m.mode == 0 ? 32 * bg + 1 : 1, kBgColour);
        Sprite(0, 16, 15, 1, uint8_t(prio << 4));
        W(0x212C, uint8_t(0x10 | (1 << bg)));
        RenderFrame(nullptr, 40);
        const bool spriteInFront = si < bi;
        const uint16_t got = PpuInternalState.DoubleWidth ? Px(2 * 20 + 1, 20) : Px(20, 20);
        EXPECT_EQ(got, Rgb(spriteInFront ? kSpriteColour : kBgColour));
      }
    }
  }
}

TEST_F(RenderSprites, Mode7AndExtbgPriorities) {
  // Mode 7: S3 S2 2H S1 1 S0 2L (BG2 from the texel's bit 7 with EXTBG).
  const char *order[] = {"S3", "S2", "2H", "S1", "1", "S0", "2L"};
  for (int bi : {2, 4, 6})
    for (int si : {0, 1, 3, 5}) {
      SCOPED_TRACE(std::string(order[si]) + " vs " + order[bi]);
      SetUp();
      W(0x2105, 0x07);
      W(0x211B, 0x00);  // identity matrix
      W(0x211B, 0x01);
      W(0x211E, 0x00);
      W(0x211E, 0x01);
      // Plane: every map cell tile 1, every texel of tile 1 the same byte.
      const bool bg2 = order[bi][0] == '2';
      const uint8_t texel = bg2 ? uint8_t(0x01 | (order[bi][1] == 'H' ? 0x80 : 0)) : 0x01;
      for (uint32_t a = 0; a < 0x8000; a += 2) Memory.VRAM[a] = 1;
      for (uint32_t p = 0; p < 64; p++) Memory.VRAM[1 + 128 + 2 * p] = texel;
      Colour(1, kBgColour);
      if (bg2) W(0x2133, 0x40);
      Sprite(0, 16, 15, 1, uint8_t((order[si][1] - '0') << 4));
      W(0x212C, uint8_t(0x10 | (bg2 ? 2 : 1)));
      RenderFrame(nullptr, 40);
      EXPECT_EQ(Px(20, 20), Rgb(si < bi ? kSpriteColour : kBgColour));
    }
}

TEST_F(RenderSprites, ThirtyThreeSpritesOnALineDropTheLastAndSetRangeOver) {
  // Sprites 0-31 stacked at x 200; sprite 32, last in list order, at x 0.
  for (int s = 0; s < 32; s++) Sprite(s, 200, 50, 1, 0x30);
  Sprite(32, 0, 50, 1, 0x30);
  W(0x212C, 0x10);
  // $213E read mid-frame (each read first draws the pending lines).
  uint8_t before = 0, after = 0;
  RenderFrame([&](int line) {
    if (line == 40) before = Stat77();
    if (line == 60) Stat77();
    if (line == 65) after = Stat77();
  }, 70);
  EXPECT_EQ(Px(4, 53), Rgb(kBackdrop));
  EXPECT_EQ(Px(204, 53), Rgb(kSpriteColour));
  EXPECT_EQ(before & 0xC0, 0);
  EXPECT_EQ(after & 0xC0, 0x40);
}

// The band that a read draws counts at once: one read after the crowded line
// (as a game reading $213E in V-blank does) already sees range over.
TEST_F(RenderSprites, RangeOverIsSeenByTheFirstReadAfterTheLine) {
  for (int s = 0; s < 33; s++) Sprite(s, 200, 50, 1, 0x30);
  W(0x212C, 0x10);
  uint8_t status = 0;
  RenderFrame([&](int line) {
    if (line == 65) status = Stat77();
  }, 70);
  EXPECT_EQ(status & 0xC0, 0x40);
}

TEST_F(RenderSprites, ThirtyThreeSpritesOverTwoLinesAreFine) {
  for (int s = 0; s < 32; s++) Sprite(s, 200, 50, 1, 0x30);
  Sprite(32, 0, 58, 1, 0x30);
  W(0x212C, 0x10);
  uint8_t status = 0xFF;
  RenderFrame([&](int line) {
    if (line == 60 || line == 65) status = Stat77();
  }, 70);
  EXPECT_EQ(Px(4, 60), Rgb(kSpriteColour));
  EXPECT_EQ(status & 0xC0, 0);
}

TEST_F(RenderSprites, TileBudgetCutsTheFirstSpriteAndSetsTimeOver) {
  W(0x2101, 0x42);  // 8x8 / 64x64
  // Five 64-wide sprites: 40 tiles on lines 20-83 against a budget of 34.
  Sprite(0, 0, 20, 1, 0x30, true);
  for (int s = 1; s < 5; s++) Sprite(s, 64 + 32 * (s - 1), 20, 1, 0x30, true);
  W(0x212C, 0x10);
  uint8_t status = 0;
  RenderFrame([&](int line) {
    if (line == 90 || line == 95) status = Stat77();
  }, 100);
  // Sprite 0 keeps its two leftmost columns only.
  EXPECT_EQ(Px(15, 30), Rgb(kSpriteColour));
  EXPECT_EQ(Px(16, 30), Rgb(kBackdrop));
  EXPECT_EQ(Px(63, 30), Rgb(kBackdrop));
  EXPECT_EQ(Px(64, 30), Rgb(kSpriteColour));
  EXPECT_EQ(Px(220, 30), Rgb(kSpriteColour));
  EXPECT_EQ(status & 0xC0, 0x80);
  // Lifting the limit draws everything and sets no flag.
  EmulatorSettings.MaxSpriteTilesPerLine = 128;
  PpuInternalState.ObjListsDirty = 1;
  PpuState.FrameRangeTimeFlags = 0;
  RenderFrame(nullptr, 100);
  EXPECT_EQ(Px(40, 30), Rgb(kSpriteColour));
}

TEST_F(RenderSprites, SizesFlipsAndEdges) {
  // Large 16x16 sprite from tiles 0x10, 0x11, 0x20, 0x21 with distinct colours.
  const int tiles[4] = {0x10, 0x11, 0x20, 0x21};
  for (int k = 0; k < 4; k++) {
    SolidTile(uint16_t(0x4000 + 16 * tiles[k]), 4, uint8_t(k + 2));
    Colour(128 + k + 2, uint16_t(0x0400 * (k + 1)));
  }
  Sprite(0, 40, 40, 0x10, 0x30, true);         // plain
  Sprite(1, 80, 40, 0x10, 0x70, true);         // h-flip
  Sprite(2, 120, 40, 0x10, 0xB0, true);        // v-flip
  Sprite(3, 0x1FC, 80, 0x10, 0x30, true);      // x = -4: right 12 columns visible
  Sprite(4, 100, 250, 0x10, 0x30, true);       // top line 250: rows 6-15 on lines 0-9
  W(0x212C, 0x10);
  RenderFrame(nullptr, 120);
  auto colourAt = [](int x, int y) { return Px(x, y); };
  // Line y shows sprite row y - VPos.
  const int y0 = 40;
  for (int q = 0; q < 4; q++) {
    const int qx = q & 1, qy = q >> 1;
    const uint16_t want = Rgb(uint16_t(0x0400 * (q + 1)));
    EXPECT_EQ(colourAt(40 + 8 * qx + 2, y0 + 8 * qy + 2), want) << "plain " << q;
    EXPECT_EQ(colourAt(80 + 8 * (1 - qx) + 2, y0 + 8 * qy + 2), want) << "hflip " << q;
    EXPECT_EQ(colourAt(120 + 8 * qx + 2, y0 + 8 * (1 - qy) + 2), want) << "vflip " << q;
  }
  EXPECT_EQ(colourAt(0, 85), Rgb(0x0400 * 1));   // column 4 of the left half
  EXPECT_EQ(colourAt(4, 85), Rgb(0x0400 * 2));
  EXPECT_EQ(colourAt(100, 0), Rgb(0x0400 * 1));  // row 5 of the top half
  EXPECT_EQ(colourAt(100, 5), Rgb(0x0400 * 3));
  EXPECT_EQ(colourAt(100, 10), Rgb(kBackdrop));
}

// With $2133 bit 1 a sprite shows every second row: a 16-line sprite covers
// 8 lines, even rows in one field and odd rows in the other.
TEST_F(RenderSprites, InterlacedSpritesTakeEveryOtherRow) {
  uint8_t rows[64];
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++) rows[8 * y + x] = uint8_t(1 + y);
  PixelTile(0x4000 + 16 * 0x40, 4, rows);  // rows 0-7
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++) rows[8 * y + x] = uint8_t(9 + (y < 6 ? y : 6));
  PixelTile(0x4000 + 16 * 0x50, 4, rows);  // rows 8-15
  PixelTile(0x4000 + 16 * 0x41, 4, rows);
  PixelTile(0x4000 + 16 * 0x51, 4, rows);
  for (int i = 1; i < 16; i++) Colour(128 + i, uint16_t(i * 0x0421));
  Sprite(0, 40, 20, 0x40, 0x30, true);
  W(0x212C, 0x10);
  W(0x2133, 0x02);
  for (int field = 0; field < 2; field++) {
    Memory.RegisterSpace[0x213F] = uint8_t(field ? 0x80 : 0);
    PpuInternalState.ObjListsDirty = 1;
    RenderFrame(nullptr, 40);
    for (int k = 0; k < 6; k++) EXPECT_EQ(Px(42, 20 + k), Rgb(uint16_t((1 + 2 * k + field) * 0x0421))) << field << k;
    EXPECT_EQ(Px(42, 28), Rgb(0x7C00)) << field;
  }
}

TEST_F(RenderSprites, OnlyPalettes4To7TakePartInColourMath) {
  Colour(128 + 16 * 1 + 1, 0x0010);
  Colour(128 + 16 * 5 + 1, 0x0010);
  Sprite(0, 10, 10, 1, 0x32);  // palette 1
  Sprite(1, 50, 10, 1, 0x3A);  // palette 5
  W(0x212C, 0x10);
  W(0x2131, 0x10);  // add for sprites
  W(0x2132, 0x20 | 0x08);  // fixed colour red 8
  RenderFrame(nullptr, 30);
  EXPECT_EQ(Px(12, 15), Rgb(0x0010));
  EXPECT_EQ(Px(52, 15), Rgb(0x0018));
}

}  // namespace
