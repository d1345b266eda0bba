// Renderer records: clip-layer indexes, the per-layer drawing context, the
// twelve draw slots of a band, the renderer table and the colour-math variants.
// The frame-level records (PpuState, PpuInternalState, GraphicsState) and the
// clip-set and sprite-line records they hold live in ppu.h.
#pragma once
#include <cstdint>
#include "ppu/ppu.h"

// Clip layers of a clip set, and the flag bits of a span.
enum { CLIP_BG1 = 0, CLIP_BG2, CLIP_BG3, CLIP_BG4, CLIP_OBJ, CLIP_COLOUR, CLIP_LAYERS };
enum : uint8_t { SPAN_COLOUR_SHOWN = 1, SPAN_MATH_ALLOWED = 2 };
enum { OBJ_LINES = 239 };

// ---------------------------------------------------------------------------
// Tile converters: (cache entry, VRAM byte address, tile number 0-1023) ->
// new state (1 has pixels, 2 blank).
typedef uint8_t (*QvlTileConverter)(uint8_t *entry, uint32_t address, uint32_t tileNumber);

enum : uint8_t { TILE_NOT_CONVERTED = 0, TILE_HAS_PIXELS = 1, TILE_BLANK = 2 };

struct SLayerDrawContext {
  QvlTileConverter ConvertTile;
  QvlTileConverter ConvertFlippedTile;
  uint32_t TileWidth;
  uint32_t TileHeight;
  uint32_t OffsetTileWidth;
  uint32_t OffsetTileHeight;
  uint32_t TileShift;
  uint32_t NameBase;
  uint32_t NameSelect;
  uint32_t StartPalette;
  uint32_t PaletteShift;
  uint32_t PaletteMask;
  uint8_t ColourMathOn;
  uint8_t FieldRowOffset;
  uint8_t *TileCache;
  uint8_t *FlippedTileCache;
  uint8_t *TileCacheState;
  uint8_t *FlippedTileCacheState;
  uint8_t DirectColour;
  // Set for the hires converters: their slots pair a tile with the one after
  // it by tile number, so the wrap from 1023 to 0 depends on the name base.
  uint8_t HiresPairs;
};

extern SLayerDrawContext LayerDrawContext;

// ---------------------------------------------------------------------------
// Draw-function kinds. Offsets are output-pixel indexes into TargetColour and
// TargetDepth (line x LineStride + column x pixel width).
typedef void (*QvlDrawTileFn)(uint32_t tile, int32_t offset, uint32_t startRow, int32_t lineCount);
typedef void (*QvlDrawClippedTileFn)(uint32_t tile, int32_t offset, uint32_t startPixel, uint32_t width,
                                     uint32_t startRow, int32_t lineCount);
// Mosaic blocks of one tile: the first block (source pixel pixelInTile) is
// firstWidth columns wide, the next ones (source pixels a block size apart) a
// block size each, width columns in all. The first block row (source row
// startRow) covers firstLines lines, each next one (a block size of rows
// further, within the tile) a block size of lines, lineCount lines in all.
typedef void (*QvlDrawMosaicPixelFn)(uint32_t tile, int32_t offset, uint32_t startRow, uint32_t pixelInTile,
                                     int32_t firstWidth, int32_t width, int32_t lineCount, int32_t firstLines);
// A run of count whole tiles on one line: tile k is word with the column
// (col + k x colStep) & 15, at offset + 8 k columns; all share word's palette.
typedef void (*QvlDrawTileRunFn)(uint32_t word, uint32_t col, int32_t colStep, int32_t offset, uint32_t startRow,
                                 uint32_t count);
typedef void (*QvlDrawBackdropFn)(int32_t offset, uint32_t left, uint32_t right);
typedef void (*QvlDrawMode7Fn)(uint32_t left, uint32_t right, int32_t depthBase);

// Columns of RendererTable.
enum ColourMathVariant : int {
  NoMath = 0,
  Add = 1,
  AddHalfFixed = 2,
  AddHalf = 3,
  Sub = 4,
  SubHalfFixed = 5,
  SubHalf = 6,
  AddBrightness = 7,
  AddHalfBrightness = 8,
  COLOUR_MATH_VARIANTS = 9
};

