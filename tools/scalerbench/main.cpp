// quorvel-scalerbench [FRAMES] [--callgrind] [--only NAME]: host time per
// frame of every software scaler and line copy (or of the one named), for a 256×224 and a 512×448 source frame.
// Two game-like frames (flat areas, hard edges, gradients, single pixels)
// alternate, so the change-detecting scalers redo the whole picture every
// frame. With --callgrind it also runs each measurement once more under
// callgrind and prints host instructions per frame, the same figure on any
// load.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "scalers.h"
#include "tools/callgrind_count.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define QVL_HAVE_CALLGRIND 1
#endif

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

struct Pictures {
  std::vector<uint16_t> small[2], large[2];
  Pictures() {
    for (int i = 0; i < 2; i++) {
      small[i].assign(size_t(kPitch / 2) * 224, 0);
      large[i].assign(size_t(kPitch / 2) * 448, 0);
      Paint(small[i], 256, 224, i);
      Paint(large[i], 512, 448, i);
    }
  }
};

const int kCallgrindFrames = 4;

// The measured part: the scaler `index` on `frames` frames of the given
// width; under callgrind, collection is on only around the scaling (without
// valgrind's headers, as on a cross build, the whole run counts: measure two
// frame counts and take the difference).
int Child(int index, int32_t w, int frames) {
  const int count = int(sizeof kEntries / sizeof kEntries[0]);
  if (index < 0 || index >= count || (w != 256 && w != 512) || frames < 1) return 2;
  QvlInitScalers();
  Pictures p;
  std::vector<uint16_t> out(size_t(kOutPitch / 2) * 896, 0);
  const int32_t h = w == 256 ? 224 : 448;
  std::vector<uint16_t> *src = w == 256 ? p.small : p.large;
  const Entry &e = kEntries[index];
  e.scale(src[0].data(), kPitch, out.data(), kOutPitch, w, h);  // builds the one-time tables
#ifdef QVL_HAVE_CALLGRIND
  CALLGRIND_TOGGLE_COLLECT;
#endif
  for (int i = 0; i < frames; i++) e.scale(src[(i + 1) & 1].data(), kPitch, out.data(), kOutPitch, w, h);
#ifdef QVL_HAVE_CALLGRIND
  CALLGRIND_TOGGLE_COLLECT;
#endif
  QvlReleaseScalers();
  return 0;
}

// Host instructions per frame of one scaler at one size, or -1.
long long Count(const char *self, int index, int32_t w) {
  const long long total = qvltest::CallgrindCount(
      {self, "--child", std::to_string(index), std::to_string(w), std::to_string(kCallgrindFrames)}, true);
  return total < 0 ? -1 : total / kCallgrindFrames;
}

void PrintCount(long long n) {
  if (n < 0) std::printf(" %12s", "?");
  else std::printf(" %12.2f", double(n) / 1e6);
}

int Usage() {
  std::fprintf(stderr, "usage: quorvel-scalerbench [FRAMES] [--callgrind] [--only NAME]\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 5 && std::strcmp(argv[1], "--child") == 0) return Child(atoi(argv[2]), atoi(argv[3]), atoi(argv[4]));
  int frames = 200;
  bool callgrind = false;
  const char *only = nullptr;
  const int count = int(sizeof kEntries / sizeof kEntries[0]);
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--callgrind") == 0) {
      callgrind = true;
    } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
      only = argv[++i];
      bool known = false;
      for (const Entry &e : kEntries) known = known || std::strcmp(e.name, only) == 0;
      if (!known) {
        std::fprintf(stderr, "quorvel-scalerbench: no scaler named \"%s\"\n", only);
        return Usage();
      }
    } else if (argv[i][0] >= '0' && argv[i][0] <= '9') {
      frames = atoi(argv[i]);
    } else {
      return Usage();
    }
  }
  if (frames < 1) frames = 1;
  char self[4096] = "";
  if (callgrind) {
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 1;
    self[n] = 0;
    if (qvltest::CallgrindCount({"true"}, true) == qvltest::CALLGRIND_NOT_RUN) {
      std::fprintf(stderr, "quorvel-scalerbench: valgrind not found (Debian package valgrind)\n");
      return 1;
    }
  }
  QvlInitScalers();
  Pictures p;
  std::vector<uint16_t> out(size_t(kOutPitch / 2) * 896, 0);
  std::printf("%-14s %18s %18s", "scaler", "256x224 (ms)", "512x448 (ms)");
  if (callgrind) std::printf(" %12s %12s", "256x224 (M)", "512x448 (M)");
  std::printf("\n");
  for (int i = 0; i < count; i++) {
    const Entry &e = kEntries[i];
    if (only && std::strcmp(e.name, only) != 0) continue;
    double a = TimeOne(e, 256, 224, frames, p.small, out);
    if (e.guarded) {
      std::printf("%-14s %18.3f %18s", e.name, a, "-");
    } else {
      double b = TimeOne(e, 512, 448, frames, p.large, out);
      std::printf("%-14s %18.3f %18.3f", e.name, a, b);
    }
    if (callgrind) {
      PrintCount(Count(self, i, 256));
      if (e.guarded) std::printf(" %12s", "-");
      else PrintCount(Count(self, i, 512));
    }
    std::printf("\n");
    std::fflush(stdout);
  }
  QvlReleaseScalers();
  return 0;
}
