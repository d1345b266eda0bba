// The per-scanline event machine: HDMA, line recording, the work-RAM refresh
// pause and the end of line (frame start/end, NMI, joypads, sound catch-up).
#include "cpu/timing.h"

#include "apu/apu.h"
#include "chips/chips.h"
#include "input/controls.h"
#include "cpu/cpu.h"
#include "cpu/dma.h"
#include "frontend.h"
#include "mem/memmap.h"
#include "ppu/ppu.h"
#include "settings.h"

// Drives each scanline through a ring of events: end of line, HDMA set-up, render, work-RAM
// refresh, H-blank start, HDMA, then end of line again. QvlProcessTimingEvent handles the event in
// CpuState.WhichEvent and schedules its successor at a position counted in cycles from the line's
// start. EndLine moves the running clocks back by one line length and advances V_Counter, whose
// value then decides the frame work.
STimingState TimingState;
uint32_t QvlClocksBeforeLine;

static inline void Schedule(uint8_t event, int32_t position) {
  CpuState.WhichEvent = event;
  CpuState.NextEvent = position;
}

static void StartVBlank() {
  uint8_t *regs = Memory.RegisterSpace;
  QvlEndFrameRefresh();
  QvlPaceFrame();
  CpuState.Flags |= FRAME_DONE_FLAG;
  PpuState.HDMA = 0;
  PpuInternalState.FrameBrightness = PpuState.Brightness;
  PpuState.ForcedBlanking = (regs[0x2100] >> 7) & 1;
  if (!PpuState.ForcedBlanking) {
    PpuState.OAMAddr = PpuState.SavedOAMAddr;
    // Two OAM address units make one sprite: with rotation on, address 0x10 makes sprite 8 the
    // first.
    uint8_t first = PpuState.OAMPriorityRotation ? uint8_t((PpuState.OAMAddr >> 1) & 0x7F) : 0;
    if ((PpuState.OAMFlip & 1) || PpuState.FirstSprite != first) {
      PpuState.FirstSprite = first;
      PpuInternalState.ObjListsDirty = 1;
    }
    PpuState.OAMFlip = 0;
  }
  regs[0x4210] = 0x80 | CpuVersion;
  if (regs[0x4200] & 0x80) {
    CpuState.NMIPending = 1;
    // A position in the line just begun: EndLine has already rebased the clocks when it calls
    // this.
    TimingState.NMITriggerPos = 12;
  }
}

static void EndLine() {
  STimingState &t = TimingState;
  uint8_t *regs = Memory.RegisterSpace;

  if (EmulatorSettings.HasSuperFX) {
    if (!SuperFXInfo.bRanThisLine) SuperFXRun();
    SuperFXInfo.bRanThisLine = 0;
  }

  QvlEndAPULine();

  // Kept within reach of the wrapping cycle count.
  if (t.MulDivKind) QvlMulDivCatchUp();
  if (t.IRQDmaHold) t.IRQDmaHoldStart -= t.H_Max;
  // Uses the length of the line that ended, so it must come before H_Max is chosen below. With
  // 1364 clocks, cycle 1370 becomes cycle 6 of the next line.
  CpuState.Cycles -= t.H_Max;
  QvlClocksBeforeLine += uint32_t(t.H_Max);
  // 0xFFFF here and 0x0FFFFFFF below mean that nothing is set; subtracting from them would turn
  // them into real positions.
  if (t.NMITriggerPos != 0xFFFF) t.NMITriggerPos -= t.H_Max;
  if (t.NextIRQTimer != 0x0FFFFFFF) t.NextIRQTimer -= t.H_Max;
  QvlSetAPUReferenceTime(CpuState.Cycles);

  if (EmulatorSettings.HasSA1) SA1EndLine(3 * t.H_Max);

  CpuState.V_Counter++;
  if (CpuState.V_Counter >= t.V_Max) {
    CpuState.V_Counter = 0;
    // Reads the field bit before the toggle below, so the extra interlace line (262 becomes 263)
    // goes to the frame that starts with the bit clear.
    t.V_Max = (PpuInternalState.Interlace && (regs[0x213F] & 0x80)) ? t.V_Max_Master + 1 : t.V_Max_Master;
    regs[0x213F] ^= 0x80;
    PpuState.FrameRangeTimeFlags = 0;
    regs[0x4210] = CpuVersion;
    PpuState.HVBeamCounterLatched = 0;
    CpuExecState.FrameCount++;
    // A timer line that neither the last frame nor this one had may come in the next.
    if (t.NextIRQTimer == 0x0FFFFFFF && PpuState.VTimerEnabled) QvlComputeTimerIrqCycles(0);
  }

  bool shortLine = CpuState.V_Counter == 240 && !PpuInternalState.Interlace && (regs[0x213F] & 0x80);
  if (shortLine) {
    // The refresh position stays as it was on the short line; QvlDmaClockWait allows for this by
    // comparing H_Max with H_Max_Master.
    t.H_Max = t.H_Max_Master - 4;
  } else {
    t.H_Max = t.H_Max_Master;
    t.WRAMRefreshPos = (t.WRAMRefreshPos == 534) ? 538 : 534;
  }

  if (CpuState.V_Counter == PpuState.ScreenHeight + 1) StartVBlank();

  if (CpuState.V_Counter == PpuState.ScreenHeight + 3 && (regs[0x4200] & 1)) QvlDoAutoJoypad();

  if (CpuState.V_Counter == 1) QvlBeginFrameRefresh();
}

void QvlProcessTimingEvent() {
  STimingState &t = TimingState;
  QvlIdleEventCount++;
  switch (CpuState.WhichEvent) {
    case EVENT_HBLANK_START:
      Schedule(EVENT_HDMA, t.HDMAStart);
      break;
    case EVENT_HDMA:
      // The successor is set before the transfer, so an event that falls due while HDMA spends
      // clocks is the end of line and not HDMA again.
      Schedule(EVENT_END_LINE, t.H_Max);
      if (PpuState.HDMA && CpuState.V_Counter <= PpuState.ScreenHeight) PpuState.HDMA = QvlDoHDMA(PpuState.HDMA);
      break;
    case EVENT_END_LINE:
      EndLine();
      Schedule(EVENT_HDMA_INIT, t.HDMAInit);
      break;
    case EVENT_HDMA_INIT:
      Schedule(EVENT_RENDER, t.RenderPos);
      if (CpuState.V_Counter == 0) QvlStartHDMA();
      break;
    case EVENT_RENDER:
      if (CpuState.V_Counter > 0 && CpuState.V_Counter <= PpuState.ScreenHeight)
        QvlStartRenderLine((CpuState.V_Counter - 1) & 0xFF);
      Schedule(EVENT_WRAM_REFRESH, t.WRAMRefreshPos);
      break;
    case EVENT_WRAM_REFRESH:
      Schedule(EVENT_HBLANK_START, t.HBlankStart);
      CpuState.Cycles += 40;
      break;
    default:  // never scheduled; the snapshot reader refuses such values
      break;
  }
}

void QvlInitTimingConstants(bool pal) {
  STimingState &t = TimingState;
  t.H_Max_Master = t.H_Max = 1364;
  t.V_Max_Master = t.V_Max = pal ? 312 : 262;
  t.HBlankStart = 1096;
  t.HBlankEnd = 4;
  t.HDMAInit = 20;
  t.HDMAStart = 1106;
  t.DMACPUSync = 18;
  t.NMIDMADelay = 24;
  t.IRQTriggerCycles = 14;
  t.RenderPos = 512;
  t.APUSpeedup = 0;
  QvlSetAPUSpeedupHack(0);
}
