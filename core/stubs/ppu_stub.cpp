// Stand-in for the picture processor and the CPU I/O registers: the least the
// bus, the frame loop and the line events need until the real units land.
// Registers are kept in the register-space image; $4200 (NMI, timer and
// joypad enables), the timer counts $4207-$420A, the flags $4210/$4211, the
// status $4212, DMA/HDMA starts $420B/$420C, the speed switch $420D and the
// work-RAM port $2180-$2183 act.
#include <cstring>

#include "cpu.h"
#include "dma.h"
#include "frontend.h"
#include "memmap.h"
#include "ppu.h"
#include "timing.h"

// Holds the picture and timer state and answers register reads and writes without drawing a pixel.
// Writes normally end in the Memory.RegisterSpace image; those that change the timer enables or
// positions also call QvlComputeTimerIrqCycles, which turns the beam position into
// TimingState.NextIRQTimer. The frame functions only move line counters: a frame begins at zero,
// each started line raises RecordedToLine, and rendering moves RenderFromLine up to it.
SPpuState PpuState;
SPpuInternalState PpuInternalState;

// Each size is the tile count below times 64 bytes, one per pixel: 4096 * 64 = 0x40000 and 1024 *
// 64 = 0x10000. The two tables must stay in step.
const uint32_t TileCacheBytes[7] = {0x40000, 0x20000, 0x10000, 0x40000, 0x40000, 0x20000, 0x20000};
const uint32_t TileCacheTiles[7] = {4096, 2048, 1024, 4096, 4096, 2048, 2048};

void QvlSoftResetPPUState() {
  // The cache pointers are carried over the memset below, which would otherwise null them and lose
  // the buffers. The buffers' contents are not touched.
  uint8_t *caches[7], *states[7];
  memcpy(caches, PpuInternalState.TileCaches, sizeof caches);
  memcpy(states, PpuInternalState.TileCacheStates, sizeof states);
  memset(&PpuState, 0, sizeof PpuState);
  PpuState.VMA.Increment = 1;
  PpuState.ScreenHeight = SNES_HEIGHT;
  PpuState.GunVLatch = 1000;
  PpuState.ForcedBlanking = 1;
  memset(&PpuInternalState, 0, sizeof PpuInternalState);
  memcpy(PpuInternalState.TileCaches, caches, sizeof caches);
  memcpy(PpuInternalState.TileCacheStates, states, sizeof states);
  PpuInternalState.RenderThisFrame = 1;
}

void QvlResetPPUState() { QvlSoftResetPPUState(); }

void QvlBeginFrameRefresh() {
  PpuInternalState.RenderThisFrame = QvlBeginFrameHook() ? 1 : 0;
  PpuInternalState.Interlace = Memory.RegisterSpace[0x2133] & 1;
  PpuInternalState.RenderFromLine = PpuInternalState.RecordedToLine = 0;
}

void QvlStartRenderLine(int line) { PpuInternalState.RecordedToLine = line + 1; }

void QvlEndFrameRefresh() {
  PpuInternalState.RenderFromLine = PpuInternalState.RecordedToLine;
  PpuInternalState.TotalFrames++;
}

void QvlRenderPendingLines() { PpuInternalState.RenderFromLine = PpuInternalState.RecordedToLine; }

