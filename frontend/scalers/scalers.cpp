// The scaler table, the selection rule, the change history of Blocky, TV and
// Smooth, the line copies and the simple 2 × 2 scalers.
#include "scalers.h"

#include <cstring>
#include <new>

#include "pixel_ops.h"

using namespace qvl_scalers;

const QvlVideoModeInfo QvlVideoModes[QVL_VIDEO_MODE_MAX] = {
    {1, "-v1", "Blocky (default)"},
    {2, "-v2", "TV"},
    {3, "-v3", "Smooth"},
    {4, "-v4", "SuperEagle"},
    {5, "-v5", "2xSaI"},
    {6, "-v6", "Super2xSaI"},
    {7, "-v7", "EPX"},
    {8, "-v8", "hq2x"},
    {9, "-vx", "2xBR"},
    {10, "-vr", "2xBR-lv1"},
    {11, "-vt", "DDT"},
    {12, "-vs", "Scanlines 25%"},
    {13, "-vg", "Dot Matrix"},
    {14, "-vp", "standard 320x240"},
    {15, "-v0", "standard 320x240 Fullscreen"},
    {16, "-vb", "blend 320x240"},
    {17, "-vf", "blend 320x240 Fullscreen"},
};

const QvlScaler ScalerTable[QVL_SCALER_COUNT] = {
    QvlScaleBlocky,     QvlScaleTV,  QvlScaleSmooth, QvlScaleSuperEagle, QvlScale2xSaI,
    QvlScaleSuper2xSaI, QvlScaleEPX, QvlScaleHq2x,   QvlScale2xBR,       QvlScale2xBRLv1,
    QvlScaleDDT,        QvlScaleScanlines, QvlScaleDotMatrix,
};

// ---------------------------------------------------------------------------
// Change history: the source pixels of the last frame Blocky, TV or Smooth
// wrote, with its own pitch so that any source pitch fits.

namespace {

const int32_t kHistoryWidth = 512;
const int32_t kHistoryHeight = 239;
const uint16_t kHistoryFill = 0x8000;

uint16_t *g_history = nullptr;

// What the history holds: which scaler wrote it, for which frame size and
// into which destination. Anything else makes the next frame be written whole.
struct HistoryOwner {
  QvlScaler user;
  int32_t width, height;
  uint16_t *dst;
  int32_t dstPitch;
};
HistoryOwner g_owner = {};

// Previous frame size seen by the selection rule.
int32_t g_lastWidth = 0, g_lastHeight = 0;

// The history valid for this call, or nullptr when the frame does not fit it
// (every pixel is then written).
uint16_t *HistoryFor(QvlScaler user, int32_t width, int32_t height, uint16_t *dst, int32_t dstPitch) {
  if (!g_history || width > kHistoryWidth || height > kHistoryHeight) return nullptr;
  if (g_owner.user != user || g_owner.width != width || g_owner.height != height || g_owner.dst != dst ||
      g_owner.dstPitch != dstPitch) {
    QvlResetScalerHistory();
    g_owner = {user, width, height, dst, dstPitch};
  }
  return g_history;
}

inline uint16_t SevenEighths(uint16_t x) {
  uint16_t h1 = (x >> 1) & 0x7BEF, h2 = (h1 >> 1) & 0x7BEF, h3 = (h2 >> 1) & 0x7BEF;
  return uint16_t(h1 + h2 + h3);
}

inline uint16_t ThreeQuarters(uint16_t x) {
  uint16_t h1 = (x >> 1) & 0x7BEF, h2 = (h1 >> 1) & 0x7BEF;
  return uint16_t(h1 + h2);
}

// Whether the pair of pixels starting at x equals its history.
inline bool PairUnchanged(const uint16_t *s, const uint16_t *h, int32_t x, int32_t width) {
  if (x >= width) return true;
  if (s[x] != h[x]) return false;
  return x + 1 >= width || s[x + 1] == h[x + 1];
}

inline void StorePair(const uint16_t *s, uint16_t *h, int32_t x, int32_t width) {
  h[x] = s[x];
  if (x + 1 < width) h[x + 1] = s[x + 1];
}

// The horizontally interpolated line at output columns 2x .. 2x + 3 (the
// source pair x, x + 1): p, avg(p, next), with the last pixel repeated.
inline void InterpolatePair(const uint16_t *s, int32_t x, int32_t width, uint16_t out[4]) {
  uint16_t a = s[x];
  uint16_t b = x + 1 < width ? s[x + 1] : a;
  uint16_t c = x + 2 < width ? s[x + 2] : b;
  out[0] = a;
  out[1] = Avg(a, b);
  out[2] = b;
  out[3] = Avg(b, c);
}

// Output columns of the pair at x that exist (2 for an odd width's last pixel).
inline int32_t PairColumns(int32_t x, int32_t width) { return x + 1 < width ? 4 : 2; }

}  // namespace

