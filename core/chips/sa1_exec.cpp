// The SA-1's execution: its dispatch tables from the instruction core's
// templates, the run after each main-processor instruction, its interrupt
// entries, reset and the rebuild after a snapshot load.
#include <cstring>
#include "chips/chips.h"
#include "chips/sa1_binding.h"
#include "mem/memmap.h"
#include "settings.h"
#include "state/freeze_format.h"

QvlOpcodeHandler SA1OpcodeTableSet[6][256] = QVL_OPCODE_TABLE_SET_ORDERED(QvlSA1Binding, 0, 1, 2, 3, 5, 4);

void SA1SelectOpcodeTable() {
  const uint8_t p = SA1Registers.P.L;
  const int index = ((p & 0x20) ? 0 : 2) + ((p & 0x10) ? 0 : 1);
  SA1State.OpcodeTable = SA1OpcodeTableSet[index];
  SA1State.LengthTable = OpcodeLengthTable[index];
}

void SA1PackStatus() {
  SCpuRegisters &r = SA1Registers;
  const SSA1State &s = SA1State;
  r.P.L = uint8_t((r.P.L & 0x3C) | (s.Negative & 0x80) | s.Carry | (s.Zero == 0 ? 2 : 0) | (s.Overflow << 6));
}

static void EnterInterrupt(uint16_t vectorAddress) {
  SCpuRegisters &r = SA1Registers;
  SSA1State &s = SA1State;
  uint8_t *R = Memory.RegisterSpace;
  s.Cycles += s.MemSpeed + 6;
  SA1PackStatus();
  if (!(r.P.H & 1)) {
    SA1WriteByte(r.PB, r.S.W);
    SA1WriteWord(r.PCw, uint16_t(r.S.W - 2), WRAP_BANK, 1);
    SA1WriteByte(r.P.L, uint16_t(r.S.W - 3));
    r.S.W = uint16_t(r.S.W - 4);
  } else {
    SA1WriteWord(r.PCw, 0x0100 | uint8_t(r.S.L - 1), WRAP_PAGE, 1);
    SA1WriteByte(r.P.L, 0x0100 | uint8_t(r.S.L - 2));
    r.S.L = uint8_t(r.S.L - 3);
  }
  r.P.L = uint8_t((r.P.L & ~0x08) | 0x04);
  s.Cycles += 12;
  SA1OpenBus = R[vectorAddress + 1];
  SA1SetProgramBase(uint32_t(R[vectorAddress + 1]) << 8 | R[vectorAddress]);
}

void SA1EnterIRQ() { EnterInterrupt(0x2207); }
void SA1EnterNMI() { EnterInterrupt(0x2205); }

// Takes at most one pending interrupt; true when one was taken.
static bool TakeInterrupt() {
  uint8_t *R = Memory.RegisterSpace;
  SSA1State &s = SA1State;
  if (!((R[0x2200] & 0x90) | (R[0x220A] & 0x60))) return false;
  uint8_t bit = 0;
  if ((R[0x2200] & 0x10) && !(R[0x220B] & 0x10)) {
    bit = 0x10;
    R[0x220B] |= 0x10;
  } else if (!(SA1Registers.P.L & 0x04)) {
    if ((R[0x220A] & 0x40) && !(R[0x220B] & 0x40)) bit = 0x40;
    else if ((R[0x220A] & 0x20) && !(R[0x220B] & 0x20)) bit = 0x20;
    else if ((R[0x2200] & 0x80) && !(R[0x220B] & 0x80)) bit = 0x80;
  }
  if (!bit) return false;
  R[0x2301] |= bit;
  if (s.WaitingForInterrupt) {
    s.WaitingForInterrupt = 0;
    SA1Registers.PCw++;
  }
  if (bit == 0x10) SA1EnterNMI();
  else SA1EnterIRQ();
  return true;
}

void SA1UpdateParked() {
  const uint8_t *R = Memory.RegisterSpace;
  SA1State.CountersIdle = ((R[0x2210] & 3) | SA1State.TimerIRQLastState) ? 0 : 1;
  SA1State.Parked = (R[0x2200] & 0x60) && SA1State.CountersIdle ? 1 : 0;
}

constexpr bool NoInstructionPastFourBytes() {
  for (int op = 0; op < 256; op++)
    for (int m = 0; m < 2; m++)
      for (int x = 0; x < 2; x++)
        if (qvlcpu::OpcodeLength(op, m != 0, x != 0) > 4) return false;
  return true;
}
static_assert(NoInstructionPastFourBytes(), "the block-end test assumes four bytes at most");