// The slots of a band: each pair holds the band's colour-math variant first
// and the variant without colour math second.
struct SDrawFunctions {
  QvlDrawBackdropFn DrawBackdropMath;
  QvlDrawBackdropFn DrawBackdrop;
  QvlDrawTileFn DrawTileMath;
  QvlDrawTileFn DrawTile;
  QvlDrawTileRunFn DrawTileRunMath;
  QvlDrawTileRunFn DrawTileRun;
  QvlDrawClippedTileFn DrawClippedTileMath;
  QvlDrawClippedTileFn DrawClippedTile;
  QvlDrawMosaicPixelFn DrawMosaicPixelMath;
  QvlDrawMosaicPixelFn DrawMosaicPixel;
  QvlDrawMode7Fn DrawMode7BG1Math;
  QvlDrawMode7Fn DrawMode7BG1;
  QvlDrawMode7Fn DrawMode7BG2Math;
  QvlDrawMode7Fn DrawMode7BG2;
  // Every colour-math variant of the tile, tile-run, clipped-tile and backdrop slots,
  // for a band whose lines take their colour math from LineWindows (filled
  // only then).
  QvlDrawTileFn TileByColumn[COLOUR_MATH_VARIANTS];
  QvlDrawTileRunFn TileRunByColumn[COLOUR_MATH_VARIANTS];
  QvlDrawClippedTileFn ClippedTileByColumn[COLOUR_MATH_VARIANTS];
  QvlDrawBackdropFn BackdropByColumn[COLOUR_MATH_VARIANTS];
};

// One cell of RendererTable: a draw function of the row's kind.
union RendererCell {
  constexpr RendererCell(QvlDrawTileFn f) : Tile(f) {}
  constexpr RendererCell(QvlDrawTileRunFn f) : TileRun(f) {}
  constexpr RendererCell(QvlDrawClippedTileFn f) : ClippedTile(f) {}
  constexpr RendererCell(QvlDrawMosaicPixelFn f) : MosaicPixel(f) {}
  constexpr RendererCell(QvlDrawBackdropFn f) : Backdrop(f) {}
  constexpr RendererCell(QvlDrawMode7Fn f) : Mode7(f) {}
  QvlDrawTileFn Tile;
  QvlDrawTileRunFn TileRun;
  QvlDrawClippedTileFn ClippedTile;
  QvlDrawMosaicPixelFn MosaicPixel;
  QvlDrawBackdropFn Backdrop;
  QvlDrawMode7Fn Mode7;
};

enum { RENDERER_ROWS = 33 };
// 33 rows (family x kind) of 9 columns (colour-math variants), row after row.
extern const RendererCell RendererTable[RENDERER_ROWS * COLOUR_MATH_VARIANTS];

// The draw slots of the current band (filled by QvlSelectDrawFunctions).
extern SDrawFunctions DrawFunctions;

// The clip layer of console line y on the screen being drawn.
inline const SClipLayer &ClipLayerOfLine(uint32_t y, int layer) {
  const SGraphicsState &g = GraphicsState;
  return g.PerLineClips ? LineWindows[y]->Clip[g.ClipScreen].Layers[layer] : g.CurrentClip->Layers[layer];
}

// The band's runs of lines that share one set of windows (LineWindows), one
// at a time: fn(run) draws with the band's lines narrowed to the run's.
template <class F>
inline void ForEachWindowRun(F fn) {
  SGraphicsState &g = GraphicsState;
  const uint32_t start = g.StartLine, end = g.EndLine;
  for (uint32_t y = start; y <= end;) {
    const SLineWindows *run = LineWindows[y];
    uint32_t last = y;
    while (last < end && LineWindows[last + 1] == run) last++;
    g.StartLine = y;
    g.EndLine = last;
    fn(*run);
    y = last + 1;
  }
  g.StartLine = start;
  g.EndLine = end;
}

// ---------------------------------------------------------------------------
// Entry points of the renderer.
void QvlSelectTileConverter(uint32_t bitsPerPixel, uint32_t hires, uint32_t sub, uint32_t mosaic);
void QvlSelectDrawFunctions(uint32_t bgMode, uint32_t sub, uint32_t forSprites);
// The colour-math column of the given $2131 with the band's sub-screen
// addend and brightness.
int QvlColourMathColumn(uint8_t r2131);
void QvlDrawSprites(uint32_t depthBase);
void QvlDrawBackground(uint32_t bg, uint32_t depthHigh, uint32_t depthLow);
void QvlDrawBackgroundMosaic(uint32_t bg, uint32_t depthHigh, uint32_t depthLow);
void QvlDrawOffsetBackground(uint32_t bg, uint32_t depthHigh, uint32_t depthLow, uint32_t rowStep);
void QvlDrawOffsetBackgroundMosaic(uint32_t bg, uint32_t depthHigh, uint32_t depthLow, uint32_t rowStep);

// On-screen text and overlays.
void QvlDrawText(const char *text, int row, int x);
void QvlDrawWrappedText(const char *text, int row, int x, bool wrap);
void QvlPaintCrosshair(const char *pattern, int foreground, int background, int x, int y);
