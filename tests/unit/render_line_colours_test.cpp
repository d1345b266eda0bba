// Colour registers written between lines (brightness, the fixed colour,
// CGRAM) leave the band whole: each line keeps its own colours, and the
// picture is the one a band per line would draw.
#include "render_fixture.h"

namespace {

class LineColours : public RenderTest {
 protected:
  struct Scene {
    const char *name;
    uint8_t mode, cgwsel, cgadsub, mosaic, windows;
    int brightness;  // at the frame start
  };

  // Two patterned layers, sprites and colour math in the given mode.
  static void SetUpScene(const Scene &s) {
    PatternedScene(s.mode, s.mosaic);
    W(0x212D, 0x02);
    W(0x2130, s.cgwsel);
    W(0x2131, s.cgadsub);
    W(0x2126, 40);
    W(0x2127, 180);
    W(0x2123, s.windows ? 0x02 : 0);
    W(0x2125, s.windows ? 0x20 : 0);
    W(0x212E, s.windows ? 0x01 : 0);
  }

  // The writes of line y: mostly every line, none on some, now and then a
  // CGRAM colour in use or the backdrop.
  static void LineWrites(int y, int top) {
    if (y % 5 == 4) return;
    W(0x2132, uint8_t(0xE0 | (y & 31)));
    if (y % 3 == 0) W(0x2100, uint8_t(y < 100 ? 15 - (y / 3) % 8 : top));
    if (y % 4 == 1) Colour((y * 7) & 0xFF, uint16_t(y * 331));
    if (y % 9 == 2) Colour(0, uint16_t(y * 97));
  }

  std::vector<uint16_t> Draw(const Scene &s, bool bandPerLine, int top) {
    SetUpScene(s);
    RenderFrame(
        [&](int y) {
          if (bandPerLine) QvlRenderPendingLines();
          LineWrites(y, top);
        },
        224, s.brightness);
    const uint16_t *f = GraphicsState.MainColourBuffer;
    return std::vector<uint16_t>(f, f + 224 * 512);
  }
};

TEST_F(LineColours, ColourWritesLeaveTheBandWhole) {
  struct Case {
    const char *name;
    std::function<void()> write;
    bool flushes;
  } cases[] = {
      {"brightness", [] { W(0x2100, 0x0A); }, false},
      {"fixed colour", [] { W(0x2132, 0x3F); }, false},
      {"CGRAM", [] { Colour(7, 0x1234); }, false},
      {"blanking", [] { W(0x2100, 0x8F); }, true},
      {"BG mode", [] { W(0x2105, 0x01); }, true},
  };
  for (const Case &c : cases) {
    W(0x2100, 0x0F);
    W(0x2105, 0x00);
    W(0x2132, 0xE0);
    Colour(7, 0);
    PpuInternalState.RenderThisFrame = 1;
    QvlBeginFrameRefresh();
    for (int line = 0; line < 10; line++) QvlStartRenderLine(uint32_t(line));
    c.write();
    EXPECT_EQ(PpuInternalState.RenderFromLine, c.flushes ? 10u : 0u) << c.name;
    QvlRenderPendingLines();
  }
}

TEST_F(LineColours, PictureMatchesABandPerLine) {
  const Scene scenes[] = {
      {"mode 1, fixed colour added", 1, 0x00, 0x33, 0x00, 0, 15},
      {"mode 1, sub screen halved", 1, 0x02, 0x73, 0x00, 0, 15},
      {"mode 1, subtract", 1, 0x02, 0xB3, 0x00, 0, 15},
      {"mode 0, colour window black outside", 0, 0x60, 0x21, 0x00, 1, 15},
      {"mode 3, direct colour", 3, 0x03, 0x21, 0x00, 0, 15},
      {"mode 1, brightness below full", 1, 0x00, 0x21, 0x00, 0, 9},
      {"mode 2, offset per tile", 2, 0x00, 0x21, 0x00, 0, 15},
      {"mode 1, mosaic", 1, 0x00, 0x21, 0x31, 0, 15},
      {"mode 5, hires", 5, 0x02, 0x21, 0x00, 0, 15},
      {"mode 7", 7, 0x00, 0x21, 0x00, 0, 15},
  };
  for (const Scene &s : scenes) {
    // From line 100 on the brightness stays 14, or reaches 15 from below.
    const int top = s.brightness == 15 ? 14 : 15;
    const std::vector<uint16_t> banded = Draw(s, true, top);
    const std::vector<uint16_t> whole = Draw(s, false, top);
    int first = -1;
    for (size_t i = 0; i < whole.size() && first < 0; i++)
      if (whole[i] != banded[i]) first = int(i);
    EXPECT_EQ(first, -1) << s.name << ": line " << first / 512 << ", pixel " << first % 512;
    EXPECT_NE(whole[5 * 512 + 20], kStale) << s.name;
  }
}

}  // namespace