int QvlInitScalers() {
  if (!g_history) g_history = new (std::nothrow) uint16_t[size_t(kHistoryWidth) * kHistoryHeight];
  QvlResetScalerHistory();
  g_owner = {};
  return g_history ? 1 : 0;
}

void QvlReleaseScalers() {
  delete[] g_history;
  g_history = nullptr;
  g_owner = {};
}

void QvlResetScalerHistory() {
  if (!g_history) return;
  for (int32_t i = 0; i < kHistoryWidth * kHistoryHeight; i++) g_history[i] = kHistoryFill;
}

int QvlInitScalerBuffers() { return 1; }
int QvlInitScaledOutput() { return 1; }
void QvlReleaseScaledOutput() {}

// ---------------------------------------------------------------------------
// Selection

QvlScaler QvlSelectScaler(int32_t videoMode, int32_t width, int32_t height, bool blend) {
  if (videoMode >= 1 && videoMode <= 3 && width <= 256 && (width != g_lastWidth || height != g_lastHeight))
    QvlResetScalerHistory();
  g_lastWidth = width;
  g_lastHeight = height;
  QvlScaler chosen;
  if (width <= 256 && height <= 239)
    chosen = videoMode < QVL_VIDEO_MODE_MIN || videoMode > QVL_VIDEO_MODE_SCALED_MAX ? nullptr
                                                                                    : ScalerTable[videoMode - 1];
  else if (width <= 256)
    chosen = QvlDoublePixels;
  else if (height <= 239)
    chosen = videoMode == 2 ? QvlScaleTVHiRes : QvlDoubleLines;
  else
    chosen = blend ? QvlBlendHiRes : QvlCopyFrame;
  // Another scaler has written the destination since the history was taken.
  static QvlScaler lastChosen = nullptr;
  if (chosen != lastChosen) g_owner = {};
  lastChosen = chosen;
  return chosen;
}

QvlScaledSize QvlScaledFrameSize(int32_t videoMode, int32_t width, int32_t height, bool blend) {
  if (width < 1 || height < 1) return {0, 0};
  if (width <= 256 && height <= 239) {
    if (videoMode < QVL_VIDEO_MODE_MIN || videoMode > QVL_VIDEO_MODE_SCALED_MAX) return {0, 0};
    return {2 * width, 2 * height};
  }
  if (width <= 256) return {2 * width, height};
  if (height <= 239) return {width, 2 * height};
  return {width, height};
}

// ---------------------------------------------------------------------------
// Line copies

void QvlCopyFrame(const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch, int32_t width,
                  int32_t height) {
  if (EmptyFrame(src, dst, width, height)) return;
  ForEachSourceLine<1>(src, srcPitch, dst, dstPitch, height, [width](int32_t, const uint16_t *s, uint16_t *d, int32_t) {
    std::memcpy(d, s, size_t(width) * 2);
  });
}

void QvlDoubleLines(const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch, int32_t width,
                    int32_t height) {
  if (EmptyFrame(src, dst, width, height)) return;
  ForEachSourceLine<2>(src, srcPitch, dst, dstPitch, height,
                       [width](int32_t, const uint16_t *s, uint16_t *d, int32_t ds) {
                         std::memcpy(d, s, size_t(width) * 2);
                         std::memcpy(d + ds, s, size_t(width) * 2);
                       });
}

