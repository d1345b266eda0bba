// RendererTable: 33 rows (family x kind) of 9 colour-math variants, every
// cell an instance of the draw templates, and the per-band slot selection.
#include "mem/memmap.h"
#include "ppu/ppu.h"
#include "ppu/render.h"
#include "settings.h"
#include "ppu/tiledraw.h"

using namespace qvlrender;

// Turns the current PPU state into a set of draw-function pointers, so that layer code calls
// straight into an instance already specialised for pixel width, interlace, mosaic and colour
// math. QvlSelectDrawFunctions picks table rows from the screen width, mode and mosaic state, and
// QvlColourMathColumn picks the column from the colour-math registers. The chosen cells land in
// DrawFunctions, while LayerDrawContext holds the tile state those functions consult. Selection
// has to run before drawing, and again when one of its inputs changes.
SLayerDrawContext LayerDrawContext;
SDrawFunctions DrawFunctions;

namespace {
using H = PixelWriterHires;
using P1 = PixelWriter1x1;
using P2 = PixelWriter2x1;
}  // namespace

// One row: the nine variants of a template instance.
#define QVL_ROW(...)                                                                                           \
  RendererCell(&__VA_ARGS__<NoMath>), RendererCell(&__VA_ARGS__<Add>), RendererCell(&__VA_ARGS__<AddHalfFixed>), \
      RendererCell(&__VA_ARGS__<AddHalf>), RendererCell(&__VA_ARGS__<Sub>),                                     \
      RendererCell(&__VA_ARGS__<SubHalfFixed>), RendererCell(&__VA_ARGS__<SubHalf>),                            \
      RendererCell(&__VA_ARGS__<AddBrightness>), RendererCell(&__VA_ARGS__<AddHalfBrightness>)

// Template instances with the variant as their last parameter.
template <class W, bool IL> struct TileKinds {
  template <int V> static void Tile(uint32_t t, int32_t o, uint32_t r, int32_t n) { DrawTileT<W, IL, V>(t, o, r, n); }
  // The run template takes no interlace parameter and reads rows with normal addressing, so IL has
  // no effect here and one Run row per writer is enough.
  template <int V> static void Run(uint32_t t, uint32_t c, int32_t s, int32_t o, uint32_t r, uint32_t n) {
    DrawTileRunT<W, V>(t, c, s, o, r, n);
  }
  template <int V> static void Clipped(uint32_t t, int32_t o, uint32_t s, uint32_t w, uint32_t r, int32_t n) {
    DrawClippedTileT<W, IL, V>(t, o, s, w, r, n);
  }
  template <int V>
  static void Mosaic(uint32_t t, int32_t o, uint32_t r, uint32_t p, int32_t f, int32_t w, int32_t n, int32_t k) {
    DrawMosaicPixelT<W, IL, V>(t, o, r, p, f, w, n, k);
  }
  template <int V> static void Backdrop(int32_t o, uint32_t l, uint32_t r) { DrawBackdropT<W, V>(o, l, r); }
  // The table lists these as BG2 plain, BG2 mosaic, BG1 plain, BG1 mosaic, so each mosaic row
  // follows its plain one, as 14 follows 13.
  template <bool BG2, bool Mos> struct M7 {
    template <int V> static void Draw(uint32_t l, uint32_t r, int32_t d) { DrawMode7T<W, BG2, Mos, V>(l, r, d); }
  };
};

// Row numbers are written out as literals in QvlSelectDrawFunctions, so inserting or moving a row
// means renumbering there. Columns are indexed by the variant constants, whose values must match
// the order in QVL_ROW.
const RendererCell RendererTable[RENDERER_ROWS * COLOUR_MATH_VARIANTS] = {
    // Hires pairs: rows 0-10.
    QVL_ROW(TileKinds<H, true>::Mosaic),
    QVL_ROW(TileKinds<H, true>::Clipped),
    QVL_ROW(TileKinds<H, true>::Tile),
    QVL_ROW(TileKinds<H, false>::M7<true, false>::Draw),
    QVL_ROW(TileKinds<H, false>::M7<true, true>::Draw),
    QVL_ROW(TileKinds<H, false>::M7<false, false>::Draw),
    QVL_ROW(TileKinds<H, false>::M7<false, true>::Draw),
    QVL_ROW(TileKinds<H, false>::Backdrop),
    QVL_ROW(TileKinds<H, false>::Mosaic),
    QVL_ROW(TileKinds<H, false>::Clipped),
    QVL_ROW(TileKinds<H, false>::Tile),
    // One pixel: rows 11-18.
    QVL_ROW(TileKinds<P1, false>::M7<true, false>::Draw),
    QVL_ROW(TileKinds<P1, false>::M7<true, true>::Draw),
    QVL_ROW(TileKinds<P1, false>::M7<false, false>::Draw),
    QVL_ROW(TileKinds<P1, false>::M7<false, true>::Draw),
    QVL_ROW(TileKinds<P1, false>::Backdrop),
    QVL_ROW(TileKinds<P1, false>::Mosaic),
    QVL_ROW(TileKinds<P1, false>::Clipped),
    QVL_ROW(TileKinds<P1, false>::Tile),
    // Two pixels: rows 19-29.
    QVL_ROW(TileKinds<P2, true>::Mosaic),
    QVL_ROW(TileKinds<P2, true>::Clipped),
    QVL_ROW(TileKinds<P2, true>::Tile),
    QVL_ROW(TileKinds<P2, false>::M7<true, false>::Draw),
    QVL_ROW(TileKinds<P2, false>::M7<true, true>::Draw),
    QVL_ROW(TileKinds<P2, false>::M7<false, false>::Draw),
    QVL_ROW(TileKinds<P2, false>::M7<false, true>::Draw),
    QVL_ROW(TileKinds<P2, false>::Backdrop),
    QVL_ROW(TileKinds<P2, false>::Mosaic),
    QVL_ROW(TileKinds<P2, false>::Clipped),
    QVL_ROW(TileKinds<P2, false>::Tile),
    // Tile runs (sprite rows), one per pixel writer: rows 30-32.
    QVL_ROW(TileKinds<H, false>::Run),
    QVL_ROW(TileKinds<P1, false>::Run),
    QVL_ROW(TileKinds<P2, false>::Run),
};
#undef QVL_ROW

