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

inline uint16_t Quarter(uint16_t old, uint16_t px) { return Toward<2>(old, px); }
inline uint16_t ThreeQuarters(uint16_t old, uint16_t px) { return Toward<2>(px, old); }
inline uint16_t SevenEighths(uint16_t old, uint16_t px) { return Toward<3>(px, old); }

// The four output pixels of one source pixel.
enum { TL, TR, BL, BR };

// A 3 × 3 neighbourhood (index 0..8 row by row, 4 the centre) with the
// luminance of each pixel looked up once.
struct Hood {
  uint16_t p[9];
  int32_t l[9];
  int32_t D(int a, int b) const { return std::abs(l[a] - l[b]); }
  bool Alike(int a, int b) const { return D(a, b) < 155; }
};

// Each corner sees the neighbourhood turned so that it is the bottom-right
// one: role w1..w9 is taken by the neighbour at index R1..R9.
template <int N3, int N2, int N1, int R1, int R2, int R3, int R4, int R6, int R7, int R8, int R9>
struct Corner {
  // The corner rule of 2xBR in role names (w5 the centre).
  static void Full(const Hood &h, uint16_t *out) {
    const uint16_t *w = h.p;
    if (w[4] == w[R6] || w[4] == w[R8]) return;
    uint16_t px = h.D(4, R8) < h.D(4, R6) ? w[R8] : w[R6];
    int32_t d59 = h.D(4, R9), d86 = h.D(R8, R6);
    if (2 * d86 < d59) {
      if ((h.Alike(R6, R2) || h.Alike(R6, R3)) && (h.Alike(R8, R4) || h.Alike(R8, R7)) && !h.Alike(4, R7) &&
          !h.Alike(4, R3))
        return;
      int32_t ke = h.D(R6, R7), ki = h.D(R8, R3);
      bool ex2 = w[4] != w[R3] && w[R2] != w[R3], ex3 = w[4] != w[R7] && w[R4] != w[R7];
      if (ki >= 2 * ke && ex3 && ke >= 2 * ki && ex2) {
        out[N3] = SevenEighths(out[N3], px);
        out[N2] = Quarter(out[N2], px);
        out[N1] = out[N2];
      } else if (ki >= 2 * ke && ex3) {
        out[N3] = ThreeQuarters(out[N3], px);
        out[N2] = Quarter(out[N2], px);
      } else if (ke >= 2 * ki && ex2) {
        out[N3] = ThreeQuarters(out[N3], px);
        out[N1] = Quarter(out[N1], px);
      } else {
        out[N3] = Half(px, out[N3]);
      }
    } else if (d59 >= d86) {
      out[N3] = Quarter(out[N3], px);
    }
  }
  // The first level: each corner touches only its own pixel.
  static void Lv1(const Hood &h, uint16_t *out) {
    const uint16_t *w = h.p;
    if (w[4] == w[R6] || w[4] == w[R8]) return;
    uint16_t px = h.D(4, R8) < h.D(4, R6) ? w[R8] : w[R6];
    int32_t d59 = h.D(4, R9), d86 = h.D(R8, R6);
    if (2 * d86 < d59 && h.Alike(R2, R4) && w[R2] != w[R6] && w[R4] != w[R8])
      out[N3] = Half(px, out[N3]);
    else if (d59 >= d86)
      out[N3] = Quarter(out[N3], px);
  }
};

// In the order bottom-right, top-right, top-left, bottom-left.
typedef Corner<BR, BL, TR, 0, 1, 2, 3, 5, 6, 7, 8> CornerBR;
typedef Corner<TR, BR, TL, 6, 3, 0, 7, 1, 8, 5, 2> CornerTR;
typedef Corner<TL, TR, BL, 8, 7, 6, 5, 3, 2, 1, 0> CornerTL;
typedef Corner<BL, TL, BR, 2, 5, 8, 1, 7, 0, 3, 6> CornerBL;

struct Full {
  static void Run(const Hood &h, uint16_t *out) {
    CornerBR::Full(h, out);
    CornerTR::Full(h, out);
    CornerTL::Full(h, out);
    CornerBL::Full(h, out);
  }
};
struct Lv1 {
  static void Run(const Hood &h, uint16_t *out) {
    CornerBR::Lv1(h, out);
    CornerTR::Lv1(h, out);
    CornerTL::Lv1(h, out);
    CornerBL::Lv1(h, out);
  }
};

inline bool Guarded(int32_t width, int32_t height) { return height > 239 || width == 512; }

template <class LEVEL>
void ScaleXbr(const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch, int32_t width,
              int32_t height) {
  if (Guarded(width, height) || EmptyFrame(src, dst, width, height)) return;
  QvlBuildLumaTable();
  ForEachBlock3x3(src, srcPitch, dst, dstPitch, width, height, [](const uint16_t *n, uint16_t *out) {
    const uint16_t c = n[4];
    out[TL] = out[TR] = out[BL] = out[BR] = c;
    // Every corner stops at once when its side neighbours equal the centre.
    if (n[1] == c && n[3] == c && n[5] == c && n[7] == c) return;
    Hood h;
    for (int i = 0; i < 9; i++) {
      h.p[i] = n[i];
      h.l[i] = XbrLumaTable[n[i]];
    }
    LEVEL::Run(h, out);
  });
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
  ScaleXbr<Full>(src, srcPitch, dst, dstPitch, width, height);
}

void QvlScale2xBRLv1(const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch, int32_t width,
                     int32_t height) {
  ScaleXbr<Lv1>(src, srcPitch, dst, dstPitch, width, height);
}

void QvlScaleDDT(const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch, int32_t width,
                 int32_t height) {
  if (Guarded(width, height) || EmptyFrame(src, dst, width, height)) return;
  QvlBuildLumaTable();
  ForEachBlock3x3(src, srcPitch, dst, dstPitch, width, height, [](const uint16_t *n, uint16_t *out) {
    const uint16_t w5 = n[4], w6 = n[5], w8 = n[7], w9 = n[8];
    out[TL] = out[TR] = out[BL] = out[BR] = w5;
    if (w5 == w6 && w8 == w5 && w8 == w9) return;
    out[TR] = Half(w6, w5);
    out[BL] = Half(w8, w5);
    int32_t d59 = Dist(w5, w9), d68 = Dist(w6, w8);
    if (d59 < d68)
      out[BR] = Half(w9, w5);
    else if (d68 < d59)
      out[BR] = Half(w6, w8);
    else
      out[BR] = uint16_t(((Half(w8, w9) >> 1) & 0x7BEF) + ((out[TR] >> 1) & 0x7BEF));
  });
}
