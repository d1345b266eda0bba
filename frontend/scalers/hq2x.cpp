// hq2x: edge-aware doubling over the 3 × 3 neighbourhood with colour
// differences tested in YUV. One rule table gives the top-left output pixel
// for each difference mask; the other three pixels use it on the mirrored
// neighbourhood.
//
// Every difference between two neighbours is shared by the pixels on either
// side of it, so each is worked out once, a line pair at a time, and the
// differences that one pixel's four outputs depend on (its eight neighbours
// and four between neighbours) index one table of the outputs' blends.
#include <cstring>

#include "core/force_inline.h"
#include "pixel_ops.h"
#include "scalers.h"

using namespace qvl_scalers;

namespace {

// Y, U and V of every pixel in fields 10 bits apart, for the packed test
// below.
uint32_t HqYuvPacked[65536];
// Every pixel spread out for blending (see Spread).
uint32_t HqSpread[65536];
bool g_hqYuvBuilt = false;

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

// A conditional rule with the outcome of its test filled in: one of kE..kEDB10.
// bd, bf, dh: b and d, b and f, d and h differ.
unsigned Resolve(unsigned rule, bool bd, bool bf, bool dh) {
  switch (rule) {
    case kBD_EDB_E: return bd ? kE : kEDB;
    case kBD_EDB9_E: return bd ? kE : kEDB9;
    case kBD_EDB10_E: return bd ? kE : kEDB10;
    case kBD_EDB_EA: return bd ? kEA : kEDB;
    case kBD_EDB7_EA: return bd ? kEA : kEDB7;
    case kBD_EDB9_EA: return bd ? kEA : kEDB9;
    case kBF_EBD6_ED: return bf ? kED : kEBD6;
    case kDH_EDB6_EB: return dh ? kEB : kEDB6;
    default: return rule;
  }
}

// The mask seen from the other corners: mirrored left-right, top-bottom, both.
unsigned Mirror(unsigned m, bool lr, bool tb) {
  // Bit of each neighbour w1..w9 (w5, the centre, has none).
  static const int bit[10] = {0, 1, 2, 4, 8, 0, 16, 32, 64, 128};
  static const int lrOf[10] = {0, 3, 2, 1, 6, 5, 4, 9, 8, 7};
  static const int tbOf[10] = {0, 7, 8, 9, 4, 5, 6, 1, 2, 3};
  unsigned r = 0;
  for (int w = 1; w <= 9; w++) {
    if (w == 5 || !(m & unsigned(bit[w]))) continue;
    int t = lr ? lrOf[w] : w;
    r |= unsigned(bit[tb ? tbOf[t] : t]);
  }
  return r;
}

// The differences kept for each column x of a line pair (upper line A, lower
// line B): A[x]/B[x], A[x]/B[x+1], A[x+1]/B[x], and A[x]/A[x+1].
enum : uint8_t { kV = 1, kD1 = 2, kD2 = 4, kH = 8 };

// A line pair's differences as one pixel needs them: bits 0-2 those of
// column x − 1 but its V (D1, D2, H), bits 3-6 those of column x.
inline unsigned PairByte(unsigned left, unsigned here) { return (left >> 1) | (here << 3); }

// The four outputs' rules (4 bits each, top-left lowest) for every set of
// differences a pixel depends on: the pair byte of the line pair above in
// bits 0-6, of the pair below in bits 7-13 (the pair above's H bits are not
// used).
uint16_t HqBlends[16384];
const unsigned kAllEDB = kEDB * 0x1111u;

void BuildBlends() {
  for (unsigned i = 0; i < 16384; i++) {
    auto at = [i](unsigned b) { return (i >> b) & 1u; };
    const unsigned upLeftD1 = at(0), upLeftD2 = at(1), upV = at(3), upD1 = at(4), upD2 = at(5);
    const unsigned dnLeftD1 = at(7), dnLeftD2 = at(8), dnLeftH = at(9);
    const unsigned dnV = at(10), dnD1 = at(11), dnD2 = at(12), dnH = at(13);
    // Neighbour masks: w1 up-left, w2 up, w3 up-right, w4 left, w6 right,
    // w7 down-left, w8 down, w9 down-right; and between neighbours.
    const unsigned mask = upLeftD1 | upV << 1 | upD2 << 2 | dnLeftH << 3 | dnH << 4 | dnLeftD2 << 5 |
                          dnV << 6 | dnD1 << 7;
    const bool d24 = upLeftD2, d26 = upD1, d84 = dnLeftD1, d86 = dnD2;
    // Per corner: (b, d), (b, f) and (d, h) as that corner sees them.
    const unsigned r0 = Resolve(kRules[mask], d24, d26, d84);
    const unsigned r1 = Resolve(kRules[Mirror(mask, true, false)], d26, d24, d86);
    const unsigned r2 = Resolve(kRules[Mirror(mask, false, true)], d84, d86, d24);
    const unsigned r3 = Resolve(kRules[Mirror(mask, true, true)], d86, d84, d26);
    HqBlends[i] = uint16_t(r0 | r1 << 4 | r2 << 8 | r3 << 12);
  }
}

// A pixel spread out with green in the upper half: weighted sums of up to 16
// pixels keep the fields apart, so one sum blends all three.
inline uint32_t SpreadOf(uint32_t p) { return (p & 0xF81F) | ((p & 0x07E0) << 16); }
inline uint32_t Spread(uint16_t p) { return HqSpread[p]; }
inline uint16_t Pack(uint32_t s) { return uint16_t((s & 0xF81F) | ((s >> 16) & 0x07E0)); }

// One output by its rule: e the centre (se spread), a its diagonal neighbour
// (raw: few rules need it), sb and sd its vertical and horizontal ones.
inline uint16_t Blend(unsigned rule, uint16_t e, uint32_t se, uint16_t a, uint32_t sb, uint32_t sd) {
  rule &= 15;
  if (rule == kEDB) return Pack((2 * se + sd + sb) >> 2);  // half of all outputs that blend
  switch (rule) {
    case kE: return e;
    case kEA: return Pack((3 * se + Spread(a)) >> 2);
    case kED: return Pack((3 * se + sd) >> 2);
    case kEB: return Pack((3 * se + sb) >> 2);
    case kEDB: return Pack((2 * se + sd + sb) >> 2);
    case kEAB: return Pack((2 * se + Spread(a) + sb) >> 2);
    case kEAD: return Pack((2 * se + Spread(a) + sd) >> 2);
    case kEBD6: return Pack((5 * se + 2 * sb + sd) >> 3);
    case kEDB6: return Pack((5 * se + 2 * sd + sb) >> 3);
    case kEDB7: return Pack((6 * se + sd + sb) >> 3);
    case kEDB9: return Pack((2 * se + 3 * (sd + sb)) >> 3);
    case kEDB10: return Pack((14 * se + sd + sb) >> 4);
    default: return e;  // no rule resolves to these; listed so that no range check is made
  }
}

// Y apart by more than 48, U by more than 7 or V by more than 6, all three at
// once: t = a − b plus 256 a field stays within its field, and per field
// adding 256 + T sets bit 9 unless t < 256 − T, adding 255 − T sets it when
// t > 256 + T.
const uint32_t kLanes256 = (256u << 20) | (256u << 10) | 256u;
const uint32_t kLowTest = kLanes256 + ((256u + 48) << 20 | (256u + 7) << 10 | (256u + 6));
const uint32_t kHighTest = kLanes256 + ((255u - 48) << 20 | (255u - 7) << 10 | (255u - 6));
const uint32_t kBit9s = (512u << 20) | (512u << 10) | 512u;

inline unsigned Differ(uint16_t a, uint16_t b) {
  const uint32_t t = HqYuvPacked[a] - HqYuvPacked[b];
  return (~(t + kLowTest) | (t + kHighTest)) & kBit9s ? 1u : 0u;
}

// The widest span worked at once; wider frames go in spans of this many
// columns, each with its real neighbours.
const int32_t kSpan = 1024;
uint8_t g_pairBytes[2][kSpan];
// Three lines of a span, column x at [x − x0 + 1], a column beyond the frame
// holding the edge's pixel; and per line, column x − x0 like the one right of
// it (1) or not (0).
// (Each starts one pixel into its row, so that the copy of the line proper
// is word-aligned.)
alignas(8) uint16_t g_lineRows[3][kSpan + 4];
uint8_t g_sameRight[3][kSpan + 4];
// Per column of the line worked: its three lines' columns x and x + 1 alike;
// a 0 after the last (runs end there).
uint8_t g_columnSame[kSpan + 4];

// g_columnSame from the three lines' flags, four columns a word.
void ColumnsSame(const uint8_t *a, const uint8_t *b, const uint8_t *c, int32_t n) {
  for (int32_t i = 0; i < n; i += 4) {
    uint32_t x, y, z;
    std::memcpy(&x, a + i, 4);
    std::memcpy(&y, b + i, 4);
    std::memcpy(&z, c + i, 4);
    x &= y & z;
    std::memcpy(g_columnSame + i, &x, 4);
  }
  g_columnSame[n] = 0;
}

inline uint8_t Diffs(uint16_t a0, uint16_t a1, uint16_t b0, uint16_t b1) {
  if (a0 == a1 && b0 == b1) return a0 == b0 || !Differ(a0, b0) ? 0 : kV | kD1 | kD2;  // a flat run of both lines
  return uint8_t(Differ(a0, b0) | Differ(a0, b1) << 1 | Differ(a1, b0) << 2 | Differ(a0, a1) << 3);
}

void CopyLine(const uint16_t *line, int32_t x0, int32_t x1, int32_t width, uint16_t *out, uint8_t *same) {
  const int32_t n = x1 - x0;
  out[0] = line[x0 > 0 ? x0 - 1 : 0];
  std::memcpy(out + 1, line + x0, size_t(n) * sizeof(uint16_t));
  out[n + 1] = line[x1 < width ? x1 : width - 1];
  // Two columns a turn: three loads for two flags.
  for (int32_t i = 0; i < n; i += 2) {
    const uint16_t a = out[i + 1], b = out[i + 2], c = out[i + 3];
    same[i] = a == b;
    same[i + 1] = b == c;
  }
}

// Works the n columns of one line of a span: the line m with u above and d
// below, `up` the pair bytes of (u, m), `down` the pair bytes of (m, d) it
// leaves for the next line.
void ScaleLine(const uint16_t *u, const uint16_t *m, const uint16_t *d, const uint8_t *same, int32_t n,
               const uint8_t *up, uint8_t *down, uint16_t *o0, uint16_t *o1) {
  unsigned left = Diffs(m[0], m[1], d[0], d[1]);  // the pair below at x − 1
  unsigned runs = 0;                              // bit k: columns x − k and x − k + 1 alike
  unsigned pair = 0;
  for (int32_t i = 0; i < n; i++) {
    runs = runs << 1 | same[i];
    if ((runs & 7) == 7) {
      // Columns x − 2 .. x + 1 alike make the same block as the one before,
      // and so on while the columns stay alike.
      int32_t j = i + 1;
      for (uint32_t w; std::memcpy(&w, same + j, 4), w == 0x01010101u;) j += 4;
      while (same[j]) j++;
      uint32_t top, bottom;
      std::memcpy(&top, o0 + 2 * i - 2, 4);
      std::memcpy(&bottom, o1 + 2 * i - 2, 4);
      for (int32_t k = i; k < j; k++) {
        std::memcpy(o0 + 2 * k, &top, 4);
        std::memcpy(o1 + 2 * k, &bottom, 4);
      }
      if (j - i < 8) {
        for (int32_t k = i; k < j; k++) down[k] = uint8_t(pair);
      } else {
        std::memset(down + i, int(pair), size_t(j - i));
      }
      i = j - 1;
      continue;
    }
    const uint16_t uc = u[i + 1], ur = u[i + 2], mc = m[i + 1], mr = m[i + 2], dc = d[i + 1], dr = d[i + 2];
    const unsigned here = Diffs(mc, mr, dc, dr);
    pair = PairByte(left, here);
    left = here;
    down[i] = uint8_t(pair);
    const unsigned index = up[i] | pair << 7;
    uint16_t *q0 = o0 + 2 * i, *q1 = o1 + 2 * i;
    const uint16_t ml = m[i];
    if (index == 0) {
      // No neighbour differs: every output is (2e + d + b) / 4.
      if (uc == mc && ml == mc && mr == mc && dc == mc) {
        q0[0] = q0[1] = q1[0] = q1[1] = mc;
        continue;
      }
      const uint32_t se2 = 2 * Spread(mc), above = se2 + Spread(uc), below = se2 + Spread(dc);
      const uint32_t sl = Spread(ml), sr = Spread(mr);
      q0[0] = Pack((above + sl) >> 2);
      q0[1] = Pack((above + sr) >> 2);
      q1[0] = Pack((below + sl) >> 2);
      q1[1] = Pack((below + sr) >> 2);
      continue;
    }
    const unsigned rules = HqBlends[index];
    const uint32_t se = Spread(mc), s2 = Spread(uc), s4 = Spread(ml), s6 = Spread(mr), s8 = Spread(dc);
    if (rules == kAllEDB) {
      const uint32_t above = 2 * se + s2, below = 2 * se + s8;
      q0[0] = Pack((above + s4) >> 2);
      q0[1] = Pack((above + s6) >> 2);
      q1[0] = Pack((below + s4) >> 2);
      q1[1] = Pack((below + s6) >> 2);
      continue;
    }
    q0[0] = Blend(rules, mc, se, u[i], s2, s4);
    q0[1] = Blend(rules >> 4, mc, se, ur, s2, s6);
    q1[0] = Blend(rules >> 8, mc, se, d[i], s8, s4);
    q1[1] = Blend(rules >> 12, mc, se, dr, s8, s6);
  }
}

void ScaleSpan(const Frame &f, uint16_t *dst, int32_t ds, int32_t x0, int32_t x1) {
  const int32_t n = x1 - x0;
  uint8_t *up = g_pairBytes[0], *down = g_pairBytes[1];
  uint16_t *const lines[3] = {g_lineRows[0] + 1, g_lineRows[1] + 1, g_lineRows[2] + 1};
  int u = 0, m = 1, d = 2;  // which of the line buffers
  CopyLine(f.Line(0), x0, x1, f.width, lines[m], g_sameRight[m]);
  // Above the top line is the line itself.
  const uint16_t *top = lines[m];
  unsigned left = Diffs(top[0], top[1], top[0], top[1]);
  for (int32_t i = 0; i < n; i++) {
    const unsigned here = Diffs(top[i + 1], top[i + 2], top[i + 1], top[i + 2]);
    up[i] = uint8_t(PairByte(left, here));
    left = here;
  }
  std::memcpy(lines[u], lines[m], size_t(n + 2) * sizeof(uint16_t));
  std::memcpy(g_sameRight[u], g_sameRight[m], size_t(n));
  for (int32_t y = 0; y < f.height; y++) {
    CopyLine(f.Line(y + 1), x0, x1, f.width, lines[d], g_sameRight[d]);
    ColumnsSame(g_sameRight[u], g_sameRight[m], g_sameRight[d], n);
    uint16_t *o0 = dst + intptr_t(2 * y) * ds + 2 * x0;
    ScaleLine(lines[u], lines[m], lines[d], g_columnSame, n, up, down, o0, o0 + ds);
    uint8_t *t = up;
    up = down, down = t;
    const int l = u;
    u = m, m = d, d = l;
  }
}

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
    HqYuvPacked[i] = (Y << 20) | (U << 10) | V;
    HqSpread[i] = SpreadOf(i);
  }
  BuildBlends();
}

uint32_t QvlHqYuv(uint16_t pixel) {
  QvlBuildHqYuvTable();
  const uint32_t p = HqYuvPacked[pixel];
  return (p >> 20) << 16 | ((p >> 10) & 0x3FF) << 8 | (p & 0x3FF);
}

void QvlScaleHq2x(const uint16_t *src, int32_t srcPitch, uint16_t *dst, int32_t dstPitch, int32_t width,
                  int32_t height) {
  QvlBuildHqYuvTable();
  if (EmptyFrame(src, dst, width, height)) return;
  const Frame f = {src, srcPitch / 2, width, height};
  for (int32_t x0 = 0; x0 < width; x0 += kSpan) ScaleSpan(f, dst, dstPitch / 2, x0, x0 + kSpan < width ? x0 + kSpan : width);
}
