// Picture-processor reads ($2000-$3FFF) and the CPU I/O registers
// ($4000-$5FFF): interrupt enables, timers, multiplier/divider, DMA registers.
#include "ppu/ppu.h"
#include "cpu/cpu.h"
#include "cpu/dma.h"
#include "mem/memmap.h"
#include "settings.h"
#include "cpu/timing.h"

namespace {

inline void FlushPending() {
  if (PpuInternalState.RenderFromLine != PpuInternalState.RecordedToLine) QvlRenderPendingLines();
}

// Dot (H counter) of the current cycle position.
uint16_t DotPosition() {
  int32_t c = CpuState.Cycles;
  if (TimingState.H_Max == TimingState.H_Max_Master && c > 1291) {
    c = (c - 2 > 1307) ? c - 4 : c - 2;
  }
  return uint16_t(c / 4);
}

bool GunPositionPassed() {
  int32_t v = PpuState.GunVLatch;
  return CpuState.V_Counter > v || (CpuState.V_Counter == v && CpuState.Cycles >= int32_t(PpuState.GunHLatch) * 4);
}

void LatchGunPosition() {
  PpuState.VBeamPosLatched = PpuState.GunVLatch;
  PpuState.HBeamPosLatched = PpuState.GunHLatch;
  Memory.RegisterSpace[0x213F] |= 0x40;
  PpuState.HVBeamCounterLatched = 1;
}

void LatchCounters() {
  PpuState.HVBeamCounterLatched = 1;
  PpuState.VBeamPosLatched = uint16_t(CpuState.V_Counter);
  PpuState.HBeamPosLatched = DotPosition();
  Memory.RegisterSpace[0x213F] |= 0x40;
}

// The check before $213C, $213D and $213F: a passed gun position latches when
// $4213 bit 7 is set; it is consumed either way.
void GunCheck() {
  if (!GunPositionPassed()) return;
  if (Memory.RegisterSpace[0x4213] & 0x80) LatchGunPosition();
  PpuState.GunVLatch = 1000;
}

void RotationUpdate() {
  if (PpuState.OAMPriorityRotation && PpuState.FirstSprite != (PpuState.OAMAddr >> 1)) {
    PpuState.FirstSprite = (PpuState.OAMAddr >> 1) & 0x7F;
    PpuInternalState.ObjListsDirty = 1;
  }
}

uint8_t ReadVramPort(unsigned high) {
  uint8_t result = uint8_t(high ? PpuState.VRAMReadBuffer >> 8 : PpuState.VRAMReadBuffer);
  if ((PpuState.VMA.High != 0) == (high != 0)) {
    uint16_t w = QvlRemapVramAddress(PpuState.VMA.Address) & 0x7FFF;
    PpuState.VRAMReadBuffer = qvl::LoadLE16(Memory.VRAM + (w << 1));
    PpuState.VMA.Address += PpuState.VMA.Increment;
  }
  return result;
}

uint8_t ReadBeamPosition(uint8_t &flip, uint16_t latched) {
  uint8_t result;
  if (!flip)
    result = uint8_t(latched);
  else
    result = uint8_t((PpuState.OpenBus2 & 0xFE) | ((latched >> 8) & 1));
  flip ^= 1;
  return result;
}

}  // namespace

