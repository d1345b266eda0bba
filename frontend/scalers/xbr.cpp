// 2xBR, its first level 2xBR-lv1, and DDT: doublers that blend along the
// edges a luminance measure finds, over the 3 × 3 neighbourhood with the
// edges clamped to the frame.
#include <cstdlib>

#include "pixel_ops.h"
#include "scalers.h"

using namespace qvl_scalers;

namespace {

int32_t XbrLumaTable[65536];
bool g_lumaBuilt = false;

inline int32_t Dist(uint16_t a, uint16_t b) { return std::abs(XbrLumaTable[a] - XbrLumaTable[b]); }
inline bool Alike(uint16_t a, uint16_t b) { return Dist(a, b) < 155; }

inline uint16_t Quarter(uint16_t old, uint16_t px) { return Toward<2>(old, px); }
inline uint16_t ThreeQuarters(uint16_t old, uint16_t px) { return Toward<2>(px, old); }
inline uint16_t SevenEighths(uint16_t old, uint16_t px) { return Toward<3>(px, old); }

// The four output pixels of one source pixel.
enum { TL, TR, BL, BR };

// Each corner sees the neighbourhood turned so that it is the bottom-right
// one: role w1..w9 (index 0..8, 4 the centre) is taken by these neighbours.
struct CornerView {
  int n3, n2, n1;   // its own output pixel and the two it may touch
  int roles[9];
};
const CornerView kCorners[4] = {
    {BR, BL, TR, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
    {TR, BR, TL, {6, 3, 0, 7, 4, 1, 8, 5, 2}},
    {TL, TR, BL, {8, 7, 6, 5, 4, 3, 2, 1, 0}},
    {BL, TL, BR, {2, 5, 8, 1, 4, 7, 0, 3, 6}},
};

// The corner rule of 2xBR in role names (w5 the centre).
void Corner2xBR(const uint16_t *w, uint16_t &n3, uint16_t &n2, uint16_t &n1) {
  const uint16_t w2 = w[1], w3 = w[2], w4 = w[3], w5 = w[4], w6 = w[5], w7 = w[6], w8 = w[7], w9 = w[8];
  if (w5 == w6 || w5 == w8) return;
  uint16_t px = Dist(w5, w8) < Dist(w5, w6) ? w8 : w6;
  int32_t d59 = Dist(w5, w9), d86 = Dist(w8, w6);
  if (2 * d86 < d59) {
    if ((Alike(w6, w2) || Alike(w6, w3)) && (Alike(w8, w4) || Alike(w8, w7)) && !Alike(w5, w7) && !Alike(w5, w3))
      return;
    int32_t ke = Dist(w6, w7), ki = Dist(w8, w3);
    bool ex2 = w5 != w3 && w2 != w3, ex3 = w5 != w7 && w4 != w7;
    if (ki >= 2 * ke && ex3 && ke >= 2 * ki && ex2) {
      n3 = SevenEighths(n3, px);
      n2 = Quarter(n2, px);
      n1 = n2;
    } else if (ki >= 2 * ke && ex3) {
      n3 = ThreeQuarters(n3, px);
      n2 = Quarter(n2, px);
    } else if (ke >= 2 * ki && ex2) {
      n3 = ThreeQuarters(n3, px);
      n1 = Quarter(n1, px);
    } else {
      n3 = Half(px, n3);
    }
  } else if (d59 >= d86) {
    n3 = Quarter(n3, px);
  }
}

// The first level: each corner touches only its own pixel.
void CornerLv1(const uint16_t *w, uint16_t &n3, uint16_t &, uint16_t &) {
  const uint16_t w2 = w[1], w4 = w[3], w5 = w[4], w6 = w[5], w8 = w[7], w9 = w[8];
  if (w5 == w6 || w5 == w8) return;
  uint16_t px = Dist(w5, w8) < Dist(w5, w6) ? w8 : w6;
  int32_t d59 = Dist(w5, w9), d86 = Dist(w8, w6);
  if (2 * d86 < d59 && Alike(w2, w4) && w2 != w6 && w4 != w8)
    n3 = Half(px, n3);
  else if (d59 >= d86)
    n3 = Quarter(n3, px);
}

inline bool Guarded(int32_t width, int32_t height) { return height > 239 || width == 512; }

template <void (*CORNER)(const uint16_t *, uint16_t &, uint16_t &, uint16_t &)>
void ScaleXbr(const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch, int32_t width,
              int32_t height) {
  if (Guarded(width, height) || EmptyFrame(src, dst, width, height)) return;
  QvlBuildLumaTable();
  Frame f = {src, srcPitch / 2, width, height};
  int32_t ds = dstPitch / 2;
  for (int32_t y = 0; y < height; y++) {
    const uint16_t *up = f.Line(y - 1), *mid = f.Line(y), *down = f.Line(y + 1);
    uint16_t *d0 = dst + intptr_t(2 * y) * ds, *d1 = d0 + ds;
    for (int32_t x = 0; x < width; x++) {
      int32_t xl = x > 0 ? x - 1 : 0, xr = x + 1 < width ? x + 1 : x;
      const uint16_t n[9] = {up[xl], up[x], up[xr], mid[xl], mid[x], mid[xr], down[xl], down[x], down[xr]};
      uint16_t out[4] = {n[4], n[4], n[4], n[4]};
      for (const CornerView &c : kCorners) {
        uint16_t w[9];
        for (int i = 0; i < 9; i++) w[i] = n[c.roles[i]];
        CORNER(w, out[c.n3], out[c.n2], out[c.n1]);
      }
      d0[2 * x] = out[TL];
      d0[2 * x + 1] = out[TR];
      d1[2 * x] = out[BL];
      d1[2 * x + 1] = out[BR];
    }
  }
}

}  // namespace

void QvlBuildLumaTable() {
  if (g_lumaBuilt) return;
  g_lumaBuilt = true;
  // Fields widened to 8 bits, rounded to nearest (31 and 63 are odd: no ties).
  int32_t wide5[32], wide6[64];
  for (int32_t i = 0; i < 32; i++) wide5[i] = (i * 255 + 15) / 31;
  for (int32_t i = 0; i < 64; i++) wide6[i] = (i * 255 + 31) / 63;
  for (int32_t i = 0; i < 65536; i++) {
    int32_t R = wide5[i >> 11], G = wide6[(i >> 5) & 0x3F], B = wide5[i & 0x1F];
    XbrLumaTable[i] = 17 * R + 28 * G + 8 * B - B / 2;
  }
}

int32_t QvlXbrLuma(uint16_t pixel) {
  QvlBuildLumaTable();
  return XbrLumaTable[pixel];
}

void QvlScale2xBR(const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch, int32_t width,
                  int32_t height) {
  ScaleXbr<Corner2xBR>(src, srcPitch, dst, dstPitch, width, height);
}

void QvlScale2xBRLv1(const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch, int32_t width,
                     int32_t height) {
  ScaleXbr<CornerLv1>(src, srcPitch, dst, dstPitch, width, height);
}

void QvlScaleDDT(const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch, int32_t width,
                 int32_t height) {
  if (Guarded(width, height) || EmptyFrame(src, dst, width, height)) return;
  QvlBuildLumaTable();
  Frame f = {src, srcPitch / 2, width, height};
  int32_t ds = dstPitch / 2;
  for (int32_t y = 0; y < height; y++) {
    const uint16_t *mid = f.Line(y), *down = f.Line(y + 1);
    uint16_t *d0 = dst + intptr_t(2 * y) * ds, *d1 = d0 + ds;
    for (int32_t x = 0; x < width; x++) {
      int32_t xr = x + 1 < width ? x + 1 : x;
      uint16_t w5 = mid[x], w6 = mid[xr], w8 = down[x], w9 = down[xr];
      uint16_t tr = w5, bl = w5, br = w5;
      if (!(w5 == w6 && w8 == w5 && w8 == w9)) {
        tr = Half(w6, w5);
        bl = Half(w8, w5);
        int32_t d59 = Dist(w5, w9), d68 = Dist(w6, w8);
        if (d59 < d68)
          br = Half(w9, w5);
        else if (d68 < d59)
          br = Half(w6, w8);
        else
          br = uint16_t(((Half(w8, w9) >> 1) & 0x7BEF) + ((tr >> 1) & 0x7BEF));
      }
      d0[2 * x] = w5;
      d0[2 * x + 1] = tr;
      d1[2 * x] = bl;
      d1[2 * x + 1] = br;
    }
  }
}
