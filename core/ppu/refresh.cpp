// Frame refresh driver: frame buffers, per-line records, band flushes,
// interlaced output and the end-of-frame order.
#include <cstdio>
#include <cstring>
#include <new>
#include "ppu/ppu.h"
#include "ppu/render.h"
#include "cpu/cpu.h"
#include "frontend.h"
#include "mem/memmap.h"
#include "settings.h"

SGraphicsState GraphicsState = [] {
  SGraphicsState g{};
  g.FrameStrideBytes = 1024;
  g.FrameStridePixels = 512;
  g.FramePixelCount = 512 * 478;
  g.LineStride = 512;
  return g;
}();

SBgLine BgLines[PPU_LINE_RECORDS];
SMode7Line Mode7Lines[PPU_LINE_RECORDS];
const SLineColours *LineColours[PPU_LINE_RECORDS];
const SLineWindows *LineWindows[PPU_LINE_RECORDS];

namespace {

// Runs of lines with their colours, from RenderFromLine on; at most one a
// line, so a band never holds more than PPU_LINE_RECORDS of them.
SLineColours ColourRuns[PPU_LINE_RECORDS];
uint32_t ColourRunCount;
uint32_t FrozenRuns;      // runs before this one have their own palettes
uint32_t ColourSealedTo;  // first line not in a run
uint16_t PaletteCopies[PPU_LINE_RECORDS][256];

// Runs of lines with their clip sets, from RenderFromLine on, as the colour
// runs are kept.
SLineWindows WindowRuns[PPU_LINE_RECORDS];
uint32_t WindowRunCount;
uint32_t WindowsSealedTo;  // first line not in a run
// Some run of the band lets colour math through its colour window.
bool RunsAllowMath;
// The math layers of all runs of the band.
uint8_t RunsMathLayers;

void CurrentWindows(SLineWindows &w) {
  if (PpuState.RecomputeClipWindows) {
    QvlComputeClipWindows();
    PpuState.RecomputeClipWindows = 0;
  }
  w.Clip[0] = PpuInternalState.MainClip;
  w.Clip[1] = PpuInternalState.SubClip;
  w.ColourWindows = Memory.RegisterSpace[0x2130];
  w.MathControl = Memory.RegisterSpace[0x2131];
}

uint32_t FixedColourOf(const uint8_t *row) {
  const uint32_t g = row[PpuState.FixedColourGreen & 0x1F];
  return (uint32_t(row[PpuState.FixedColourRed & 0x1F]) << 11) | (g << 6) | row[PpuState.FixedColourBlue & 0x1F] |
         ((g & 0x10) << 1);
}

void CurrentColours(SLineColours &c) {
  const SPpuInternalState &I = PpuInternalState;
  c.Palette = I.PaletteRgb565;
  c.Direct = DirectColourTable;
  c.Clamp = BrightnessClampTable;
  c.FixedRgb565 = FixedColourOf(I.BrightnessRow);
  c.FrameBrightness = I.FrameBrightness;
}

void ApplyColours(const SLineColours &c) {
  PpuInternalState.PaletteRgb565 = c.Palette;
  DirectColourTable = c.Direct;
  BrightnessClampTable = c.Clamp;
  PpuInternalState.FrameBrightness = c.FrameBrightness;
}

inline bool BuffersReady() {
  return GraphicsState.MainColourBuffer && GraphicsState.SubColourBuffer && GraphicsState.MainDepthBuffer &&
         GraphicsState.SubDepthBuffer && GraphicsState.ColourSubtractTable;
}

inline bool OddField() { return (Memory.RegisterSpace[0x213F] & 0x80) != 0; }

inline bool HiresMode() {
  return PpuState.BGMode == 5 || PpuState.BGMode == 6 || PpuInternalState.PseudoHires;
}

void FreeBuffers() {
  SGraphicsState &G = GraphicsState;
  delete[] G.ColourSubtractTable;
  delete[] G.SubColourBuffer;
  delete[] G.MainDepthBuffer;
  delete[] G.SubDepthBuffer;
  G.ColourSubtractTable = nullptr;
  G.SubColourBuffer = nullptr;
  G.MainDepthBuffer = nullptr;
  G.SubDepthBuffer = nullptr;
}

// The frame latches shared by the frame start and the recomputation after a
// freeze load.
void LatchScreenMode() {
  SPpuInternalState &I = PpuInternalState;
  const uint8_t r2133 = Memory.RegisterSpace[0x2133];
  I.FrameBrightness = PpuState.Brightness;
  I.Interlace = r2133 & 1;
  I.InterlaceObj = r2133 & 2;
  I.PseudoHires = r2133 & 8;
  if (HiresMode()) {
    I.RenderedWidth = 512;
    I.DoubleWidth = 1;
  } else {
    I.RenderedWidth = 256;
    I.DoubleWidth = 0;
  }
}

// The depth buffers are zero between bands: each band clears the rows it drew
// (see ClearBandDepth), so the frame start has nothing to clear.
void ResetRenderLines() {
  PpuState.MosaicStart = 0;
  PpuState.RecomputeClipWindows = 1;
  PpuInternalState.RecordedToLine = PpuInternalState.RenderFromLine = 0;
  QvlResetLineColours();
  QvlResetLineWindows();
}

// Sets the depth of the band's rows back to zero, over the width drawn.
void ClearBandDepth(uint8_t *depth) {
  const SGraphicsState &G = GraphicsState;
  const size_t width = PpuInternalState.RenderedWidth;
  for (uint32_t y = G.StartLine; y <= G.EndLine; y++) memset(depth + size_t(y) * G.LineStride, 0, width);
}

}  // namespace

