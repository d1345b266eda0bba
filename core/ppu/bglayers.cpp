// Background layers BG1-BG4: plain, mosaic and offset-per-tile drawers walk
// the tile map per clip span and hand tiles and blocks to the draw slots.
#include "byteorder.h"
#include "mem/memmap.h"
#include "ppu/ppu.h"
#include "ppu/render.h"
#include "ppu/tiledraw.h"

namespace {

struct Screens {
  uint32_t topLeft, topRight, bottomLeft, bottomRight;
};

Screens ScreensOf(int bg) {
  const SPpuBg &b = PpuState.BG[bg];
  Screens s;
  s.topLeft = (uint32_t(b.SCBase) * 2) & 0xFFFF;
  s.topRight = (b.SCSize & 1) ? (s.topLeft + 2048) & 0xFFFF : s.topLeft;
  s.bottomLeft = (b.SCSize & 2) ? (s.topRight + 2048) & 0xFFFF : s.topLeft;
  s.bottomRight = (b.SCSize & 1) ? (s.bottomLeft + 2048) & 0xFFFF : s.bottomLeft;
  return s;
}

// The map entry at entry-row r (in tile rows of the map) and tile column c
// (in 8-pixel columns), for 8- or 16-pixel-wide tiles.
inline uint32_t TileMapEntry(const Screens &s, uint32_t r, uint32_t c, bool wide) {
  const bool bottom = (r & 32) != 0;
  const uint32_t rowOffset = (r & 31) * 64;
  uint32_t screen, column;
  if (!wide) {
    c &= 63;
    screen = c < 32 ? (bottom ? s.bottomLeft : s.topLeft) : (bottom ? s.bottomRight : s.topRight);
    column = c & 31;
  } else {
    c &= 127;
    screen = c < 64 ? (bottom ? s.bottomLeft : s.topLeft) : (bottom ? s.bottomRight : s.topRight);
    column = (c & 63) >> 1;
  }
  return qvl::LoadLE16(&Memory.VRAM[(screen + rowOffset + column * 2) & 0xFFFF]);
}

// Tile word to draw for a map entry: the tall and wide sub-tiles applied.
inline uint32_t SubTile(uint32_t entry, uint32_t row, uint32_t c, bool tall, bool wide) {
  uint32_t add = 0;
  if (tall && (((row & 8) != 0) != ((entry & 0x8000) != 0))) add += 16;
  if (wide && (((c & 1) != 0) != ((entry & 0x4000) != 0))) add += 1;
  return (entry & ~0x3FFu) | ((entry + add) & 0x3FF);
}

inline void SetDepths(uint32_t entry, uint32_t high, uint32_t low) {
  const uint8_t d = uint8_t((entry & 0x2000) ? high : low);
  GraphicsState.DepthToBeat = d;
  GraphicsState.DepthToWrite = d;
}

struct RowInfo {
  uint32_t row;  // source row in pixels
  uint32_t R;    // row argument of the draw functions
};

inline bool InterlacedRows() { return PpuInternalState.DoubleWidth && PpuInternalState.Interlace; }
inline uint32_t Field() { return (Memory.RegisterSpace[0x213F] >> 7) & 1; }

inline RowInfo SourceRow(uint32_t vPlus1, uint32_t line, bool interlaced, uint32_t field) {
  RowInfo r;
  if (interlaced) {
    r.row = (vPlus1 + 1 + 2 * line + field) & 0xFFFF;
    r.R = ((r.row & 7) >> 1) * 8;
  } else {
    r.row = (vPlus1 + line) & 0xFFFF;
    r.R = (r.row & 7) * 8;
  }
  LayerDrawContext.FieldRowOffset = (r.row & 1) ? 8 : 0;
  return r;
}

inline uint32_t MapRow(uint32_t row, bool tall) { return tall ? row >> 4 : row >> 3; }

inline uint32_t ScaleW() { return PpuInternalState.DoubleWidth ? 2 : 1; }

}  // namespace

