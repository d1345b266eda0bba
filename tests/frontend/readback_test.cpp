// A frame drawn by the display driver, read back from the GPU image or
// texture and from the window, against the core's own frame.
#include "cpu/timing.h"
#include "display_readback.h"
#include "fe_fixture.h"
#include "ppu/ppu.h"

// Equal colours, allowing for how the renderer widens 5- and 6-bit channels.
[[maybe_unused]] static bool Close(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 7) return false;
  return true;
}

class Readback : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ResetFrontEnd();
    EmulatorSettings.TurboMode = 1;  // no pacing in the test
    EmulatorSettings.TurboFrameSkip = 1;
    ASSERT_TRUE(Memory.AllocateBuffers());
    ASSERT_TRUE(Memory.LoadRomFile((std::string(QVL_ROM_DIR) + "/demo.sfc").c_str()));
    Args a({"quorvel"});
    ASSERT_EQ(QvlInitDisplay(a.argc(), a.argv()), 1);
  }
  // The core's frame pixel at (x, y), as 0xFFRRGGBB.
  static uint32_t Core(int x, int y) {
    const uint16_t *line = reinterpret_cast<const uint16_t *>(
        reinterpret_cast<const uint8_t *>(GraphicsState.MainColourBuffer) + y * GraphicsState.FrameStrideBytes);
    return QvlRgb565ToArgb(line[x]);
  }
};

TEST_F(Readback, BlockyImageEqualsTheCoreFrame) {
  DisplaySwitches.VideoMode = 1;
  for (int i = 0; i < 30; i++) QvlRunFrame();
  SReadBack img;
  ASSERT_TRUE(QvlReadBackImage(img));
  const int w = int(PpuInternalState.RenderedWidth), h = int(PpuInternalState.RenderedHeight);
  ASSERT_EQ(img.Width, 2 * w);
  ASSERT_EQ(img.Height, 2 * h);
  int differ = 0, lit = 0;
  for (int y = 0; y < img.Height; y++)
    for (int x = 0; x < img.Width; x++) {
      uint32_t c = Core(x / 2, y / 2);
      differ += img.Pixels[size_t(y) * size_t(img.Width) + size_t(x)] != c;
      lit += (c & 0xFFFFFF) != 0;
    }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(lit, 1000);  // the demo draws a picture, not a blank frame
}

TEST_F(Readback, WindowShowsThePicture) {
  for (int i = 0; i < 5; i++) QvlRunFrame();
  SReadBack img, win;
  ASSERT_TRUE(QvlReadBackImage(img));
  ASSERT_TRUE(QvlReadBackWindow(win));
  ASSERT_GT(win.Width, 0);
  uint64_t lit = 0;
  for (uint32_t p : win.Pixels) lit += (p & 0xFFFFFF) != 0;
  EXPECT_GT(lit, win.Pixels.size() / 20);
#ifndef QVL_DISPLAY_GL
  // The renderer stretches the image over the window with nearest
  // sampling: each window pixel is one of the image pixels around its place.
  int bad = 0;
  for (int y = 0; y < win.Height; y++)
    for (int x = 0; x < win.Width; x++) {
      int sx = int((x + 0.5) * img.Width / win.Width), sy = int((y + 0.5) * img.Height / win.Height);
      bool found = false;
      for (int dy = -1; dy <= 1 && !found; dy++)
        for (int dx = -1; dx <= 1 && !found; dx++) {
          int ix = sx + dx, iy = sy + dy;
          if (ix >= 0 && iy >= 0 && ix < img.Width && iy < img.Height)
            found = Close(img.Pixels[size_t(iy) * size_t(img.Width) + size_t(ix)],
                          win.Pixels[size_t(y) * size_t(win.Width) + size_t(x)]);
        }
      bad += !found;
    }
  EXPECT_EQ(bad, 0);
#endif
}

TEST_F(Readback, EveryVideoModeDraws) {
  for (int mode = 1; mode <= 17; mode++) {
    DisplaySwitches.VideoMode = mode;
    for (int i = 0; i < 2; i++) QvlRunFrame();
    QvlScaledSize shown = QvlShownFrameSize();
    EXPECT_EQ(shown.width, 2 * int(PpuInternalState.RenderedWidth)) << mode;
    EXPECT_EQ(shown.height, 2 * int(PpuInternalState.RenderedHeight)) << mode;
    SReadBack img;
    ASSERT_TRUE(QvlReadBackImage(img));
    uint64_t lit = 0;
    for (uint32_t p : img.Pixels) lit += (p & 0xFFFFFF) != 0;
    EXPECT_GT(lit, img.Pixels.size() / 20) << mode;
  }
  DisplaySwitches.VideoMode = 1;
}

// Taller and wider frames than 256 × 224 keep every line and column.
TEST_F(Readback, LargestFramesKeepEveryLine) {
  DisplaySwitches.VideoMode = 1;
  struct Case {
    uint32_t w, h;
    int outW, outH;
  };
  for (const Case &c : {Case{256, 239, 512, 478}, Case{512, 239, 512, 478}, Case{512, 478, 512, 478},
                        Case{256, 478, 512, 478}}) {
    for (uint32_t y = 0; y < c.h; y++) {
      uint16_t *line = reinterpret_cast<uint16_t *>(reinterpret_cast<uint8_t *>(GraphicsState.MainColourBuffer) +
                                                    y * GraphicsState.FrameStrideBytes);
      for (uint32_t x = 0; x < c.w; x++) line[x] = uint16_t(0x0821 + x * 7 + y * 13);
    }
    QvlPresentFrame(c.w, c.h);
    SReadBack img;
    ASSERT_TRUE(QvlReadBackImage(img));
    ASSERT_EQ(img.Width, c.outW);
    ASSERT_EQ(img.Height, c.outH);
    // The last output line and column come from the last frame line and column.
    const int sy = c.outH / int(c.h);
    EXPECT_EQ(img.Pixels[size_t(c.outH - 1) * size_t(c.outW) + size_t(c.outW - 1)],
              Core(int(c.w) - 1, int(c.h) - 1)) << c.w << "x" << c.h;
    EXPECT_EQ(img.Pixels[size_t(c.outH - 1) * size_t(c.outW)], Core(0, (c.outH - 1) / sy)) << c.w << "x" << c.h;
  }
}
