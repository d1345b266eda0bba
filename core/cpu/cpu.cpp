// The main processor's records, table selection, the processor reset and the
// hardware interrupt entries.
#include <cstring>

#include "apu/apu.h"
#include "chips/chips.h"
#include "cpu/cpu.h"
#include "cpu/cpu_ops.h"
#include "cpu/dma.h"
#include "mem/memmap.h"
#include "ppu/ppu.h"
#include "settings.h"
#include "state/snapshot.h"
#include "cpu/timing.h"

// These globals hold the main processor's state, and the routines below put it into its reset or
// interrupt-entry form. A full or soft reset first prepares memory, then runs QvlResetCPU, which
// loads the program address from the reset vector, and then resets the other units and the enabled
// chips. The handlers keep N, V, Z and C unpacked in CpuExecState, so a routine that stores P
// packs them first and one that loads P unpacks them after. The opcode and length tables have to
// match the widths and the emulation bit in P.
SCpuRegisters CpuRegisters;
SCpuExecState CpuExecState;
SCpuState CpuState;
uint8_t OpenBus;

void QvlSelectOpcodeTable() {
  // Bit 0x20 of P.L picks the 8-bit accumulator half of the set and 0x10 the 8-bit index entry
  // within it: P.L = 0x20 gives 0 + 1 = 1, the M1X0 table. The result is 0 to 3, so emulation
  // mode, table 4, has to be selected elsewhere.
  int index = ((CpuRegisters.P.L & 0x20) ? 0 : 2) + ((CpuRegisters.P.L & 0x10) ? 0 : 1);
  CpuExecState.OpcodeTable = OpcodeTableSet[index];
  CpuExecState.LengthTable = OpcodeLengthTable[index];
}

void QvlResetCPU() {
  SCpuState &st = CpuState;
  SCpuRegisters &r = CpuRegisters;
  QvlIdleEventCount++;
  // Clears HALTED_FLAG, which STP sets, along with the frame flag.
  st.Flags &= 0x3;
  st.Cycles = st.PrevCycles = 182;
  QvlFrameEndedAtBoundary = false;
  st.V_Counter = 0;
  st.PCBase = nullptr;
  st.NMIPending = st.IRQLine = st.IRQTransition = st.IRQExternal = 0;
  // Speeds, clock and next event are in place before the vector reads below, because those reads
  // add to Cycles.
  st.MemSpeed = 8;
  st.MemSpeedx2 = 16;
  st.FastROMSpeed = 8;
  st.InDMA = st.InHDMA = st.InDMAorHDMA = st.InWRAMDMAorHDMA = st.HDMARanInDMA = 0;
  st.ActiveDmaChannel = -1;
  st.WhichEvent = 5;  // the render event of line 0
  st.NextEvent = TimingState.RenderPos;
  st.WaitingForInterrupt = 0;
  st.SramSaveCountdown = 0;
  st.SramWritten = 0;
  r.PBPC = 0;

  // The bus reads charge their own access time.
  uint8_t lo = QvlReadByte(0x00FFFC);
  uint8_t hi = QvlReadByte(0x00FFFD);

  // Bit 8 is the emulation bit; 0x34 sets M, X and I, and decimal mode is cleared. N, V, Z and C
  // keep their packed values until QvlUnpackStatus spreads them out.
  r.P.W = uint16_t((r.P.W & ~0x0008) | 0x0134);
  // S drops by three within its page, as three pushes would move it, but nothing is written.
  r.S.L = uint8_t(r.S.L - 3);
  r.S.H = 1;
  r.D.W = 0;
  r.X.H = r.Y.H = 0;
  r.PCw = uint16_t(lo | (hi << 8));
  OpenBus = hi;
  r.DB = 0;

  TimingState.H_Max = TimingState.H_Max_Master;
  TimingState.V_Max = TimingState.V_Max_Master;
  TimingState.NMITriggerPos = 0xFFFF;
  TimingState.NextIRQTimer = 0x0FFFFFFF;
  TimingState.IRQFlagChanging = 0;
  TimingState.MulDivKind = 0;
  TimingState.IRQDmaHold = 0;
  TimingState.WRAMRefreshPos = 538;

  CpuExecState.ShiftedDB = 0;
  r.PBPC &= 0xFFFFFF;
  CpuExecState.ShiftedPB = r.PBPC & 0xFF0000;
  st.MemSpeed = QvlGetMemorySpeed(r.PBPC);
  st.MemSpeedx2 = st.MemSpeed * 2;
  st.PCBase = QvlGetProgramBasePointer(r.PBPC);

  // Emulation mode means 8-bit widths, so its lengths are those of the M1X1 table.
  CpuExecState.OpcodeTable = OpcodeTableSet[4];
  CpuExecState.LengthTable = OpcodeLengthTable[0];
  QvlUnpackStatus();
}