uint8_t QvlReadPPURegister(uint16_t address) {
  uint8_t *R = Memory.RegisterSpace;
  if (EmulatorSettings.HasMSU1 && (address & 0xFFF8) == 0x2000) return MSU1ReadPort(address & 0xFF);
  if (address < 0x2100) return OpenBus;
  if (CpuState.InDMAorHDMA) {
    if (CpuState.ActiveDmaChannel >= 0 && !dma[CpuState.ActiveDmaChannel & 7].ReverseTransfer) return OpenBus;
    if (address > 0x21FF) address = 0x2100 | (address & 0xFF);
  }
  if ((address & 0xFFC0) == 0x2140) return QvlReadAPUPort(address & 3);
  if (address > 0x2183) {
    if (EmulatorSettings.HasSuperFX && address >= 0x3000 && address <= 0x32FF) return SuperFXReadRegister(address);
    if (EmulatorSettings.HasSA1 && address >= 0x2200) return SA1ReadRegister(address);
    if (EmulatorSettings.HasSatelliteCart && address >= 0x2188 && address <= 0x219F) return BSXReadRegister(address);
    if (EmulatorSettings.HasSRTC && address == 0x2800) return SRTCReadPort();
    return OpenBus;
  }

  uint8_t result;
  switch (address) {
    case 0x2104: case 0x2105: case 0x2106:
    case 0x2108: case 0x2109: case 0x210A:
    case 0x2114: case 0x2115: case 0x2116:
    case 0x2118: case 0x2119: case 0x211A:
    case 0x2124: case 0x2125: case 0x2126:
    case 0x2128: case 0x2129: case 0x212A:
      return PpuState.OpenBus1;
    case 0x2134:
    case 0x2135:
    case 0x2136:
      if (PpuState.Need16x8Mulitply) {
        int32_t product = int32_t(PpuState.MatrixA) * int32_t(int8_t(uint16_t(PpuState.MatrixB) >> 8));
        R[0x2134] = uint8_t(product);
        R[0x2135] = uint8_t(product >> 8);
        R[0x2136] = uint8_t(product >> 16);
        PpuState.Need16x8Mulitply = 0;
      }
      return PpuState.OpenBus1 = R[address];
    case 0x2137:
      if (R[0x4213] & 0x80) LatchCounters();
      if (GunPositionPassed()) PpuState.GunVLatch = 1000;
      return PpuState.OpenBus1;
    case 0x2138: {
      uint16_t a = PpuState.OAMAddr & 0x1FF;
      unsigned odd = PpuState.OAMFlip & 1;
      if (!(a & 0x100)) {
        result = PpuState.OAMData[2 * a + odd];
        if (odd) PpuState.OAMAddr = a + 1;
      } else {
        result = PpuState.OAMData[512 + (((a & 0x0F) << 1) | odd)];
        if (odd) PpuState.OAMAddr = (a + 1) & 0x1FF;
      }
      if (odd) RotationUpdate();
      PpuState.OAMFlip ^= 1;
      return PpuState.OpenBus1 = result;
    }
    case 0x2139:
      return PpuState.OpenBus1 = ReadVramPort(0);
    case 0x213A:
      return PpuState.OpenBus1 = ReadVramPort(1);
    case 0x213B: {
      uint16_t c = PpuState.CGDATA[PpuState.CGADD];
      if (!PpuState.CGFLIPRead) {
        result = uint8_t(c);
      } else {
        result = uint8_t((PpuState.OpenBus2 & 0x80) | ((c >> 8) & 0x7F));
        PpuState.CGADD++;
      }
      PpuState.CGFLIPRead ^= 1;
      return PpuState.OpenBus2 = result;
    }
    case 0x213C:
      GunCheck();
      return PpuState.OpenBus2 = ReadBeamPosition(PpuState.HBeamFlip, PpuState.HBeamPosLatched);
    case 0x213D:
      GunCheck();
      return PpuState.OpenBus2 = ReadBeamPosition(PpuState.VBeamFlip, PpuState.VBeamPosLatched);
    case 0x213E:
      FlushPending();
      result = uint8_t((PpuState.OpenBus1 & 0x10) | Ppu1Version | PpuState.FrameRangeTimeFlags);
      return PpuState.OpenBus1 = result;
    case 0x213F:
      GunCheck();
      PpuState.HBeamFlip = PpuState.VBeamFlip = 0;
      result = uint8_t((R[0x213F] & 0xC0) | (PpuState.OpenBus2 & 0x20) | (EmulatorSettings.IsPAL ? 0x10 : 0) |
                       Ppu2Version);
      R[0x213F] &= uint8_t(~0x40);
      return PpuState.OpenBus2 = result;
    case 0x2180:
      if (CpuState.InWRAMDMAorHDMA) return OpenBus;
      result = Memory.WorkRAM[PpuState.WRAM & 0x1FFFF];
      PpuState.WRAM = (PpuState.WRAM + 1) & 0x1FFFF;
      return result;
    default:
      return OpenBus;
  }
}