namespace {

// How lines show a piece of a layer: the span's flags and, where it takes
// colour math, the line's colour-math column; or HIDDEN.
inline uint8_t PieceState(uint8_t flags, uint8_t column) {
  return uint8_t(flags & SPAN_MATH_ALLOWED ? flags | column << 4 : flags);
}
constexpr uint8_t HIDDEN = 0xFF;  // a line that does not show the piece

// Draws columns left .. right - 1 of `lines` lines from line y on, all in one
// tile row of the map, as the piece state says (clip sets by line).
struct TileRowSpan {
  Screens s;
  uint32_t hOffset, mapRow, depthHigh, depthLow, stride, w, xMask;
  bool tall, wide;

  // The columns with the given draw functions; R is the source row's offset
  // in the tile data.
  QVL_INLINE void DrawWith(QvlDrawTileFn drawTile, QvlDrawClippedTileFn drawClipped, uint32_t left, uint32_t right,
                           uint32_t y, uint32_t lines, uint32_t row, uint32_t R) const {
    SGraphicsState &g = GraphicsState;
    uint32_t x = (hOffset + left) & xMask;
    uint32_t c = x >> 3;
    int32_t offset = int32_t(y * stride + left * w);
    g.PlotLine = y;
    uint32_t n = right - left;
    const uint32_t p = x & 7;
    if (p) {
      const uint32_t k = 8 - p < n ? 8 - p : n;
      const uint32_t entry = TileMapEntry(s, mapRow, c, wide);
      SetDepths(entry, depthHigh, depthLow);
      offset -= int32_t(p * w);
      drawClipped(SubTile(entry, row, c, tall, wide), offset, p, k, R, int32_t(lines));
      offset += int32_t(8 * w);
      n -= k;
      c++;
    }
    for (; n >= 8; n -= 8, c++, offset += int32_t(8 * w)) {
      const uint32_t entry = TileMapEntry(s, mapRow, c, wide);
      SetDepths(entry, depthHigh, depthLow);
      drawTile(SubTile(entry, row, c, tall, wide), offset, R, int32_t(lines));
    }
    if (n) {
      const uint32_t entry = TileMapEntry(s, mapRow, c, wide);
      SetDepths(entry, depthHigh, depthLow);
      drawClipped(SubTile(entry, row, c, tall, wide), offset, 0, n, R, int32_t(lines));
    }
  }

