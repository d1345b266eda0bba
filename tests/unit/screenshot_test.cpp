// Screenshots: frames of every size written as PNG and read back with
// libpng, the stretch rules, and a failed write.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "state/screenshot.h"
#include "state_fixture.h"

namespace {

struct Png {
  uint32_t width = 0, height = 0;
  // Rows are packed without padding, three bytes a pixel, so pixel (x, y) starts at (y * width +
  // x) * 3.
  std::vector<uint8_t> rgb;  // 8 bits per sample
};

bool ReadPng(const std::string &path, Png &out) {
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  bool ok = false;
  // A libpng error jumps back here with a nonzero value, which skips the block and goes straight
  // to the cleanup below.
  if (!setjmp(png_jmpbuf(png))) {
    png_init_io(png, f);
    png_read_info(png, info);
    out.width = png_get_image_width(png, info);
    out.height = png_get_image_height(png, info);
    // The row reads below rely on this check: they step by three bytes a pixel, which fits only
    // 8-bit RGB without alpha.
    ok = png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB && png_get_bit_depth(png, info) == 8;
    if (ok) {
      out.rgb.resize(size_t(out.width) * out.height * 3);
      for (uint32_t y = 0; y < out.height; y++) png_read_row(png, &out.rgb[size_t(y) * out.width * 3], nullptr);
      png_read_end(png, nullptr);
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  fclose(f);
  return ok;
}

// The written picture against the frame buffer, in 5-bit samples.
void ExpectFrame(const Png &png, uint32_t w, uint32_t h, int xScale, int yScale) {
  // A failed ASSERT leaves only this helper, and the calling test goes on. Checking the size first
  // keeps the loops within the frame they compare.
  ASSERT_EQ(png.width, w * xScale);
  ASSERT_EQ(png.height, h * yScale);
  bool coloured = false;
  for (uint32_t y = 0; y < png.height; y++)
    for (uint32_t x = 0; x < png.width; x++) {
      // Integer division maps each block of output pixels to one source pixel: at scale 2, x = 6
      // and x = 7 both read source pixel 3. Rows advance by the buffer's stride, not by the
      // picture's width.
      uint16_t p = GraphicsState.MainColourBuffer[(y / yScale) * GraphicsState.FrameStridePixels + x / xScale];
      const uint8_t *s = &png.rgb[(size_t(y) * png.width + x) * 3];
      ASSERT_EQ(s[0] >> 3, p >> 11) << x << "," << y;
      // Green has six bits in the 5-6-5 pixel, so its lowest is dropped: 0x07E0 >> 6 gives 31.
      // Comparing the top five bits leaves open how the writer fills the low three.
      ASSERT_EQ(s[1] >> 3, (p >> 6) & 0x1F) << x << "," << y;
      ASSERT_EQ(s[2] >> 3, p & 0x1F) << x << "," << y;
      coloured |= p != 0;
    }
  // An all-black picture would match an all-black buffer, so at least one nonzero pixel is
  // required.
  EXPECT_TRUE(coloured);
}

class Screenshots : public ::testing::Test {
 protected:
  void SetUp() override {
    QvlSetStartupDefaults();
    snprintf(FrontendBaseDirectory, sizeof FrontendBaseDirectory, "%s", dir.path.c_str());
  }
  // The path is global and would otherwise outlast the test's temporary directory.
  void TearDown() override { FrontendBaseDirectory[0] = 0; }
  TempDir dir;
};

TEST_F(Screenshots, InterlacedHiresFrameIsWrittenWhole) {
  ASSERT_TRUE(RunRom(RomPath("gfx_interlace"), 6).loaded);
  const uint32_t w = PpuInternalState.RenderedWidth, h = PpuInternalState.RenderedHeight;
  ASSERT_EQ(w, 512u);
  ASSERT_EQ(h, 448u);
  ASSERT_TRUE(QvlSaveScreenshot(w, h));
  Png png;
  ASSERT_TRUE(ReadPng(dir.File("gfx_interlace.000.png"), png));
  ExpectFrame(png, w, h, 1, 1);
  // The next free number; the hot key's fixed 256 x 224 does not crop.
  ASSERT_TRUE(QvlSaveScreenshot(256, 224));
  ASSERT_TRUE(ReadPng(dir.File("gfx_interlace.001.png"), png));
  ExpectFrame(png, w, h, 1, 1);
}

TEST_F(Screenshots, PalOverscanFrameKeepsItsHeight) {
  ASSERT_TRUE(RunRom(RomPath("cpu_pal"), 2).loaded);
  QvlWritePPURegister(0x04, 0x2133);  // 239 lines
  // Palette entry 0 is selected, then its colour goes in low byte first: 0x1F and 0x01 make
  // 0x011F, with red in bits 0-4 (31) and green in bits 5-9 (8).
  QvlWritePPURegister(0x00, 0x2121);
  QvlWritePPURegister(0x1F, 0x2122);  // backdrop: red 31, green 8
  QvlWritePPURegister(0x01, 0x2122);
  // Full brightness with forced blanking off; a blanked screen would be black and fail the colour
  // check in ExpectFrame.
  QvlWritePPURegister(0x0F, 0x2100);
  for (int i = 0; i < 3; i++) QvlRunFrame();
  const uint32_t w = PpuInternalState.RenderedWidth, h = PpuInternalState.RenderedHeight;
  ASSERT_EQ(w, 256u);
  ASSERT_EQ(h, 239u);
  ASSERT_TRUE(QvlSaveScreenshot(w, h));
  Png png;
  ASSERT_TRUE(ReadPng(dir.File("cpu_pal.000.png"), png));
  ExpectFrame(png, w, h, 1, 1);

  // Doubled in both directions with stretch 2.
  EmulatorSettings.StretchScreenshots = 2;
  ASSERT_TRUE(QvlSaveScreenshot(w, h));
  ASSERT_TRUE(ReadPng(dir.File("cpu_pal.001.png"), png));
  ExpectFrame(png, w, h, 2, 2);
}

// Stretch 1 doubles the lines only of a wide, low frame (512x224 becomes 512x448), stretch 2 also
// doubles a 256-pixel width, and 0 keeps the size.
TEST(ScreenshotSize, StretchRules) {
  struct Case {
    int stretch;
    uint32_t w, h, outW, outH;
  } cases[] = {{1, 256, 224, 256, 224}, {1, 512, 224, 512, 448}, {1, 512, 448, 512, 448},
               {2, 256, 224, 512, 448}, {2, 512, 239, 512, 478}, {0, 512, 224, 512, 224}};
  for (const Case &c : cases) {
    EmulatorSettings.StretchScreenshots = uint8_t(c.stretch);
    uint32_t w, h;
    QvlScreenshotSize(c.w, c.h, &w, &h);
    EXPECT_EQ(w, c.outW) << c.stretch << " " << c.w << "x" << c.h;
    EXPECT_EQ(h, c.outH) << c.stretch << " " << c.w << "x" << c.h;
  }
  // This test has no fixture to set the defaults, so it puts the global setting back itself.
  EmulatorSettings.StretchScreenshots = 1;
}

TEST_F(Screenshots, FailedWriteKeepsTheOldFileAndSaysSo) {
  std::vector<uint16_t> pixels(256 * 224, 0xF800);
  const std::string name = dir.File("keep.png");
  ASSERT_TRUE(QvlWriteScreenshotFile(name.c_str(), pixels.data(), 256, 256, 224));
  Png png;
  ASSERT_TRUE(ReadPng(name, png));
  EXPECT_EQ(png.rgb[0] >> 3, 31);  // pure red keeps its five bits
  EXPECT_EQ(png.rgb[1], 0);
  EXPECT_FALSE(QvlWriteScreenshotFile((name + "/x.png").c_str(), pixels.data(), 256, 256, 224));  // under a file
  // The directory "new" does not exist yet, so the writer has to create it.
  EXPECT_TRUE(QvlWriteScreenshotFile(dir.File("new/x.png").c_str(), pixels.data(), 256, 256, 224));
  // Null pixels aimed at the existing file: the call must fail and still leave a readable picture
  // there, which the next line checks.
  EXPECT_FALSE(QvlWriteScreenshotFile(name.c_str(), nullptr, 256, 256, 224));
  EXPECT_TRUE(ReadPng(name, png));

  // With a regular file as the base directory, no screenshot can be created beneath it.
  snprintf(FrontendBaseDirectory, sizeof FrontendBaseDirectory, "%s", name.c_str());
  testing::internal::CaptureStdout();
  EXPECT_FALSE(QvlSaveScreenshot(256, 224));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Failed to take screenshot."), std::string::npos);
}

}  // namespace
