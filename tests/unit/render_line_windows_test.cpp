// Window and colour-math registers written between lines (edges, enables,
// mask logic, the window masks of both screens, the colour-window regions,
// the math layers and kind) leave the band whole: each line keeps its own
// clip sets and colour math, and the picture is the one a band per line would
// draw.
#include "render_fixture.h"

namespace {

class LineWindows : public RenderTest {
 protected:
  struct Scene {
    const char *name;
    uint8_t mode, cgwsel, cgadsub, mosaic;
    bool colours;  // brightness and fixed colour change between lines too
    uint8_t setini = 0;
  };

  // Two patterned layers on both screens, sprites, colour math.
  static void SetUpScene(const Scene &s) {
    PatternedScene(s.mode, s.mosaic);
    W(0x2133, s.setini);
    W(0x212D, 0x03);
    W(0x2130, s.cgwsel);
    W(0x2131, s.cgadsub);
  }

  // The writes of line y: window 1 a circle, window 2 sliding (and empty
  // where its left edge passes its right), the enables, the mask logic, the
  // screens' masks, the colour-window regions and the colour math every few
  // lines; none on some lines.
  static void LineWrites(const Scene &s, int y) {
    if (y % 6 == 5) return;
    const int dy = y - 112, r2 = 90 * 90 - dy * dy;
    int h = 0;
    while ((h + 1) * (h + 1) <= r2) h++;
    W(0x2126, uint8_t(r2 < 0 ? 255 : 128 - h));
    W(0x2127, uint8_t(r2 < 0 ? 0 : 127 + h));
    W(0x2128, uint8_t(y * 3));
    W(0x2129, uint8_t(y * 3 + 40));
    static const uint8_t enables[] = {0x02, 0x0A, 0x23, 0xAB, 0x08, 0x3A};
    if (y % 7 == 0) {
      W(0x2123, enables[(y / 7) % 6]);
      W(0x2124, enables[(y / 7 + 2) % 6]);
      W(0x2125, enables[(y / 7 + 4) % 6]);
    }
    if (y % 11 == 3) {
      W(0x212A, uint8_t(y * 37));
      W(0x212B, uint8_t(y * 13));
    }
    if (y % 13 == 6) {
      W(0x212E, uint8_t(0x13 & (y / 13 * 5)));
      W(0x212F, uint8_t(0x13 & ~(y / 13 * 3)));
    }
    if (y % 5 == 2) W(0x2130, uint8_t((s.cgwsel & 0x0F) | ((y * 0x50) & 0xF0)));
    static const uint8_t maths[] = {0x00, 0x40, 0x80, 0xC0};  // add, half, subtract, half
    if (y % 8 == 4) W(0x2131, uint8_t((s.cgadsub & 0x3F) ^ ((y / 8) & 0x13) ^ maths[(y / 8) % 4]));
    if (s.colours && y % 4 == 1) {
      W(0x2132, uint8_t(0xE0 | (y & 31)));
      W(0x2100, uint8_t(15 - (y / 4) % 3));
    }
  }

  std::vector<uint16_t> Draw(const Scene &s, bool bandPerLine) {
    SetUpScene(s);
    RenderFrame([&](int y) {
      if (bandPerLine) QvlRenderPendingLines();
      LineWrites(s, y);
    });
    const uint16_t *f = GraphicsState.MainColourBuffer;
    return std::vector<uint16_t>(f, f + 224 * 512);
  }
};

TEST_F(LineWindows, WindowWritesLeaveTheBandWhole) {
  struct Case {
    const char *name;
    uint16_t address;
    uint8_t value;
    bool flushes;
  } cases[] = {
      {"window 1 left", 0x2126, 0x20, false},
      {"window 2 right", 0x2129, 0x80, false},
      {"window enables", 0x2124, 0x0A, false},
      {"mask logic", 0x212B, 0x05, false},
      {"main-screen masks", 0x212E, 0x11, false},
      {"sub-screen masks", 0x212F, 0x02, false},
      {"colour-window regions", 0x2130, 0x50, false},
      {"sub-screen addend", 0x2130, 0x02, true},
      {"math layers", 0x2131, 0x21, false},
      {"subtract", 0x2131, 0x80, false},
      {"main screen", 0x212C, 0x01, true},
  };
  for (const Case &c : cases) {
    for (uint16_t a : {0x2123, 0x2124, 0x2125, 0x2126, 0x2127, 0x2128, 0x2129, 0x212A, 0x212B, 0x212C, 0x212E,
                       0x212F, 0x2130, 0x2131})
      W(a, 0);
    PpuInternalState.RenderThisFrame = 1;
    QvlBeginFrameRefresh();
    for (int line = 0; line < 10; line++) QvlStartRenderLine(uint32_t(line));
    W(c.address, c.value);
    EXPECT_EQ(PpuInternalState.RenderFromLine, c.flushes ? 10u : 0u) << c.name;
    QvlRenderPendingLines();
  }
}

TEST_F(LineWindows, PictureMatchesABandPerLine) {
  const Scene scenes[] = {
      {"mode 0, fixed colour added", 0, 0x00, 0x3F, 0x00, false},
      {"mode 1, sub screen halved", 1, 0x02, 0x73, 0x00, false},
      {"mode 1, subtract, colours too", 1, 0x02, 0xB3, 0x00, true},
      {"mode 1, fixed colour halved", 1, 0x00, 0x7F, 0x00, false},
      {"mode 2, offset per tile", 2, 0x02, 0x33, 0x00, false},
      {"mode 3, direct colour", 3, 0x03, 0x21, 0x00, true},
      {"mode 1, mosaic", 1, 0x02, 0x33, 0x31, false},
      {"mode 5, hires", 5, 0x02, 0x33, 0x00, false},
      {"mode 5, one-pixel mosaic", 5, 0x02, 0x73, 0x03, true},
      {"mode 6, hires offset per tile", 6, 0x02, 0x31, 0x00, false},
      {"mode 1, pseudo-hires", 1, 0x02, 0x33, 0x00, true, 0x08},
      {"mode 7", 7, 0x02, 0x33, 0x00, true},
  };
  for (const Scene &s : scenes) {
    const std::vector<uint16_t> banded = Draw(s, true);
    const std::vector<uint16_t> whole = Draw(s, false);
    int first = -1;
    for (size_t i = 0; i < whole.size() && first < 0; i++)
      if (whole[i] != banded[i]) first = int(i);
    EXPECT_EQ(first, -1) << s.name << ": line " << first / 512 << ", pixel " << first % 512;
    EXPECT_NE(whole[5 * 512 + 20], kStale) << s.name;
  }
}

}  // namespace