  void Draw(uint32_t left, uint32_t right, uint32_t y, uint32_t lines, uint32_t row, uint8_t state) const {
    const SDrawFunctions &f = DrawFunctions;
    GraphicsState.ClipToBlack = (state & SPAN_COLOUR_SHOWN) ? 0 : 1;
    const bool math = LayerDrawContext.ColourMathOn && (state & SPAN_MATH_ALLOWED);
    DrawWith(math ? f.TileByColumn[state >> 4] : f.DrawTile, math ? f.ClippedTileByColumn[state >> 4] : f.DrawClippedTile,
             left, right, y, lines, row, (row & 7) * 8);
  }
};

inline bool SameSpans(const SClipLayer &a, const SClipLayer &b) {
  if (&a == &b) return true;
  if (a.Count != b.Count) return false;
  for (int i = 0; i < a.Count; i++)
    if (a.Left[i] != b.Left[i] || a.Right[i] != b.Right[i] || a.SpanFlags[i] != b.SpanFlags[i]) return false;
  return true;
}

// The layer with a clip set per line (never interlaced): the lines of a tile
// row that share their offsets still take each tile once where their spans
// agree. Where they differ, the columns are cut at every span edge of the
// lines and each piece is drawn for the runs of lines that show it alike.
void DrawLayerByTilesPerLine(uint32_t bg, uint32_t depthHigh, uint32_t depthLow) {
  SGraphicsState &g = GraphicsState;
  SLayerDrawContext &ctx = LayerDrawContext;
  TileRowSpan t;
  t.s = ScreensOf(int(bg));
  ctx.NameBase = (uint32_t(PpuState.BG[bg].NameBase) * 2) & 0xFFFF;
  t.tall = ctx.TileHeight == 16;
  t.wide = ctx.TileWidth == 16;
  t.xMask = t.wide ? 0x3FF : 0x1FF;
  t.w = ScaleW();
  t.stride = g.LineStride;
  t.depthHigh = depthHigh;
  t.depthLow = depthLow;
  const uint32_t tileLines = g.TileLinesOnScreen;
  for (uint32_t y = g.StartLine; y <= g.EndLine;) {
    const SBgLine &line = BgLines[y];
    const uint32_t vPlus1 = line.BG[bg].VOffsetPlus1;
    t.hOffset = line.BG[bg].HOffset;
    const RowInfo ri = SourceRow(vPlus1, y, false, 0);
    const uint32_t rowInTile = ri.row & 7;
    const uint32_t linesLeft = tileLines > rowInTile ? tileLines - rowInTile : 1;
    uint32_t group = 1;
    bool sameClip = true;
    const SClipLayer *clips[8];
    uint8_t columns[8];
    // A layer without colour math draws every line alike whatever its column.
    const bool math = ctx.ColourMathOn != 0;
    clips[0] = &ClipLayerOfLine(y, int(bg));
    columns[0] = math ? LineWindows[y]->MathColumn : 0;
    while (group < linesLeft && group < 8 && y + group <= g.EndLine &&
           BgLines[y + group].BG[bg].VOffsetPlus1 == vPlus1 && BgLines[y + group].BG[bg].HOffset == t.hOffset) {
      clips[group] = &ClipLayerOfLine(y + group, int(bg));
      columns[group] = math ? LineWindows[y + group]->MathColumn : 0;
      if (sameClip && (columns[group] != columns[0] || !SameSpans(*clips[group], *clips[0]))) sameClip = false;
      group++;
    }
    t.mapRow = MapRow(ri.row, t.tall);
    if (sameClip) {
      const SClipLayer &clip = *clips[0];
      for (int i = 0; i < clip.Count; i++)
        t.Draw(clip.Left[i], clip.Right[i], y, group, ri.row, PieceState(clip.SpanFlags[i], columns[0]));
      y += group;
      continue;
    }
    // Every span edge of the group's lines (0-256), in order, by a bit set.
    uint64_t edgeBits[5] = {};
    for (uint32_t j = 0; j < group; j++)
      for (int i = 0; i < clips[j]->Count; i++) {
        edgeBits[clips[j]->Left[i] >> 6] |= 1ull << (clips[j]->Left[i] & 63);
        edgeBits[clips[j]->Right[i] >> 6] |= 1ull << (clips[j]->Right[i] & 63);
      }
    uint16_t edges[8 * 12 + 2];
    uint32_t count = 0;
    for (uint32_t word = 0; word < 5; word++)
      for (uint64_t b = edgeBits[word]; b; b &= b - 1) edges[count++] = uint16_t(word * 64 + __builtin_ctzll(b));
    // Walk the pieces between edges, keeping each line's span and the piece's
    // flags per line; neighbouring pieces with the same flags join.
    int cursor[8] = {};
    uint8_t flags[8], pending[8];
    uint32_t pendingLeft = 0;
    bool havePending = false;
    auto flush = [&](uint32_t right) {
      for (uint32_t j = 0; j < group;) {
        if (pending[j] == HIDDEN) {
          j++;
          continue;
        }
        uint32_t k = j + 1;
        while (k < group && pending[k] == pending[j]) k++;
        t.Draw(pendingLeft, right, y + j, k - j, ri.row + j, pending[j]);
        j = k;
      }
    };
    for (uint32_t e = 0; e + 1 < count; e++) {
      const uint32_t left = edges[e];
      for (uint32_t j = 0; j < group; j++) {
        const SClipLayer &clip = *clips[j];
        while (cursor[j] < clip.Count && clip.Right[cursor[j]] <= left) cursor[j]++;
        flags[j] = cursor[j] < clip.Count && clip.Left[cursor[j]] <= left
                       ? PieceState(clip.SpanFlags[cursor[j]], columns[j])
                       : HIDDEN;
      }
      if (havePending && memcmp(flags, pending, group) == 0) continue;
      if (havePending) flush(left);
      memcpy(pending, flags, group);
      pendingLeft = left;
      havePending = true;
    }
    if (havePending) flush(edges[count - 1]);
    y += group;
  }
}

// Whole tiles per call, the lines of a tile row that share their offsets in
// one call; interlaced rows come from the given field.
void DrawLayerByTiles(uint32_t bg, uint32_t depthHigh, uint32_t depthLow, uint32_t field) {
  SGraphicsState &g = GraphicsState;
  SLayerDrawContext &ctx = LayerDrawContext;
  if (g.PerLineClips) {
    DrawLayerByTilesPerLine(bg, depthHigh, depthLow);
    return;
  }
  const SClipLayer &clip = g.CurrentClip->Layers[bg];
  if (!clip.Count) return;
  TileRowSpan t;
  t.s = ScreensOf(int(bg));
  ctx.NameBase = (uint32_t(PpuState.BG[bg].NameBase) * 2) & 0xFFFF;
  t.tall = ctx.TileHeight == 16;
  t.wide = ctx.TileWidth == 16;
  t.xMask = t.wide ? 0x3FF : 0x1FF;
  t.w = ScaleW();
  t.stride = g.LineStride;
  t.depthHigh = depthHigh;
  t.depthLow = depthLow;
  const bool interlaced = InterlacedRows();
  const uint32_t tileLines = g.TileLinesOnScreen;
  for (int i = 0; i < clip.Count; i++) {
    g.ClipToBlack = (clip.SpanFlags[i] & SPAN_COLOUR_SHOWN) ? 0 : 1;
    const bool math = ctx.ColourMathOn && (clip.SpanFlags[i] & SPAN_MATH_ALLOWED);
    const QvlDrawTileFn drawTile = math ? DrawFunctions.DrawTileMath : DrawFunctions.DrawTile;
    const QvlDrawClippedTileFn drawClipped = math ? DrawFunctions.DrawClippedTileMath : DrawFunctions.DrawClippedTile;
    const uint32_t left = clip.Left[i], right = clip.Right[i];
    for (uint32_t y = g.StartLine; y <= g.EndLine;) {
      const SBgLine &line = BgLines[y];
      const uint32_t vPlus1 = line.BG[bg].VOffsetPlus1;
      t.hOffset = line.BG[bg].HOffset;
      const RowInfo ri = SourceRow(vPlus1, y, interlaced, field);
      const uint32_t rowInTile = interlaced ? (ri.row & 7) >> 1 : ri.row & 7;
      const uint32_t linesLeft = tileLines > rowInTile ? tileLines - rowInTile : 1;
      uint32_t group = 1;
      while (group < linesLeft && y + group <= g.EndLine && BgLines[y + group].BG[bg].VOffsetPlus1 == vPlus1 &&
             BgLines[y + group].BG[bg].HOffset == t.hOffset)
        group++;
      t.mapRow = MapRow(ri.row, t.tall);
      t.DrawWith(drawTile, drawClipped, left, right, y, group, ri.row, ri.R);
      y += group;
    }
  }
}

}  // namespace