void QvlDoublePixels(const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch, int32_t width,
                     int32_t height) {
  if (EmptyFrame(src, dst, width, height)) return;
  ForEachSourceLine<1>(src, srcPitch, dst, dstPitch, height, [width](int32_t, const uint16_t *s, uint16_t *d, int32_t) {
    for (int32_t x = 0; x < width; x++) d[2 * x] = d[2 * x + 1] = s[x];
  });
}

void QvlBlendHiRes(const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch, int32_t width,
                   int32_t height) {
  if (EmptyFrame(src, dst, width, height)) return;
  ForEachSourceLine<1>(src, srcPitch, dst, dstPitch, height, [width](int32_t, const uint16_t *s, uint16_t *d, int32_t) {
    // Even outputs blend with the pixel on the left (the first with itself),
    // odd ones with the pixel on the right of their pair.
    for (int32_t x = 0; x < width; x++) d[x] = x & 1 ? Avg(s[x - 1], s[x]) : Avg(s[x], s[x > 0 ? x - 1 : 0]);
  });
}

void QvlScaleTVHiRes(const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch, int32_t width,
                     int32_t height) {
  if (EmptyFrame(src, dst, width, height)) return;
  ForEachSourceLine<2>(src, srcPitch, dst, dstPitch, height,
                       [width](int32_t, const uint16_t *s, uint16_t *d, int32_t ds) {
                         for (int32_t x = 0; x < width; x++) {
                           d[x] = s[x];
                           d[ds + x] = ThreeQuarters(s[x]);
                         }
                       });
}

// ---------------------------------------------------------------------------
// Change-detecting doublers

namespace {

// Walks the lines of a change-detecting scaler: line(s, above, h, d0, d1)
// gets the source line, the one above it (nullptr for the first), its
// history line (nullptr when the frame does not fit the history) and the two
// output lines.
template <class LINE>
void ForEachLine(QvlScaler user, const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch,
                 int32_t width, int32_t height, LINE &&line) {
  if (EmptyFrame(src, dst, width, height)) return;
  uint16_t *hist = HistoryFor(user, width, height, dst, dstPitch);
  int32_t ss = srcPitch / 2;
  ForEachSourceLine<2>(src, srcPitch, dst, dstPitch, height,
                       [&](int32_t y, const uint16_t *s, uint16_t *d, int32_t ds) {
                         line(s, y > 0 ? s - ss : nullptr, hist ? hist + intptr_t(y) * kHistoryWidth : nullptr,
                              d, d + ds);
                       });
}

}  // namespace

void QvlScaleBlocky(const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch, int32_t width,
                    int32_t height) {
  ForEachLine(QvlScaleBlocky, src, srcPitch, dst, dstPitch, width, height,
              [width](const uint16_t *s, const uint16_t *, uint16_t *h, uint16_t *d0, uint16_t *d1) {
                for (int32_t x = 0; x < width; x += 2) {
                  if (h) {
                    if (PairUnchanged(s, h, x, width)) continue;
                    StorePair(s, h, x, width);
                  }
                  d0[2 * x] = d0[2 * x + 1] = d1[2 * x] = d1[2 * x + 1] = s[x];
                  if (x + 1 < width) d0[2 * x + 2] = d0[2 * x + 3] = d1[2 * x + 2] = d1[2 * x + 3] = s[x + 1];
                }
              });
}

void QvlScaleTV(const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch, int32_t width,
                int32_t height) {
  ForEachLine(QvlScaleTV, src, srcPitch, dst, dstPitch, width, height,
              [width](const uint16_t *s, const uint16_t *, uint16_t *h, uint16_t *d0, uint16_t *d1) {
                for (int32_t x = 0; x < width; x += 2) {
                  // The pair's last output blends with the next pair's first pixel.
                  if (h) {
                    if (PairUnchanged(s, h, x, width) && PairUnchanged(s, h, x + 2, width)) continue;
                    StorePair(s, h, x, width);
                  }
                  uint16_t line[4];
                  InterpolatePair(s, x, width, line);
                  for (int32_t i = 0, n = PairColumns(x, width); i < n; i++) {
                    d0[2 * x + i] = line[i];
                    d1[2 * x + i] = SevenEighths(line[i]);
                  }
                }
              });
}

