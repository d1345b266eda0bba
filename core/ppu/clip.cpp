// Window clipping: the window registers become per-layer span lists of the
// main and the sub screen, with a colour-shown and a colour-math flag each.
#include <algorithm>
#include "mem/memmap.h"
#include "ppu/ppu.h"
#include "ppu/render.h"
#include "settings.h"

namespace {

// Cuts the 256 columns into regions at the window edges, so that each window, and then each
// layer's combination of windows, is a bitmask with one bit per region. QvlComputeClipWindows must
// build the regions first, because WindowMask and LayerMask only read them. It then walks them
// left to right for each layer, and AddSpan joins equal neighbours. The results replace the lists
// in PpuInternalState's MainClip and SubClip.
struct Regions {
  // Ascending and distinct, from 0 to 256: region k runs from points[k] up to, not including,
  // points[k + 1].
  uint32_t points[6];
  int count;  // points; regions = count - 1
  uint8_t window1, window2;  // region masks
};

// Region mask of a window spanning [left, right] on the given points.
uint8_t WindowMask(const Regions &r, uint32_t left, uint32_t right) {
  if (left > right) return 0;
  uint8_t m = 0;
  // Testing a region's left point is enough, since the window's own edges are points. A window
  // 50-99 alone gives points 0, 50, 100, 256 and mask 2.
  for (int k = 0; k + 1 < r.count; k++)
    if (r.points[k] >= left && r.points[k] < right + 1) m |= uint8_t(1u << k);
  return m;
}

uint8_t LayerMask(const Regions &r, int l, bool allowed) {
  const SPpuState &p = PpuState;
  if (!allowed) return 0;
  const bool e1 = p.ClipWindow1Enable[l] != 0, e2 = p.ClipWindow2Enable[l] != 0;
  // The complement also sets bits past the last region; the span loops never read those.
  const uint8_t w1 = p.ClipWindow1Inside[l] ? r.window1 : uint8_t(~r.window1);
  const uint8_t w2 = p.ClipWindow2Inside[l] ? r.window2 : uint8_t(~r.window2);
  if (e1 && e2) {
    switch (p.ClipWindowOverlapLogic[l]) {
      case 0: return w1 | w2;
      case 1: return w1 & w2;
      case 2: return w1 ^ w2;
      case 3: return uint8_t(~(w1 ^ w2));
      default: return 0;
    }
  }
  if (e1) return w1;
  if (e2) return w2;
  return 0;
}

void AddSpan(SClipLayer &c, uint32_t left, uint32_t right, uint8_t flags) {
  // A skipped region leaves a gap, so spans on either side of it stay separate.
  if (c.Count && c.Right[c.Count - 1] == left && c.SpanFlags[c.Count - 1] == flags) {
    c.Right[c.Count - 1] = uint16_t(right);
    return;
  }
  c.Left[c.Count] = uint16_t(left);
  c.Right[c.Count] = uint16_t(right);
  c.SpanFlags[c.Count] = flags;
  c.Count++;
}

}  // namespace

void QvlComputeClipWindows() {
  const SPpuState &p = PpuState;
  Regions r;
  uint32_t pts[6];
  int n = 0;
  pts[n++] = 0;
  pts[n++] = 256;
  if (p.Window1Left <= p.Window1Right) {
    pts[n++] = p.Window1Left;
    // The register's right edge is inclusive, the point exclusive: 255 becomes 256, a duplicate
    // removed below.
    pts[n++] = p.Window1Right + 1u;
  }
  if (p.Window2Left <= p.Window2Right) {
    pts[n++] = p.Window2Left;
    pts[n++] = p.Window2Right + 1u;
  }
  // std::unique drops only adjacent duplicates, hence the sort.
  std::sort(pts, pts + n);
  r.count = int(std::unique(pts, pts + n) - pts);
  std::copy(pts, pts + r.count, r.points);
  r.window1 = WindowMask(r, p.Window1Left, p.Window1Right);
  r.window2 = WindowMask(r, p.Window2Left, p.Window2Right);

  const uint8_t *regs = Memory.RegisterSpace;
  const uint8_t mainWin = regs[0x212E], subWin = regs[0x212F], cgwsel = regs[0x2130];
  const bool layerWindows = !EmulatorSettings.DisableGraphicWindows;
  // Passing true keeps the colour window working when DisableGraphicWindows is set.
  const uint8_t m = LayerMask(r, CLIP_COLOUR, true);
  auto regionSet = [&](uint32_t sel) -> uint8_t {
    switch (sel & 3) {
      case 0: return 0;
      case 1: return uint8_t(~m);
      case 2: return m;
      default: return 0xFF;
    }
  };
  // Bits 6-7 select here, bits 4-5 below; regionSet masks off the rest.
  const uint8_t blackRegions = regionSet(cgwsel >> 6);
  const uint8_t noMathRegions = regionSet(cgwsel >> 4);
  const int regions = r.count - 1;
  uint8_t flags[5];
  for (int k = 0; k < regions; k++)
    flags[k] = uint8_t(((blackRegions >> k) & 1 ? 0 : SPAN_COLOUR_SHOWN) |
                       ((noMathRegions >> k) & 1 ? 0 : SPAN_MATH_ALLOWED));

  // The math flag only where the layer takes part in colour math (only the
  // main screen does), so that spans differing in it alone join.
  const uint8_t mathLayers = regs[0x2131];
  SClipSet &mainClip = PpuInternalState.MainClip;
  SClipSet &subClip = PpuInternalState.SubClip;
  for (int l = 0; l < CLIP_LAYERS; l++) {
    SClipLayer &mc = mainClip.Layers[l];
    SClipLayer &sc = subClip.Layers[l];
    mc.Count = sc.Count = 0;
    const uint8_t mask = l == CLIP_COLOUR ? 0 : LayerMask(r, l, layerWindows);
    const bool mainMasked = l != CLIP_COLOUR && ((mainWin >> l) & 1);
    const bool subMasked = l != CLIP_COLOUR && ((subWin >> l) & 1);
    const uint8_t kept = (mathLayers >> l) & 1 ? 0xFF : uint8_t(~SPAN_MATH_ALLOWED);
    for (int k = 0; k < regions; k++) {
      const uint32_t left = r.points[k], right = r.points[k + 1];
      const bool hidden = (mask >> k) & 1;
      if (l == CLIP_COLOUR) {
        AddSpan(mc, left, right, flags[k] & kept);
        AddSpan(sc, left, right, SPAN_COLOUR_SHOWN);
        continue;
      }
      // Tests the flags before kept is applied: a black region with math allowed still gets a
      // span, one with neither flag gets none.
      if (flags[k] != 0 && !(mainMasked && hidden)) AddSpan(mc, left, right, flags[k] & kept);
      if (!(subMasked && hidden)) AddSpan(sc, left, right, SPAN_COLOUR_SHOWN);
    }
  }
}