void QvlDrawBackground(uint32_t bg, uint32_t depthHigh, uint32_t depthLow) {
  DrawLayerByTiles(bg, depthHigh, depthLow, Field());
}

namespace {

// One block row of a mosaic span: y0 is the block's first line (its source
// row), y1 the first line drawn, lines how many are drawn.
struct MosaicRow {
  QvlDrawMosaicPixelFn drawBlock;
  uint32_t left, right;
  uint32_t y0, y1, lines;
};

// Calls draw(row) for every block row of every span of the clip, in span
// order, with the span's colour clipping set and its draw function chosen.
template <class Fn>
inline void ForEachMosaicRow(const SClipLayer &clip, uint32_t size, Fn draw) {
  SGraphicsState &g = GraphicsState;
  const SLayerDrawContext &ctx = LayerDrawContext;
  const uint32_t k0 = qvlrender::MosaicPhase(g.StartLine, size);
  for (int i = 0; i < clip.Count; i++) {
    g.ClipToBlack = (clip.SpanFlags[i] & SPAN_COLOUR_SHOWN) ? 0 : 1;
    const bool math = ctx.ColourMathOn && (clip.SpanFlags[i] & SPAN_MATH_ALLOWED);
    MosaicRow r;
    r.drawBlock = math ? DrawFunctions.DrawMosaicPixelMath : DrawFunctions.DrawMosaicPixel;
    r.left = clip.Left[i];
    r.right = clip.Right[i];
    uint32_t phase = k0;
    for (uint32_t y0 = g.StartLine - k0; y0 <= g.EndLine; y0 += size, phase = 0) {
      r.y0 = y0;
      r.y1 = y0 + phase;
      r.lines = size - phase;
      if (r.y1 + r.lines > g.EndLine + 1) r.lines = g.EndLine + 1 - r.y1;
      draw(r);
    }
  }
}

}  // namespace

