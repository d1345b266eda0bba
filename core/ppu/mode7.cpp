// Mode 7: each call walks the rotated and scaled plane for one clip span on
// every line of the band, with the screen-over mode, flips and mosaic.
#include <cstring>
#include <type_traits>
#include "ppu/mode7walk.h"
#include "ppu/tiledraw.h"

namespace qvlrender {

inline int32_t Signed13(int32_t n) { return ((n & 0x1FFF) ^ 0x1000) - 0x1000; }
inline int32_t Fold10(int32_t n) { return (n & 0x2000) ? (n & 0x3FF) - 1024 : (n & 0x3FF); }

inline Mode7Walk Mode7LineSetup(uint32_t line, int32_t xs) {
  const SMode7Line &r = Mode7Lines[line];
  const int32_t a = r.MatrixA, b = r.MatrixB, c = r.MatrixC, d = r.MatrixD;
  const int32_t cx = Signed13(r.CentreX), cy = Signed13(r.CentreY);
  const int32_t h = Signed13(r.M7HOFS), v = Signed13(r.M7VOFS);
  const int32_t dv = Fold10(v - cy), dh = Fold10(h - cx);
  const int32_t yy = PpuState.Mode7VFlip ? 254 - int32_t(line) : int32_t(line) + 1;
  Mode7Walk w;
  w.X = uint32_t((b * yy) & ~63) + uint32_t((b * dv) & ~63) + uint32_t(cx * 256) + uint32_t(a * xs) +
        uint32_t((a * dh) & ~63);
  w.Y = uint32_t((d * yy) & ~63) + uint32_t((d * dv) & ~63) + uint32_t(cy * 256) + uint32_t(c * xs) +
        uint32_t((c * dh) & ~63);
  if (PpuState.Mode7HFlip) {
    w.sx = uint32_t(-a);
    w.sy = uint32_t(-c);
  } else {
    w.sx = uint32_t(a);
    w.sy = uint32_t(c);
  }
  return w;
}

// The texel at (X, Y); false when there is none (outside the plane, mode 2).
inline bool Mode7Texel(const uint8_t *vram, uint32_t repeat, uint32_t X, uint32_t Y, uint32_t &texel) {
  const int32_t x8 = int32_t(X) >> 8, y8 = int32_t(Y) >> 8;
  if (repeat == 0 || (uint32_t(x8) <= 1023 && uint32_t(y8) <= 1023)) {
    const uint32_t tile = vram[256 * ((y8 >> 3) & 127) + 2 * ((x8 >> 3) & 127)];
    texel = vram[1 + 128 * tile + 16 * (y8 & 7) + 2 * (x8 & 7)];
    return true;
  }
  if (repeat == 3) {
    texel = vram[1 + 16 * (y8 & 7) + 2 * (x8 & 7)];
    return true;
  }
  return false;
}

// One line of the plane from screen column left to right, texels fetched in place.
template <class W, bool BG2, int V, int OVER>
QVL_INLINE void Mode7Span(const PlotEnv &e, const uint8_t *vram, Mode7Walk w, int32_t rowOffset, uint32_t left,
                          uint32_t right, int32_t depthBase);

template <bool BG2>
inline void Mode7Pixel(uint32_t texel, int32_t depthBase, uint32_t &colour, uint8_t &z) {
  if (BG2) {
    colour = texel & 0x7F;
    z = uint8_t(depthBase + ((texel & 0x80) ? 11 : 3));
  } else {
    colour = texel;
    z = uint8_t(depthBase + 7);
  }
}

// One pixel of a span at output index i, plane position (X, Y).
template <class W, bool BG2, int V, int OVER>
QVL_INLINE void Mode7SpanPixel(const PlotEnv &e, const uint8_t *vram, int32_t i, uint32_t X, uint32_t Y,
                               int32_t depthBase) {
  // BG1's depth is fixed: a pixel already drawn nearer needs no texel.
  if constexpr (!BG2) {
    if (e.depth[i] >= uint8_t(depthBase + 7)) return;
  }
  uint32_t texel;
  const uint32_t fine = ((Y >> 4) & 0x70) | ((X >> 7) & 0x0E);  // 16 (y & 7) + 2 (x & 7)
  if constexpr (OVER == OVER_WRAP) {
    const uint32_t tile = vram[((Y >> 3) & 0x7F00) | ((X >> 10) & 0xFE)];
    texel = vram[1 + 128 * tile + fine];
  } else {
    // Inside the plane: both coordinates, as signed pixel numbers, within 0-1023.
    if (((X | Y) & 0xFFFC0000u) == 0) {
      const uint32_t tile = vram[((Y >> 3) & 0x7F00) | ((X >> 10) & 0xFE)];
      texel = vram[1 + 128 * tile + fine];
    } else if constexpr (OVER == OVER_TILE0) {
      texel = vram[1 + fine];
    } else {
      return;
    }
  }
  uint32_t c;
  uint8_t z;
  Mode7Pixel<BG2>(texel, depthBase, c, z);
  W::template Plot<V>(e, 0, c, i, c, z, z);
}

// BG1 at one pixel a column: its depth is fixed, so eight depths are
// compared with it at once, a block drawn over already costs no texel and a
// block with nothing nearer no test per pixel.
template <int V, int OVER>
QVL_INLINE void Mode7SpanBG1(const PlotEnv &e, const uint8_t *vram, const Mode7Walk &start, int32_t begin,
                             int32_t end, uint8_t z) {
  FastWalk<OVER> w(start);
  uint16_t *const colour = e.colour;
  uint8_t *const depth = e.depth;
  const uint16_t *const draw = e.draw;
  const uint64_t ones = 0x0101010101010101ull, high = ones << 7;
  const uint64_t beat = ones * z;  // depths and z are below 128
  int32_t i = begin;
  for (; i + 8 <= end; i += 8) {
    uint64_t depths;
    memcpy(&depths, depth + i, 8);
    const uint64_t nearer = ((depths | high) - beat) & high;  // bit 7 where depth >= z
    if (nearer == high) {
      w.Skip(8);
      continue;
    }
    if (!nearer) {
      uint16_t *const c = colour + i;
      uint8_t *const d = depth + i;
#pragma GCC unroll 8
      for (int32_t k = 0; k < 8; k++) {
        const uint32_t texel = w.Texel(vram);
        w.Step();
        if (!texel) continue;
        c[k] = uint16_t(MixWithSub<V>(e, draw[texel], i + k));
        d[k] = z;
      }
      continue;
    }
    for (int32_t k = 0; k < 8; k++, w.Step()) {
      if (depth[i + k] >= z) continue;
      const uint32_t texel = w.Texel(vram);
      if (!texel) continue;
      colour[i + k] = uint16_t(MixWithSub<V>(e, draw[texel], i + k));
      depth[i + k] = z;
    }
  }
  for (; i < end; i++, w.Step()) {
    if (depth[i] >= z) continue;
    const uint32_t texel = w.Texel(vram);
    if (!texel) continue;
    colour[i] = uint16_t(MixWithSub<V>(e, draw[texel], i));
    depth[i] = z;
  }
}

template <class W, bool BG2, int V, int OVER>
QVL_INLINE void Mode7Span(const PlotEnv &e, const uint8_t *vram, Mode7Walk w, int32_t rowOffset, uint32_t left,
                          uint32_t right, int32_t depthBase) {
  // One running output index instead of column arithmetic per pixel.
  const int32_t end = rowOffset + W::Scale * int32_t(right);
  uint32_t X = w.X, Y = w.Y;
  const uint32_t sx = w.sx, sy = w.sy;
  int32_t i = rowOffset + W::Scale * int32_t(left);
  if constexpr (std::is_same<W, PixelWriter1x1>::value && !BG2) {
    Mode7SpanBG1<V, OVER>(e, vram, w, i, end, uint8_t(depthBase + 7));
  } else if constexpr (std::is_same<W, PixelWriter1x1>::value && V == NoMath && OVER == OVER_WRAP) {
    // The common plane unrolled; the other cells are left compact.
#pragma GCC unroll 4
    for (; i != end; i += W::Scale, X += sx, Y += sy) Mode7SpanPixel<W, BG2, V, OVER>(e, vram, i, X, Y, depthBase);
  } else {
    for (; i != end; i += W::Scale, X += sx, Y += sy) Mode7SpanPixel<W, BG2, V, OVER>(e, vram, i, X, Y, depthBase);
  }
}

template <class W, bool BG2, bool Mosaic, int V>
void DrawMode7T(uint32_t left, uint32_t right, int32_t depthBase) {
  SGraphicsState &g = GraphicsState;
  const uint16_t *colours = (!BG2 && (Memory.RegisterSpace[0x2130] & 1)) ? DirectColourTable[0]
                                                                          : PpuInternalState.PaletteRgb565;
  g.TileColours = colours;
  g.DrawColours = g.ClipToBlack ? BlackColourTable : colours;
  if (g.StartLine > g.EndLine) return;
  const PlotEnv e = LoadPlotEnv();
  const uint8_t *vram = Memory.VRAM;
  const uint32_t repeat = PpuState.Mode7Repeat;
  const int32_t stride = int32_t(g.LineStride);
  const bool hflip = PpuState.Mode7HFlip != 0;

  if constexpr (!Mosaic) {
    if (left >= right) return;
    // The screen-over mode is fixed for the band: one loop per mode, so the
    // common wrapping plane has no test per pixel.
    for (uint32_t line = g.StartLine; line <= g.EndLine; line++) {
      const Mode7Walk w = Mode7LineSetup(line, hflip ? int32_t(right) - 1 : int32_t(left));
      const int32_t rowOffset = int32_t(line) * stride;
      if (repeat == 0)
        Mode7Span<W, BG2, V, OVER_WRAP>(e, vram, w, rowOffset, left, right, depthBase);
      else if (repeat == 3)
        Mode7Span<W, BG2, V, OVER_TILE0>(e, vram, w, rowOffset, left, right, depthBase);
      else
        Mode7Span<W, BG2, V, OVER_CLEAR>(e, vram, w, rowOffset, left, right, depthBase);
    }
  } else {
    const bool vertical = PpuState.BGMosaic[0] != 0;
    const bool horizontal = BG2 ? PpuState.BGMosaic[1] != 0 : vertical;
    uint32_t V_ = vertical ? PpuState.Mosaic : 1;
    if (V_ == 0) V_ = 1;
    uint32_t H = horizontal ? PpuState.Mosaic : 1;
    if (H == 0) H = 1;
    uint32_t m = vertical ? MosaicPhase(g.StartLine, V_) : 0;
    const uint32_t ML = (left / H) * H, MR = ((H - 1 + right) / H) * H;
    uint32_t L = g.StartLine - m;
    while (L <= g.EndLine) {
      uint32_t blockLines = V_;
      if (L + blockLines > g.EndLine + 1) blockLines = g.EndLine + 1 - L;
      Mode7Walk w = Mode7LineSetup(L, hflip ? int32_t(MR) - 1 : int32_t(ML));
      for (uint32_t x = ML; x < MR; x += H, w.X += w.sx * H, w.Y += w.sy * H) {
        uint32_t texel;
        if (!Mode7Texel(vram, repeat, w.X, w.Y, texel)) continue;
        uint32_t c;
        uint8_t z;
        Mode7Pixel<BG2>(texel, depthBase, c, z);
        if (!c) continue;
        const uint32_t wEnd = x + H < right ? x + H : right;
        const uint32_t wBegin = x > left ? x : left;
        for (uint32_t j = m; j < blockLines; j++) {
          const int32_t rowOffset = int32_t(L + j) * stride;
          for (uint32_t col = wEnd; col-- > wBegin;) W::template Plot<V>(e, int32_t(col), c, rowOffset, c, z, z);
        }
      }
      m = 0;
      L += blockLines;
    }
  }
}


// Every cell of the table's Mode 7 rows: writer x layer x mosaic x variant.
#define QVL_MODE7_VARIANTS(W, BG2, MOSAIC)                                   \
  template void DrawMode7T<W, BG2, MOSAIC, NoMath>(uint32_t, uint32_t, int32_t);       \
  template void DrawMode7T<W, BG2, MOSAIC, Add>(uint32_t, uint32_t, int32_t);          \
  template void DrawMode7T<W, BG2, MOSAIC, AddHalfFixed>(uint32_t, uint32_t, int32_t); \
  template void DrawMode7T<W, BG2, MOSAIC, AddHalf>(uint32_t, uint32_t, int32_t);      \
  template void DrawMode7T<W, BG2, MOSAIC, Sub>(uint32_t, uint32_t, int32_t);          \
  template void DrawMode7T<W, BG2, MOSAIC, SubHalfFixed>(uint32_t, uint32_t, int32_t); \
  template void DrawMode7T<W, BG2, MOSAIC, SubHalf>(uint32_t, uint32_t, int32_t);      \
  template void DrawMode7T<W, BG2, MOSAIC, AddBrightness>(uint32_t, uint32_t, int32_t); \
  template void DrawMode7T<W, BG2, MOSAIC, AddHalfBrightness>(uint32_t, uint32_t, int32_t);
#define QVL_MODE7_FAMILY(W)               \
  QVL_MODE7_VARIANTS(W, false, false)     \
  QVL_MODE7_VARIANTS(W, false, true)      \
  QVL_MODE7_VARIANTS(W, true, false)      \
  QVL_MODE7_VARIANTS(W, true, true)
QVL_MODE7_FAMILY(PixelWriterHires)
QVL_MODE7_FAMILY(PixelWriter1x1)
QVL_MODE7_FAMILY(PixelWriter2x1)
#undef QVL_MODE7_FAMILY
#undef QVL_MODE7_VARIANTS

}  // namespace qvlrender