// The Cycles value of the next H/V timer interrupt on the current line's scale.
void QvlComputeTimerIrqCycles(int immediate) {
  const STimingState &t = TimingState;
  const int32_t T = t.IRQTriggerCycles, M = t.H_Max_Master, L = CpuState.V_Counter, c = CpuState.Cycles;
  const int32_t h = PpuState.IRQHBeamPos, v = PpuState.IRQVBeamPos;
  const bool I = PpuInternalState.Interlace != 0;
  const bool F = (Memory.RegisterSpace[0x213F] & 0x80) != 0;
  const bool thisShort = F && !I, nextShort = !F && !I;
  auto line240Adjust = [&](int32_t &n) {
    if (h < 323)
      n -= 4;
    else if (h <= 326)
      n -= 2;
  };

  // A dot lasts 4 master cycles, except that dots 323 and 327 last 6. So h = 100 gives T + 400, h
  // = 325 gives T + 1302 and h = 330 gives T + 1324.
  int32_t P = h * 4 + T;
  if (h == 0)
    P -= 4;
  else if (h >= 323 && h <= 326)
    P += 2;
  else if (h >= 327)
    P += 4;
  PpuState.HTimerPosition = uint16_t(P);
  int32_t next = 0x0FFFFFFF;

  if (!PpuState.HTimerEnabled && !PpuState.VTimerEnabled) {
    // A value beyond any cycle count of a line or frame, so the interrupt never comes due.
    next = 0x0FFFFFFF;
  } else if (!PpuState.VTimerEnabled) {
    next = P;
    int32_t target = L;
    if (P - T < c) {
      next = P + t.H_Max;
      target = L + 1;
    }
    if (target == 240 && thisShort) line240Adjust(next);
  } else if (v >= t.V_Max + (I ? 1 : 0)) {
    next = 0x0FFFFFFF;
  } else if (PpuState.HTimerEnabled) {
    bool thisFrame = v > L || (v == L && P > c);
    bool targetShort;
    if (thisFrame) {
      next = P + (v - L) * M;
      if (L <= 240 && 240 < v && thisShort) next -= 4;
      targetShort = (P > t.H_Max) ? nextShort : thisShort;
    } else {
      next = P + (t.V_Max - L + v) * M;
      if (L <= 240 && thisShort) next -= 4;
      if (L > 240 && v > 240 && nextShort) next -= 4;
      targetShort = nextShort;
    }
    if (v == 240 && targetShort) line240Adjust(next);
  } else {
    const int32_t pos = T - 4;
    // With only the vertical timer on, a write that selects the current line fires shortly after
    // the present cycle instead of waiting a whole frame.
    if (v == L && immediate) {
      next = c + pos;
    } else if (v == L && c < pos) {
      next = pos;
    } else if (v > L) {
      next = pos + (v - L) * M;
      if (L <= 240 && 240 < v && thisShort) next -= 4;
    } else {
      next = pos + (t.V_Max - L + v) * M;
      if (L <= 240 && thisShort) next -= 4;
      if (L > 240 && v > 240 && nextShort) next -= 4;
    }
  }
  PpuState.VTimerPosition = uint16_t(v);
  TimingState.NextIRQTimer = next;
}

void QvlWritePPURegister(uint8_t value, uint16_t address) {
  uint8_t *regs = Memory.RegisterSpace;
  switch (address) {
    case 0x2180:
      // While a work-RAM DMA runs, the port neither stores nor steps its address. Otherwise the
      // 17-bit address wraps from 0x1FFFF to 0.
      if (!CpuState.InWRAMDMAorHDMA) {
        Memory.WorkRAM[PpuState.WRAM] = value;
        PpuState.WRAM = (PpuState.WRAM + 1) & 0x1FFFF;
      }
      break;
    case 0x2181:
      if (!CpuState.InWRAMDMAorHDMA) PpuState.WRAM = (PpuState.WRAM & 0x1FF00) | value;
      break;
    case 0x2182:
      if (!CpuState.InWRAMDMAorHDMA) PpuState.WRAM = (PpuState.WRAM & 0x100FF) | (uint32_t(value) << 8);
      break;
    case 0x2183:
      if (!CpuState.InWRAMDMAorHDMA) PpuState.WRAM = (PpuState.WRAM & 0x0FFFF) | (uint32_t(value & 1) << 16);
      break;
    default:
      break;
  }
  regs[address & 0x7FFF] = value;
}

uint8_t QvlReadPPURegister(uint16_t address) {
  if (address == 0x2180) {
    if (CpuState.InWRAMDMAorHDMA) return OpenBus;
    uint8_t v = Memory.WorkRAM[PpuState.WRAM];
    PpuState.WRAM = (PpuState.WRAM + 1) & 0x1FFFF;
    return v;
  }
  if ((address & 0xFFC0) == 0x2140) return Memory.RegisterSpace[address & 0x7FFF];
  return OpenBus;
}