bool QvlSetupGraphics() {
  SGraphicsState &G = GraphicsState;
  QvlBuildBitplaneTables();
  memset(BlackColourTable, 0, sizeof BlackColourTable);
  PpuInternalState.ObjListsDirty = 1;
  EmulatorSettings.HiddenLayers = 0;
  EmulatorSettings.ForcedBackdropColour = 0;

  QvlUpdateBrightnessTables();
  QvlBuildDirectColourTables();

  FreeBuffers();
  G.MainColourBuffer = nullptr;
  try {
    G.FrameStore.resize(FRAME_STORE_PIXELS, 0);
  } catch (const std::bad_alloc &) {
    QvlShowMessage(MSG_ERROR, 0, "Not enough memory for the frame buffer");
    return false;
  }
  G.MainColourBuffer = G.FrameStore.data() + FRAME_GUARD_LINES * G.FrameStridePixels;

  G.ColourSubtractTable = new (std::nothrow) uint16_t[0x10000]();
  G.SubColourBuffer = new (std::nothrow) uint16_t[G.FramePixelCount]();
  G.MainDepthBuffer = new (std::nothrow) uint8_t[G.FramePixelCount]();
  G.SubDepthBuffer = new (std::nothrow) uint8_t[G.FramePixelCount]();
  if (!BuffersReady()) {
    FreeBuffers();
    QvlShowMessage(MSG_ERROR, 0, "Not enough memory for the screen buffers");
    return false;
  }

  for (uint32_t c = 0; c < 0x10000; c++) {
    int r = int(c >> 11) - 16, g = int((c >> 5) & 0x3F) - 32, b = int(c & 0x1F) - 16;
    G.ColourSubtractTable[c] = uint16_t(((r > 0 ? r : 0) << 11) | ((g > 0 ? g : 0) << 5) | (b > 0 ? b : 0));
  }
  return true;
}

void QvlReleaseGraphics() { FreeBuffers(); }

void QvlBeginFrameRefresh() {
  SPpuInternalState &I = PpuInternalState;
  SGraphicsState &G = GraphicsState;
  enum { LATCH, CONTINUE, COUNT } step;

  if (G.InterlaceOutput == 0) {
    step = I.RenderThisFrame ? LATCH : COUNT;
  } else {
    G.InterlaceOutput--;
    if (!I.RenderThisFrame)
      step = COUNT;
    else if (G.InterlaceOutput && OddField())
      step = CONTINUE;  // the second field goes into the same output frame
    else
      step = LATCH;
  }

  if (step == LATCH) {
    if (!QvlBeginFrameHook()) {
      I.RenderThisFrame = 0;
      return;
    }
    LatchScreenMode();
    if (!I.Interlace) {
      I.RenderedHeight = PpuState.ScreenHeight;
      G.LineStride = G.FrameStridePixels;
      I.DoubleHeight = 0;
    } else {
      G.LineStride = 2 * G.FrameStridePixels;
      G.InterlaceOutput++;
      I.RenderedHeight = 2u * PpuState.ScreenHeight;
      I.DoubleHeight = 1;
    }
    I.FramesDrawnInWindow++;
  }
  if (step != COUNT) ResetRenderLines();

  if (++I.FramesInRateWindow >= uint32_t(Memory.FramesPerSecond > 0 ? Memory.FramesPerSecond : 60)) {
    I.DisplayedFrameRate = I.FramesDrawnInWindow;
    I.FramesInRateWindow = I.FramesDrawnInWindow = 0;
  }
  if (G.InfoMessageFrames && --G.InfoMessageFrames == 0) G.InfoMessage = nullptr;
  I.TotalFrames++;
}

