// Colour arithmetic of the plotters on RGB 5-6-5 colours.
#include <gtest/gtest.h>
#include "core/ppu/tiledraw.h"
#include "render_fixture.h"

using namespace qvlrender;

namespace {

// Per-channel reference: r, g (6 bits), b.
struct Rgb {
  // Unsigned, so a difference below zero would wrap to a huge value: compare before subtracting.
  uint32_t r, g, b;
};
Rgb Split(uint32_t c) { return {c >> 11, (c >> 5) & 63, c & 31}; }
// Nothing is masked here, so each channel must already fit its width: a green above 63 would spill
// into red.
uint32_t Join(Rgb c) { return c.r << 11 | c.g << 5 | c.b; }

// A saturating sum ignores green's lowest input bit and rebuilds it as a copy of the top one:
// 0x0400 (green 32) comes out as 0x0420 (green 33), while 0x0020 (green 1) vanishes.
TEST(RenderColour, PrimitivesAtDocumentedValues) {
  struct Case {
    const char *what;
    uint32_t got, want;
  } cases[] = {
      {"add saturates", ColourAdd(0xFFFF, 0xFFFF), 0xFFFF},
      {"red stops at 31", ColourAdd(0xF800, 0x0800), 0xF800},
      {"green top bit rebuilt", ColourAdd(0, 0x0400), 0x0420},
      {"green bit 5 dropped", ColourAdd(0, 0x0020), 0},
      {"sub self", ColourSub(0xBEEF & 0xFFDF, 0xBEEF & 0xFFDF), 0},
      {"sub from black", ColourSub(0, 0xFFFF), 0},
      {"sub mixed", ColourSub(0xFFFF, 0x0841), 0xF7BE},
      {"add half equal", ColourAddHalf(0x0821, 0x0821), 0x0821},
      {"add half white black", ColourAddHalf(0xFFFF, 0), 0x7BEF},
  };
  for (const Case &c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(RenderColour, SaturationPerChannelMatchesReference) {
  // A spread of colour pairs checked against per-channel min/max sums.
  for (uint32_t a = 0; a < 0x10000; a += 0x0F3B)
    for (uint32_t b = 0; b < 0x10000; b += 0x1D17) {
      Rgb x = Split(a), y = Split(b);
      // Green adds on its upper five bits: 63 + 63 clamps to 31, shifts back to 62 and becomes 63
      // once the top bit is copied down.
      Rgb add{std::min(31u, x.r + y.r), std::min(31u, (x.g >> 1) + (y.g >> 1)) << 1, std::min(31u, x.b + y.b)};
      add.g |= add.g >> 5;
      ASSERT_EQ(ColourAdd(a, b), Join(add)) << std::hex << a << " + " << b;
      Rgb sub{x.r > y.r ? x.r - y.r : 0, x.g > y.g ? x.g - y.g : 0, x.b > y.b ? x.b - y.b : 0};
      // Unlike the sum, the difference uses all six green bits before the lowest is replaced.
      sub.g = (sub.g & 0x3E) | (sub.g >> 5);
      ASSERT_EQ(ColourSub(a, b), Join(sub)) << std::hex << a << " - " << b;
      // A mean cannot leave the range, so nothing clamps, and green keeps its computed lowest bit:
      // 63 and 0 give 31.
      Rgb half{(x.r + y.r) / 2, (x.g + y.g) / 2, (x.b + y.b) / 2};
      ASSERT_EQ(ColourAddHalf(a, b), Join(half)) << std::hex << a << " ~ " << b;
    }
}

class RenderColourTables : public RenderTest {};

TEST_F(RenderColourTables, HalvedSubtractionAndBrightnessClamp) {
  const uint16_t *t = GraphicsState.ColourSubtractTable;
  EXPECT_EQ(ColourSubHalf(t, 0xFFFF, 0), 0x7BEFu);
  EXPECT_EQ(ColourSubHalf(t, 0x0821, 0), 0u);
  // floor(x/2) - floor(y/2) per channel, 0 when negative.
  EXPECT_EQ(ColourSubHalf(t, Join({20, 40, 9}), Join({6, 10, 30})), Join({7, 15, 0}));
  // At brightness 15 the clamp is plain saturation; at 8 each channel of a
  // sum stops at level 17 (31 x 9 / 16).
  W(0x2100, 0x0F);
  // The call takes no brightness argument; the clamp follows the last $2100 write, so each write
  // must come before its check.
  EXPECT_EQ(ColourAddBrightness(0x8410, 0x8410), 0xFFFFu);
  W(0x2100, 0x08);
  EXPECT_EQ(ColourAddBrightness(Join({20, 0, 3}), Join({20, 0, 3})), Join({17, 0, 6}));
}

TEST_F(RenderColourTables, VariantsTakeSubScreenOrFixedColour) {
  PlotEnv e{};
  e.subTable = GraphicsState.ColourSubtractTable;
  e.fixed = Join({4, 8, 2});
  // No sum of these reaches a limit. Green 20 + 30 = 50 has its top bit set, hence the extra 0x20
  // below; 20 + 8 = 28 does not.
  const uint32_t first = Join({10, 20, 10}), partner = Join({20, 30, 20});
  struct Case {
    const char *what;
    uint32_t got, want;
  } cases[] = {
      {"add partner", ApplyColourMath<Add>(e, first, partner, true), Join({30, 50, 30}) | 0x20},
      {"add fixed where no sub pixel", ApplyColourMath<Add>(e, first, partner, false), Join({14, 28, 12})},
      {"add half partner", ApplyColourMath<AddHalf>(e, first, partner, true), Join({15, 25, 15})},
      {"add half: no sub pixel adds the fixed colour whole", ApplyColourMath<AddHalf>(e, first, partner, false),
       Join({14, 28, 12})},
      {"add half fixed ignores the sub screen", ApplyColourMath<AddHalfFixed>(e, first, partner, true),
       Join({7, 14, 6})},
      {"sub half fixed", ApplyColourMath<SubHalfFixed>(e, first, partner, true), Join({3, 6, 4})},
      {"sub partner", ApplyColourMath<Sub>(e, first, partner, true), 0u},
  };
  for (const Case &c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  // In a black span halving never happens.
  e.black = 1;
  // The partner comes back whole, (20, 30, 20) and not (10, 15, 10). The table above was evaluated
  // while black was still 0.
  EXPECT_EQ(ApplyColourMath<AddHalf>(e, 0, partner, true), partner);
  EXPECT_EQ(ApplyColourMath<AddHalfFixed>(e, 0, partner, true), e.fixed);
}

}  // namespace
