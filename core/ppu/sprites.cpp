// Sprite layer: per-line sprite lists with the 32-sprite and tile limits,
// and the drawing of a band's sprites column by column.
#include <cstring>
#include "mem/memmap.h"
#include "ppu/ppu.h"
#include "ppu/render.h"
#include "settings.h"

namespace {

// Works in two stages: building turns the object table into a list of sprites for each line, and
// drawing walks those lists for a band. Both share the width and visible tile count recorded per
// sprite in GraphicsState, plus each line's leftover tile budget, so QvlBuildSpriteLists must have
// run on the current objects before QvlDrawSprites. Drawing goes through the DrawFunctions slots,
// with a fast path for runs of whole tiles and a clipped path per window span.
const uint8_t SpriteSizes[8][2][2] = {  // [select][large][width, height]
    {{8, 8}, {16, 16}},  {{8, 8}, {32, 32}},  {{8, 8}, {64, 64}},   {{16, 16}, {32, 32}},
    {{16, 16}, {64, 64}}, {{32, 32}, {64, 64}}, {{16, 32}, {32, 64}}, {{16, 32}, {32, 32}},
};

// Work table of the rotated evaluation: entry (line, sprite) = 0x80 | row.
uint8_t RotationMarks[OBJ_LINES][128];
uint8_t RotationLineUsed[OBJ_LINES];

struct Limits {
  int32_t tiles;    // tile budget per line
  int32_t sprites;  // sprites per line
};

// Only a tile budget of exactly 128 lifts the sprite limit to 128. A full list carries no end
// mark, so drawing must use the limit the lists were built with.
Limits CurrentLimits() {
  Limits l;
  l.tiles = EmulatorSettings.MaxSpriteTilesPerLine;
  l.sprites = l.tiles == 128 ? 128 : 32;
  return l;
}

// Visible tiles of a sprite at x of width w; -1 when it is skipped.
int32_t VisibleTiles(int32_t x, int32_t w, bool rotated) {
  // At -256 the ordinary evaluation charges the full width, 8 tiles for a 64-pixel sprite, while
  // the rotated one treats it as 256 and charges 1. Drawing skips this position, so the tiles only
  // use up budget.
  if (x == -256) {
    if (!rotated) return w / 8;
    x = 256;
  }
  if (!(-w < x && x <= 256)) return -1;
  if (x < 0) return (x + w + 7) / 8;
  if (rotated) return x + w <= 256 ? w / 8 : (264 - x) / 8;
  return x + w < 256 ? w / 8 : (263 - x) / 8;
}

struct SpriteExtent {
  int32_t w, h;   // size in pixels
  int32_t tiles;  // visible tiles; -1 when the sprite is skipped
};

// The size of sprite s under the size select and its visible tiles; the
// width and the tile count are recorded for the drawing.
SpriteExtent MeasureSprite(uint32_t s, uint32_t select, bool rotated) {
  SGraphicsState &g = GraphicsState;
  const SPpuObj &o = PpuState.OBJ[s];
  SpriteExtent m;
  m.w = SpriteSizes[select][o.Size ? 1 : 0][0];
  m.h = SpriteSizes[select][o.Size ? 1 : 0][1];
  g.ObjWidth[s] = uint8_t(m.w);
  m.tiles = VisibleTiles(o.HPos, m.w, rotated);
  g.ObjVisibleTiles[s] = uint8_t(m.tiles < 0 ? 0 : m.tiles);
  return m;
}

// Calls visit(line, storedRow) for each recorded row of sprite s.
template <class Fn>
void ForEachRow(const SPpuObj &o, int32_t width, int32_t height, Fn visit) {
  uint32_t start = 0, step = 1;
  // Each field records every other sprite row on consecutive lines, so a 16-high sprite in field 1
  // puts rows 1, 3 .. 15 on 8 lines.
  if (PpuInternalState.InterlaceObj) {
    start = (Memory.RegisterSpace[0x213F] >> 7) & 1;
    step = 2;
  }
  const uint32_t top = o.VPos & 0xFF;
  uint32_t k = 0;
  for (uint32_t l = start; l < uint32_t(height); l += step, k++) {
    const uint32_t line = (top + k) & 0xFF;
    if (line >= OBJ_LINES) continue;
    // The XOR uses the width, not the height, so a 16x32 sprite flips each 16-row half in place:
    // row 0 becomes 15 and row 16 becomes 31.
    const uint32_t row = o.VFlip ? (uint32_t(width - 1) ^ l) : l;
    visit(line, row);
  }
}

void BuildOrdinary(const Limits &lim) {
  SGraphicsState &g = GraphicsState;
  int32_t counts[OBJ_LINES];
  for (int y = 0; y < OBJ_LINES; y++) {
    counts[y] = 0;
    g.ObjLines[y].RangeTimeFlags = 0;
    g.ObjLines[y].TilesLeft = int16_t(lim.tiles);
    for (int e = 0; e < lim.sprites; e++) g.ObjLines[y].Entries[e].Sprite = -1;
  }
  const uint32_t select = PpuState.OBJSizeSelect & 7;
  for (uint32_t k = 0; k < 128; k++) {
    const uint32_t s = (PpuState.FirstSprite + k) & 0x7F;
    const SPpuObj &o = PpuState.OBJ[s];
    const SpriteExtent m = MeasureSprite(s, select, false);
    if (m.tiles < 0) continue;
    ForEachRow(o, m.w, m.h, [&](uint32_t line, uint32_t row) {
      SObjLine &ol = g.ObjLines[line];
      if (counts[line] < lim.sprites) {
        // The sprite is entered even when it overdraws the budget; the negative remainder tells
        // the drawing how many tiles to drop.
        ol.TilesLeft = int16_t(ol.TilesLeft - m.tiles);
        if (ol.TilesLeft < 0) ol.RangeTimeFlags |= 0x80;
        ol.Entries[counts[line]].Sprite = int8_t(s);
        ol.Entries[counts[line]].LineInSprite = uint8_t(row);
        counts[line]++;
      } else {
        ol.RangeTimeFlags |= 0x40;
      }
    });
  }
  for (int y = 1; y < OBJ_LINES; y++) g.ObjLines[y].RangeTimeFlags |= g.ObjLines[y - 1].RangeTimeFlags;
}

// The starting sprite moves on by one with each line, so a single pass over the sprites cannot
// give list order. The first pass marks each sprite's row per line, the second collects the marks
// in that line's order from FirstSprite + y.
void BuildRotated(const Limits &lim) {
  SGraphicsState &g = GraphicsState;
  memset(RotationLineUsed, 0, sizeof RotationLineUsed);
  const uint32_t select = PpuState.OBJSizeSelect & 7;
  for (uint32_t s = 0; s < 128; s++) {
    const SPpuObj &o = PpuState.OBJ[s];
    const SpriteExtent m = MeasureSprite(s, select, true);
    if (m.tiles < 0) continue;
    ForEachRow(o, m.w, m.h, [&](uint32_t line, uint32_t row) {
      if (!RotationLineUsed[line]) {
        memset(RotationMarks[line], 0, 128);
        RotationLineUsed[line] = 1;
      }
      // Bit 7 tells row 0 from an empty mark; rows reach at most 63, so the low seven bits hold
      // them.
      RotationMarks[line][s] = uint8_t(0x80 | row);
    });
  }
  for (uint32_t y = 0; y < OBJ_LINES; y++) {
    SObjLine &ol = g.ObjLines[y];
    ol.RangeTimeFlags = y ? g.ObjLines[y - 1].RangeTimeFlags : 0;
    ol.TilesLeft = int16_t(lim.tiles);
    if (!RotationLineUsed[y]) {
      ol.Entries[0].Sprite = -1;
      continue;
    }
    int32_t count = 0;
    for (uint32_t k = 0; k < 128; k++) {
      const uint32_t s = (PpuState.FirstSprite + y + k) & 0x7F;
      const uint8_t mark = RotationMarks[y][s];
      if (!mark) continue;
      // Tested only when another sprite is found, so a line with exactly the limit does not raise
      // the flag.
      if (count == lim.sprites) {
        ol.RangeTimeFlags |= 0x40;
        break;
      }
      ol.TilesLeft = int16_t(ol.TilesLeft - g.ObjVisibleTiles[s]);
      if (ol.TilesLeft < 0) ol.RangeTimeFlags |= 0x80;
      ol.Entries[count].Sprite = int8_t(s);
      ol.Entries[count].LineInSprite = uint8_t(mark & 0x7F);
      count++;
    }
    if (count < lim.sprites) ol.Entries[count].Sprite = -1;
  }
}

}  // namespace