void QvlStartRenderLine(uint32_t line) {
  if (line >= PPU_LINE_RECORDS) return;
  if (PpuInternalState.RenderThisFrame) {
    SBgLine &bl = BgLines[line];
    const unsigned layers = PpuState.BGMode == 7 ? 2 : 4;
    for (unsigned n = 0; n < layers; n++) {
      bl.BG[n].VOffsetPlus1 = uint16_t(PpuState.BG[n].VOffset + 1);
      bl.BG[n].HOffset = PpuState.BG[n].HOffset;
    }
    if (PpuState.BGMode == 7) {
      SMode7Line &m = Mode7Lines[line];
      m.MatrixA = PpuState.MatrixA;
      m.MatrixB = PpuState.MatrixB;
      m.MatrixC = PpuState.MatrixC;
      m.MatrixD = PpuState.MatrixD;
      m.CentreX = PpuState.CentreX;
      m.CentreY = PpuState.CentreY;
      m.M7HOFS = PpuState.M7HOFS;
      m.M7VOFS = PpuState.M7VOFS;
    }
    PpuInternalState.RecordedToLine = line + 1;
  } else {
    if (PpuInternalState.ObjListsDirty) QvlBuildSpriteLists();
    if (line < 239) PpuState.FrameRangeTimeFlags |= GraphicsState.ObjLines[line].RangeTimeFlags;
  }
}

void QvlResetLineColours() {
  ColourRunCount = FrozenRuns = 0;
  ColourSealedTo = PpuInternalState.RecordedToLine;
}

namespace {
// Closes the lines recorded since the last seal (and not drawn yet) into a
// new run, which takes the registers in force for them from fill.
template <class Run>
void SealRun(Run *runs, uint32_t &count, uint32_t &sealedTo, void (*fill)(Run &)) {
  const SPpuInternalState &I = PpuInternalState;
  const uint32_t from = sealedTo > I.RenderFromLine ? sealedTo : I.RenderFromLine;
  if (from >= I.RecordedToLine || count >= PPU_LINE_RECORDS) return;
  Run &run = runs[count++];
  fill(run);
  run.First = uint16_t(from);
  run.End = uint16_t(I.RecordedToLine);
  sealedTo = I.RecordedToLine;
}
}  // namespace

void QvlSealLineColours() { SealRun(ColourRuns, ColourRunCount, ColourSealedTo, CurrentColours); }

void QvlResetLineWindows() {
  WindowRunCount = 0;
  WindowsSealedTo = PpuInternalState.RecordedToLine;
}

void QvlSealLineWindows() { SealRun(WindowRuns, WindowRunCount, WindowsSealedTo, CurrentWindows); }

void QvlFreezeLinePalettes() {
  const uint16_t *source = nullptr;
  const uint16_t *copy = nullptr;
  for (uint32_t k = FrozenRuns; k < ColourRunCount; k++) {
    SLineColours &c = ColourRuns[k];
    if (c.Palette != source) {
      source = c.Palette;
      memcpy(PaletteCopies[k], source, sizeof PaletteCopies[k]);
      copy = PaletteCopies[k];
    }
    c.Palette = copy;
  }
  FrozenRuns = ColourRunCount;
}

