// Templates of the draw functions: colour math, the three pixel writers, and
// the tile, clipped-tile, mosaic-pixel and backdrop kinds (Mode 7 in mode7.cpp). Every cell
// of RendererTable is one instance over (writer, variant), so no pixel loop
// tests the variant, the family or the flip case.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include "force_inline.h"
#include "mem/memmap.h"
#include "ppu/ppu.h"
#include "ppu/render.h"
#include "settings.h"

namespace qvlrender {

// ---------------------------------------------------------------------------
// RGB 5-6-5 arithmetic. Green keeps bit 5 equal to bit 10 where noted.

inline uint32_t ColourAdd(uint32_t a, uint32_t b) {
  uint32_t g = (a & 0x07C0) + (b & 0x07C0);
  uint32_t rb = (a & 0xF81F) + (b & 0xF81F);
  uint32_t s = (((rb & 0x10020) | (g & 0x0800)) >> 5) * 31;
  uint32_t r = (s | (rb & 0xF81F) | (g & 0x07C0)) & 0xFFFF;
  return r | ((r >> 5) & 0x0020);
}

inline uint32_t ColourSub(uint32_t a, uint32_t b) {
  uint32_t g = ((a & 0x07E0) | 0x0800) - (b & 0x07E0);
  uint32_t rb = ((a & 0xF81F) | 0x10020) - (b & 0xF81F);
  uint32_t keep = (((rb & 0x10020) | (g & 0x0800)) >> 5) * 31;
  uint32_t r = keep & ((rb & 0xF81F) | (g & 0x07E0)) & 0xFFFF;
  return r | ((r >> 5) & 0x0020);
}

inline uint32_t ColourAddHalf(uint32_t a, uint32_t b) {
  return ((((a & 0xF7DE) + (b & 0xF7DE)) >> 1) + (a & b & 0x0821)) & 0xFFFF;
}

inline uint32_t ColourSubHalf(const uint16_t *subTable, uint32_t a, uint32_t b) {
  return subTable[(((a | 0x10820) - (b & 0xF7DE)) >> 1) & 0xFFFF];
}

inline uint32_t ColourAddBrightness(uint32_t a, uint32_t b) {
  const uint8_t *t = BrightnessClampTable;
  uint32_t red = t[(a >> 11) + (b >> 11)];
  uint32_t green = t[((a >> 6) & 31) + ((b >> 6) & 31)];
  uint32_t blue = t[(a & 31) + (b & 31)];
  return (red << 11) | (green << 6) | ((green & 0x10) << 1) | blue;
}

// ColourAdd of colour pairs side by side, one in each 16-bit part of a
// word: each five-bit field adds without its top bit (no carry leaves a
// field), the top bit and the carry out of the field follow from the
// operands' top bits, and a field that carries out saturates. Words are as
// wide as the host's registers.
template <class Word>
inline Word ColourAddLanes(Word a, Word b) {
  constexpr Word lanes = Word(~Word(0)) / 0xFFFF;  // 1 in each 16-bit part
  constexpr Word fields = lanes * 0xFFDF, tops = lanes * 0x8410;  // red, green, blue; their top bits
  const Word x = a & fields, y = b & fields;
  const Word low = (x & ~tops) + (y & ~tops);
  const Word odd = (x ^ y) & tops;
  const Word carry = ((x & y) | (odd & low)) & tops;
  const Word r = (low ^ odd) | Word((carry << 1) - (carry >> 4));  // a carrying field all ones
  return r | ((r >> 5) & (lanes * 0x0020));
}
using LaneWord = std::conditional<sizeof(void *) >= 8, uint64_t, uint32_t>::type;

// What the plotters read, copied once per draw call so that the pixel loops
// keep it in registers (byte stores would otherwise force reloads).
struct PlotEnv {
  uint16_t *colour;
  uint8_t *depth;
  const uint16_t *sub;
  const uint8_t *subDepth;
  const uint16_t *draw;
  const uint16_t *tile;
  const uint16_t *subTable;
  uint32_t fixed;
  uint32_t black;
};

QVL_INLINE PlotEnv LoadPlotEnv() {
  const SGraphicsState &g = GraphicsState;
  PlotEnv e;
  e.colour = g.TargetColour;
  e.depth = g.TargetDepth;
  e.sub = g.SubColourBuffer;
  e.subDepth = g.SubDepthBuffer;
  e.draw = g.DrawColours;
  e.tile = g.TileColours;
  e.subTable = g.ColourSubtractTable;
  e.fixed = g.FixedColourRgb565 & 0xFFFF;
  e.black = g.ClipToBlack;
  return e;
}

// The colour of one output pixel: first is the colour being drawn, partner
// the one that takes part where a sub-screen pixel is present.
template <int V>
inline uint32_t ApplyColourMath(const PlotEnv &e, uint32_t first, uint32_t partner, bool present) {
  if constexpr (V == NoMath) {
    return first;
  } else {
    const uint32_t second = present ? partner : e.fixed;
    if constexpr (V == Add) {
      return ColourAdd(first, second);
    } else if constexpr (V == AddHalfFixed) {
      return e.black ? ColourAdd(first, e.fixed) : ColourAddHalf(first, e.fixed);
    } else if constexpr (V == AddHalf) {
      return (present && !e.black) ? ColourAddHalf(first, partner) : ColourAdd(first, second);
    } else if constexpr (V == Sub) {
      return ColourSub(first, second);
    } else if constexpr (V == SubHalfFixed) {
      return e.black ? ColourSub(first, e.fixed) : ColourSubHalf(e.subTable, first, e.fixed);
    } else if constexpr (V == SubHalf) {
      return (present && !e.black) ? ColourSubHalf(e.subTable, first, partner) : ColourSub(first, second);
    } else if constexpr (V == AddBrightness) {
      return ColourAddBrightness(first, second);
    } else {
      static_assert(V == AddHalfBrightness, "unknown colour-math variant");
      return (present && !e.black) ? ColourAddHalf(first, partner) : ColourAddBrightness(first, second);
    }
  }
}

template <int V>
inline uint32_t MixWithSub(const PlotEnv &e, uint32_t first, int32_t i) {
  if constexpr (V == NoMath) {
    (void)i;
    return first;
  } else {
    return ApplyColourMath<V>(e, first, e.sub[i], (e.subDepth[i] & 0x20) != 0);
  }
}

// ---------------------------------------------------------------------------
// Pixel writers. Plot(N, opaque, offset, colour index, beat, write) draws
// console pixel N of a run whose pixel 0 is at output index offset.

struct PixelWriter1x1 {
  static constexpr int Scale = 1;
  template <int V>
  QVL_INLINE static void Plot(const PlotEnv &e, int32_t n, uint32_t opaque, int32_t offset, uint32_t c, uint8_t beat,
                          uint8_t write) {
    const int32_t i = offset + n;
    if (!opaque || e.depth[i] >= beat) return;
    e.colour[i] = uint16_t(MixWithSub<V>(e, e.draw[c], i));
    e.depth[i] = write;
  }
  template <int V>
  QVL_INLINE static void Backdrop(const PlotEnv &e, int32_t offset, uint32_t x) {
    const int32_t i = offset + int32_t(x);
    if (e.depth[i]) return;
    e.colour[i] = uint16_t(MixWithSub<V>(e, e.draw[0], i));
    e.depth[i] = 1;
  }
};

struct PixelWriter2x1 {
  static constexpr int Scale = 2;
  // Both output pixels of console pixel i / 2 take colour index c and depth.
  template <int V>
  QVL_INLINE static void Pair(const PlotEnv &e, int32_t i, uint32_t c, uint8_t depth) {
    const uint16_t colour = uint16_t(MixWithSub<V>(e, e.draw[c], i));
    e.colour[i] = colour;
    e.colour[i + 1] = colour;
    e.depth[i] = depth;
    e.depth[i + 1] = depth;
  }
  template <int V>
  QVL_INLINE static void Plot(const PlotEnv &e, int32_t n, uint32_t opaque, int32_t offset, uint32_t c, uint8_t beat,
                          uint8_t write) {
    const int32_t i = offset + 2 * n;
    if (!opaque || e.depth[i] >= beat) return;
    Pair<V>(e, i, c, write);
  }
  template <int V>
  QVL_INLINE static void Backdrop(const PlotEnv &e, int32_t offset, uint32_t x) {
    const int32_t i = offset + 2 * int32_t(x);
    if (e.depth[i]) return;
    Pair<V>(e, i, 0, 1);
  }
};

// Hires pairs: the right pixel of a pair carries the main-screen layer, the
// left one the sub screen mixed with the layer colour. The position in the
// output line is taken per pixel as a non-negative modulo, so a run whose
// offset was moved left of column 0 still writes the line's first pair.
struct PixelWriterHires {
  static constexpr int Scale = 2;
  static constexpr uint32_t LineMask = 511;  // FrameStridePixels - 1