void QvlBuildSpriteLists() {
  const Limits lim = CurrentLimits();
  const SPpuState &p = PpuState;
  if (p.OAMPriorityRotation && (p.OAMFlip & 1) && (p.OAMAddr & 1))
    BuildRotated(lim);
  else
    BuildOrdinary(lim);
  PpuInternalState.ObjListsDirty = 0;
}

namespace {

void DrawSpriteLines(uint32_t depthBase) {
  SGraphicsState &g = GraphicsState;
  SLayerDrawContext &ctx = LayerDrawContext;
  ctx.FieldRowOffset = (Memory.RegisterSpace[0x213F] & 0x80) ? 8 : 0;
  // Only depths 0 and 1 are beaten, so once a sprite has written depth 2 or more, later list
  // entries cannot cover that pixel, whatever their priority.
  g.DepthToBeat = 2;
  const int32_t w = PpuInternalState.DoubleWidth ? 2 : 1;
  const Limits lim = CurrentLimits();
  const SClipLayer &clip = g.CurrentClip->Layers[CLIP_OBJ];
  const SDrawFunctions &f = DrawFunctions;
  const bool wholeLine = clip.Count == 1 && clip.Left[0] == 0 && clip.Right[0] >= 256;
  const bool wholeMath = wholeLine && ctx.ColourMathOn && (clip.SpanFlags[0] & SPAN_MATH_ALLOWED);
  if (wholeLine) g.ClipToBlack = (clip.SpanFlags[0] & SPAN_COLOUR_SHOWN) ? 0 : 1;
  for (uint32_t y = g.StartLine; y <= g.EndLine && y < OBJ_LINES; y++) {
    const SObjLine &ol = g.ObjLines[y];
    // Starts from the remainder and adds each sprite's tiles back, so a shortage falls on the
    // front of the list. With a budget of 34 and five 8-tile sprites the remainder is -6: the
    // first sprite gets 2 tiles, the second has 10 and draws whole.
    int32_t budget = ol.TilesLeft;
    g.PlotLine = y;
    for (int32_t e = 0; e < lim.sprites; e++) {
      const int32_t s = ol.Entries[e].Sprite;
      if (s < 0) break;
      budget += g.ObjVisibleTiles[s];
      if (budget <= 0) continue;
      const SPpuObj &o = PpuState.OBJ[s];
      const int32_t x = o.HPos;
      if (x == -256 || x > 256) continue;
      const int32_t width = g.ObjWidth[s];
      g.DepthToWrite = uint8_t(depthBase + 4 * o.Priority);
      const uint32_t row = ol.Entries[e].LineInSprite;
      // Stepping down tile rows wraps inside the name's upper nibble without touching bit 8: name
      // 0xF5 at row 9 gives 0x00 here. The column is kept apart and wraps at 16.
      uint32_t word = (uint32_t(o.Palette & 7) << 10) | (o.Name & 0x100) | (((o.Name & 0xF0) + 16 * (row >> 3)) & 0xF0);
      int32_t col = o.Name & 0xF, colStep = 1;
      if (o.HFlip) {
        word |= 0x4000;
        col = ((o.Name & 0xF) + width / 8 - 1) & 0xF;
        colStep = -1;
      }
      // Bytes into the tile, 40 for row 13. Vertical flip is already in the stored row, so word
      // never carries the 0x8000 bit.
      const uint32_t rowArg = (row & 7) * 8;
      const bool mathPalette = (o.Palette & 7) >= 4;
      int32_t allowed = budget;
      for (int32_t start = x; start < x + width && start < 256; start += 8, col += colStep) {
        if (start < -7) continue;
        if (allowed <= 0) break;
        const int32_t offset = int32_t(y * g.LineStride) + start * w;
        if (wholeLine && start >= 0 && start <= 248) {
          // One span over the whole line: the tiles from here that lie whole
          // on it, within the budget, in one run with no clipping to work out.
          int32_t n = (x + width - start) / 8;
          // A tile starting past 248 would cross the right edge; from 240 at most (248 - 240) / 8
          // + 1 = 2 fit.
          if (n > (248 - start) / 8 + 1) n = (248 - start) / 8 + 1;
          if (n > allowed) n = allowed;
          (wholeMath && mathPalette ? f.DrawTileRunMath : f.DrawTileRun)(word, uint32_t(col), colStep, offset, rowArg,
                                                                         uint32_t(n));
          allowed -= n;
          // The loop header steps over the run's last tile, so only n - 1 are skipped here.
          start += 8 * (n - 1);
          col += colStep * (n - 1);
          continue;
        }
        // Charged once per tile, however many clip spans it meets, even none.
        allowed--;
        const uint32_t tile = word | uint32_t(col & 0xF);
        for (int i = 0; i < clip.Count; i++) {
          const int32_t l = clip.Left[i], r = clip.Right[i];
          const int32_t k = start > l ? start : l;
          const int32_t end = start + 8 < r ? start + 8 : r;
          if (k >= end) continue;
          g.ClipToBlack = (clip.SpanFlags[i] & SPAN_COLOUR_SHOWN) ? 0 : 1;
          const bool math = ctx.ColourMathOn && (clip.SpanFlags[i] & SPAN_MATH_ALLOWED) && mathPalette;
          if (l <= start && r >= start + 8)
            (math ? f.DrawTileMath : f.DrawTile)(tile, offset, rowArg, 1);
          else
            (math ? f.DrawClippedTileMath : f.DrawClippedTile)(tile, offset, uint32_t(k - start), uint32_t(end - k),
                                                               rowArg, 1);
        }
      }
    }
  }
}

}  // namespace