// ---------------------------------------------------------------------------

namespace {

void WriteDmaRegister(uint8_t value, uint16_t address) {
  SDmaChannel &d = dma[(address >> 4) & 7];
  unsigned r = address & 0x0F;
  switch (r) {
    case 0x0:
      d.ReverseTransfer = (value >> 7) & 1;
      d.HDMAIndirectAddressing = (value >> 6) & 1;
      d.UnusedBit43x0 = (value >> 5) & 1;
      d.AAddressDecrement = (value >> 4) & 1;
      d.AAddressFixed = (value >> 3) & 1;
      d.TransferMode = value & 7;
      return;
    case 0x1: d.BAddress = value; return;
    case 0x2: d.AAddress = uint16_t((d.AAddress & 0xFF00) | value); return;
    case 0x3: d.AAddress = uint16_t((d.AAddress & 0x00FF) | (value << 8)); return;
    case 0xA:
      if ((value & 0x7F) == 0) {
        d.LineCount = 0x80;
        d.Repeat = (value >> 7) & 1;
      } else {
        d.LineCount = value & 0x7F;
        d.Repeat = !(value & 0x80);
      }
      return;
    case 0xB:
    case 0xF:
      d.UnknownByte = value;
      return;
    case 0xC:
    case 0xD:
    case 0xE:
      Memory.RegisterSpace[address] = value;
      return;
    default:
      break;
  }
  // $43x4-$43x9 move the HDMA source: force a new pointer lookup.
  HdmaSourcePointers[(address >> 4) & 7] = nullptr;
  switch (r) {
    case 0x4: d.ABank = value; break;
    case 0x5:
      d.DMACount_Or_HDMAIndirectAddress = uint16_t((d.DMACount_Or_HDMAIndirectAddress & 0xFF00) | value);
      break;
    case 0x6:
      d.DMACount_Or_HDMAIndirectAddress = uint16_t((d.DMACount_Or_HDMAIndirectAddress & 0x00FF) | (value << 8));
      break;
    case 0x7: d.IndirectBank = value; break;
    case 0x8: d.Address = uint16_t((d.Address & 0xFF00) | value); break;
    default: d.Address = uint16_t((d.Address & 0x00FF) | (value << 8)); break;
  }
}

uint8_t ReadDmaRegister(uint16_t address) {
  const SDmaChannel &d = dma[(address >> 4) & 7];
  switch (address & 0x0F) {
    case 0x0:
      return uint8_t(((d.ReverseTransfer & 1) << 7) | ((d.HDMAIndirectAddressing & 1) << 6) |
                     ((d.UnusedBit43x0 & 1) << 5) | ((d.AAddressDecrement & 1) << 4) |
                     ((d.AAddressFixed & 1) << 3) | (d.TransferMode & 7));
    case 0x1: return d.BAddress;
    case 0x2: return uint8_t(d.AAddress);
    case 0x3: return uint8_t(d.AAddress >> 8);
    case 0x4: return d.ABank;
    case 0x5: return uint8_t(d.DMACount_Or_HDMAIndirectAddress);
    case 0x6: return uint8_t(d.DMACount_Or_HDMAIndirectAddress >> 8);
    case 0x7: return d.IndirectBank;
    case 0x8: return uint8_t(d.Address);
    case 0x9: return uint8_t(d.Address >> 8);
    case 0xA: return uint8_t(d.LineCount ^ (d.Repeat ? 0 : 0x80));
    case 0xB:
    case 0xF: return d.UnknownByte;
    default: return OpenBus;
  }
}

void WriteJoypadLatchRegister(uint8_t value) {
  const uint8_t old = Memory.RegisterSpace[0x4213];
  if (value & 0x80) {
    if (GunPositionPassed()) {
      LatchGunPosition();
      PpuState.GunVLatch = 1000;
    }
  } else {
    if (old & 0x80) LatchCounters();  // falling edge of the I/O port bit
    if (GunPositionPassed()) PpuState.GunVLatch = 1000;
  }
}

inline bool IrqDue() {
  return CpuState.IRQLine || CpuState.IRQExternal || TimingState.NextIRQTimer <= CpuState.Cycles;
}
inline bool InterruptDue() {
  return IrqDue() || (CpuState.NMIPending && TimingState.NMITriggerPos <= CpuState.Cycles);
}

// RDDIV ($4214/5) and RDMPY ($4216/7) as the unit works on them.
uint32_t MulDivRegister(uint16_t at) {
  return uint32_t(Memory.RegisterSpace[at] | (Memory.RegisterSpace[at + 1] << 8));
}
void SetMulDivRegister(uint16_t at, uint32_t value) {
  Memory.RegisterSpace[at] = uint8_t(value);
  Memory.RegisterSpace[at + 1] = uint8_t(value >> 8);
}

// The unit takes one step per CPU cycle after the cycle of the write that
// started it, within the cycle: a read in the (n+1)-th cycle after the write
// sees n steps, a write there acts after n+1. Steps the unit to `steps`.
// A multiply, 8 steps: RDDIV starts as WRMPYB:WRMPYA and shifts right, its
// bit 0 adding the shifter (WRMPYB, shifting left) to RDMPY. A divide, 16
// steps: the shifter starts as WRDIVB << 15 and shifts right, each step
// shifting into RDDIV whether RDMPY can take it away (and taking it).
void StepMulDiv(uint32_t steps) {
  STimingState &t = TimingState;
  const bool multiply = t.MulDivKind == MULDIV_MULTIPLY;
  const uint32_t total = multiply ? 8 : 16;
  if (steps > total) steps = total;
  if (steps <= t.MulDivSteps) return;
  uint32_t rddiv = MulDivRegister(0x4214), rdmpy = MulDivRegister(0x4216), shifter = t.MulDivShifter;
  for (uint32_t i = t.MulDivSteps; i < steps; i++) {
    if (multiply) {
      if (rddiv & 1) rdmpy = (rdmpy + shifter) & 0xFFFF;
      rddiv >>= 1;
      shifter = (shifter << 1) & 0xFFFF;
    } else {
      const uint32_t bit = rdmpy >= shifter ? 1 : 0;
      if (bit) rdmpy -= shifter;
      rddiv = ((rddiv << 1) | bit) & 0xFFFF;
      shifter >>= 1;
    }
  }
  SetMulDivRegister(0x4214, rddiv);
  SetMulDivRegister(0x4216, rdmpy);
  t.MulDivShifter = shifter;
  t.MulDivSteps = uint8_t(steps);
  if (steps == total) t.MulDivKind = 0;
}

// A WRMPYB ($4203) or WRDIVB ($4206) write, in the current cycle. One of
// the same kind while the unit runs only reloads RDMPY (a multiply clears
// it, a divide takes the last WRDIV again) and the steps go on; otherwise
// it starts the operation, cutting off one of the other kind.
void WriteMulDivStart(uint8_t kind, uint8_t value) {
  STimingState &t = TimingState;
  uint8_t *R = Memory.RegisterSpace;
  const uint32_t now = CpuState.CycleCount;
  if (t.MulDivKind) StepMulDiv(now - t.MulDivWrite);
  const uint32_t wrdiv = uint32_t(R[0x4204] | (R[0x4205] << 8));
  if (t.MulDivKind == kind) {
    SetMulDivRegister(0x4216, kind == MULDIV_MULTIPLY ? 0 : wrdiv);
    return;
  }
  t.MulDivKind = kind;
  t.MulDivSteps = 0;
  t.MulDivWrite = now;
  if (kind == MULDIV_MULTIPLY) {
    SetMulDivRegister(0x4214, uint32_t(value << 8) | R[0x4202]);
    SetMulDivRegister(0x4216, 0);
    t.MulDivShifter = value;
  } else {
    // RDDIV keeps its bits: they shift out as the quotient comes in.
    SetMulDivRegister(0x4216, wrdiv);
    t.MulDivShifter = uint32_t(value) << 15;
  }
}

}  // namespace

