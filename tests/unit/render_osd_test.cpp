// On-screen text and crosshairs drawn into the frame.
#include "render_fixture.h"

namespace {

class RenderOsd : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    EmulatorSettings.FontColour = 0xFFFF;
    Frame(256, 224);
  }
  static void Frame(uint32_t w, uint32_t h) {
    PpuInternalState.RenderedWidth = w;
    PpuInternalState.RenderedHeight = h;
    PpuInternalState.DoubleWidth = w == 512;
    PpuInternalState.DoubleHeight = h > 239;
  }
  // True when any pixel of the 8x9 cell at (x, line) was written.
  static bool Touched(int x, int line) {
    for (int r = 0; r < 9; r++)
      for (int c = 0; c < 8; c++)
        if (Px(x + c, line + r) != kStale) return true;
    return false;
  }
};

TEST_F(RenderOsd, GlyphCellsDrawInkOutlineAndLeaveTheRest) {
  QvlDrawText("0", 1, 10);
  const int line = 224 - 9;
  const char *rows[9] = {"  .     ", " .#.    ", ".#.#.   ", ".#.#.   ", ".#.#.   ",
                         ".#.#.   ", " .#.    ", "  .     ", "        "};
  for (int r = 0; r < 9; r++)
    for (int c = 0; c < 8; c++) {
      const uint16_t want = rows[r][c] == '#' ? 0xFFFF : rows[r][c] == '.' ? 0 : kStale;
      ASSERT_EQ(Px(10 + c, line + r), want) << r << "," << c;
    }
}

TEST_F(RenderOsd, RowZeroDrawsLikeRowOne) {
  QvlDrawText("A", 0, 0);
  EXPECT_TRUE(Touched(0, 224 - 9));
}

TEST_F(RenderOsd, LongMessageWrapsAfterWhatFitsAtTheSameX) {
  const std::string text(40, 'W');
  QvlDrawWrappedText(text.c_str(), 5, 1, true);
  const int line = 224 - 45;
  EXPECT_TRUE(Touched(1 + 7 * 35, line));        // 36th character on the first row
  EXPECT_FALSE(Touched(1 + 7 * 35, line + 9));
  EXPECT_TRUE(Touched(1, line + 9));              // 37th at the start of the next row
  EXPECT_TRUE(Touched(1 + 7 * 3, line + 9));      // the 40th
  EXPECT_FALSE(Touched(1 + 7 * 4, line + 9));
}

TEST_F(RenderOsd, ControlByteContinuesOnTheNextRowShiftedLeft) {
  QvlDrawWrappedText("AAAAAAAAAA\nBB", 5, 100, true);
  // 10 glyphs from x 100; the rest continue one row lower, 7 x (w - 10)
  // pixels left of where the line stopped, w being what fits from x 100.
  const int w = (256 - 100 - 8) / 7 + 1;
  const int line = 224 - 45 + 9;
  const int x = 100 + 7 * 10 - 7 * w;
  EXPECT_TRUE(Touched(x, line));
  EXPECT_TRUE(Touched(x + 7, line));
}

TEST_F(RenderOsd, TextStopsAtTheRightEdgeOfAWideFrame) {
  Frame(512, 448);
  QvlDrawText("WWWWWWWWWW", 2, 490);
  const int line = 448 - 18;
  EXPECT_TRUE(Touched(490, line));
  EXPECT_TRUE(Touched(490 + 14, line));  // the third and last that fits
  // Nothing spills into the start of the next output lines.
  for (int r = 0; r < 10; r++)
    for (int c = 0; c < 16; c++) ASSERT_EQ(Px(c, line + r + 1), kStale) << r << "," << c;
  // A position with no room for a glyph draws nothing.
  std::fill(GraphicsState.FrameStore.begin(), GraphicsState.FrameStore.end(), kStale);
  QvlDrawText("W", 2, 506);
  EXPECT_FALSE(Touched(504, line));
}

TEST_F(RenderOsd, InfoLinesShowTheMessageAndTheFrameRate) {
  GraphicsState.InfoMessage = "HELLO";
  EmulatorSettings.DisplayFrameRate = true;
  QvlDrawInfoLines(GraphicsState.MainColourBuffer, 512, 256, 224, 1);
  EmulatorSettings.DisplayFrameRate = false;
  GraphicsState.InfoMessage = nullptr;
  EXPECT_TRUE(Touched(1, 224 - 45));           // message at row 5, x 1
  EXPECT_TRUE(Touched(1 + 7 * 4, 224 - 45));
  EXPECT_FALSE(Touched(1 + 7 * 5, 224 - 45));
  EXPECT_TRUE(Touched(256 - 36, 224 - 9));     // "NN/NN" at row 1
  EXPECT_TRUE(Touched(256 - 1 - 7 * 5, 224 - 18));  // "0 fps" right-aligned at row 2
  EXPECT_FALSE(Touched(0, 224 - 9));           // no clock unless asked
}

TEST_F(RenderOsd, CrosshairSolidTranslucentAndWide) {
  std::string pattern(15 * 15, ' ');
  pattern[7 * 15 + 7] = '#';  // centre
  pattern[0] = '.';           // top-left corner
  for (int y = 0; y < 224; y++)
    for (int x = 0; x < 512; x++) GraphicsState.MainColourBuffer[y * 512 + x] = 0;
  QvlPaintCrosshair(pattern.c_str(), 5, 16 + 5, 100, 50);  // white, translucent white
  EXPECT_EQ(Px(100, 50), 0xFFFF);
  EXPECT_EQ(Px(93, 43), 0x7BEF);
  EXPECT_EQ(Px(101, 50), 0);
  Frame(512, 224);
  QvlPaintCrosshair(pattern.c_str(), 6, 0, 100, 50);  // red, background not drawn
  EXPECT_EQ(Px(200, 50), 0xF800);
  EXPECT_EQ(Px(201, 50), 0xF800);
  EXPECT_EQ(Px(93, 43), 0x7BEF);  // the earlier pixel: background index 0 draws nothing
}

}  // namespace