void QvlDrawSprites(uint32_t depthBase) {
  SGraphicsState &g = GraphicsState;
  if (!g.PerLineClips) {
    DrawSpriteLines(depthBase);
    return;
  }
  // Clip sets by line: the lines of one window run at a time, with the run's
  // clip set and colour-math variant.
  SDrawFunctions &f = DrawFunctions;
  // The clip set and the math slots are replaced for each run, so the band's own are kept here and
  // put back at the end for later drawing.
  const SClipSet *clip = g.CurrentClip;
  const QvlDrawTileFn tileMath = f.DrawTileMath;
  const QvlDrawTileRunFn runMath = f.DrawTileRunMath;
  const QvlDrawClippedTileFn clippedMath = f.DrawClippedTileMath;
  ForEachWindowRun([&](const SLineWindows &run) {
    g.CurrentClip = &run.Clip[g.ClipScreen];
    f.DrawTileMath = f.TileByColumn[run.MathColumn];
    f.DrawTileRunMath = f.TileRunByColumn[run.MathColumn];
    f.DrawClippedTileMath = f.ClippedTileByColumn[run.MathColumn];
    DrawSpriteLines(depthBase);
  });
  g.CurrentClip = clip;
  f.DrawTileMath = tileMath;
  f.DrawTileRunMath = runMath;
  f.DrawClippedTileMath = clippedMath;
}