  template <int V>
  QVL_INLINE static void Pair(const PlotEnv &e, int32_t i, uint32_t c) {
    const uint32_t x = uint32_t(i) & LineMask;
    e.colour[i + 1] = uint16_t(MixWithSub<V>(e, e.draw[c], i));
    if (x != 510) {
      const uint32_t s = e.black ? 0 : e.sub[i + 2];
      e.colour[i + 2] = uint16_t(ApplyColourMath<V>(e, s, e.tile[c], (e.subDepth[i] & 0x20) != 0));
    }
    if (x == 0) {
      const uint32_t s0 = e.black ? 0 : e.sub[i];
      e.colour[i] = uint16_t(ApplyColourMath<V>(e, s0, e.tile[c], (e.subDepth[i] & 0x20) != 0));
    }
  }
  template <int V>
  QVL_INLINE static void Plot(const PlotEnv &e, int32_t n, uint32_t opaque, int32_t offset, uint32_t c, uint8_t beat,
                          uint8_t write) {
    const int32_t i = offset + 2 * n;
    if (!opaque || e.depth[i] >= beat) return;
    Pair<V>(e, i, c);
    e.depth[i] = write;
    e.depth[i + 1] = write;
  }
  template <int V>
  QVL_INLINE static void Backdrop(const PlotEnv &e, int32_t offset, uint32_t x) {
    const int32_t i = offset + 2 * int32_t(x);
    if (e.depth[i]) return;
    Pair<V>(e, i, 0);
    e.depth[i] = 1;
    e.depth[i + 1] = 1;
  }
};

// ---------------------------------------------------------------------------
// Tile lookup, shared by the tile, clipped-tile and mosaic-pixel kinds:
// converts on demand; null for a blank tile. Forced inline, as are the colour
// and plot-environment loads: a sprite or layer draws one tile row per call,
// and three calls per row cost more than the row's pixels.
QVL_INLINE const uint8_t *LookupTile(uint32_t tile) {
  const SLayerDrawContext &c = LayerDrawContext;
  const uint32_t t = tile & 0x3FF;
  const uint32_t a = ((t << c.TileShift) + c.NameBase + ((tile & 0x100) ? c.NameSelect : 0)) & 0xFFFF;
  const uint32_t k = a >> c.TileShift;
  uint8_t *cache, *state;
  QvlTileConverter convert;
  if (tile & 0x4000) {
    cache = c.FlippedTileCache;
    state = c.FlippedTileCacheState;
    convert = c.ConvertFlippedTile;
  } else {
    cache = c.TileCache;
    state = c.TileCacheState;
    convert = c.ConvertTile;
  }
  uint8_t *entry = cache + 64 * k;
  uint8_t s = state[k];
  // A hires slot pairs a tile with the next by tile number; for tile 1023 the
  // next one is tile 0 of this name base, which another name base sharing the
  // slot would not see: such a conversion is used once and not kept.
  const bool wrapsPair = c.HiresPairs && t == 0x3FF;
  if (s == TILE_NOT_CONVERTED || wrapsPair) {
    s = convert(entry, a, t);
    state[k] = wrapsPair ? uint8_t(TILE_NOT_CONVERTED) : s;
  }
  return s == TILE_BLANK ? nullptr : entry;
}

QVL_INLINE void SetTileColours(uint32_t tile) {
  const SLayerDrawContext &c = LayerDrawContext;
  const uint16_t *colours = c.DirectColour
                                ? DirectColourTable[(tile >> 10) & 7]
                                : PpuInternalState.PaletteRgb565 + c.StartPalette + ((tile >> c.PaletteShift) & c.PaletteMask);
  GraphicsState.TileColours = colours;
  GraphicsState.DrawColours = GraphicsState.ClipToBlack ? BlackColourTable : colours;
}

// First row of a tile and the step from line to line, for normal (8 bytes a
// line) or interlaced (two tile rows a line) addressing and vertical flip.
template <bool Interlaced>
inline const uint8_t *FirstRow(const uint8_t *entry, uint32_t tile, uint32_t startRow, int32_t &step) {
  const uint32_t s = Interlaced ? 2 * startRow + LayerDrawContext.FieldRowOffset : startRow;
  const int32_t rowStep = Interlaced ? 16 : 8;
  if (tile & 0x8000) {
    step = -rowStep;
    return entry + 56 - s;
  }
  step = rowStep;
  return entry + s;
}

// Bit 7 of each byte of eight (as loaded from memory) that is zero, exactly:
// no borrow runs from one byte into the next.
inline uint64_t EmptyBytes(uint64_t bytes) {
  const uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
  return ~(((bytes & low7) + low7) | bytes) & ~low7;
}

// The pixels of a tile row (eight colour indexes at row, in screen order
// reversed when flipped) that show over eight depths: not transparent and
// the depth below beat (depths and beat are below 128). Flags as EmptyBytes.
inline uint64_t PlotMask(const uint8_t *row, uint64_t depths, uint8_t beat, bool flipped) {
  const uint64_t ones = 0x0101010101010101ull, high = ones << 7;
  uint64_t colours;
  memcpy(&colours, row, 8);
  if (flipped) colours = __builtin_bswap64(colours);
  const uint64_t nearer = ((depths | high) - ones * beat) & high;  // depth >= beat
  return ~(EmptyBytes(colours) | nearer) & high;
}

inline uint64_t PlotMask(const uint8_t *row, const uint8_t *depth, uint8_t beat, bool flipped) {
  uint64_t depths;
  memcpy(&depths, depth, 8);
  return PlotMask(row, depths, beat, flipped);
}

// The depths of eight pairs of output pixels (the first byte of each pair
// of the sixteen at depth), as eight bytes in memory order.
inline uint64_t PairDepths(const uint8_t *depth) {
  constexpr bool little = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
  uint64_t a, b;
  memcpy(&a, depth, 8);
  memcpy(&b, depth + 8, 8);
  // Memory bytes 0, 2, 4 and 6 of x to memory bytes 0-3.
  auto pack = [](uint64_t x) {
    if (little) {
      x &= 0x00FF00FF00FF00FFull;
      x = (x | x >> 8) & 0x0000FFFF0000FFFFull;
      return (x | x >> 16) & 0x00000000FFFFFFFFull;
    }
    x &= 0xFF00FF00FF00FF00ull;
    x = (x | x << 8) & 0xFFFF0000FFFF0000ull;
    return (x | x << 16) & 0xFFFFFFFF00000000ull;
  };
  return little ? pack(a) | pack(b) << 32 : pack(a) | pack(b) >> 32;
}

// The colours of console line y of a band whose colour registers changed
// between its lines; offset is the colours' place in the palette (or in the
// direct-colour table).
QVL_INLINE void LoadLineColours(PlotEnv &e, uint32_t y, ptrdiff_t offset, bool direct) {
  const SLineColours &lc = *LineColours[y];
  e.tile = (direct ? lc.Direct[0] : lc.Palette) + offset;
  e.draw = e.black ? BlackColourTable : e.tile;
  e.fixed = lc.FixedRgb565;
  BrightnessClampTable = lc.Clamp;
}

// PlotTileRows for such a band: the same rows, the colours taken per line.
template <class W, bool Interlaced, int V>
QVL_NOINLINE void PlotTileRowsPerLine(const uint8_t *entry, uint32_t tile, int32_t offset, uint32_t startRow,
                                      int32_t lineCount, int32_t first, int32_t last) {
  PlotEnv e = LoadPlotEnv();
  const bool direct = LayerDrawContext.DirectColour != 0;
  const ptrdiff_t colours =
      GraphicsState.TileColours - (direct ? DirectColourTable[0] : PpuInternalState.PaletteRgb565);
  const uint32_t line = GraphicsState.PlotLine;
  const uint8_t beat = GraphicsState.DepthToBeat, write = GraphicsState.DepthToWrite;
  const int32_t stride = int32_t(GraphicsState.LineStride);
  int32_t step;
  const uint8_t *p = FirstRow<Interlaced>(entry, tile, startRow, step);
  const int32_t begin = W::Scale * first, end = W::Scale * last;
  const bool flipped = (tile & 0x4000) != 0;
  for (int32_t l = 0; l < lineCount; l++, offset += stride, p += step) {
    LoadLineColours(e, line + uint32_t(l), colours, direct);
    if (flipped) {
      const uint8_t *q = p + 7 - first;
      for (int32_t i = offset + begin; i != offset + end; i += W::Scale, q--)
        W::template Plot<V>(e, 0, *q, i, *q, beat, write);
    } else {
      const uint8_t *q = p + first;
      for (int32_t i = offset + begin; i != offset + end; i += W::Scale, q++)
        W::template Plot<V>(e, 0, *q, i, *q, beat, write);
    }
  }
}

// Colour-math results of one draw call for pixels whose sub-screen pixel is
// absent: the partner is then the fixed colour, so the main pixel's result
// depends on its colour index alone and the sub-screen pixel's on its colour.
// Each is mixed once per call, not once per pixel.
struct FixedPartnerMixes {
  uint32_t Call = 0;
  uint32_t Stamp[256] = {};
  uint16_t Mix[256] = {};
  uint32_t LastSub = 0, LastSubMix = 0;
  bool HaveSub = false;
};
inline FixedPartnerMixes HiresFixedMixes;

// Tile rows (pixels first .. last - 1) of the hires writer with colour math
// on lines whose pairs all lie inside the output line (no first or last pair
// to treat apart). A row over a sub screen without pixels of its own takes
// the mixes above.
template <int V>
QVL_INLINE void PlotHiresRowsWithMath(const PlotEnv &env, uint8_t beat, uint8_t write, const uint8_t *p,
                                      int32_t step, bool flipped, int32_t offset, int32_t stride, int32_t lineCount,
                                      int32_t first, int32_t last) {
  const PlotEnv e = env;  // a copy the stores below cannot alias
  FixedPartnerMixes &m = HiresFixedMixes;
  if (++m.Call == 0) {  // the stamps wrapped: none may look current
    std::fill_n(m.Stamp, 256, 0u);
    m.Call = 1;
  }
  m.HaveSub = false;
  const uint32_t mark = m.Call;
  constexpr uint64_t present = 0x2020202020202020ull;
  uint16_t *const colour = e.colour;
  uint8_t *const depth = e.depth;
  const uint16_t *const sub = e.sub;
  const uint8_t *const subDepth = e.subDepth;
  const uint32_t fixed = e.fixed, subMask = e.black ? 0 : 0xFFFF;
  for (int32_t l = 0; l < lineCount; l++, offset += stride, p += step) {
    uint8_t row[8];
    memcpy(row, p, 8);
    if (flipped) std::reverse(row, row + 8);
    uint64_t subA, subB;
    memcpy(&subA, subDepth + offset, 8);
    memcpy(&subB, subDepth + offset + 8, 8);
    if (!((subA | subB) & present)) {
      for (int32_t n = first; n < last; n++) {
        const uint32_t c = row[n];
        const int32_t i = offset + 2 * n;
        if (!c || depth[i] >= beat) continue;
        if (m.Stamp[c] != mark) {
          m.Stamp[c] = mark;
          m.Mix[c] = uint16_t(ApplyColourMath<V>(e, e.draw[c], 0, false));
        }
        colour[i + 1] = m.Mix[c];
        const uint32_t s = e.black ? 0 : sub[i + 2];
        if (!m.HaveSub || s != m.LastSub) {
          m.LastSub = s;
          m.LastSubMix = ApplyColourMath<V>(e, s, 0, false);
          m.HaveSub = true;
        }
        colour[i + 2] = uint16_t(m.LastSubMix);
        depth[i] = write;
        depth[i + 1] = write;
      }
    } else if constexpr (V == Add) {
      // The operands of the row's sixteen mixes gathered first, mixed a
      // word of them at a time, then stored where the pixels show: main
      // pixel of pair k in lane 2k, the sub-screen pixel after it in lane
      // 2k + 1.
      uint16_t a[16], b[16], mixed[16];
      auto gather = [&](int32_t k) {
        const uint32_t c = row[k];
        const int32_t i = offset + 2 * k;
        const uint32_t shown = 0u - ((subDepth[i] >> 5) & 1u);  // all ones where present
        a[2 * k] = e.draw[c];
        b[2 * k] = uint16_t((sub[i] & shown) | (fixed & ~shown));
        a[2 * k + 1] = uint16_t(sub[i + 2] & subMask);
        b[2 * k + 1] = uint16_t((e.tile[c] & shown) | (fixed & ~shown));
      };
      if (first == 0 && last == 8) {
        for (int32_t k = 0; k < 8; k++) gather(k);
      } else {  // lanes outside the pixels drawn read nothing
        memset(a, 0, sizeof a);
        memset(b, 0, sizeof b);
        for (int32_t k = first; k < last; k++) gather(k);
      }
      constexpr int32_t perWord = sizeof(LaneWord) / 2;
      for (int32_t j = 0; j < 16; j += perWord) {
        LaneWord x, y;
        memcpy(&x, a + j, sizeof x);
        memcpy(&y, b + j, sizeof y);
        const LaneWord r = ColourAddLanes(x, y);
        memcpy(mixed + j, &r, sizeof r);
      }
      // A whole row whose pairs all show (each pair's test reads only its
      // own depth, so all are known before any is drawn) is stored at once.
      if (first == 0 && last == 8 && PlotMask(row, PairDepths(depth + offset), beat, false) == EmptyBytes(0)) {
        const uint64_t writes = 0x0101010101010101ull * write;
        memcpy(colour + offset + 1, mixed, sizeof mixed);
        memcpy(depth + offset, &writes, 8);
        memcpy(depth + offset + 8, &writes, 8);
        continue;
      }
      for (int32_t n = first; n < last; n++) {
        const int32_t i = offset + 2 * n;
        if (!row[n] || depth[i] >= beat) continue;
        colour[i + 1] = mixed[2 * n];
        colour[i + 2] = mixed[2 * n + 1];
        depth[i] = write;
        depth[i + 1] = write;
      }
    } else {
      for (int32_t n = first; n < last; n++) {
        const uint32_t c = row[n];
        const int32_t i = offset + 2 * n;
        if (!c || depth[i] >= beat) continue;
        const uint32_t s = e.black ? 0 : sub[i + 2];
        const bool shown = (subDepth[i] & 0x20) != 0;
        colour[i + 1] = uint16_t(ApplyColourMath<V>(e, e.draw[c], sub[i], shown));
        colour[i + 2] = uint16_t(ApplyColourMath<V>(e, s, e.tile[c], shown));
        depth[i] = write;
        depth[i + 1] = write;
      }
    }
  }
}

// The rows of PlotTileRows with the plot state given.
template <class W, bool Interlaced, int V>
QVL_INLINE void PlotTileRowsIn(const PlotEnv &e, uint8_t beat, uint8_t write, const uint8_t *entry, uint32_t tile,
                               int32_t offset, uint32_t startRow, int32_t lineCount, int32_t first, int32_t last) {
  const int32_t stride = int32_t(GraphicsState.LineStride);
  int32_t step;
  const uint8_t *p = FirstRow<Interlaced>(entry, tile, startRow, step);
  if constexpr (std::is_same<W, PixelWriter1x1>::value) {
    if (first == 0 && last == 8) {
      // A whole row: eight pixels that all show, or none, take no test each.
      const uint64_t all = EmptyBytes(0), writes = 0x0101010101010101ull * write;
      const bool flipped = (tile & 0x4000) != 0;
      for (int32_t l = 0; l < lineCount; l++, offset += stride, p += step) {
        const uint64_t pixels = PlotMask(p, e.depth + offset, beat, flipped);
        if (!pixels) continue;
        uint16_t *c = e.colour + offset;
        if (pixels == all) {
          if (flipped) {
            for (int32_t k = 0; k < 8; k++) c[k] = uint16_t(MixWithSub<V>(e, e.draw[p[7 - k]], offset + k));
          } else {
            for (int32_t k = 0; k < 8; k++) c[k] = uint16_t(MixWithSub<V>(e, e.draw[p[k]], offset + k));
          }
          memcpy(e.depth + offset, &writes, 8);
        } else {
          // Some show: the depths in one blend, the colours where flagged.
          const uint64_t keep = (pixels >> 7) * 0xFF;
          uint64_t depths;
          memcpy(&depths, e.depth + offset, 8);
          depths = (depths & ~keep) | (writes & keep);
          memcpy(e.depth + offset, &depths, 8);
          uint8_t shows[8];
          memcpy(shows, &pixels, 8);
          if (flipped) {
            for (int32_t k = 0; k < 8; k++)
              if (shows[k]) c[k] = uint16_t(MixWithSub<V>(e, e.draw[p[7 - k]], offset + k));
          } else {
            for (int32_t k = 0; k < 8; k++)
              if (shows[k]) c[k] = uint16_t(MixWithSub<V>(e, e.draw[p[k]], offset + k));
          }
        }
      }
      return;
    }
  }
  if constexpr (std::is_same<W, PixelWriterHires>::value && V != NoMath) {
    // Rows clear of a line's first and last pair (the output line is a
    // power of two wide, the line stride a multiple of it).
    const uint32_t x0 = uint32_t(offset) & W::LineMask;
    if ((x0 & 1) || (x0 != 0 && x0 < 496)) {
      PlotHiresRowsWithMath<V>(e, beat, write, p, step, (tile & 0x4000) != 0, offset, stride, lineCount, first,
                               last);
      return;
    }
  }
  // A running output index and source pointer, no column arithmetic per pixel.
  const int32_t begin = W::Scale * first, end = W::Scale * last;
  if (tile & 0x4000) {
    for (int32_t l = 0; l < lineCount; l++, offset += stride, p += step) {
      const uint8_t *q = p + 7 - first;
      for (int32_t i = offset + begin; i != offset + end; i += W::Scale, q--)
        W::template Plot<V>(e, 0, *q, i, *q, beat, write);
    }
  } else {
    for (int32_t l = 0; l < lineCount; l++, offset += stride, p += step) {
      const uint8_t *q = p + first;
      for (int32_t i = offset + begin; i != offset + end; i += W::Scale, q++)
        W::template Plot<V>(e, 0, *q, i, *q, beat, write);
    }
  }
}

// Pixels first .. last - 1 of the tile's rows on lineCount lines; forced
// inline, so the whole tile keeps its constant bounds.
template <class W, bool Interlaced, int V>
QVL_INLINE void PlotTileRows(const uint8_t *entry, uint32_t tile, int32_t offset, uint32_t startRow,
                             int32_t lineCount, int32_t first, int32_t last) {
  if (GraphicsState.PerLineColours) {
    PlotTileRowsPerLine<W, Interlaced, V>(entry, tile, offset, startRow, lineCount, first, last);
    return;
  }
  const PlotEnv e = LoadPlotEnv();
  PlotTileRowsIn<W, Interlaced, V>(e, GraphicsState.DepthToBeat, GraphicsState.DepthToWrite, entry, tile, offset,
                                   startRow, lineCount, first, last);
}

// ---------------------------------------------------------------------------
// Tile: 8 pixels of a tile row on each of lineCount lines.
template <class W, bool Interlaced, int V>
void DrawTileT(uint32_t tile, int32_t offset, uint32_t startRow, int32_t lineCount) {
  const uint8_t *entry = LookupTile(tile);
  if (!entry) return;
  SetTileColours(tile);
  if (lineCount <= 0) return;
  PlotTileRows<W, Interlaced, V>(entry, tile, offset, startRow, lineCount, 0, 8);
}

// Tile run: count whole tiles side by side on one line, tile k being word
// with the column (col + k x colStep) & 15, all of one palette (a sprite's
// row). The colours and the plot state are loaded once for the run.
template <class W, int V>
void DrawTileRunT(uint32_t word, uint32_t col, int32_t colStep, int32_t offset, uint32_t startRow,
                  uint32_t count) {
  if (GraphicsState.PerLineColours) {
    for (uint32_t k = 0; k < count; k++, col += uint32_t(colStep), offset += 8 * W::Scale)
      DrawTileT<W, false, V>(word | (col & 0xF), offset, startRow, 1);
    return;
  }
  bool coloured = false;
  PlotEnv e{};
  const uint8_t beat = GraphicsState.DepthToBeat, write = GraphicsState.DepthToWrite;
  for (uint32_t k = 0; k < count; k++, col += uint32_t(colStep), offset += 8 * W::Scale) {
    const uint32_t tile = word | (col & 0xF);
    const uint8_t *entry = LookupTile(tile);
    if (!entry) continue;
    if (!coloured) {  // as the first tile drawn would set them
      SetTileColours(tile);
      e = LoadPlotEnv();
      coloured = true;
    }
    PlotTileRowsIn<W, false, V>(e, beat, write, entry, tile, offset, startRow, 1, 0, 8);
  }
}

// Clipped tile: screen positions startPixel .. startPixel + width - 1 (never
// past 7); offset is still that of the tile's pixel 0.
template <class W, bool Interlaced, int V>
void DrawClippedTileT(uint32_t tile, int32_t offset, uint32_t startPixel, uint32_t width, uint32_t startRow,
                      int32_t lineCount) {
  const uint8_t *entry = LookupTile(tile);
  if (!entry) return;
  SetTileColours(tile);
  if (lineCount <= 0 || startPixel > 7 || width == 0) return;
  const int32_t first = int32_t(startPixel);
  const int32_t last = startPixel + width > 8 ? 8 : int32_t(startPixel + width);
  PlotTileRows<W, Interlaced, V>(entry, tile, offset, startRow, lineCount, first, last);
}

// The same width colour indexes of run on each of lineCount lines.
template <class W, int V>
QVL_INLINE void PlotRunRows(const uint8_t *run, int32_t offset, int32_t lineCount, int32_t width) {
  const PlotEnv e = LoadPlotEnv();
  const uint8_t beat = GraphicsState.DepthToBeat, write = GraphicsState.DepthToWrite;
  const int32_t stride = int32_t(GraphicsState.LineStride);
  const int32_t end = W::Scale * width;
  for (int32_t l = 0; l < lineCount; l++, offset += stride) {
    const uint8_t *q = run;
    for (int32_t i = offset; i != offset + end; i += W::Scale, q++) W::template Plot<V>(e, 0, *q, i, *q, beat, write);
  }
}

// Which pixel of a row each column of a mosaic run shows, 8 for none (the
// row is copied with a transparent pixel after it), kept for the next call:
// the tiles of a block row mostly share their block phase.
struct MosaicPicks {
  uint32_t Key = ~0u;  // pixel in tile, first width, width, block size, flip
  uint8_t Pick[32];
};
inline MosaicPicks LastMosaicPicks;

// The block rows of a mosaic run: for each, the row's pixels picked by
// column (pick 8 is transparent) and plotted on its lines. N is the width
// when constant, 0 otherwise.
template <class W, int V, int N>
QVL_INLINE void PlotMosaicRows(const uint8_t *pick, const uint8_t *p, int32_t rowStep, int32_t offset, int32_t width,
                               int32_t lineCount, int32_t firstLines, int32_t size) {
  if (N) width = N;
  uint8_t source[16] = {};
  uint8_t run[32];
  const int32_t stride = int32_t(GraphicsState.LineStride);
  for (int32_t lines = firstLines < lineCount ? firstLines : lineCount; lineCount > 0;
       lineCount -= lines, lines = size < lineCount ? size : lineCount, p += rowStep) {
    memcpy(source, p, 8);
    uint32_t any = 0;
    for (int32_t i = 0; i < width; i++) {
      run[i] = source[pick[i]];
      any |= run[i];
    }
    if (any) PlotRunRows<W, V>(run, offset, lines, width);
    offset += lines * stride;
  }
}

// Block rows of two-pixel blocks over a whole tile row, lineCount lines in
// all, the first firstLines of them, the next ones two each. A row's eight
// bytes are handled as one word; byte k of memory lies at bit 8k on a
// little-endian host and at bit 56 - 8k on a big-endian one.
template <class W, int V>
QVL_INLINE void PlotMosaicPairs(const uint8_t *p, bool flip, bool odd, int32_t rowStep, int32_t offset,
                                int32_t lineCount, int32_t firstLines) {
  constexpr bool little = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
  constexpr uint64_t even = little ? 0x00FF00FF00FF00FFull : 0xFF00FF00FF00FF00ull;  // memory bytes 0, 2, 4, 6
  const PlotEnv e = LoadPlotEnv();
  const uint8_t beat = GraphicsState.DepthToBeat, write = GraphicsState.DepthToWrite;
  const int32_t stride = int32_t(GraphicsState.LineStride);
  for (int32_t lines = firstLines < lineCount ? firstLines : lineCount; lineCount > 0;
       lineCount -= lines, lines = 2 < lineCount ? 2 : lineCount, p += rowStep) {
    uint64_t r;
    memcpy(&r, p, 8);
    if (flip) r = __builtin_bswap64(r);                 // memory byte k becomes byte 7 - k
    if (odd) r = little ? r >> 8 : r << 8;              // byte k + 1 to byte k
    r &= even;
    r |= little ? r << 8 : r >> 8;                      // byte k to byte k + 1 as well
    if (!r) {
      offset += lines * stride;
      continue;
    }
    uint8_t run[8];
    memcpy(run, &r, 8);
    for (int32_t l = 0; l < lines; l++, offset += stride) {
      if constexpr (std::is_same<W, PixelWriterHires>::value) {
        for (int32_t n = 0; n < 8; n++) W::template Plot<V>(e, n, run[n], offset, run[n], beat, write);
      } else {
        // One transparency test per block (the hires pairs plot faster pixel by pixel).
        for (int32_t n = 0; n < 8; n += 2) {
          const uint32_t c = run[n];
          if (!c) continue;
          W::template Plot<V>(e, n, 1, offset, c, beat, write);
          W::template Plot<V>(e, n + 1, 1, offset, c, beat, write);
        }
      }
    }
  }
}

// Mosaic blocks: block k takes source pixel pixelInTile + k x size of its
// block row's tile row (never past 7) and fills its columns (see
// QvlDrawMosaicPixelFn); block row j is source row startRow + j x size.
template <class W, bool Interlaced, int V>
void DrawMosaicPixelT(uint32_t tile, int32_t offset, uint32_t startRow, uint32_t pixelInTile, int32_t firstWidth,
                      int32_t width, int32_t lineCount, int32_t firstLines) {
  const uint8_t *entry = LookupTile(tile);
  if (!entry) return;
  SetTileColours(tile);
  if (width <= 0 || lineCount <= 0) return;
  int32_t step;
  const uint8_t *p = FirstRow<Interlaced>(entry, tile, startRow, step);
  const uint32_t size = PpuState.Mosaic ? PpuState.Mosaic : 1;
  MosaicPicks &mp = LastMosaicPicks;
  uint8_t *pick = mp.Pick;
  if (width > int32_t(sizeof mp.Pick)) width = int32_t(sizeof mp.Pick);
  if (firstWidth < 0 || firstWidth > 16) firstWidth = 16;
  const uint32_t key = (pixelInTile & 7) | uint32_t(firstWidth) << 3 | uint32_t(width) << 8 | size << 14 |
                       (tile & 0x4000) << 6;
  if (key != mp.Key) {
    mp.Key = key;
    const bool flip = (tile & 0x4000) != 0;
    uint32_t s = pixelInTile & 7;
    for (int32_t i = 0, next = firstWidth; i < width; i++) {
      if (i == next) {
        s += size;
        next += int32_t(size);
      }
      pick[i] = uint8_t(s > 7 ? 8 : flip ? 7 - s : s);
    }
  }
  const int32_t rowStep = step * int32_t(size);
  // Constant bounds for the common full tile; two-pixel blocks over a whole
  // tile row (pixels 0, 2, 4, 6 or 1, 3, 5, 7 each twice) by word operations.
  if (width == 8 && size == 2 && firstWidth == 2)
    PlotMosaicPairs<W, V>(p, (tile & 0x4000) != 0, (pixelInTile & 1) != 0, rowStep, offset, lineCount, firstLines);
  else if (width == 8)
    PlotMosaicRows<W, V, 8>(pick, p, rowStep, offset, 8, lineCount, firstLines, int32_t(size));
  else
    PlotMosaicRows<W, V, 0>(pick, p, rowStep, offset, width, lineCount, firstLines, int32_t(size));
}

// Backdrop: colour 0 (or the forced colour) wherever no layer has drawn. A
// span without colour math is drawn first in a band (over depths all 0, as
// every band leaves them), and the layers then draw over its depth 1; one
// with colour math comes after the layers and fills the pixels still at 0.
template <class W, int V>
void DrawBackdropT(int32_t offset, uint32_t left, uint32_t right) {
  SGraphicsState &g = GraphicsState;
  g.TileColours = PpuInternalState.PaletteRgb565;
  if (EmulatorSettings.ForcedBackdropColour)
    g.DrawColours = &EmulatorSettings.ForcedBackdropColour;
  else
    g.DrawColours = g.ClipToBlack ? BlackColourTable : PpuInternalState.PaletteRgb565;
  if (g.StartLine > g.EndLine || left >= right) return;
  PlotEnv e = LoadPlotEnv();
  const int32_t stride = int32_t(g.LineStride);
  // The colours of a line of a band whose colour registers changed between
  // its lines.
  const bool perLine = g.PerLineColours != 0;
  const bool forced = EmulatorSettings.ForcedBackdropColour != 0;
  auto lineColours = [&e, forced](uint32_t line) {
    const SLineColours &lc = *LineColours[line];
    e.tile = lc.Palette;
    e.draw = forced ? &EmulatorSettings.ForcedBackdropColour : e.black ? BlackColourTable : lc.Palette;
    e.fixed = lc.FixedRgb565;
    BrightnessClampTable = lc.Clamp;
  };
  if constexpr (V == NoMath) {
    // Drawn before every layer of the band, where all depths are still 0:
    // what the writer's Backdrop gives each pixel, and depth 1, over the
    // whole span with no test per pixel.
    uint16_t colour = e.draw[0];
    const uint32_t width = W::Scale * (right - left);
    for (uint32_t line = g.StartLine; line <= g.EndLine; line++, offset += stride) {
      if (perLine) {
        lineColours(line);
        colour = e.draw[0];
      }
      const int32_t begin = offset + W::Scale * int32_t(left);
      if constexpr (std::is_same<W, PixelWriterHires>::value) {
        // The right pixel of each pair the colour, the left one of the next
        // pair the sub screen (as in Pair without colour math).
        const int32_t end = begin + int32_t(width);
        // The line's last pair has no next one.
        const int32_t stop = ((uint32_t(end) - 2) & W::LineMask) == 510 ? end - 2 : end;
        uint16_t *const c = e.colour;
        if ((uint32_t(begin) & W::LineMask) == 0) c[begin] = e.black ? 0 : e.sub[begin];
        if (e.black) {
          for (int32_t i = begin; i < stop; i += 2) {
            c[i + 1] = colour;
            c[i + 2] = 0;
          }
        } else {
          for (int32_t i = begin; i < stop; i += 2) {
            c[i + 1] = colour;
            c[i + 2] = e.sub[i + 2];
          }
        }
        if (stop != end) c[stop + 1] = colour;
      } else {
        std::fill_n(e.colour + begin, width, colour);
      }
      memset(e.depth + begin, 1, width);
    }
  } else {
    for (uint32_t line = g.StartLine; line <= g.EndLine; line++, offset += stride) {
      if (perLine) lineColours(line);
      // Most pixels are a layer's: eight depth bytes at a time, and only
      // the pixels whose depth is 0 drawn (a pixel's drawing changes no
      // other pixel's depth).
      constexpr uint32_t group = 8 / W::Scale;
      uint32_t x = left;
      for (; x + group <= right; x += group) {
        uint64_t depths;
        memcpy(&depths, e.depth + offset + W::Scale * int32_t(x), 8);
        const uint64_t empty = EmptyBytes(depths);
        if (!empty) continue;
        uint8_t at[8];
        memcpy(at, &empty, 8);
        for (uint32_t k = 0; k < group; k++)
          if (at[W::Scale * k]) W::template Backdrop<V>(e, offset, x + k);
      }
      for (; x < right; x++) W::template Backdrop<V>(e, offset, x);
    }
  }
}

// ---------------------------------------------------------------------------
// The vertical mosaic phase of a band: blocks are aligned to the line of the
// last $2106 write. A band that begins before that line (the write came on
// the band's first line before its render position) starts a block there.
inline uint32_t MosaicPhase(uint32_t startLine, uint32_t size) {
  const uint32_t start = PpuState.MosaicStart;
  if (size <= 1 || startLine < start) return 0;
  return (startLine - start) % size;
}

// Mode 7 span drawer (mode7.cpp, instantiated there for every cell).
template <class W, bool BG2, bool Mosaic, int V>
void DrawMode7T(uint32_t left, uint32_t right, int32_t depthBase);

}  // namespace qvlrender