static QVL_INLINE void ExecuteOne() {
  SSA1State &s = SA1State;
  SCpuRegisters &r = SA1Registers;
  uint8_t opcode;
  QvlOpcodeHandler *table;
  if (s.PCBase) {
    opcode = qvlcpu::CodeByte(s.PCBase, r.PCw);
    s.Cycles += s.MemSpeed;
    SA1OpenBus = opcode;
    table = s.OpcodeTable;
  } else {
    opcode = SA1ReadByte(r.PBPC);
    table = SA1OpcodeTableSet[4];
  }
  // An instruction that runs past its 4 KB block: a fresh code page, and
  // the handler that tests the modes and fetches through the bus.
  // (No instruction is longer than four bytes: only the block's last four
  // addresses need the length.)
  if ((r.PCw & 0xFFC) == 0xFFC && (r.PCw & 0xFFF) + s.LengthTable[opcode] > 0xFFF) {
    SA1SetCodePage(r.PBPC);
    table = SA1OpcodeTableSet[4];
  }
  r.PCw++;
  table[opcode]();
}

void SA1ExecuteOne() { ExecuteOne(); }

// How much longer the SA-1 takes on a memory the console is on too, in 1/256:
// 10.74 MHz against 5.0 on ROM and 3.7 on I-RAM, 5.37 against 2.7 on BW-RAM.
static const uint32_t kSharedTime[4] = {256, 550, 743, 509};
static const uint32_t kSharedReciprocal[4] = {QvlSA1ShareReciprocal(256), QvlSA1ShareReciprocal(550),
                                              QvlSA1ShareReciprocal(743), QvlSA1ShareReciprocal(509)};

// DMA reading ROM leaves the SA-1 5.1 MHz of 10.74, HDMA 8.5.
static const uint16_t kDmaRomTime = 539, kHdmaRomTime = 323;

static const int32_t kLongestTrailingStep = 512;

QvlSA1Share SA1ShareBegin(uint32_t address, bool dma) {
  SSA1State &s = SA1State;
  const QvlSA1Share previous = {s.ShareOverride, s.ShareBus, s.ShareTime, s.ShareReciprocal};
  SA1Execute();
  const uint8_t bus = QvlSA1BusOf(address, false);
  s.ShareOverride = 1;
  s.ShareBus = bus == SA1BusRom ? bus : uint8_t(SA1BusNone);
  s.ShareTime = dma ? kDmaRomTime : kHdmaRomTime;
  s.ShareReciprocal = QvlSA1ShareReciprocal(s.ShareTime);
  return previous;
}

void SA1ShareEnd(QvlSA1Share previous) {
  SSA1State &s = SA1State;
  SA1Execute();
  s.ShareOverride = previous.override;
  s.ShareBus = previous.bus;
  s.ShareTime = previous.time;
  s.ShareReciprocal = previous.reciprocal;
}

void SA1ExecuteRun() {
  SSA1State &s = SA1State;
  const uint8_t *R = Memory.RegisterSpace;
  const uint8_t *control = &R[0x2200];
  const uint8_t c = *control;
  if (c & 0x60) {
    // Held with its timer running: the counters step with the main processor.
    const int32_t target = 3 * CpuState.Cycles;
    if (s.Cycles < target) s.Cycles = target;
    SA1AdvanceCounters();
    return;
  }
  // Read before the stores below, which the compiler must take to alias them.
  const bool pending = (c & 0x90) | (R[0x220A] & 0x60);
  const int32_t target = 3 * CpuState.Cycles;
  s.RunStart = s.Cycles;
  s.Running = 1;
  const bool taken = pending && TakeInterrupt();
  if (!(taken && (*control & 0x60))) {
    // Sharing a memory with the console, the SA-1 waits for it: its own
    // time passes kSharedTime[bus] / 256 times as fast as the run's.
    uint32_t share = 0, reciprocal = 0;
    if (s.ShareOverride) {
      if (s.CodeBus == s.ShareBus) share = s.ShareTime, reciprocal = s.ShareReciprocal;
    } else if (!CpuState.WaitingForInterrupt) {
      const uint32_t key = CpuRegisters.PBPC >> 11;
      if (key != s.ConsoleKey) {
        s.ConsoleKey = key;
        const uint8_t bus = QvlSA1BusOf(CpuRegisters.PBPC, false);
        const bool shared = s.CodeBus && s.CodeBus == bus;
        s.ConsoleShare = uint16_t(shared ? kSharedTime[s.CodeBus] : 0);
        s.ConsoleShareReciprocal = shared ? kSharedReciprocal[s.CodeBus] : 0;
      }
      share = s.ConsoleShare;
      reciprocal = s.ConsoleShareReciprocal;
    }
    if (!share) {
      while (s.Cycles < target) {
        ExecuteOne();
        if (*control & 0x60) break;
      }
    } else if (s.Cycles < target) {
      const int32_t start = s.Cycles;
      const int32_t limit = start + int32_t(QvlSA1ShareStretch(uint32_t(target - start), share, reciprocal));
      while (s.Cycles < limit) {
        ExecuteOne();
        if (*control & 0x60) break;
      }
      s.Cycles = start + int32_t(QvlSA1ShareShrink(uint32_t(s.Cycles - start), share));
    }
  }
  s.Running = 0;
  if (!s.CountersIdle) {
    SA1AdvanceCounters();
    return;
  }
  // An idle timer's counters trail; a long run (each step must stay under
  // half a line to wrap at most once) or a halt settles them at once.
  s.StepPending = 1;
  if (s.Parked || s.Cycles - s.RunStart > kLongestTrailingStep) SA1CatchUpCounters();
}