namespace {

// Whether the band is drawn with colours line by line: the plain tile,
// sprite and backdrop drawers can take them; a band of another kind is drawn
// run by run, as separate bands. The colour-math variant must be one for the
// band.
bool PerLineColoursDrawable() {
  const SPpuState &p = PpuState;
  const SPpuInternalState &I = PpuInternalState;
  // Line by line costs more per line than a band costs to start: long runs
  // are cheaper as bands.
  if (ColourRunCount * 8 <= I.RecordedToLine - I.RenderFromLine) return false;
  if (I.DoubleWidth || I.Interlace || I.InterlaceObj || HiresMode()) return false;
  if (p.BGMode != 0 && p.BGMode != 1 && p.BGMode != 3) return false;
  if (p.Mosaic >= 2)
    for (unsigned n = 0; n < 4; n++)
      if (p.BGMosaic[n]) return false;
  const bool full = ColourRuns[0].FrameBrightness == 15;
  for (uint32_t k = 1; k < ColourRunCount; k++)
    if ((ColourRuns[k].FrameBrightness == 15) != full) return false;
  return true;
}

// Whether the band is drawn with clip sets line by line: the plain and
// offset-per-tile layers (hires too), sprites and the backdrop can take them;
// a band of another kind is drawn run by run, as separate bands.
bool PerLineWindowsDrawable() {
  const SPpuState &p = PpuState;
  const SPpuInternalState &I = PpuInternalState;
  if (I.Interlace || I.InterlaceObj) return false;
  if (p.BGMode == 7) return false;
  if (p.Mosaic >= 2)
    for (unsigned n = 0; n < 4; n++)
      if (p.BGMosaic[n]) return false;
  return true;
}

void RenderBand(const SLineColours *colours, const SLineWindows *windows);

}  // namespace

void QvlRenderPendingLines() {
  SPpuInternalState &I = PpuInternalState;
  SGraphicsState &G = GraphicsState;

  if (I.RecordedToLine <= I.RenderFromLine) return;
  if (!BuffersReady()) {  // no frame to draw into: drop the lines
    I.RenderFromLine = I.RecordedToLine;
    QvlResetLineColours();
    QvlResetLineWindows();
    return;
  }
  const bool colourRuns = ColourRunCount != 0, windowRuns = WindowRunCount != 0;
  if (!colourRuns && !windowRuns) {
    RenderBand(nullptr, nullptr);
    QvlResetLineColours();
    QvlResetLineWindows();
    return;
  }

  // The last runs: the colours and windows now.
  if (colourRuns) QvlSealLineColours();
  if (windowRuns) QvlSealLineWindows();
  SLineColours live;
  CurrentColours(live);
  const bool colourLines = colourRuns && PerLineColoursDrawable();
  const bool windowLines = windowRuns && PerLineWindowsDrawable();
  if (colourLines)
    for (uint32_t k = 0; k < ColourRunCount; k++)
      for (uint32_t y = ColourRuns[k].First; y < ColourRuns[k].End; y++) LineColours[y] = &ColourRuns[k];
  RunsAllowMath = false;
  RunsMathLayers = 0;
  if (windowRuns)
    for (uint32_t k = 0; k < WindowRunCount; k++) {
      if ((WindowRuns[k].ColourWindows & 0x30) != 0x30) RunsAllowMath = true;
      RunsMathLayers |= WindowRuns[k].MathControl & 0x3F;
      if (windowLines)
        for (uint32_t y = WindowRuns[k].First; y < WindowRuns[k].End; y++) LineWindows[y] = &WindowRuns[k];
    }

  // One band, cut where the colours or the windows change and cannot be
  // drawn line by line. While it is drawn $2131 holds the colour math of the
  // band: that of its window run, or with windows by line every math layer
  // of the runs (each line's spans and variant then decide).
  uint8_t *R = Memory.RegisterSpace;
  const uint8_t liveMath = R[0x2131];
  const uint32_t end = I.RecordedToLine;
  uint32_t c = 0, w = 0;
  G.PerLineColours = colourLines ? 1 : 0;
  G.PerLineClips = windowLines ? 1 : 0;
  for (uint32_t from = I.RenderFromLine; from < end;) {
    uint32_t to = end;
    const SLineColours *colours = nullptr;
    const SLineWindows *windows = nullptr;
    if (colourRuns) {
      while (ColourRuns[c].End <= from) c++;
      colours = &ColourRuns[c];
      if (!colourLines && colours->End < to) to = colours->End;
      ApplyColours(*colours);
    }
    if (windowRuns) {
      while (WindowRuns[w].End <= from) w++;
      windows = &WindowRuns[w];
      if (!windowLines && windows->End < to) to = windows->End;
      if (windowLines) {
        for (uint32_t k = w; k < WindowRunCount && WindowRuns[k].First < to; k++)
          WindowRuns[k].MathColumn = uint8_t(QvlColourMathColumn(WindowRuns[k].MathControl));
        R[0x2131] = RunsMathLayers;
      } else {
        R[0x2131] = windows->MathControl;
      }
    }
    I.RenderFromLine = from;
    I.RecordedToLine = to;
    RenderBand(colours, windows);
    from = to;
  }
  R[0x2131] = liveMath;
  G.PerLineColours = G.PerLineClips = 0;
  I.RenderFromLine = I.RecordedToLine = end;
  if (colourRuns) ApplyColours(live);
  if (windowRuns) PpuState.RecomputeClipWindows = 1;  // the clip sets of the registers now
  QvlResetLineColours();
  QvlResetLineWindows();
}

