// quorvel-scalerbench [FRAMES]: host time per frame of every software scaler
// and line copy, for a 256×224 and a 512×448 source frame. Two game-like
// frames (flat areas, hard edges, gradients, single pixels) alternate, so the
// change-detecting scalers redo the whole picture every frame.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "scalers.h"

namespace {

struct Entry {
  const char *name;
  QvlScaler scale;
  bool guarded;  // returns at once for 512-wide frames
};

const Entry kEntries[] = {
    {"Blocky", QvlScaleBlocky, false},
    {"TV", QvlScaleTV, false},
    {"Smooth", QvlScaleSmooth, false},
    {"SuperEagle", QvlScaleSuperEagle, false},
    {"2xSaI", QvlScale2xSaI, false},
    {"Super2xSaI", QvlScaleSuper2xSaI, false},
    {"EPX", QvlScaleEPX, false},
    {"hq2x", QvlScaleHq2x, false},
    {"2xBR", QvlScale2xBR, true},
    {"2xBR-lv1", QvlScale2xBRLv1, true},
    {"DDT", QvlScaleDDT, true},
    {"Scanlines 25%", QvlScaleScanlines, false},
    {"Dot Matrix", QvlScaleDotMatrix, false},
    {"copy", QvlCopyFrame, false},
    {"double lines", QvlDoubleLines, false},
    {"double pixels", QvlDoublePixels, false},
    {"blend hi-res", QvlBlendHiRes, false},
    {"TV hi-res", QvlScaleTVHiRes, false},
};

const int32_t kPitch = 1024;          // source pitch of the picture processor
const int32_t kOutPitch = 2 * 1024;   // room for 1024 × 896

// Tiles of flat colour with outlined shapes, a gradient sky and scattered
// single pixels; `phase` moves everything by one pixel.
void Paint(std::vector<uint16_t> &frame, int32_t w, int32_t h, int phase) {
  uint32_t seed = 12345;
  for (int32_t y = 0; y < h; y++) {
    for (int32_t x = 0; x < w; x++) {
      int32_t px = x + phase, py = y;
      uint16_t c;
      if (py < h / 3) {
        c = uint16_t(((py * 31 / (h / 3)) << 0) | (((py * 63) / (h / 3)) << 5) | 0x3000);
      } else {
        int32_t tx = (px / 16) & 7, ty = (py / 16) & 7;
        bool edge = (px % 16) == 0 || (py % 16) == 0;
        bool disc = ((px % 16) - 8) * ((px % 16) - 8) + ((py % 16) - 8) * ((py % 16) - 8) < 20;
        c = edge ? 0x0000 : disc ? 0xFFE0 : uint16_t(0x2104 * (1 + ((tx + ty) & 3)));
      }
      seed = seed * 1103515245u + 12345u;
      if ((seed >> 24) == 0) c = 0xF81F;
      c ^= uint16_t(phase);  // the lowest blue bit: every pixel differs between the two
      frame[size_t(y) * (kPitch / 2) + size_t(x)] = c;
    }
  }
}

double TimeOne(const Entry &e, int32_t w, int32_t h, int frames, std::vector<uint16_t> *src,
               std::vector<uint16_t> &dst) {
  e.scale(src[0].data(), kPitch, dst.data(), kOutPitch, w, h);  // builds the one-time tables
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; i++) e.scale(src[i & 1].data(), kPitch, dst.data(), kOutPitch, w, h);
  auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::milli>(t1 - t0).count() / frames;
}

}  // namespace

int main(int argc, char **argv) {
  int frames = argc > 1 ? atoi(argv[1]) : 200;
  if (frames < 1) frames = 1;
  QvlInitScalers();
  std::vector<uint16_t> small[2], large[2];
  for (int i = 0; i < 2; i++) {
    small[i].assign(size_t(kPitch / 2) * 224, 0);
    large[i].assign(size_t(kPitch / 2) * 448, 0);
    Paint(small[i], 256, 224, i);
    Paint(large[i], 512, 448, i);
  }
  std::vector<uint16_t> out(size_t(kOutPitch / 2) * 896, 0);
  std::printf("%-14s %18s %18s\n", "scaler", "256x224 (ms)", "512x448 (ms)");
  for (const Entry &e : kEntries) {
    double a = TimeOne(e, 256, 224, frames, small, out);
    if (e.guarded) {
      std::printf("%-14s %18.3f %18s\n", e.name, a, "-");
    } else {
      double b = TimeOne(e, 512, 448, frames, large, out);
      std::printf("%-14s %18.3f %18.3f\n", e.name, a, b);
    }
  }
  QvlReleaseScalers();
  return 0;
}