void SA1Reset() {
  SSA1State &s = SA1State;
  SCpuRegisters &r = SA1Registers;
  uint8_t *R = Memory.RegisterSpace;
  s.Cycles = s.PrevCycles = 0;
  s.Flags = 0;
  s.WaitingForInterrupt = 0;
  s.ShareOverride = s.ShareBus = 0;
  s.ConsoleKey = 0xFFFFFFFF;
  s.StepPending = s.Running = 0;
  s.RunStart = 0;
  memset(R + 0x2200, 0, 0x200);
  R[0x2200] = 0x20;
  R[0x2228] = 0x0F;
  // The bank registers' power-on values, mapped as a write would map them.
  for (int slot = 0; slot < 4; slot++) {
    R[0x2220 + slot] = uint8_t(slot);
    SA1MapRomBank(slot, uint8_t(slot));
  }
  r.S.W = 0x01FF;
  r.PBPC = 0;
  r.D.W = 0;
  r.DB = 0;
  r.X.H = r.Y.H = 0;
  r.P.W = 0x0134;
  s.sum = 0;
  s.overflow = 0;
  s.VirtualBitmapFormat = 4;
  s.variable_bit_pos = 0;
  s.in_char_dma = 0;
  s.TimerIRQLastState = 0;
  s.HTimerIRQPos = s.VTimerIRQPos = 0;
  s.HCounterLatch = s.VCounterLatch = 0;
  s.HCounter = s.VCounter = s.PrevHCounter = 0;
  s.arithmetic_op = 0;
  s.op1 = s.op2 = 0;
  s.ShiftedPB = s.ShiftedDB = 0;
  s.OpcodeTable = SA1OpcodeTableSet[0];
  s.LengthTable = OpcodeLengthTable[0];
  SA1SetCodePage(0);
  s.Carry = 0;
  s.Zero = 1;
  s.Negative = 0;
  s.Overflow = 0;
  s.BwRamWindowBase = Memory.SRAM;
  CpuState.IRQExternal = 0;
  SA1MapGuards();
  SA1UpdateParked();
}

void SA1PostLoadState() {
  SSA1State &s = SA1State;
  SCpuRegisters &r = SA1Registers;
  uint8_t *R = Memory.RegisterSpace;
  r.PBPC &= 0xFFFFFF;
  s.ConsoleKey = 0xFFFFFFFF;
  s.StepPending = s.Running = 0;
  s.RunStart = s.Cycles;
  s.ShiftedDB = uint32_t(r.DB) << 16;
  s.ShiftedPB = r.PBPC & 0xFF0000;
  SA1SetCodePage(r.PBPC);
  const uint8_t p = r.P.L;
  s.Carry = p & 1;
  s.Zero = (p & 2) ? 0 : 1;
  s.Negative = p & 0x80;
  s.Overflow = (p >> 6) & 1;
  if (r.P.H & 1) {
    s.OpcodeTable = SA1OpcodeTableSet[0];
    s.LengthTable = OpcodeLengthTable[0];
  } else {
    SA1SelectOpcodeTable();
  }
  // Values from a file: keep them inside what the counters can hold.
  s.in_char_dma &= 7;
  s.variable_bit_pos &= 15;
  s.arithmetic_op &= 3;
  s.VirtualBitmapFormat = (R[0x223F] & 0x80) ? 2 : 4;
  Memory.BwRam = Memory.SRAM + (((R[0x2224] & 0x1F) * 0x2000) & (Memory.SRAMMask & 0x3FFFF));
  SA1MapBWRAMWindow(R[0x2225]);
  SA1MapGuards();
  // The PC's page may be the window, now rebuilt.
  SA1SetCodePage(r.PBPC);
  for (int slot = 0; slot < 4; slot++) SA1MapRomBank(slot, R[0x2220 + slot]);
  SA1UpdateParked();
}