static void ResetChips() {
  const SEmulatorSettings &s = EmulatorSettings;
  if (s.DspVersion) DSPResetAll();
  if (s.HasSuperFX) SuperFXReset();
  if (s.HasSA1) SA1Reset();
  if (s.HasSDD1) SDD1Reset();
  if (s.HasSPC7110) SPC7110Reset();
  if (s.HasC4) C4Reset();
  if (s.HasOBC1) OBC1Reset();
  if (s.HasSRTC) SRTCReset();
  if (s.HasMSU1) MSU1OpenData();
}

void QvlReset() {
  QvlAutoSaveOops(0);
  // The work RAM and VRAM fills happen here and not in QvlSoftReset, where both keep their
  // contents.
  memset(Memory.WorkRAM, 0x55, sizeof Memory.WorkRAM);
  memset(Memory.VRAM, 0, sizeof Memory.VRAM);
  if (Memory.RegisterSpace) memset(Memory.RegisterSpace, 0, 0x8000);
  BSXReset();
  QvlResetCPU();
  // Only the packed register: the unpacked flags keep what the reset unpacked.
  CpuRegisters.A.W = CpuRegisters.X.W = CpuRegisters.Y.W = 0;
  CpuRegisters.S.L = 0xFF;
  CpuRegisters.P.W = 0x0134;
  QvlResetPPUState();
  QvlResetDMA();
  QvlResetSound();
  MSU1Reset();
  ResetChips();
  QvlSetCheatMemoryPointers();
}

void QvlSoftReset() {
  QvlAutoSaveOops(0);
  if (Memory.RegisterSpace) memset(Memory.RegisterSpace, 0, 0x8000);
  if (EmulatorSettings.HasSatelliteCart || EmulatorSettings.IsBSXBios) BSXReset();
  QvlResetCPU();
  QvlSoftResetPPUState();
  QvlResetDMA();
  QvlSoftResetSound();
  MSU1Reset();
  ResetChips();
  QvlSetCheatMemoryPointers();
}

static void EnterInterrupt(bool nmi) {
  SCpuRegisters &r = CpuRegisters;
  QvlIdleEventCount++;
  // Entry costs one access at the current speed plus one internal cycle, counted as two cycles.
  QvlAddCpuCycles(CpuState.MemSpeed + 6, 2);
  bool emulation = r.P.H & 1;
  if (emulation) {
    r.S.L--;
    QvlWriteWordHighFirst(r.PCw, r.S.W, WRAP_PAGE);
    r.S.L--;
    QvlPackStatus();
    QvlWriteByte(r.P.L, r.S.W);
    r.S.L--;
  } else {
    // Native entry pushes four bytes. With S = 0x01FF, PB goes to 0x01FF, PCw to 0x01FD-0x01FE and
    // P to 0x01FC, leaving S = 0x01FB; ReturnFromInterrupt unwinds the same layout.
    QvlWriteByte(r.PB, r.S.W);
    r.S.W--;
    QvlWriteWordHighFirst(r.PCw, uint16_t(r.S.W - 1), WRAP_BANK);
    QvlPackStatus();
    QvlWriteByte(r.P.L, uint16_t(r.S.W - 2));
    r.S.W -= 3;
  }
  OpenBus = r.P.L;
  r.P.L = uint8_t((r.P.L & ~0x08) | 0x04);

  uint16_t vector;
  const uint8_t *regs = Memory.RegisterSpace;
  if (EmulatorSettings.HasSA1 && regs && (regs[0x2209] & (nmi ? 0x10 : 0x40))) {
    // The SA-1 supplies its own vector through its registers.
    CpuState.Cycles += 12;
    // No bus read happens on this path, so the clocks and cycles of the vector fetch are added by
    // hand and due events are run here.
    CpuState.CycleCount += 2;
    OpenBus = regs[nmi ? 0x220D : 0x220F];
    while (CpuState.Cycles >= CpuState.NextEvent) QvlProcessTimingEvent();
    vector = qvl::LoadLE16(regs + (nmi ? 0x220C : 0x220E));
  } else {
    uint32_t at = nmi ? (emulation ? 0xFFFA : 0xFFEA) : (emulation ? 0xFFFE : 0xFFEE);
    vector = QvlReadWord(at, WRAP_NONE);
    OpenBus = uint8_t(vector >> 8);
  }
  // The vector has 16 bits, so the handler starts in bank 0.
  QvlSetProgramBase(vector);
}

void QvlOpcodeIRQ() { EnterInterrupt(false); }
void QvlOpcodeNMI() { EnterInterrupt(true); }
