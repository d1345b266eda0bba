// Band renderer: composes one screen of the current band layer by layer.
// Hidden surfaces are resolved by a depth byte per pixel, not by order.
#include "mem/memmap.h"
#include "ppu/ppu.h"
#include "ppu/render.h"
#include "settings.h"

namespace {

enum Drawer { Plain, Offset, None };

struct LayerSpec {
  uint8_t bg;
  uint8_t bpp;  // 2, 4 or 8
  uint8_t drawer;
  uint8_t high, low;  // depths above the screen's base
  uint8_t palette;
};

// Drawing order and depths per BG mode (Mode 7 is drawn apart).
const LayerSpec LayerTable[7][4] = {
    {{0, 2, Plain, 15, 11, 0}, {1, 2, Plain, 14, 10, 32}, {2, 2, Plain, 7, 3, 64}, {3, 2, Plain, 6, 2, 96}},
    {{0, 4, Plain, 15, 11, 0}, {1, 4, Plain, 14, 10, 0}, {2, 2, Plain, 7, 3, 0}, {0, 0, None, 0, 0, 0}},
    {{0, 4, Offset, 15, 7, 0}, {1, 4, Offset, 11, 3, 0}, {0, 0, None, 0, 0, 0}, {0, 0, None, 0, 0, 0}},
    {{0, 8, Plain, 15, 7, 0}, {1, 4, Plain, 11, 3, 0}, {0, 0, None, 0, 0, 0}, {0, 0, None, 0, 0, 0}},
    {{0, 8, Offset, 15, 7, 0}, {1, 2, Offset, 11, 3, 0}, {0, 0, None, 0, 0, 0}, {0, 0, None, 0, 0, 0}},
    {{0, 4, Plain, 15, 7, 0}, {1, 2, Plain, 11, 3, 0}, {0, 0, None, 0, 0, 0}, {0, 0, None, 0, 0, 0}},
    {{0, 4, Offset, 15, 7, 0}, {0, 0, None, 0, 0, 0}, {0, 0, None, 0, 0, 0}, {0, 0, None, 0, 0, 0}},
};

inline uint32_t TileSizeOf(int bg) { return PpuState.BG[bg].BGSize ? 16 : 8; }

// Mode 7 layers and the backdrop walk the spans of their clip layer themselves.
template <class Fn>
void ForEachSpan(const SClipLayer &clip, bool mathOn, Fn draw) {
  for (int i = 0; i < clip.Count; i++) {
    GraphicsState.ClipToBlack = (clip.SpanFlags[i] & SPAN_COLOUR_SHOWN) ? 0 : 1;
    draw(clip.Left[i], clip.Right[i], mathOn && (clip.SpanFlags[i] & SPAN_MATH_ALLOWED));
  }
}

}  // namespace

