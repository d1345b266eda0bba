// Pixel arithmetic on RGB 5-6-5 values shared by the scalers, and the frame
// view that clamps neighbour reads to the frame.
#pragma once
#include <cstdint>

namespace qvl_scalers {

// Each field halved (low bit dropped), summed, the common low bit added back.
inline uint16_t Avg(uint32_t a, uint32_t b) {
  return uint16_t(((a >> 1) & 0x7BEF) + ((b >> 1) & 0x7BEF) + (a & b & 0x0821));
}

// Each field halved, low bit dropped, no carry back.
inline uint16_t Half(uint32_t a, uint32_t b) {
  return uint16_t(((a >> 1) & 0x7BEF) + ((b >> 1) & 0x7BEF));
}

// Four-pixel average of the 2xSaI family.
inline uint16_t QAvg(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  uint32_t x = ((a & 0xE79C) >> 2) + ((b & 0xE79C) >> 2) + ((c & 0xE79C) >> 2) + ((d & 0xE79C) >> 2);
  uint32_t y = (a & 0x1863) + (b & 0x1863) + (c & 0x1863) + (d & 0x1863);
  return uint16_t(x + ((y >> 2) & 0x1863));
}

// Weighted blend: (wa·a + wb·b + wc·c) >> shift per field, fields kept apart
// by working on red-and-blue and on green separately.
template <unsigned WA, unsigned WB, unsigned WC, unsigned SHIFT>
inline uint16_t Mix(uint32_t a, uint32_t b, uint32_t c) {
  uint32_t rb = ((a & 0xF81F) * WA + (b & 0xF81F) * WB + (c & 0xF81F) * WC) >> SHIFT;
  uint32_t g = ((a & 0x07E0) * WA + (b & 0x07E0) * WB + (c & 0x07E0) * WC) >> SHIFT;
  return uint16_t((rb & 0xF81F) | (g & 0x07E0));
}

// base + ((other − base) >> k) per field with an arithmetic shift: the floor
// of ((2^k − 1)·base + other) / 2^k in every field.
template <int K>
inline uint16_t Toward(uint32_t base, uint32_t other) {
  int32_t brb = int32_t(base & 0xF81F), bg = int32_t(base & 0x07E0);
  int32_t orb = int32_t(other & 0xF81F), og = int32_t(other & 0x07E0);
  int32_t rb = brb + ((orb - brb) >> K);
  int32_t g = bg + ((og - bg) >> K);
  return uint16_t((uint32_t(rb) & 0xF81F) | (uint32_t(g) & 0x07E0));
}

// A source frame whose neighbour reads are clamped to the frame.
struct Frame {
  const uint16_t *src;
  int32_t step;  // pixels per line
  int32_t width, height;
  const uint16_t *Line(int32_t y) const {
    if (y < 0) y = 0;
    if (y >= height) y = height - 1;
    return src + intptr_t(y) * step;
  }
  static int32_t Col(int32_t x, int32_t width) { return x < 0 ? 0 : (x >= width ? width - 1 : x); }
};

inline bool EmptyFrame(const uint16_t *src, const uint16_t *dst, int32_t width, int32_t height) {
  return !src || !dst || width < 1 || height < 1;
}

}  // namespace qvl_scalers

namespace qvl_scalers {

// Calls line(y, s, d, ds) for every source line y: s the line, d the first
// of the ROWS output lines it makes, ds the output pitch in pixels.
template <int ROWS, class LINE>
inline void ForEachSourceLine(const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch,
                              int32_t height, LINE &&line) {
  int32_t ss = srcPitch / 2, ds = dstPitch / 2;
  for (int32_t y = 0; y < height; y++) line(y, src + intptr_t(y) * ss, dst + intptr_t(ROWS) * y * ds, ds);
}

// Calls block(n, out) for every source pixel with its 3 × 3 neighbourhood n
// (row by row, n[4] the pixel; the edges clamped to the frame) and stores
// out[0..3] (top-left, top-right, bottom-left, bottom-right) as its 2 × 2
// output block.
template <class BLOCK>
inline void ForEachBlock3x3(const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch,
                            int32_t width, int32_t height, BLOCK &&block) {
  Frame f = {src, srcPitch / 2, width, height};
  int32_t ds = dstPitch / 2;
  for (int32_t y = 0; y < height; y++) {
    const uint16_t *up = f.Line(y - 1), *mid = f.Line(y), *down = f.Line(y + 1);
    uint16_t *d0 = dst + intptr_t(2 * y) * ds, *d1 = d0 + ds;
    for (int32_t x = 0; x < width; x++) {
      int32_t xl = x > 0 ? x - 1 : 0, xr = x + 1 < width ? x + 1 : x;
      const uint16_t n[9] = {up[xl], up[x], up[xr], mid[xl], mid[x], mid[xr], down[xl], down[x], down[xr]};
      uint16_t out[4];
      block(n, out);
      d0[2 * x] = out[0];
      d0[2 * x + 1] = out[1];
      d1[2 * x] = out[2];
      d1[2 * x + 1] = out[3];
    }
  }
}

}  // namespace qvl_scalers
