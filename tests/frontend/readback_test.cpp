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
  // Starts the display again, with or without the "no overscan" aspect mode.
  static void Restart(bool aspect) {
    QvlDeinitDisplay();
    EmulatorSettings.NoOverscan = aspect;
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
// bands of pure colours, compared band by band along rows and columns. The
// OpenGL build's CRT shader blurs, darkens between scan lines and bends the
// edges, so each row (or column) is judged by which colour channels it lights,
// averaged over the middle of the picture, and the lines next to a band edge
// are left out.
namespace {

const uint16_t BandColours[] = {0xFFFF, 0x001F, 0xF800, 0x07E0};  // white, blue, red, green

void FillFrame(uint32_t w, uint32_t h, bool rows, uint32_t bands, int only = -1) {
  for (uint32_t y = 0; y < h; y++) {
    uint16_t *line = reinterpret_cast<uint16_t *>(reinterpret_cast<uint8_t *>(GraphicsState.MainColourBuffer) +
                                                  y * GraphicsState.FrameStrideBytes);
    for (uint32_t x = 0; x < w; x++)
      line[x] = only >= 0 ? BandColours[only] : BandColours[(rows ? y * bands / h : x * bands / w) % 4];
  }
}

// The channels (bit 2 red, 1 green, 0 blue) that are lit, 0 for black.
int Channels(uint64_t r, uint64_t g, uint64_t b, uint64_t n) {
  const uint64_t top = std::max(r, std::max(g, b));
  if (top < 24 * n) return 0;
  return (r * 2 > top ? 4 : 0) | (g * 2 > top ? 2 : 0) | (b * 2 > top ? 1 : 0);
}
int Channels(uint32_t argb) { return Channels((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, 1); }

struct SPlace {
  double x, y, w, h;
};

// Where the frame must lie in the window: over all of it, or in aspect mode
// as large as it fits with its shape kept, centred.
SPlace ExpectedPlace(int W, int H, uint32_t w, uint32_t h, bool aspect) {
  if (!aspect) return {0, 0, double(W), double(H)};
  const double a = double(w) / double(h);
  if (double(W) / w < double(H) / h) return {0, (H - W / a) / 2, double(W), W / a};
  return {(W - a * H) / 2, 0, a * H, double(H)};
}

// Rows (or columns) of the window whose lit channels differ from those of the
// frame line (or column) that lands there; lines within tol pixels of a band
// edge or of the picture's edge are not judged. Outside the picture the
// window must be black.
int BadLines(const SReadBack &win, const SPlace &p, uint32_t w, uint32_t h, bool rows, uint32_t bands, int only,
             double tol) {
  const int along = rows ? win.Height : win.Width;
  const double start = rows ? p.y : p.x, size = rows ? p.h : p.w;
  const double acrossStart = rows ? p.x : p.y, acrossSize = rows ? p.w : p.h;
  const uint32_t frameLines = rows ? h : w;
  int bad = 0;
  for (int i = 0; i < along; i++) {
    const double c = i + 0.5;
    uint64_t r = 0, g = 0, b = 0, n = 0;
    for (int j = int(acrossStart + acrossSize / 4); j < int(acrossStart + acrossSize * 3 / 4); j++) {
      uint32_t px = rows ? win.Pixels[size_t(i) * size_t(win.Width) + size_t(j)]
                         : win.Pixels[size_t(j) * size_t(win.Width) + size_t(i)];
      r += (px >> 16) & 0xFF, g += (px >> 8) & 0xFF, b += px & 0xFF, n++;
    }
    const int seen = Channels(r, g, b, n);
    if (c < start - tol || c > start + size + tol) {
      bad += seen != 0;
      continue;
    }
    if (c < start + tol || c > start + size - tol) continue;
    const double line = (c - start) * frameLines / size;
    bool nearEdge = false;
    for (uint32_t k = 1; k < bands && only < 0; k++) {
      const double edge = double((k * frameLines + bands - 1) / bands);  // first line of band k
      nearEdge |= std::abs(line - edge) * size / frameLines < tol;
    }
    if (nearEdge) continue;
    const uint32_t l = uint32_t(line);
    const int want = Channels(QvlRgb565ToArgb(only >= 0 ? BandColours[only] : BandColours[(l * bands / frameLines) % 4]));
    bad += seen != want;
  }
  return bad;
}

#ifdef QVL_DISPLAY_GL
const double Tolerance = 6;  // pixels of blur, scan-line grid and bend
const bool KeepsShape = true;  // the aspect mode letterboxes
#else
const double Tolerance = 2;
const bool KeepsShape = false;  // the renderer always fills the window
#endif

// A frame's place: its shape is that of the 256-pixel, 224- or 239-line
// picture it shows (hi-res and interlaced frames have twice the pixels).
SPlace FramePlace(const SReadBack &win, uint32_t w, uint32_t h, bool aspect) {
  return ExpectedPlace(win.Width, win.Height, w > 256 ? w / 2 : w, h > 240 ? h / 2 : h, aspect && KeepsShape);
}

}  // namespace

TEST_F(Readback, WindowShowsTheCoreFrameScaled) {
  DisplaySwitches.VideoMode = 1;
  struct Case {
    uint32_t w, h;
  };
  for (bool aspect : {false, true}) {
    Restart(aspect);
    for (const Case &c : {Case{256, 224}, Case{256, 239}, Case{512, 448}, Case{512, 224}, Case{256, 224}}) {
      for (bool rows : {true, false}) {
        const uint32_t bands = 7;
        FillFrame(c.w, c.h, rows, bands);
        QvlPresentFrame(c.w, c.h);
        SReadBack win;
        ASSERT_TRUE(QvlReadBackWindow(win));
        ASSERT_GT(win.Width, 0);
        EXPECT_EQ(BadLines(win, FramePlace(win, c.w, c.h, aspect), c.w, c.h, rows, bands, -1, Tolerance), 0)
            << c.w << "x" << c.h << (rows ? " rows" : " columns") << (aspect ? ", aspect mode" : "");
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
      FillFrame(256, s.h, true, 1, s.colour);
      QvlPresentFrame(256, s.h);
      SReadBack win;
      ASSERT_TRUE(QvlReadBackWindow(win));
      EXPECT_EQ(BadLines(win, FramePlace(win, 256, s.h, aspect), 256, s.h, true, 1, s.colour, Tolerance), 0)
          << "256x" << s.h << " colour " << s.colour << (aspect ? ", aspect mode" : "");
    }
  }
  Restart(false);
}