void QvlMulDivCatchUp() {
  STimingState &t = TimingState;
  if (!t.MulDivKind) return;
  const uint32_t elapsed = CpuState.CycleCount - t.MulDivWrite;
  StepMulDiv(elapsed ? elapsed - 1 : 0);
}

void QvlWriteCPURegister(uint8_t value, uint16_t address) {
  uint8_t *R = Memory.RegisterSpace;
  if (address < 0x4200) {
    if (address == 0x4016) {
      QvlSetJoypadLatch(value & 1);
    } else if (address == 0x4017) {
      return;
    }
    R[address] = value;
    return;
  }
  if (address >= 0x4300 && address <= 0x437F) {
    if (!CpuState.InDMAorHDMA) WriteDmaRegister(value, address);
    return;
  }
  if (address > 0x421F) {
    if (EmulatorSettings.HasSPC7110 && address >= 0x4800) {
      SPC7110WriteRegister(value, address);
    } else if (EmulatorSettings.HasSDD1 && address >= 0x4804 && address <= 0x4807) {
      SDD1SetBankMap(address - 0x4804, value & 7);
    }
    R[address & 0x7FFF] = value;
    return;
  }

  switch (address) {
    case 0x4200: {
      const uint8_t old = R[0x4200];
      if (value == old) break;
      PpuState.VTimerEnabled = (value >> 5) & 1;
      PpuState.HTimerEnabled = (value >> 4) & 1;
      const bool timersChanged = ((value ^ old) & 0x30) != 0;
      if (!(value & 0x30)) {
        CpuState.IRQLine = 0;
        CpuState.IRQTransition = 0;
        TimingState.IRQDmaHold = 0;
        if (timersChanged) QvlComputeTimerIrqCycles(1);
      } else if (timersChanged) {
        QvlComputeTimerIrqCycles((old & 0x30) == 0 ? 1 : 0);
      }
      if ((value & 0x80) && !(old & 0x80) && CpuState.V_Counter > PpuState.ScreenHeight && (R[0x4210] & 0x80)) {
        TimingState.IRQFlagChanging |= 4;
        PpuTraceCounters.Nmis++;
      }
      break;
    }
    case 0x4201:
      WriteJoypadLatchRegister(value);
      R[0x4213] = value;
      break;
    case 0x4203:
      WriteMulDivStart(MULDIV_MULTIPLY, value);
      break;
    case 0x4206:
      WriteMulDivStart(MULDIV_DIVIDE, value);
      break;
    case 0x4207:
    case 0x4208:
    case 0x4209:
    case 0x420A: {
      uint16_t &pos = address < 0x4209 ? PpuState.IRQHBeamPos : PpuState.IRQVBeamPos;
      uint16_t before = pos;
      if (address & 1)
        pos = uint16_t((pos & 0xFF00) | value);
      else
        pos = uint16_t(((value & 1) << 8) | (pos & 0xFF));
      if (pos != before) QvlComputeTimerIrqCycles(address < 0x4209 ? 0 : 1);
      break;
    }
    case 0x420B:
      if (CpuState.InDMAorHDMA) return;
      if (value) {
        const bool dueBefore = InterruptDue();
        // The CPU runs one more cycle after this write (the second write of a
        // 16-bit store, else the next opcode's fetch), then halts; the DMA
        // waits for its clock's edge, takes 8 clocks for itself, each channel
        // its own; then the CPU waits for a whole number of its next cycle
        // (an internal one after a one-byte opcode, else a code byte) since
        // the halt. The transfer is charged here, from this write's start.
        const bool word = QvlWordWriteFirstByte;
        const int32_t after = word ? 6 : CpuState.MemSpeed;
        int32_t clock = CpuState.MemSpeed;
        if (!word && CpuState.PCBase) {
          const uint8_t next =
              *reinterpret_cast<const uint8_t *>(reinterpret_cast<uintptr_t>(CpuState.PCBase) + CpuRegisters.PCw);
          if (CpuExecState.LengthTable[next] == 1) clock = 6;
        }
        const uint32_t start = QvlClocksBeforeLine + uint32_t(CpuState.Cycles);
        CpuState.Cycles += QvlDmaClockWait(CpuState.Cycles + 6 + after) + 8 + (TimingState.DMACPUSync - 18);
        DmaPendingChannels = value;
        for (int ch = 0; ch < 8; ch++) {
          const uint8_t bit = uint8_t(1 << ch);
          if (!(DmaPendingChannels & bit)) continue;
          DmaPendingChannels &= uint8_t(~bit);
          QvlRunDMATransfer(ch);
        }
        DmaPendingChannels = 0;
        const uint32_t elapsed = QvlClocksBeforeLine + uint32_t(CpuState.Cycles) - start;
        if (clock > 0) CpuState.Cycles += clock - int32_t(elapsed % uint32_t(clock));
        // An interrupt that came due meanwhile waits for the first boundary
        // three CPU cycles on; the second write of a 16-bit store is one.
        if (!dueBefore && InterruptDue()) TimingState.IRQDmaHold = QvlWordWriteFirstByte ? 4 : 3;
      }
      break;
    case 0x420C:
      if (CpuState.InDMAorHDMA) return;
      R[0x420C] = value;
      PpuState.HDMA = value & uint8_t(~PpuState.HDMAEnded);
      return;
    case 0x420D:
      if ((value ^ R[0x420D]) & 1) {
        CpuState.FastROMSpeed = (value & 1) ? 6 : 8;
        // Re-derive the code block's access times for the new speed.
        QvlSetProgramBase(CpuRegisters.PBPC);
      }
      break;
    case 0x4210: case 0x4211: case 0x4212: case 0x4213:
    case 0x4214: case 0x4215: case 0x4216: case 0x4217:
    case 0x4218: case 0x4219: case 0x421A: case 0x421B:
    case 0x421C: case 0x421D: case 0x421E: case 0x421F:
      return;  // read-only
    default:
      break;
  }
  R[address] = value;
}