namespace {
inline const RendererCell &Cell(int row, int column) { return RendererTable[row * COLOUR_MATH_VARIANTS + column]; }
}  // namespace

// Bit 7 of the argument chooses subtraction and bit 6 halving; bit 1 of $2130 matters only when
// halving. For example 0xC0 with that bit set gives SubHalf, and 0x40 with it clear gives
// AddHalfFixed at any brightness.
int QvlColourMathColumn(uint8_t r2131) {
  if (!EmulatorSettings.Transparency) return NoMath;
  const bool subAddend = (Memory.RegisterSpace[0x2130] & 2) != 0;
  const bool half = (r2131 & 0x40) != 0;
  // Below full brightness, Add and AddHalf give way to variants that look their sums up in
  // BrightnessClampTable; subtraction has no such form.
  const bool full = PpuInternalState.FrameBrightness == 15;
  if (r2131 & 0x80) {
    if (!half) return Sub;
    return subAddend ? SubHalf : SubHalfFixed;
  }
  if (!half) return full ? Add : AddBrightness;
  if (!subAddend) return AddHalfFixed;
  return full ? AddHalf : AddHalfBrightness;
}

namespace {
// The colour-math column of the band's first slots.
int SelectColumn() { return QvlColourMathColumn(Memory.RegisterSpace[0x2131]); }
}  // namespace

void QvlSelectDrawFunctions(uint32_t bgMode, uint32_t sub, uint32_t forSprites) {
  const SPpuState &p = PpuState;
  // A mosaic size below 2 changes no pixel, so the plain Mode 7 rows serve.
  const bool m1 = p.BGMosaic[0] && p.Mosaic >= 2;
  const bool m2 = p.BGMosaic[1] && p.Mosaic >= 2;
  // Sprites pass the byte offset of an exact tile row, the interlaced row step already taken when
  // the lists were built; interlaced addressing would double that offset.
  const bool il = PpuInternalState.Interlace && !forSprites;
  int bg1, bg2, backdrop, mosaic, clipped, tile, run;
  uint32_t tileLines = 8;
  if (!PpuInternalState.DoubleWidth) {
    run = 31;
    bg1 = m1 ? 14 : 13;
    bg2 = m2 ? 12 : 11;
    backdrop = 15;
    mosaic = 16;
    clipped = 17;
    tile = 18;
  } else if (sub == 0 && (bgMode == 5 || bgMode == 6 || PpuInternalState.PseudoHires)) {
    // The pair writer mixes the layer with pixels read from the sub-screen buffer, so it serves
    // the main screen alone; a nonzero sub takes the two-pixel rows below.
    run = 30;
    bg1 = m1 ? 6 : 5;
    bg2 = m2 ? 4 : 3;
    backdrop = 7;
    if (il) {
      mosaic = 0, clipped = 1, tile = 2;
      // Interlaced addressing advances two tile rows per line, so a tile's eight rows fill four
      // lines.
      tileLines = 4;
    } else {
      mosaic = 8, clipped = 9, tile = 10;
    }
  } else {
    run = 32;
    bg1 = m1 ? 25 : 24;
    bg2 = m2 ? 23 : 22;
    backdrop = 26;
    if (il) {
      mosaic = 19, clipped = 20, tile = 21;
      tileLines = 4;
    } else {
      mosaic = 27, clipped = 28, tile = 29;
    }
  }
  const int c = SelectColumn();
  SDrawFunctions &f = DrawFunctions;
  f.DrawBackdropMath = Cell(backdrop, c).Backdrop;
  f.DrawBackdrop = Cell(backdrop, NoMath).Backdrop;
  f.DrawTileMath = Cell(tile, c).Tile;
  f.DrawTile = Cell(tile, NoMath).Tile;
  f.DrawTileRunMath = Cell(run, c).TileRun;
  f.DrawTileRun = Cell(run, NoMath).TileRun;
  f.DrawClippedTileMath = Cell(clipped, c).ClippedTile;
  f.DrawClippedTile = Cell(clipped, NoMath).ClippedTile;
  f.DrawMosaicPixelMath = Cell(mosaic, c).MosaicPixel;
  f.DrawMosaicPixel = Cell(mosaic, NoMath).MosaicPixel;
  f.DrawMode7BG1Math = Cell(bg1, c).Mode7;
  f.DrawMode7BG1 = Cell(bg1, NoMath).Mode7;
  f.DrawMode7BG2Math = Cell(bg2, c).Mode7;
  f.DrawMode7BG2 = Cell(bg2, NoMath).Mode7;
  // With clip sets that vary by line the variant can vary too, so all nine are laid out to be
  // swapped in per run. Otherwise these arrays keep older pointers and must not be read.
  if (GraphicsState.PerLineClips)
    for (int k = 0; k < COLOUR_MATH_VARIANTS; k++) {
      f.TileByColumn[k] = Cell(tile, k).Tile;
      f.TileRunByColumn[k] = Cell(run, k).TileRun;
      f.ClippedTileByColumn[k] = Cell(clipped, k).ClippedTile;
      f.BackdropByColumn[k] = Cell(backdrop, k).Backdrop;
    }
  GraphicsState.TileLinesOnScreen = tileLines;
}