// ---- freeze-state blocks "SA1" and "SAR" -------------------------------------

namespace {

const StateFieldSpec SA1Fields[] = {
    QVL_SKIPPED("CPUExecuting", 1, 6, 7),
    QVL_INT(SSA1State, ShiftedPB),
    QVL_INT(SSA1State, ShiftedDB),
    QVL_INT(SSA1State, Flags),
    QVL_SKIPPED("IRQActive", 1, 6, 7),
    QVL_SKIPPED("Waiting", 1, 6, 7),
    QVL_INT(SSA1State, WaitingForInterrupt),
    QVL_SKIPPED("WaitAddress", 4, 6, 7),
    QVL_SKIPPED("WaitCounter", 4, 6, 7),
    QVL_SKIPPED("PBPCAtOpcodeStart", 4, 6, 7),
    QVL_SKIPPED("Executing", 1, 6, 7),
    QVL_INT(SSA1State, overflow),
    QVL_INT(SSA1State, in_char_dma),
    QVL_INT(SSA1State, op1),
    QVL_INT(SSA1State, op2),
    QVL_INT(SSA1State, arithmetic_op),
    QVL_INT(SSA1State, sum),
    QVL_INT(SSA1State, VirtualBitmapFormat),
    QVL_INT(SSA1State, variable_bit_pos),
    QVL_INT_V(SSA1State, Cycles, 7),
    QVL_INT_V(SSA1State, PrevCycles, 7),
    QVL_INT_V(SSA1State, TimerIRQLastState, 7),
    QVL_INT_V(SSA1State, HTimerIRQPos, 7),
    QVL_INT_V(SSA1State, VTimerIRQPos, 7),
    QVL_INT_V(SSA1State, HCounter, 7),
    QVL_INT_V(SSA1State, VCounter, 7),
    QVL_INT_V(SSA1State, PrevHCounter, 7),
    QVL_INT_V(SSA1State, MemSpeed, 7),
    QVL_INT_V(SSA1State, MemSpeedx2, 7),
    // The counter latch of $2302 has fields of its own.
    QVL_INT_V(SSA1State, HCounterLatch, 12),
    QVL_INT_V(SSA1State, VCounterLatch, 12),
};

const StateFieldSpec SA1RegisterFields[] = {
    QVL_INT(SCpuRegisters, PB),  QVL_INT(SCpuRegisters, DB),  QVL_INT(SCpuRegisters, P.W),
    QVL_INT(SCpuRegisters, A.W), QVL_INT(SCpuRegisters, D.W), QVL_INT(SCpuRegisters, S.W),
    QVL_INT(SCpuRegisters, X.W), QVL_INT(SCpuRegisters, Y.W), QVL_INT(SCpuRegisters, PCw),
};

bool SA1Present() { return EmulatorSettings.HasSA1; }

QvlFreezeBlockRegistrar SA1Block([] {
  FreezeBlock b{};
  b.name = "SA1", b.order = OrderSA1, b.present = SA1Present;
  b.record = &SA1State, b.record_size = sizeof SA1State;
  b.fields = SA1Fields, b.field_count = QVL_FIELD_COUNT(SA1Fields);
  // Trailing counters are settled first, as every run used to leave them.
  b.pre_save = [] {
    if (SA1State.StepPending) SA1CatchUpCounters();
  };
  b.post_load = [](int) { SA1PostLoadState(); };
  return b;
}());

QvlFreezeBlockRegistrar SA1RegisterBlock([] {
  FreezeBlock b{};
  b.name = "SAR", b.order = OrderSAR, b.present = SA1Present;
  b.record = &SA1Registers, b.record_size = sizeof SA1Registers;
  b.fields = SA1RegisterFields, b.field_count = QVL_FIELD_COUNT(SA1RegisterFields);
  b.pre_save = SA1PackStatus;
  return b;
}());

}  // namespace
