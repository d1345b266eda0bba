// qvl-screen-compare SCREEN.xwd FRAME.png [--keep-shape]: compares the screen
// of an X server (Xvfb's -fbdir file, XWD format) with an emulated frame (the
// headless runner's --png) of bands of pure colours: the frame must cover the
// whole screen, or with --keep-shape lie centred with its shape kept and the
// rest black. Prints the number of rows that differ; exit 0 when none, 1
// when some do, 2 when a file cannot be read.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "picture_compare.h"

static uint32_t Be32(const std::vector<uint8_t> &d, size_t at) {
  return uint32_t(d[at]) << 24 | uint32_t(d[at + 1]) << 16 | uint32_t(d[at + 2]) << 8 | d[at + 3];
}

static int Shift(uint32_t mask) {
  int s = 0;
  while (mask && !(mask & 1)) mask >>= 1, s++;
  return s;
}

// The screen as 0xFFRRGGBB pixels (32-bit true colour dumps only).
static bool ReadXwd(const char *path, int &w, int &h, std::vector<uint32_t> &out) {
  std::ifstream f(path, std::ios::binary);
  std::vector<uint8_t> d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (d.size() < 100) return false;
  const uint32_t headerSize = Be32(d, 0), byteOrder = Be32(d, 28), bpp = Be32(d, 44), pitch = Be32(d, 48);
  const uint32_t rMask = Be32(d, 56), gMask = Be32(d, 60), bMask = Be32(d, 64), colours = Be32(d, 76);
  w = int(Be32(d, 16)), h = int(Be32(d, 20));
  const size_t data = size_t(headerSize) + size_t(colours) * 12;
  if (bpp != 32 || w <= 0 || h <= 0 || w > 8192 || h > 8192 || data + size_t(pitch) * size_t(h) > d.size())
    return false;
  out.resize(size_t(w) * size_t(h));
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      const uint8_t *p = &d[data + size_t(y) * pitch + size_t(x) * 4];
      const uint32_t v = byteOrder == 0 ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
                                        : uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
      out[size_t(y) * size_t(w) + size_t(x)] = 0xFF000000u | ((v & rMask) >> Shift(rMask)) << 16 |
                                               ((v & gMask) >> Shift(gMask)) << 8 | ((v & bMask) >> Shift(bMask));
    }
  return true;
}

static bool ReadPng(const char *path, int &w, int &h, std::vector<uint32_t> &out) {
  png_image img;
  memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path)) return false;
  img.format = PNG_FORMAT_BGRA;
  std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, bytes.data(), 0, nullptr)) return false;
  w = int(img.width), h = int(img.height);
  out.resize(size_t(w) * size_t(h));
  for (size_t i = 0; i < out.size(); i++)
    out[i] = uint32_t(bytes[i * 4 + 3]) << 24 | uint32_t(bytes[i * 4 + 2]) << 16 | uint32_t(bytes[i * 4 + 1]) << 8 |
             bytes[i * 4];
  return true;
}

int main(int argc, char **argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: qvl-screen-compare SCREEN.xwd FRAME.png [--keep-shape]\n");
    return 2;
  }
  const bool keepShape = argc > 3 && strcmp(argv[3], "--keep-shape") == 0;
  int sw, sh, fw, fh;
  std::vector<uint32_t> screen, frame;
  if (!ReadXwd(argv[1], sw, sh, screen)) {
    fprintf(stderr, "cannot read the screen dump %s\n", argv[1]);
    return 2;
  }
  if (!ReadPng(argv[2], fw, fh, frame)) {
    fprintf(stderr, "cannot read the frame %s\n", argv[2]);
    return 2;
  }
  std::vector<int> lines(static_cast<size_t>(fh));
  for (int y = 0; y < fh; y++) lines[size_t(y)] = LitChannels(frame[size_t(y) * size_t(fw) + size_t(fw / 2)]);
  const SPicturePlace place = ExpectedPicturePlace(sw, sh, fw, fh, keepShape);
  const int bad = BadPictureLines(sw, sh, screen.data(), place, true, lines, 6);
  printf("%d of %d screen rows differ from the frame\n", bad, sh);
  return bad == 0 ? 0 : 1;
}
