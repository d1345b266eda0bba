// Screenshots: the frame buffer as a PNG with the next free numbered name.
#include <sys/stat.h>
#include <unistd.h>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "frontend.h"
#include "mem/memmap.h"
#include "ppu/ppu.h"
#include "settings.h"
#include "state/freeze_internal.h"
#include "state/directories.h"
#include "state/screenshot.h"
#ifdef QVL_HAVE_PNG
#include <png.h>
#endif

namespace {

// "<dir>/<rom>.NNN.png" with the first number not in use; empty when all are.
std::string ScreenshotFilename() {
  char drive[1025], dir[1025], fname[1025], ext[1025];
  QvlSplitPath(Memory.RomFileName, drive, dir, fname, ext);
  std::string base = std::string(QvlGetDirectory(DirScreenshot)) + "/" + fname;
  for (int i = 0; i < 1000; i++) {
    char number[16];
    snprintf(number, sizeof number, ".%03d.png", i);
    std::string name = base + number;
    struct stat st;
    // Any stat failure counts as a free name, so a directory that does not exist yet yields .000;
    // QvlWriteScreenshotFile creates it later. A gap left by a deleted picture is filled before
    // higher numbers are used.
    if (stat(name.c_str(), &st) != 0) return name;
  }
  return std::string();
}

#ifdef QVL_HAVE_PNG
// Writes the picture to an open file; false on any library error.
bool WritePng(FILE *file, const uint16_t *pixels, uint32_t stride, uint32_t w, uint32_t h, uint32_t outW, uint32_t outH) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Allocated before setjmp, so the vector already exists when an error jumps back and is freed by
  // the normal return.
  std::vector<png_byte> row(size_t(outW) * 3);
  // libpng reports errors by longjmp: control comes back here with a nonzero value from whichever
  // later png call failed, and both structs are released.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, outW, outH, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color_8 bits;
  memset(&bits, 0, sizeof bits);
  bits.red = bits.green = bits.blue = 5;
  png_set_sBIT(png, info, &bits);
  png_write_info(png, info);
  // The samples below are 5-bit values in 8-bit bytes; the shift widens them by repeating their
  // top bits, so 31 becomes 255 and 16 becomes 132.
  png_set_shift(png, &bits);
  png_set_packing(png);
  // Doubling is inferred from the output size, which must be exactly one or two times the input on
  // each axis; otherwise the rows written would not match the header.
  const bool wide = outW == 2 * w, tall = outH == 2 * h;
  for (uint32_t y = 0; y < h; y++) {
    const uint16_t *line = pixels + size_t(y) * stride;
    png_byte *out = row.data();
    for (uint32_t x = 0; x < w; x++) {
      uint16_t p = line[x];
      // Green has six bits in the 5-6-5 pixel; its lowest is dropped so that all three channels
      // share the 5-bit range declared above.
      png_byte r = png_byte(p >> 11), g = png_byte((p >> 6) & 0x1F), b = png_byte(p & 0x1F);
      for (int k = wide ? 2 : 1; k > 0; k--) {
        *out++ = r;
        *out++ = g;
        *out++ = b;
      }
    }
    png_write_row(png, row.data());
    if (tall) png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}
#endif

}  // namespace

void QvlScreenshotSize(uint32_t w, uint32_t h, uint32_t *outW, uint32_t *outH) {
  *outW = w;
  *outH = h;
  switch (EmulatorSettings.StretchScreenshots) {
    case 1:
      // Only the height doubles, and only for wide frames: a 512-pixel-wide frame regains its
      // proportions, while a 256-pixel-wide one is left alone.
      if (w > 256 && h <= SNES_HEIGHT_EXTENDED) *outH = 2 * h;
      break;
    case 2:
      // Each axis is decided separately, so a frame already 512 wide keeps its width and may still
      // have its height doubled.
      if (w <= 256) *outW = 2 * w;
      if (h <= SNES_HEIGHT_EXTENDED) *outH = 2 * h;
      break;
  }
}

bool QvlWriteScreenshotFile(const char *name, const uint16_t *pixels, uint32_t stride, uint32_t w, uint32_t h) {
#ifdef QVL_HAVE_PNG
  if (!pixels || w == 0 || h == 0) return false;
  uint32_t outW, outH;
  QvlScreenshotSize(w, h, &outW, &outH);
  // The temporary file sits beside the target, which keeps the rename within one directory.
  std::string tmp = std::string(name) + ".tmp";
  QvlMakeParentDirectory(name);
  FILE *f = fopen(tmp.c_str(), "wb");
  if (!f) return false;
  bool ok = WritePng(f, pixels, stride, w, h, outW, outH);
  // Buffered data may fail to reach the disk only at the flush or close, so both results count
  // before the rename replaces an older picture.
  if (fflush(f) != 0) ok = false;
  if (fclose(f) != 0) ok = false;
  if (ok && rename(tmp.c_str(), name) != 0) ok = false;
  if (!ok) unlink(tmp.c_str());
  return ok;
#else
  (void)name, (void)pixels, (void)stride, (void)w, (void)h;
  return false;
#endif
}

bool QvlSaveScreenshot(uint32_t width, uint32_t height) {
  // The request is cleared before anything can fail, so a failed attempt is not left pending.
  EmulatorSettings.TakeScreenshot = false;
  // The frame's own size, whatever the caller assumed (the hot key asks for
  // 256 x 224): a hires or interlaced frame is not cropped.
  if (PpuInternalState.RenderedWidth && PpuInternalState.RenderedHeight) {
    width = PpuInternalState.RenderedWidth;
    height = PpuInternalState.RenderedHeight;
  }
  // A row longer than the stride would run into the pixels of the next row.
  if (width > GraphicsState.FrameStridePixels) width = GraphicsState.FrameStridePixels;
  if (height > 478) height = 478;
  std::string name = ScreenshotFilename();
  // An empty name means all thousand numbers are taken; the write is skipped and the error message
  // is shown.
  if (!name.empty() &&
      QvlWriteScreenshotFile(name.c_str(), GraphicsState.MainColourBuffer, GraphicsState.FrameStridePixels, width, height)) {
    fprintf(stderr, "%s saved.\n", name.c_str());
    static char text[1100];
    snprintf(text, sizeof text, "Saved screenshot %s", QvlStateBasename(name.c_str()));
    QvlShowMessage(MSG_INFO, 0, text);
    return true;
  }
  QvlShowMessage(MSG_ERROR, 0, "Failed to take screenshot.");
  return false;
}
