// hq2x: edge-aware doubling over the 3 × 3 neighbourhood with colour
// differences tested in YUV. One rule table gives the top-left output pixel
// for each difference mask; the other three pixels use it on the mirrored
// neighbourhood.
#include "pixel_ops.h"
#include "scalers.h"

using namespace qvl_scalers;

namespace {

uint32_t HqYuvTable[65536];
bool g_hqYuvBuilt = false;

// True when a and b are different colours: Y apart by more than 48, U by more
// than 7 or V by more than 6.
inline bool Differs(uint32_t ya, uint32_t yb) {
  int32_t dy = int32_t(ya >> 16) - int32_t(yb >> 16);
  int32_t du = int32_t((ya >> 8) & 0xFF) - int32_t((yb >> 8) & 0xFF);
  int32_t dv = int32_t(ya & 0xFF) - int32_t(yb & 0xFF);
  return dy > 48 || dy < -48 || du > 7 || du < -7 || dv > 6 || dv < -6;
}
inline bool Diff(uint16_t a, uint16_t b) { return Differs(HqYuvTable[a], HqYuvTable[b]); }

// Rules for the top-left output pixel, named after the neighbours of the
// unmirrored case: e centre, a up-left, b up, d left, f right, h down.
enum Rule : uint8_t {
  kE,          // e
  kEA,         // (3e + a) / 4
  kED,         // (3e + d) / 4
  kEB,         // (3e + b) / 4
  kEDB,        // (2e + d + b) / 4
  kEAB,        // (2e + a + b) / 4
  kEAD,        // (2e + a + d) / 4
  kEBD6,       // (5e + 2b + d) / 8
  kEDB6,       // (5e + 2d + b) / 8
  kEDB7,       // (6e + d + b) / 8
  kEDB9,       // (2e + 3d + 3b) / 8
  kEDB10,      // (14e + d + b) / 16
  kBD_EDB_E,   // b like d: (2e + d + b) / 4, else e
  kBD_EDB9_E,  // b like d: (2e + 3d + 3b) / 8, else e
  kBD_EDB10_E, // b like d: (14e + d + b) / 16, else e
  kBD_EDB_EA,  // b like d: (2e + d + b) / 4, else (3e + a) / 4
  kBD_EDB7_EA, // b like d: (6e + d + b) / 8, else (3e + a) / 4
  kBD_EDB9_EA, // b like d: (2e + 3d + 3b) / 8, else (3e + a) / 4
  kBF_EBD6_ED, // b like f: (5e + 2b + d) / 8, else (3e + d) / 4
  kDH_EDB6_EB, // d like h: (5e + 2d + b) / 8, else (3e + b) / 4
};

// Indexed by the difference mask (1 up-left, 2 up, 4 up-right, 8 left,
// 16 right, 32 down-left, 64 down, 128 down-right).
const uint8_t kRules[256] = {
    4, 4, 6, 2, 4, 4, 6, 2, 5, 3, 15, 12, 5, 3, 17, 13,
    4, 4, 6, 18, 4, 4, 6, 18, 5, 3, 12, 12, 5, 3, 1, 12,
    4, 4, 6, 2, 4, 4, 6, 2, 5, 3, 17, 13, 5, 3, 16, 14,
    4, 4, 6, 18, 4, 4, 6, 18, 5, 3, 16, 12, 5, 3, 1, 14,
    4, 4, 6, 2, 4, 4, 6, 2, 5, 19, 12, 12, 5, 19, 16, 12,
    4, 4, 6, 2, 4, 4, 6, 2, 5, 3, 16, 12, 5, 3, 16, 12,
    4, 4, 6, 2, 4, 4, 6, 2, 5, 19, 1, 12, 5, 19, 1, 14,
    4, 4, 6, 2, 4, 4, 6, 18, 5, 3, 16, 12, 5, 19, 1, 14,
    4, 4, 6, 2, 4, 4, 6, 2, 5, 3, 15, 12, 5, 3, 17, 13,
    4, 4, 6, 2, 4, 4, 6, 2, 5, 3, 16, 12, 5, 3, 16, 12,
    4, 4, 6, 2, 4, 4, 6, 2, 5, 3, 17, 13, 5, 3, 16, 14,
    4, 4, 6, 2, 4, 4, 6, 2, 5, 3, 16, 13, 5, 3, 1, 14,
    4, 4, 6, 2, 4, 4, 6, 2, 5, 3, 16, 12, 5, 3, 16, 13,
    4, 4, 6, 2, 4, 4, 6, 2, 5, 3, 16, 12, 5, 3, 1, 12,
    4, 4, 6, 2, 4, 4, 6, 2, 5, 3, 16, 12, 5, 3, 1, 14,
    4, 4, 6, 2, 4, 4, 6, 2, 5, 3, 1, 12, 5, 3, 1, 14,
};

// (3e + a) / 4 and friends, per field.
inline uint16_t B1(uint16_t e, uint16_t a) { return Mix<3, 1, 0, 2>(e, a, 0); }
inline uint16_t B2(uint16_t e, uint16_t a, uint16_t b) { return Mix<2, 1, 1, 2>(e, a, b); }
inline uint16_t B6(uint16_t e, uint16_t a, uint16_t b) { return Mix<5, 2, 1, 3>(e, a, b); }
inline uint16_t B7(uint16_t e, uint16_t a, uint16_t b) { return Mix<6, 1, 1, 3>(e, a, b); }
inline uint16_t B9(uint16_t e, uint16_t a, uint16_t b) { return Mix<2, 3, 3, 3>(e, a, b); }
inline uint16_t B10(uint16_t e, uint16_t a, uint16_t b) { return Mix<14, 1, 1, 4>(e, a, b); }

inline uint16_t Apply(unsigned rule, uint16_t e, uint16_t a, uint16_t b, uint16_t d, uint16_t f, uint16_t h) {
  switch (rule) {
    case kE: return e;
    case kEA: return B1(e, a);
    case kED: return B1(e, d);
    case kEB: return B1(e, b);
    case kEDB: return B2(e, d, b);
    case kEAB: return B2(e, a, b);
    case kEAD: return B2(e, a, d);
    case kEBD6: return B6(e, b, d);
    case kEDB6: return B6(e, d, b);
    case kEDB7: return B7(e, d, b);
    case kEDB9: return B9(e, d, b);
    case kEDB10: return B10(e, d, b);
    case kBD_EDB_E: return Diff(b, d) ? e : B2(e, d, b);
    case kBD_EDB9_E: return Diff(b, d) ? e : B9(e, d, b);
    case kBD_EDB10_E: return Diff(b, d) ? e : B10(e, d, b);
    case kBD_EDB_EA: return Diff(b, d) ? B1(e, a) : B2(e, d, b);
    case kBD_EDB7_EA: return Diff(b, d) ? B1(e, a) : B7(e, d, b);
    case kBD_EDB9_EA: return Diff(b, d) ? B1(e, a) : B9(e, d, b);
    case kBF_EBD6_ED: return Diff(b, f) ? B1(e, d) : B6(e, b, d);
    default: return Diff(d, h) ? B1(e, b) : B6(e, d, b);  // kDH_EDB6_EB
  }
}

// The mask seen from the other corners: mirrored left-right, top-bottom, both.
struct MirrorMasks {
  uint8_t lr[256], tb[256], both[256];
  MirrorMasks() {
    // Bit of each neighbour w1..w9 (w5, the centre, has none).
    static const int bit[10] = {0, 1, 2, 4, 8, 0, 16, 32, 64, 128};
    static const int lrOf[10] = {0, 3, 2, 1, 6, 5, 4, 9, 8, 7};
    static const int tbOf[10] = {0, 7, 8, 9, 4, 5, 6, 1, 2, 3};
    for (int m = 0; m < 256; m++) {
      int l = 0, t = 0, b = 0;
      for (int w = 1; w <= 9; w++) {
        if (w == 5 || !(m & bit[w])) continue;
        l |= bit[lrOf[w]];
        t |= bit[tbOf[w]];
        b |= bit[lrOf[tbOf[w]]];
      }
      lr[m] = uint8_t(l);
      tb[m] = uint8_t(t);
      both[m] = uint8_t(b);
    }
  }
};
const MirrorMasks kMirror;

}  // namespace