namespace {

void RenderBand(const SLineColours *colours, const SLineWindows *windows) {
  SPpuInternalState &I = PpuInternalState;
  SGraphicsState &G = GraphicsState;
  const uint8_t *R = Memory.RegisterSpace;

  if (I.ObjListsDirty || I.InterlaceObj) QvlBuildSpriteLists();
  if (G.EndLine < 239) PpuState.FrameRangeTimeFlags |= G.ObjLines[G.EndLine].RangeTimeFlags;
  G.StartLine = I.RenderFromLine;
  G.EndLine = I.RecordedToLine - 1;
  if (PpuState.ScreenHeight && G.EndLine > uint32_t(PpuState.ScreenHeight) - 1)
    G.EndLine = uint32_t(PpuState.ScreenHeight) - 1;
  if (G.StartLine > G.EndLine) {  // nothing visible left in the band
    I.RenderFromLine = I.RecordedToLine;
    return;
  }

  if (PpuState.ForcedBlanking) {
    G.TargetColour = G.MainColourBuffer + G.StartLine * G.LineStride;
    if (G.InterlaceOutput && OddField()) G.TargetColour += G.FrameStridePixels;
    uint16_t *p = G.TargetColour;
    for (uint32_t y = G.StartLine; y <= G.EndLine; y++, p += G.LineStride)
      memset(p, 0, I.RenderedWidth * sizeof(uint16_t));
  } else {
    // A band of one window run draws with that run's clip sets.
    if (windows && !G.PerLineClips) {
      I.MainClip = windows->Clip[0];
      I.SubClip = windows->Clip[1];
      PpuState.RecomputeClipWindows = 0;
    } else if (PpuState.RecomputeClipWindows) {
      QvlComputeClipWindows();
      PpuState.RecomputeClipWindows = 0;
    }

    // The frame turns hires mid-way: widen the lines drawn so far.
    if (!I.DoubleWidth && HiresMode()) {
      for (uint32_t y = 0; y < G.StartLine; y++) {
        uint16_t *line = G.MainColourBuffer + y * G.LineStride;
        for (int x = 255; x >= 0; x--) line[2 * x] = line[2 * x + 1] = line[x];
      }
      I.DoubleWidth = 1;
      I.RenderedWidth = 512;
    }

    // Interlace turned on mid-frame in a hires mode: spread the drawn lines.
    if (!I.DoubleHeight && I.Interlace && (PpuState.BGMode == 5 || PpuState.BGMode == 6)) {
      I.RenderedHeight = 2u * PpuState.ScreenHeight;
      I.DoubleHeight = 1;
      G.LineStride = 2 * G.FrameStridePixels;
      G.InterlaceOutput = 2;
      for (int32_t i = int32_t(G.StartLine) - 2; i >= 0; i--) {
        memmove(G.MainColourBuffer + (uint32_t(i) + 1) * G.LineStride,
                G.MainColourBuffer + uint32_t(i) * G.FrameStridePixels, 2 * G.LineStride);
      }
    }

    // Colour math anywhere in the band: over several window runs, in any of
    // them (a line whose colour window keeps math out has no span that takes it).
    const bool regionsAllowMath = !windows            ? (R[0x2130] & 0x30) != 0x30
                                  : G.PerLineClips ? RunsAllowMath
                                                   : (windows->ColourWindows & 0x30) != 0x30;
    const bool mathOn = regionsAllowMath && (R[0x2131] & 0x3F) != 0;
    if (mathOn) G.FixedColourRgb565 = colours ? colours->FixedRgb565 : FixedColourOf(I.BrightnessRow);
    const bool sub = PpuState.BGMode == 5 || PpuState.BGMode == 6 || I.PseudoHires ||
                     (mathOn && (R[0x2130] & 0x02) && (R[0x212D] & 0x1F));
    if (sub) QvlRenderScreen(1);
    QvlRenderScreen(0);
    ClearBandDepth(G.MainDepthBuffer);
    if (sub) ClearBandDepth(G.SubDepthBuffer);
  }
  // The band's own overflow flags count now: a $213E read after the last
  // band of the frame (in V-blank) must see them.
  if (G.EndLine < 239) PpuState.FrameRangeTimeFlags |= G.ObjLines[G.EndLine].RangeTimeFlags;
  I.RenderFromLine = I.RecordedToLine;
}

}  // namespace