void QvlScaleSmooth(const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch, int32_t width,
                    int32_t height) {
  // Per pair: whether it changed on the line above, whose blend the even
  // output line of this line takes.
  static bool changedAbove[kHistoryWidth / 2 + 1];
  ForEachLine(QvlScaleSmooth, src, srcPitch, dst, dstPitch, width, height,
              [width](const uint16_t *s, const uint16_t *above, uint16_t *h, uint16_t *d0, uint16_t *d1) {
                for (int32_t x = 0; x < width; x += 2) {
                  if (h) {
                    bool changed = !(PairUnchanged(s, h, x, width) && PairUnchanged(s, h, x + 2, width));
                    bool redo = changed || (above && changedAbove[x / 2]);
                    changedAbove[x / 2] = changed;
                    if (!redo) continue;
                    if (changed) StorePair(s, h, x, width);
                  }
                  uint16_t line[4], up[4] = {0, 0, 0, 0};
                  InterpolatePair(s, x, width, line);
                  if (above) InterpolatePair(above, x, width, up);
                  for (int32_t i = 0, n = PairColumns(x, width); i < n; i++) {
                    d0[2 * x + i] = Avg(line[i], up[i]);
                    d1[2 * x + i] = line[i];
                  }
                }
              });
}

// ---------------------------------------------------------------------------
// EPX, scanlines, dot matrix

void QvlScaleEPX(const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch, int32_t width,
                 int32_t height) {
  if (EmptyFrame(src, dst, width, height)) return;
  // The clamped neighbourhood makes a neighbour outside the frame the pixel itself.
  ForEachBlock3x3(src, srcPitch, dst, dstPitch, width, height, [](const uint16_t *n, uint16_t *out) {
    const uint16_t u = n[1], l = n[3], p = n[4], r = n[5], d = n[7];
    out[0] = (l == u && l != d && u != r) ? u : p;
    out[1] = (u == r && u != l && r != d) ? r : p;
    out[2] = (d == l && d != r && l != u) ? l : p;
    out[3] = (r == d && r != u && d != l) ? d : p;
  });
}

void QvlScaleScanlines(const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch, int32_t width,
                       int32_t height) {
  if (EmptyFrame(src, dst, width, height)) return;
  ForEachSourceLine<2>(src, srcPitch, dst, dstPitch, height,
                       [width](int32_t, const uint16_t *s, uint16_t *d, int32_t ds) {
                         for (int32_t x = 0; x < width; x++) {
                           uint32_t p = s[x];
                           uint16_t dark = uint16_t(((((p & 0xF81F) * 6) >> 3) & 0xF81F) |
                                                    ((((p & 0x07E0) * 6) >> 3) & 0x07E0));
                           d[2 * x] = d[2 * x + 1] = uint16_t(p);
                           d[ds + 2 * x] = d[ds + 2 * x + 1] = dark;
                         }
                       });
}

void QvlScaleDotMatrix(const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch, int32_t width,
                       int32_t height) {
  // Per output position (row mod 4, column mod 4): the fields darkened by a
  // quarter (green, blue, red, or all three).
  static const uint16_t kMask[4][4] = {
      {0x01E0, 0x0007, 0x3800, 0x0000},
      {0x39E7, 0x0000, 0x39E7, 0x0000},
      {0x3800, 0x0000, 0x01E0, 0x0007},
      {0x39E7, 0x0000, 0x39E7, 0x0000},
  };
  if (EmptyFrame(src, dst, width, height)) return;
  ForEachSourceLine<2>(src, srcPitch, dst, dstPitch, height,
                       [width](int32_t y, const uint16_t *s, uint16_t *d, int32_t ds) {
                         for (int32_t row = 0; row < 2; row++) {
                           const uint16_t *m = kMask[(2 * y + row) & 3];
                           uint16_t *o = d + intptr_t(row) * ds;
                           for (int32_t x = 0; x < width; x++) {
                             uint16_t p = s[x], q = p >> 2;
                             o[2 * x] = uint16_t(p - (q & m[(2 * x) & 3]));
                             o[2 * x + 1] = uint16_t(p - (q & m[(2 * x + 1) & 3]));
                           }
                         }
                       });
}