void QvlWriteCPURegister(uint8_t value, uint16_t address) {
  uint8_t *regs = Memory.RegisterSpace;
  if (address >= 0x4300 && address < 0x4380) {
    if (!CpuState.InDMAorHDMA) regs[address] = value;
    return;
  }
  switch (address) {
    case 0x4200: {
      uint8_t old = regs[0x4200];
      if (old == value) break;
      PpuState.VTimerEnabled = (value >> 5) & 1;
      PpuState.HTimerEnabled = (value >> 4) & 1;
      // Turning both timers off also withdraws an interrupt that is already pending.
      if (!(value & 0x30)) {
        CpuState.IRQLine = CpuState.IRQTransition = 0;
        if ((old ^ value) & 0x30) QvlComputeTimerIrqCycles(1);
      } else if ((old ^ value) & 0x30) {
        // Immediate firing is asked for only when both timers were off before; switching from one
        // mode to another must not raise an extra interrupt on the current line.
        QvlComputeTimerIrqCycles((old & 0x30) ? 0 : 1);
      }
      // Enabling NMI late in vertical blank still raises one, but only while the $4210 flag is
      // set. Reading $4210 clears that flag and so prevents it.
      if ((value & 0x80) && !(old & 0x80) && CpuState.V_Counter > PpuState.ScreenHeight && (regs[0x4210] & 0x80))
        TimingState.IRQFlagChanging |= FLAG_CHANGE_NMI;
      break;
    }
    case 0x4207:
    case 0x4208: {
      uint16_t pos = address == 0x4207 ? uint16_t((PpuState.IRQHBeamPos & 0xFF00) | value)
                                       : uint16_t((PpuState.IRQHBeamPos & 0x00FF) | ((value & 1) << 8));
      if (pos != PpuState.IRQHBeamPos) {
        PpuState.IRQHBeamPos = pos;
        QvlComputeTimerIrqCycles(0);
      }
      break;
    }
    case 0x4209:
    case 0x420A: {
      uint16_t pos = address == 0x4209 ? uint16_t((PpuState.IRQVBeamPos & 0xFF00) | value)
                                       : uint16_t((PpuState.IRQVBeamPos & 0x00FF) | ((value & 1) << 8));
      if (pos != PpuState.IRQVBeamPos) {
        PpuState.IRQVBeamPos = pos;
        QvlComputeTimerIrqCycles(1);
      }
      break;
    }
    case 0x420B:
      if (CpuState.InDMAorHDMA) return;
      if (value) {
        // The synchronisation cost is charged once per write, however many channels start; they
        // then run in order from 0 to 7.
        CpuState.Cycles += TimingState.DMACPUSync;
        for (int ch = 0; ch < 8; ch++)
          if (value & (1 << ch)) QvlRunDMATransfer(ch);
      }
      break;
    case 0x420C:
      if (CpuState.InDMAorHDMA) return;
      regs[0x420C] = value;
      // Channels that have ended stay off: value 0xFF with HDMAEnded 0x03 leaves 0xFC.
      PpuState.HDMA = value & uint8_t(~PpuState.HDMAEnded);
      return;
    case 0x420D:
      if ((value ^ regs[0x420D]) & 1) {
        CpuState.FastROMSpeed = (value & 1) ? 6 : 8;
        QvlSetProgramBase(CpuRegisters.PBPC);
      }
      break;
    default:
      // Writes to the read-only range are dropped, so they cannot disturb the NMI flag or the
      // joypad words that QvlDoAutoJoypad stores.
      if (address >= 0x4210 && address <= 0x421F) return;
      break;
  }
  regs[address] = value;
}

uint8_t QvlReadCPURegister(uint16_t address) {
  uint8_t *regs = Memory.RegisterSpace;
  if (address >= 0x4300 && address < 0x4380) return CpuState.InDMAorHDMA ? OpenBus : regs[address];
  switch (address) {
    case 0x4210: {
      uint8_t v = uint8_t((OpenBus & 0x70) | CpuVersion | (regs[0x4210] & 0x80));
      // The read acknowledges the NMI: bit 7 is gone on the next read.
      regs[0x4210] = CpuVersion;
      return v;
    }
    case 0x4211:
      if (CpuState.IRQLine) {
        CpuState.IRQLine = CpuState.IRQTransition = 0;
        return uint8_t(0x80 | (OpenBus & 0x7F));
      }
      return OpenBus & 0x7F;
    case 0x4212: {
      uint8_t v = OpenBus & 0x3E;
      // Horizontal blank spans the line end, hence the "or": late in one line or early in the
      // next.
      if (CpuState.Cycles >= TimingState.HBlankStart || CpuState.Cycles < TimingState.HBlankEnd) v |= 0x40;
      if (CpuState.V_Counter > PpuState.ScreenHeight) v |= 0x80;
      return v;
    }
    default:
      if (address >= 0x4214 && address <= 0x421F) return regs[address];
      return OpenBus;
  }
}