void QvlBuildHqYuvTable() {
  if (g_hqYuvBuilt) return;
  g_hqYuvBuilt = true;
  for (uint32_t i = 0; i < 65536; i++) {
    uint32_t r5 = i >> 11, g6 = (i >> 5) & 0x3F, b5 = i & 0x1F;
    double R = double((r5 << 3) | (r5 >> 2)), G = double((g6 << 2) | (g6 >> 4)), B = double((b5 << 3) | (b5 >> 2));
    uint32_t Y = uint32_t((R + G + B) * double(0.33072916f));
    uint32_t U = uint32_t(((B - R) * 0.25 + 128) * double(1.0714285f));
    uint32_t V = uint32_t(((2 * G - B - R) * 0.125 + 128) * 1.25);
    HqYuvTable[i] = (Y << 16) | (U << 8) | V;
  }
}

uint32_t QvlHqYuv(uint16_t pixel) {
  QvlBuildHqYuvTable();
  return HqYuvTable[pixel];
}

void QvlScaleHq2x(const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch, int32_t width,
                  int32_t height) {
  QvlBuildHqYuvTable();
  if (EmptyFrame(src, dst, width, height)) return;
  ForEachBlock3x3(src, srcPitch, dst, dstPitch, width, height, [](const uint16_t *n, uint16_t *out) {
    const uint16_t w1 = n[0], w2 = n[1], w3 = n[2], w4 = n[3], w5 = n[4], w6 = n[5], w7 = n[6], w8 = n[7],
                   w9 = n[8];
    if (w1 == w5 && w2 == w5 && w3 == w5 && w4 == w5 && w6 == w5 && w7 == w5 && w8 == w5 && w9 == w5) {
      out[0] = out[1] = out[2] = out[3] = w5;  // a flat area
      return;
    }
    // An equal neighbour needs no lookup.
    const uint32_t yuv5 = HqYuvTable[w5];
    auto differs = [w5, yuv5](uint16_t w) { return w != w5 && Differs(yuv5, HqYuvTable[w]); };
    unsigned mask = (differs(w1) ? 1u : 0u) | (differs(w2) ? 2u : 0u) | (differs(w3) ? 4u : 0u) |
                    (differs(w4) ? 8u : 0u) | (differs(w6) ? 16u : 0u) | (differs(w7) ? 32u : 0u) |
                    (differs(w8) ? 64u : 0u) | (differs(w9) ? 128u : 0u);
    out[0] = Apply(kRules[mask], w5, w1, w2, w4, w6, w8);
    out[1] = Apply(kRules[kMirror.lr[mask]], w5, w3, w2, w6, w4, w8);
    out[2] = Apply(kRules[kMirror.tb[mask]], w5, w7, w8, w4, w6, w2);
    out[3] = Apply(kRules[kMirror.both[mask]], w5, w9, w8, w6, w4, w2);
  });
}