void QvlEndFrameRefresh() {
  SPpuInternalState &I = PpuInternalState;
  SGraphicsState &G = GraphicsState;

  if (!I.RenderThisFrame) {
    QvlControlsEndOfFrame();
  } else {
    if (I.RenderFromLine != I.RecordedToLine) QvlRenderPendingLines();
    if (G.InterlaceOutput && !OddField()) {
      QvlControlsEndOfFrame();
      QvlInterlaceFieldHook(I.RenderedWidth, I.RenderedHeight);
    } else {
      I.PaletteDirty = 0;
      QvlControlsEndOfFrame();
      if (BuffersReady()) {
        if (EmulatorSettings.TakeScreenshot) {
          QvlSaveScreenshot(I.RenderedWidth, I.RenderedHeight);
          EmulatorSettings.TakeScreenshot = false;
        }
        if (EmulatorSettings.MessagesInImage)
          QvlDrawInfoLines(G.MainColourBuffer, G.FrameStridePixels, I.RenderedWidth, I.RenderedHeight, 1);
        QvlPresentFrame(I.RenderedWidth, I.RenderedHeight);
      }
    }
  }

  QvlApplyCheats();
  // The line event raises the V-blank NMI right after this when it is enabled.
  if (Memory.RegisterSpace[0x4200] & 0x80) PpuTraceCounters.Nmis++;

  // Battery-RAM auto-save: a countdown from the first write; a failed save
  // keeps the data marked as written so that it is tried again.
  if (CpuState.SramWritten) {
    if (CpuState.SramSaveCountdown == 0) {
      int32_t frames = EmulatorSettings.AutoSaveDelay * Memory.FramesPerSecond;
      CpuState.SramSaveCountdown = frames > 0 ? frames : 0;
      if (frames <= 0) CpuState.SramWritten = 0;
    } else if (--CpuState.SramSaveCountdown == 0) {
      if (QvlAutoSaveSram())
        CpuState.SramWritten = 0;
      else
        QvlShowMessage(MSG_ERROR, 0, "Failed to save battery RAM; trying again later");
    }
  }
}

void QvlRecomputeScreenMode() {
  SPpuInternalState &I = PpuInternalState;
  SGraphicsState &G = GraphicsState;
  LatchScreenMode();
  if (I.Interlace) {
    I.DoubleHeight = 1;
    I.RenderedHeight = 2u * PpuState.ScreenHeight;
    G.LineStride = 2 * G.FrameStridePixels;
    G.InterlaceOutput = 1;
  } else {
    I.DoubleHeight = 0;
    I.RenderedHeight = PpuState.ScreenHeight;
    G.LineStride = G.FrameStridePixels;
    G.InterlaceOutput = 0;
  }
}

void QvlRedisplayIfPaused() {
  if (EmulatorSettings.Paused && BuffersReady())
    QvlPresentFrame(PpuInternalState.RenderedWidth, PpuInternalState.RenderedHeight);
}

void QvlSetInfoMessage(const char *text) {
  SGraphicsState &G = GraphicsState;
  if (!EmulatorSettings.MessageDisplayTime) return;
  // Keep a copy: callers pass shared buffers that are rewritten later.
  snprintf(G.InfoMessageText, sizeof G.InfoMessageText, "%s", text ? text : "");
  G.InfoMessage = G.InfoMessageText;
  G.InfoMessageFrames = EmulatorSettings.MessageDisplayTime;
  QvlRedisplayIfPaused();
}