void QvlDrawBackgroundMosaic(uint32_t bg, uint32_t depthHigh, uint32_t depthLow) {
  SGraphicsState &g = GraphicsState;
  SLayerDrawContext &ctx = LayerDrawContext;
  const SClipLayer &clip = g.CurrentClip->Layers[bg];
  if (!clip.Count) return;
  const Screens s = ScreensOf(int(bg));
  ctx.NameBase = (uint32_t(PpuState.BG[bg].NameBase) * 2) & 0xFFFF;
  const bool tall = ctx.TileHeight == 16, wide = ctx.TileWidth == 16;
  const uint32_t xMask = wide ? 0x3FF : 0x1FF;
  const bool interlaced = InterlacedRows();
  const uint32_t w = ScaleW();
  const uint32_t stride = g.LineStride;
  const uint32_t size = PpuState.Mosaic ? PpuState.Mosaic : 1;
  // One-pixel blocks (hires only) are the layer itself, its rows from the
  // first field as for every mosaic block.
  if (size == 1) {
    DrawLayerByTiles(bg, depthHigh, depthLow, 0);
    return;
  }
  const uint32_t k0 = qvlrender::MosaicPhase(g.StartLine, size);
  for (int i = 0; i < clip.Count; i++) {
    g.ClipToBlack = (clip.SpanFlags[i] & SPAN_COLOUR_SHOWN) ? 0 : 1;
    const bool math = ctx.ColourMathOn && (clip.SpanFlags[i] & SPAN_MATH_ALLOWED);
    const QvlDrawMosaicPixelFn drawBlocks = math ? DrawFunctions.DrawMosaicPixelMath : DrawFunctions.DrawMosaicPixel;
    const uint32_t left = clip.Left[i], right = clip.Right[i];
    uint32_t phase = k0;
    for (uint32_t y0 = g.StartLine - k0; y0 <= g.EndLine; phase = 0) {
      // y0 is the block row's first line (its source row), y1 the first line
      // drawn; the block rows after it with the same offsets and source rows
      // in the same tile row join it, so each tile is looked up once for all.
      const uint32_t y1 = y0 + phase;
      uint32_t firstLines = size - phase;
      if (y1 + firstLines > g.EndLine + 1) firstLines = g.EndLine + 1 - y1;
      const SBgLine &line = BgLines[y1];
      const uint32_t vPlus1 = line.BG[bg].VOffsetPlus1, hOffset = line.BG[bg].HOffset;
      // A mosaic block takes its rows from the first field.
      const RowInfo ri = SourceRow(vPlus1, y0, interlaced, 0);
      uint32_t lines = firstLines;
      y0 += size;
      if (!interlaced) {
        for (uint32_t row = ri.row + size; y0 <= g.EndLine && (row >> 3) == (ri.row >> 3) &&
                                           BgLines[y0].BG[bg].VOffsetPlus1 == vPlus1 &&
                                           BgLines[y0].BG[bg].HOffset == hOffset;
             row += size, y0 += size)
          lines += y0 + size > g.EndLine + 1 ? g.EndLine + 1 - y0 : size;
      }
      const uint32_t mapRow = MapRow(ri.row, tall);
      const uint32_t b = left / size;
      const uint32_t srcX = (b * size + hOffset) & xMask;
      uint32_t c = srcX >> 3;
      uint32_t p = srcX & 7;
      int32_t offset = int32_t(y1 * stride + left * w);
      // The first block may be cut by the span's left edge.
      uint32_t firstWidth = size - (left - b * size);
      // All blocks whose source pixels lie in one tile in one call: those at
      // p, p + size, ... below 8.
      for (uint32_t x = left; x < right;) {
        const uint32_t blocks = (8 - p + size - 1) / size;
        uint32_t width = firstWidth + (blocks - 1) * size;
        if (width > right - x) width = right - x;
        const uint32_t entry = TileMapEntry(s, mapRow, c, wide);
        SetDepths(entry, depthHigh, depthLow);
        drawBlocks(SubTile(entry, ri.row, c, tall, wide), offset, ri.R, p, int32_t(firstWidth), int32_t(width),
                   int32_t(lines), int32_t(firstLines));
        p += blocks * size;
        c += p >> 3;
        p &= 7;
        x += width;
        offset += int32_t(width * w);
        firstWidth = size;
      }
    }
  }
}

