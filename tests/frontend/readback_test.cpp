// A frame drawn by the display driver, read back from the GPU image or
// texture and from the window, against the core's own frame.
#include "cpu/timing.h"
#include "display_readback.h"
#include "fe_fixture.h"
#include "picture_compare.h"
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
  // Starts the display again, with or without the "no overscan" aspect mode,
  // with the OpenGL build's fragment shader number shader.
  static void Restart(bool aspect, int shader = 0) {
    QvlDeinitDisplay();
    EmulatorSettings.NoOverscan = aspect;
    EmulatorSettings.FilterShader = shader;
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

// The window's picture against the core's frame scaled to it: frames of
// bands of pure colours, compared band by band along rows and columns.
namespace {

const uint16_t BandColours[] = {0xFFFF, 0x001F, 0xF800, 0x07E0};  // white, blue, red, green

// Fills the core's frame with bands across its rows (or columns), or with
// one colour; returns the lit channels of each frame row (or column).
std::vector<int> FillFrame(uint32_t w, uint32_t h, bool rows, uint32_t bands, int only = -1) {
  for (uint32_t y = 0; y < h; y++) {
    uint16_t *line = reinterpret_cast<uint16_t *>(reinterpret_cast<uint8_t *>(GraphicsState.MainColourBuffer) +
                                                  y * GraphicsState.FrameStrideBytes);
    for (uint32_t x = 0; x < w; x++)
      line[x] = only >= 0 ? BandColours[only] : BandColours[(rows ? y * bands / h : x * bands / w) % 4];
  }
  std::vector<int> lines(rows ? h : w);
  for (uint32_t i = 0; i < lines.size(); i++)
    lines[i] = LitChannels(QvlRgb565ToArgb(only >= 0 ? BandColours[only] : BandColours[(i * bands / lines.size()) % 4]));
  return lines;
}

#ifdef QVL_DISPLAY_GL
const double Tolerance = 6;  // pixels of blur, scan-line grid and bend
const bool KeepsShape = true;  // the aspect mode letterboxes
const int Shaders = 5;
#else
const double Tolerance = 2;
const bool KeepsShape = false;  // the renderer always fills the window
const int Shaders = 1;
#endif

// A frame's place: its shape is that of the 256-pixel, 224- or 239-line
// picture it shows (hi-res and interlaced frames have twice the pixels).
SPicturePlace FramePlace(const SReadBack &win, uint32_t w, uint32_t h, bool aspect) {
  return ExpectedPicturePlace(win.Width, win.Height, w > 256 ? w / 2 : w, h > 240 ? h / 2 : h, aspect && KeepsShape);
}

int BadLines(const SReadBack &win, const SPicturePlace &place, bool rows, const std::vector<int> &lines) {
  return BadPictureLines(win.Width, win.Height, win.Pixels.data(), place, rows, lines, Tolerance);
}

}  // namespace

TEST_F(Readback, WindowShowsTheCoreFrameScaled) {
  DisplaySwitches.VideoMode = 1;
  struct Case {
    uint32_t w, h;
  };
  for (int shader = 0; shader < Shaders; shader++) {
    for (bool aspect : {false, true}) {
      Restart(aspect, shader);
      for (const Case &c : {Case{256, 224}, Case{256, 239}, Case{512, 448}, Case{512, 224}, Case{256, 224}}) {
        for (bool rows : {true, false}) {
          const std::vector<int> lines = FillFrame(c.w, c.h, rows, 7);
          QvlPresentFrame(c.w, c.h);
          SReadBack win;
          ASSERT_TRUE(QvlReadBackWindow(win));
          ASSERT_GT(win.Width, 0);
          EXPECT_EQ(BadLines(win, FramePlace(win, c.w, c.h, aspect), rows, lines), 0)
              << c.w << "x" << c.h << (rows ? " rows" : " columns") << (aspect ? ", aspect mode" : "") << ", shader "
              << shader;
        }
      }
    }
  }
  Restart(false);
}

// A shorter frame after a taller one shows nothing of the taller one, and a
// taller one after a shorter shows all of its lines.
TEST_F(Readback, FrameAfterATallerOneShowsOnlyItself) {
  DisplaySwitches.VideoMode = 1;
  struct Step {
    uint32_t h;
    int colour;
  };
  for (bool aspect : {false, true}) {
    Restart(aspect);
    for (const Step &s : {Step{239, 0}, Step{224, 1}, Step{239, 2}, Step{224, 0}}) {
      const std::vector<int> lines = FillFrame(256, s.h, true, 1, s.colour);
      QvlPresentFrame(256, s.h);
      SReadBack win;
      ASSERT_TRUE(QvlReadBackWindow(win));
      EXPECT_EQ(BadLines(win, FramePlace(win, 256, s.h, aspect), true, lines), 0)
          << "256x" << s.h << " colour " << s.colour << (aspect ? ", aspect mode" : "");
    }
  }
  Restart(false);
}