uint8_t QvlReadCPURegister(uint16_t address) {
  uint8_t *R = Memory.RegisterSpace;
  if (address < 0x4200) {
    if (address == 0x4016 || address == 0x4017) return QvlReadJoypadSerial(address);
    return OpenBus;
  }
  if (address >= 0x4300 && address <= 0x437F) return CpuState.InDMAorHDMA ? OpenBus : ReadDmaRegister(address);
  switch (address) {
    case 0x4210: {
      uint8_t result = uint8_t((OpenBus & 0x70) | CpuVersion | (R[0x4210] & 0x80));
      R[0x4210] = CpuVersion;
      return result;
    }
    case 0x4211: {
      // The flag rises when the timer condition is met, not at the next
      // instruction boundary: a condition met earlier in this instruction,
      // or on the read's own cycle, shows, and the read clears it.
      if (TimingState.NextIRQTimer <= CpuState.Cycles) {
        QvlComputeTimerIrqCycles(0);
        CpuState.IRQLine = 1;
      }
      if (CpuState.IRQLine) {
        CpuState.IRQLine = 0;
        CpuState.IRQTransition = 0;
        TimingState.IRQDmaHold = 0;
        return uint8_t(0x80 | (OpenBus & 0x7F));
      }
      return OpenBus & 0x7F;
    }
    case 0x4212: {
      uint8_t result = OpenBus & 0x3E;
      int32_t v = CpuState.V_Counter, h = PpuState.ScreenHeight;
      if (v > h) result |= 0x80;
      if (CpuState.Cycles < TimingState.HBlankEnd || CpuState.Cycles >= TimingState.HBlankStart) result |= 0x40;
      if (v > h && v <= h + 3) result |= 0x01;
      return result;
    }
    default:
      break;
  }
  if (address >= 0x4214 && address <= 0x4217 && TimingState.MulDivKind) QvlMulDivCatchUp();
  if (address >= 0x4213 && address <= 0x421F) return R[address];
  if (EmulatorSettings.HasSPC7110) return address >= 0x4800 ? SPC7110ReadRegister(address) : OpenBus;
  if (EmulatorSettings.HasSDD1 && address >= 0x4800 && address <= 0x4807) return R[address];
  return OpenBus;
}

