// Stand-in for the scaler library while it is not in the tree: every mode
// draws Blocky, wide or tall frames get the plain line copies.
#include <cstring>

#include "scalers/scalers.h"

static void Row2x(const uint16_t *s, uint16_t *d, int32_t w) {
  for (int32_t x = 0; x < w; x++) d[2 * x] = d[2 * x + 1] = s[x];
}

// Pitches are in bytes, hence the casts before stepping lines. The target needs 2 * h lines of at
// least 4 * w bytes each.
void QvlScaleBlocky(const uint16_t *src, int32_t sp, uint16_t *dst, int32_t dp, int32_t w, int32_t h) {
  for (int32_t y = 0; y < h; y++) {
    const uint16_t *s = reinterpret_cast<const uint16_t *>(reinterpret_cast<const uint8_t *>(src) + y * sp);
    uint16_t *d0 = reinterpret_cast<uint16_t *>(reinterpret_cast<uint8_t *>(dst) + 2 * y * dp);
    Row2x(s, d0, w);
    // The second line is copied from the finished first one: 2 * w pixels of two bytes are w * 4
    // bytes.
    memcpy(reinterpret_cast<uint8_t *>(d0) + dp, d0, size_t(w) * 4);
  }
}

// Copies line by line because the two pitches may differ; only the w pixels are written, and any
// padding in the target stays as it was.
void QvlCopyFrame(const uint16_t *src, int32_t sp, uint16_t *dst, int32_t dp, int32_t w, int32_t h) {
  for (int32_t y = 0; y < h; y++)
    memcpy(reinterpret_cast<uint8_t *>(dst) + y * dp, reinterpret_cast<const uint8_t *>(src) + y * sp, size_t(w) * 2);
}

void QvlDoubleLines(const uint16_t *src, int32_t sp, uint16_t *dst, int32_t dp, int32_t w, int32_t h) {
  for (int32_t y = 0; y < h; y++)
    for (int k = 0; k < 2; k++)
      memcpy(reinterpret_cast<uint8_t *>(dst) + (2 * y + k) * dp, reinterpret_cast<const uint8_t *>(src) + y * sp,
             size_t(w) * 2);
}

void QvlDoublePixels(const uint16_t *src, int32_t sp, uint16_t *dst, int32_t dp, int32_t w, int32_t h) {
  for (int32_t y = 0; y < h; y++)
    Row2x(reinterpret_cast<const uint16_t *>(reinterpret_cast<const uint8_t *>(src) + y * sp),
          reinterpret_cast<uint16_t *>(reinterpret_cast<uint8_t *>(dst) + y * dp), w);
}

// The limits 256 and 239 must match those in QvlScaledFrameSize, or the scaler writes a different
// size than the one reported. A 512 × 224 frame gets QvlDoubleLines and becomes 512 × 448; a 256 ×
// 448 one gets QvlDoublePixels and ends at the same size.
QvlScaler QvlSelectScaler(int32_t mode, int32_t w, int32_t h, bool blend) {
  (void)mode, (void)blend;
  if (w <= 256) return h <= 239 ? QvlScaleBlocky : QvlDoublePixels;
  return h <= 239 ? QvlDoubleLines : QvlCopyFrame;
}

QvlScaledSize QvlScaledFrameSize(int32_t mode, int32_t w, int32_t h, bool blend) {
  (void)mode, (void)blend;
  // An empty frame has to be caught first, as a width of 0 would otherwise pass the test for
  // narrow frames.
  if (w < 1 || h < 1) return {0, 0};
  if (w <= 256) return {2 * w, h <= 239 ? 2 * h : h};
  return {w, h <= 239 ? 2 * h : h};
}

// The scalers here keep no tables, buffers or history, so the set-up calls just report success and
// the release calls have nothing to free.
int QvlInitScalers() { return 1; }
void QvlReleaseScalers() {}
void QvlResetScalerHistory() {}
int QvlInitScalerBuffers() { return 1; }
int QvlInitScaledOutput() { return 1; }
void QvlReleaseScaledOutput() {}