namespace {

// Offsets of the tile column at screen x in the offset-per-tile modes.
struct OffsetPair {
  uint32_t h, v;
};

struct OffsetLine {
  Screens bg3;
  uint32_t rowH, rowV;  // BG3 map rows of the horizontal and vertical entries
  uint32_t hl, vl, f;   // the layer's own offsets and fine scroll
  uint32_t applies;
  uint32_t rowStep;
  bool wide3;
};

inline OffsetLine OffsetLineSetup(uint32_t bg, uint32_t y, uint32_t rowStep, const Screens &bg3) {
  const SLayerDrawContext &ctx = LayerDrawContext;
  const SBgLine &line = BgLines[y];
  OffsetLine o;
  o.bg3 = bg3;
  const uint32_t v3 = (line.BG[2].VOffsetPlus1 - 1u) & 0xFFFF;
  const uint32_t shift = ctx.OffsetTileHeight == 16 ? 4 : 3;
  o.rowH = v3 >> shift;
  o.rowV = (v3 + rowStep) >> shift;
  o.hl = line.BG[bg].HOffset;
  o.vl = line.BG[bg].VOffsetPlus1;
  o.f = o.hl & 7;
  o.applies = 0x2000u << bg;
  o.rowStep = rowStep;
  o.wide3 = ctx.OffsetTileWidth == 16;
  return o;
}

inline OffsetPair ChooseOffsets(const OffsetLine &o, uint32_t x, uint32_t c) {
  OffsetPair r{o.hl, o.vl};
  if (x < 8 - o.f) return r;
  const uint32_t e = TileMapEntry(o.bg3, o.rowH, c, o.wide3);
  if (o.rowStep == 0) {
    if (e & 0x8000) {
      if (e & o.applies) r.v = (e + 1) & 0xFFFF;
    } else if (e & o.applies) {
      r.h = (e & ~7u) | o.f;
    }
  } else {
    if (e & o.applies) r.h = (e & ~7u) | o.f;
    const uint32_t ev = TileMapEntry(o.bg3, o.rowV, c, o.wide3);
    if (ev & o.applies) r.v = (ev + 1) & 0xFFFF;
  }
  return r;
}

}  // namespace