void QvlRenderScreen(int sub) {
  SGraphicsState &g = GraphicsState;
  SPpuInternalState &ip = PpuInternalState;
  const uint8_t *regs = Memory.RegisterSpace;
  const uint8_t mode = PpuState.BGMode & 7;
  const uint8_t r2131 = regs[0x2131];
  uint32_t layers;
  int32_t depthBase;
  if (!sub) {
    g.TargetColour = g.MainColourBuffer;
    if (g.InterlaceOutput && (regs[0x213F] & 0x80)) g.TargetColour += g.FrameStridePixels;
    g.TargetDepth = g.MainDepthBuffer;
    g.CurrentClip = &ip.MainClip;
    g.ClipScreen = 0;
    layers = regs[0x212C] & ~EmulatorSettings.HiddenLayers;
    depthBase = 32;
  } else {
    g.TargetColour = g.SubColourBuffer;
    g.TargetDepth = g.SubDepthBuffer;
    g.CurrentClip = &ip.SubClip;
    g.ClipScreen = 1;
    layers = regs[0x212D] & ~EmulatorSettings.HiddenLayers;
    depthBase = (regs[0x2130] & 2) ? 32 : 0;
  }
  SLayerDrawContext &c = LayerDrawContext;
  const SClipSet &clip = *g.CurrentClip;

  // The backdrop's spans without colour math first, over the band's depths
  // (all 0 between bands): a fill that leaves depth 1, which every layer's
  // pixel beats, so the layers then draw over it as over nothing. The spans
  // with colour math cost a pixel each: they come last, only where no layer
  // has drawn.
  auto drawBackdrop = [&](bool first) {
    const SDrawFunctions &f = DrawFunctions;
    const bool backdropMath = !sub && (r2131 & 0x20);
    if (!g.PerLineClips) {
      const int32_t offset = int32_t(g.StartLine * g.LineStride);
      ForEachSpan(clip.Layers[CLIP_COLOUR], backdropMath, [&](uint32_t l, uint32_t r, bool math) {
        // The plain variant (also in place of colour math switched off) is the fill.
        const QvlDrawBackdropFn draw = math ? f.DrawBackdropMath : f.DrawBackdrop;
        if ((draw == f.DrawBackdrop) == first) draw(offset, l, r);
      });
      return;
    }
    // Clip sets by line: the lines of one window run at a time.
    ForEachWindowRun([&](const SLineWindows &run) {
      const int32_t offset = int32_t(g.StartLine * g.LineStride);
      const QvlDrawBackdropFn drawMath = f.BackdropByColumn[run.MathColumn];
      ForEachSpan(run.Clip[sub ? 1 : 0].Layers[CLIP_COLOUR], backdropMath, [&](uint32_t l, uint32_t r, bool math) {
        const QvlDrawBackdropFn draw = math ? drawMath : f.DrawBackdrop;
        if ((draw == f.DrawBackdrop) == first) draw(offset, l, r);
      });
    });
  };
  QvlSelectDrawFunctions(mode, sub, 0);
  drawBackdrop(true);

  if (layers & 0x10) {
    c.ColourMathOn = sub ? 0 : (r2131 >> 4) & 1;
    c.NameBase = PpuState.OBJNameBase;
    c.NameSelect = PpuState.OBJNameSelect;
    c.StartPalette = 128;
    QvlSelectTileConverter(4, 0, sub, 0);
    QvlSelectDrawFunctions(mode, sub, 1);
    QvlDrawSprites(uint32_t(depthBase + 4));
  }
  c.NameSelect = 0;
  QvlSelectDrawFunctions(mode, sub, 0);

  if (mode != 7) {
    const bool hires = mode == 5 || mode == 6;
    for (const LayerSpec &l : LayerTable[mode]) {
      if (l.drawer == None) break;
      if (!(layers & (1u << l.bg))) continue;
      c.StartPalette = l.palette;
      c.ColourMathOn = sub ? 0 : (r2131 >> l.bg) & 1;
      c.TileWidth = hires ? 8 : TileSizeOf(l.bg);
      c.TileHeight = TileSizeOf(l.bg);
      c.OffsetTileWidth = hires ? 8 : TileSizeOf(2);
      c.OffsetTileHeight = TileSizeOf(2);
      const uint8_t mosaicFlag = PpuState.BGMosaic[l.bg];
      QvlSelectTileConverter(l.bpp, hires ? 1 : 0, sub, mosaicFlag);
      uint32_t high = depthBase + l.high;
      if (mode == 1 && l.bg == 2 && PpuState.BG3Priority) high = depthBase + 17;
      const uint32_t low = depthBase + l.low;
      const bool mosaic = mosaicFlag && (hires || PpuState.Mosaic >= 2);
      if (l.drawer == Offset) {
        const uint32_t rowStep = mode == 4 ? 0 : 8;
        if (mosaic)
          QvlDrawOffsetBackgroundMosaic(l.bg, high, low, rowStep);
        else
          QvlDrawOffsetBackground(l.bg, high, low, rowStep);
      } else if (mosaic) {
        QvlDrawBackgroundMosaic(l.bg, high, low);
      } else {
        QvlDrawBackground(l.bg, high, low);
      }
    }
  } else {
    const SDrawFunctions &f = DrawFunctions;
    if (layers & 1) {
      ForEachSpan(clip.Layers[CLIP_BG1], !sub && (r2131 & 1), [&](uint32_t l, uint32_t r, bool math) {
        (math ? f.DrawMode7BG1Math : f.DrawMode7BG1)(l, r, depthBase);
      });
    }
    if ((regs[0x2133] & 0x40) && (layers & 2)) {
      ForEachSpan(clip.Layers[CLIP_BG2], !sub && (r2131 & 2), [&](uint32_t l, uint32_t r, bool math) {
        (math ? f.DrawMode7BG2Math : f.DrawMode7BG2)(l, r, depthBase);
      });
    }
  }
  drawBackdrop(false);
}