// ---------------------------------------------------------------------------

SPpuTraceCounters PpuTraceCounters;

void QvlComputeTimerIrqCycles(int immediate) {
  // The frame loop asks for the next position when the current one is reached.
  if (!immediate && TimingState.NextIRQTimer <= CpuState.Cycles) PpuTraceCounters.TimerIrqs++;
  const int32_t T = TimingState.IRQTriggerCycles;
  const int32_t M = TimingState.H_Max_Master;
  const int32_t L = CpuState.V_Counter;
  const int32_t c = CpuState.Cycles;
  const int32_t h = PpuState.IRQHBeamPos & 0x1FF;
  const int32_t v = PpuState.IRQVBeamPos & 0x1FF;
  const bool field = (Memory.RegisterSpace[0x213F] & 0x80) != 0;
  const bool interlace = PpuInternalState.Interlace != 0;
  const bool shortNow = field && !interlace;    // this frame's line 240 is 4 clocks short
  const bool shortNext = !field && !interlace;  // the next frame's is
  const int32_t line240Cut = h < 323 ? 4 : (h <= 326 ? 2 : 0);

  int32_t P = h * 4 + T;
  if (h == 0)
    P -= 4;
  else if (h >= 327)
    P += 4;
  else if (h >= 323)
    P += 2;
  PpuState.HTimerPosition = uint16_t(P);
  PpuState.VTimerPosition = uint16_t(v);

  // Where the timer never fires: HTIME 340 and above (the H counter ends at
  // 340, and 340 itself never matches); HTIME 339 on the short line and, without
  // interlace, on line 261; a line the frame does not have.
  const bool h339 = h == 339 && !interlace;
  const int32_t vMaxNext = (interlace && field) ? TimingState.V_Max_Master + 1 : TimingState.V_Max_Master;
  int32_t next;
  if (!PpuState.HTimerEnabled && !PpuState.VTimerEnabled) {
    next = 0x0FFFFFFF;
  } else if (PpuState.HTimerEnabled && h >= 340) {
    next = 0x0FFFFFFF;
  } else if (!PpuState.VTimerEnabled) {
    next = P;
    int32_t target = L;
    if (P - T < c) {
      next = P + TimingState.H_Max;
      target = L + 1;
    }
    if (target == 240 && shortNow) next -= line240Cut;
    // A line where it cannot fire: on to the next one.
    if (h339 && (target == 261 || (target == 240 && shortNow))) next += target == 240 ? M - 4 : M;
  } else if (v >= TimingState.V_Max && v >= vMaxNext) {
    next = 0x0FFFFFFF;  // the line does not occur
  } else {
    const bool hv = PpuState.HTimerEnabled != 0;
    const int32_t pos = hv ? P : T - 4;
    const bool lacksNow = v >= TimingState.V_Max || (hv && h339 && (v == 261 || (v == 240 && shortNow)));
    const bool lacksNext = v >= vMaxNext || (hv && h339 && (v == 261 || (v == 240 && shortNext)));
    bool thisFrame;
    if (lacksNow) {
      thisFrame = false;
    } else if (hv) {
      thisFrame = v > L || (v == L && P > c);
    } else if (v == L) {
      thisFrame = immediate || c < T - 4;
    } else {
      thisFrame = v > L;
    }
    bool targetShort;
    if (!thisFrame && lacksNext) {
      // Neither in this frame nor the next: a frame's start looks again.
      next = 0x0FFFFFFF;
      targetShort = false;
    } else if (!hv && v == L && immediate && !lacksNow) {
      next = c + T - 4;
      targetShort = shortNow;
    } else if (thisFrame) {
      next = pos + (v - L) * M;
      if (L <= 240 && 240 < v && shortNow) next -= 4;
      targetShort = (hv && P > TimingState.H_Max) ? shortNext : shortNow;
    } else {
      next = pos + (TimingState.V_Max - L + v) * M;
      if (L <= 240 && shortNow) next -= 4;
      if (L > 240 && v > 240 && shortNext) next -= 4;
      targetShort = shortNext;
    }
    if (next != 0x0FFFFFFF && hv && v == 240 && targetShort) next -= line240Cut;
  }
  TimingState.NextIRQTimer = next;
}