void QvlDrawOffsetBackground(uint32_t bg, uint32_t depthHigh, uint32_t depthLow, uint32_t rowStep) {
  SGraphicsState &g = GraphicsState;
  SLayerDrawContext &ctx = LayerDrawContext;
  ctx.NameBase = (uint32_t(PpuState.BG[bg].NameBase) * 2) & 0xFFFF;
  if (!g.PerLineClips && !g.CurrentClip->Layers[bg].Count) return;
  const Screens s = ScreensOf(int(bg)), s3 = ScreensOf(2);
  const bool tall = ctx.TileHeight == 16, wide = ctx.TileWidth == 16;
  const uint32_t xMask = wide ? 0x3FF : 0x1FF;
  const uint32_t cMask = ctx.OffsetTileWidth == 16 ? 0x3FF : 0x1FF;
  const bool interlaced = InterlacedRows();
  const uint32_t field = Field();
  const uint32_t w = ScaleW();
  const uint32_t stride = g.LineStride;
  // Line by line, each line with its own spans.
  for (uint32_t y = g.StartLine; y <= g.EndLine; y++) {
    const SClipLayer &clip = ClipLayerOfLine(y, int(bg));
    for (int i = 0; i < clip.Count; i++) {
      g.ClipToBlack = (clip.SpanFlags[i] & SPAN_COLOUR_SHOWN) ? 0 : 1;
      const bool math = ctx.ColourMathOn && (clip.SpanFlags[i] & SPAN_MATH_ALLOWED);
      const QvlDrawClippedTileFn drawClipped =
          !math              ? DrawFunctions.DrawClippedTile
          : g.PerLineClips ? DrawFunctions.ClippedTileByColumn[LineWindows[y]->MathColumn]
                           : DrawFunctions.DrawClippedTileMath;
      const uint32_t left = clip.Left[i], right = clip.Right[i];
      const OffsetLine o = OffsetLineSetup(bg, y, rowStep, s3);
      const uint32_t h3 = BgLines[y].BG[2].HOffset;
      uint32_t x = left;
      int32_t offset = int32_t(y * stride + x * w);
      while (x < right) {
        const uint32_t c = ((h3 - 1 + x) & cMask) >> 3;
        const OffsetPair hv = ChooseOffsets(o, x, c);
        const RowInfo ri = SourceRow(hv.v, y, interlaced, field);
        const uint32_t srcX = (hv.h + x) & xMask;
        const uint32_t col = srcX >> 3;
        const uint32_t entry = TileMapEntry(s, MapRow(ri.row, tall), col, wide);
        SetDepths(entry, depthHigh, depthLow);
        const uint32_t p = srcX & 7;
        const uint32_t k = 8 - p < right - x ? 8 - p : right - x;
        offset -= int32_t(p * w);
        drawClipped(SubTile(entry, ri.row, col, tall, wide), offset, p, k, ri.R, 1);
        x += k;
        offset += int32_t(8 * w);
      }
    }
  }
}

void QvlDrawOffsetBackgroundMosaic(uint32_t bg, uint32_t depthHigh, uint32_t depthLow, uint32_t rowStep) {
  SGraphicsState &g = GraphicsState;
  SLayerDrawContext &ctx = LayerDrawContext;
  const SClipLayer &clip = g.CurrentClip->Layers[bg];
  ctx.NameBase = (uint32_t(PpuState.BG[bg].NameBase) * 2) & 0xFFFF;
  if (!clip.Count) return;
  const Screens s = ScreensOf(int(bg)), s3 = ScreensOf(2);
  const bool tall = ctx.TileHeight == 16, wide = ctx.TileWidth == 16;
  const uint32_t xMask = wide ? 0x3FF : 0x1FF;
  const bool interlaced = InterlacedRows();
  const uint32_t w = ScaleW();
  const uint32_t stride = g.LineStride;
  const uint32_t size = PpuState.Mosaic ? PpuState.Mosaic : 1;
  ForEachMosaicRow(clip, size, [&](const MosaicRow &r) {
    const QvlDrawMosaicPixelFn drawBlock = r.drawBlock;
    const uint32_t left = r.left, right = r.right, y0 = r.y0, y1 = r.y1, n = r.lines;
    const OffsetLine o = OffsetLineSetup(bg, y1, rowStep, s3);
    const uint32_t h3 = BgLines[y1].BG[2].HOffset;
    int32_t offset = int32_t(y1 * stride + left * w);
    for (uint32_t x = left; x < right;) {
      const uint32_t c = ((h3 & ~7u) + o.f - 8 + x) >> 3;
      const OffsetPair hv = ChooseOffsets(o, x, c);
      // A mosaic block takes its rows from the first field.
      const RowInfo ri = SourceRow(hv.v, y0, interlaced, 0);
      const uint32_t b = (x / size) * size;
      const uint32_t srcX = (b + hv.h) & xMask;
      const uint32_t col = srcX >> 3;
      uint32_t width = size - (x - b);
      if (width > right - x) width = right - x;
      const uint32_t entry = TileMapEntry(s, MapRow(ri.row, tall), col, wide);
      SetDepths(entry, depthHigh, depthLow);
      drawBlock(SubTile(entry, ri.row, col, tall, wide), offset, ri.R, srcX & 7, int32_t(width), int32_t(width),
                int32_t(n), int32_t(n));
      x += width;
      offset += int32_t(width * w);
    }
  });
}
