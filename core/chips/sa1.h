// The SA-1 coprocessor: its register file, system record, bus and entry points.
#pragma once
#include <cstdint>
#include "cpu/cpu.h"
#include "mem/memmap.h"

// The SA-1 system record. The leading fields repeat CpuExecState's and the
// handler fields follow with CpuState's names, so the instruction core binds
// to it unchanged.
struct SSA1State {
  QvlOpcodeHandler *OpcodeTable;
  const uint8_t *LengthTable;
  uint8_t Carry;
  uint8_t Zero;  // 0 exactly when Z is set
  uint8_t Negative;
  uint8_t Overflow;
  uint32_t ShiftedPB;
  uint32_t ShiftedDB;
  uint32_t Flags;  // STP sets 0x1001; nothing tests it
  int32_t Cycles;  // in units of three times the main processor's
  int32_t PrevCycles;
  uint8_t *PCBase;  // code-page pointer, or null: fetch through the bus
  int32_t MemSpeed;
  int32_t MemSpeedx2;
  uint8_t WaitingForInterrupt;
  MapEntry ReadBlockMap[CMemory::NUM_BLOCKS];
  MapEntry WriteBlockMap[CMemory::NUM_BLOCKS];
  uint8_t *BwRamWindowBase;
  // Character conversion: 1 while type 1 is armed; during type 2 the row counter.
  uint8_t in_char_dma;
  uint8_t TimerIRQLastState;
  uint16_t HTimerIRQPos;
  uint16_t VTimerIRQPos;
  int16_t HCounter;
  int16_t VCounter;
  int16_t PrevHCounter;
  uint16_t HCounterLatch;  // the counters as the last read of $2302 found them
  uint16_t VCounterLatch;
  uint32_t arithmetic_op;  // 0 multiply, 1 divide, 2/3 cumulative sum
  uint16_t op1;
  uint16_t op2;
  uint64_t sum;
  uint8_t overflow;
  uint8_t VirtualBitmapFormat;  // 2 or 4 bits per pixel
  uint8_t variable_bit_pos;
  // 1 while the SA-1 is halted or held in reset and its timer is idle: after
  // each main-processor instruction its count only follows the target.
  uint8_t Parked;
  // 1 while the timer is idle: then a run leaves the counters behind
  // (StepPending) and they catch up only when something reads or changes
  // them, stepped as the runs one by one would have stepped them.
  uint8_t CountersIdle;
  uint8_t StepPending;
  uint8_t Running;  // 1 inside a run's instructions
  int32_t RunStart;  // Cycles as the last run began
  // The memory the SA-1's code is in (a QvlSA1Bus value), from its code page.
  uint8_t CodeBus;
  // While a DMA or HDMA transfer of the console runs: the memory it reads
  // (ShareBus, 0 none) stands for the console's, and ShareTime for the wait.
  uint8_t ShareOverride;
  uint8_t ShareBus;
  uint16_t ShareTime;
  // The wait that the console's code brings, kept for its last 2 KB of
  // addresses and the SA-1's code memory (a change of either recomputes it).
  uint16_t ConsoleShare;
  uint32_t ConsoleKey;
  // QvlSA1ShareReciprocal of ShareTime and of ConsoleShare: a 32-bit host
  // scales a run's time by a multiply, having no cheap 64-bit divide.
  uint32_t ShareReciprocal;
  uint32_t ConsoleShareReciprocal;
  // BW-RAM's mask by its size, and the size of the area that takes no
  // writes now (0 while SBWE or CBWE is set); both follow the registers.
  uint32_t BwRamMask;
  uint32_t BwProtectSize;
};

// The memories the console and the SA-1 share, and so wait for each other on.
enum QvlSA1Bus : uint8_t { SA1BusNone = 0, SA1BusRom = 1, SA1BusIRam = 2, SA1BusBwRam = 3 };
// Which of them an address of either side reaches.
inline uint8_t QvlSA1BusOf(uint32_t a, bool sa1Side) {
  const uint32_t bank = (a >> 16) & 0xFF, offset = a & 0xFFFF;
  if (!(bank & 0x40)) {
    if (offset & 0x8000) return SA1BusRom;
    if ((offset & 0xF800) == 0x3000 || (sa1Side && offset < 0x0800)) return SA1BusIRam;
    return (offset & 0xE000) == 0x6000 ? SA1BusBwRam : SA1BusNone;
  }
  if (bank >= 0xC0) return SA1BusRom;
  return bank < (sa1Side ? 0x70 : 0x50) ? SA1BusBwRam : SA1BusNone;
}

extern SCpuRegisters SA1Registers;
extern SSA1State SA1State;
extern uint8_t SA1OpenBus;

// Positions 0-3 native by M and X, 4 mode-testing, 5 emulation (never selected).
extern QvlOpcodeHandler SA1OpcodeTableSet[6][256];

// ---- bus (sa1_bus.cpp) --------------------------------------------------------

uint8_t SA1ReadSpecial(MapEntry e, uint32_t address);  // charges its own access time
void SA1WriteSpecial(MapEntry e, uint8_t value, uint32_t address);

inline uint8_t SA1ReadByte(uint32_t address) {
  MapEntry e = SA1State.ReadBlockMap[(address >> 12) & 0xFFF];
  if (QvlIsHostEntry(e)) {
    SA1State.Cycles += SA1State.MemSpeed;
    return *QvlEntryPointer(e, address);
  }
  return SA1ReadSpecial(e, address);
}
inline void SA1WriteByte(uint8_t value, uint32_t address) {
  MapEntry e = SA1State.WriteBlockMap[(address >> 12) & 0xFFF];
  if (QvlIsHostEntry(e)) *QvlEntryPointer(e, address) = value;
  else SA1WriteSpecial(e, value, address);
}
inline uint32_t SA1NextAddress(uint32_t address, int wrap) {
  if (wrap == WRAP_PAGE) return (address & 0xFFFF00) | ((address + 1) & 0xFF);
  if (wrap == WRAP_BANK) return (address & 0xFF0000) | ((address + 1) & 0xFFFF);
  return address + 1;
}
inline uint16_t SA1ReadWord(uint32_t address, int wrap) {
  uint8_t lo = SA1ReadByte(address);
  SA1OpenBus = lo;
  return uint16_t(lo | (SA1ReadByte(SA1NextAddress(address, wrap)) << 8));
}
// order 0: low byte first; otherwise high byte first.
inline void SA1WriteWord(uint16_t value, uint32_t address, int wrap, int order) {
  uint32_t next = SA1NextAddress(address, wrap);
  if (order == 0) {
    SA1WriteByte(uint8_t(value), address);
    SA1WriteByte(uint8_t(value >> 8), next);
  } else {
    SA1WriteByte(uint8_t(value >> 8), next);
    SA1WriteByte(uint8_t(value), address);
  }
}
void SA1SetProgramBase(uint32_t address);
// Fills MemSpeed, MemSpeedx2 and PCBase for address, touching nothing else.
void SA1SetCodePage(uint32_t address);
void SA1MapBWRAMWindow(uint8_t value);
// Points the I-RAM and BW-RAM blocks of both maps at host memory or at the
// guarded block type, as the protection registers and BW-RAM's size ask.
void SA1MapGuards();
// The ROM bank register $2220 + slot with value v, in both read maps.
void SA1MapRomBank(int slot, uint8_t v);
// Rebuilds the vector bytes of both sides' $00:F000 block from the registers
// (copy: the ROM's bytes first, after the block's ROM changed).
void SA1UpdateVectorBlocks(bool copy);

// ---- registers (sa1_registers.cpp) ----------------------------------------------

// Register writes by the console and by the SA-1 (each side's registers
// ignore the other's writes).
void SA1WriteRegister(uint8_t value, uint32_t address);
void SA1WriteOwnRegister(uint8_t value, uint32_t address);
uint8_t SA1ReadRegister(uint32_t address);
void SA1AdvanceCounters();
void SA1RunDMA();
void SA1ReadVariableBits(bool advance, bool reset);
// The arithmetic unit's operation, started by a write of $2254.
void SA1RunArithmetic();

// ---- execution (sa1_exec.cpp) ---------------------------------------------------

// Runs the SA-1 up to three times the main processor's Cycles.
void SA1ExecuteRun();
// Fetches and runs one SA-1 instruction (no interrupt test).
void SA1ExecuteOne();
// Called after every main-processor instruction. A halted or reset SA-1
// keeps its count at the target, so releasing it brings no catch-up burst;
// while its timer is idle its counters catch up at each line end and before
// anything reads or changes them.
inline void SA1Execute() {
  if (SA1State.Parked) {
    SA1State.Cycles = 3 * CpuState.Cycles;
    return;
  }
  SA1ExecuteRun();
}
// Recomputes Parked from $2200, $2210 and the timer's last state.
void SA1UpdateParked();
// Steps the counters over all the cycles since their last step.
void SA1CatchUpCounters();
// The line end: the count and its reference move back by a line.
inline void SA1EndLine(int32_t cycles) {
  if (SA1State.Parked | SA1State.StepPending) SA1CatchUpCounters();
  SA1State.Cycles -= cycles;
  SA1State.PrevCycles -= cycles;
}
// Around a console DMA (dma true) or HDMA transfer reading `address`: the
// SA-1 catches up to its start, then waits as that transfer makes it. Begin
// returns the state that End puts back (transfers may nest).
struct QvlSA1Share {
  uint8_t override, bus;
  uint16_t time;
  uint32_t reciprocal;
};
// ceil(2^34 / d) for a wait d of 5..1023: then (x * it) >> 34 is x / d
// exactly for every x below 2^24 (the error x * (it * d - 2^34) / 2^34 stays
// under 1).
constexpr uint32_t QvlSA1ShareReciprocal(uint32_t d) {
  return d < 5 || d > 1023 ? 0 : uint32_t(((uint64_t(1) << 34) + d - 1) / d);
}
// The 32-bit host's forms, exact over the whole range: floor(x * 256 / d)
// for the wait d and its reciprocal, and floor(x * d / 256).
inline uint32_t QvlSA1ShareStretchNarrow(uint32_t x, uint32_t d, uint32_t reciprocal) {
  if (x < (1u << 16) && reciprocal) return uint32_t((uint64_t(x << 8) * reciprocal) >> 34);
  return uint32_t(uint64_t(x) * 256 / d);
}
inline uint32_t QvlSA1ShareShrinkNarrow(uint32_t x, uint32_t d) {
  if (x < (1u << 22) && d < 1024) return (x * d) >> 8;
  return uint32_t(uint64_t(x) * d / 256);
}
// A 64-bit host divides in one instruction; a 32-bit one calls a library
// routine of a hundred.
inline uint32_t QvlSA1ShareStretch(uint32_t x, uint32_t d, uint32_t reciprocal) {
  if (sizeof(uintptr_t) < 8) return QvlSA1ShareStretchNarrow(x, d, reciprocal);
  return uint32_t(uint64_t(x) * 256 / d);
}
inline uint32_t QvlSA1ShareShrink(uint32_t x, uint32_t d) {
  if (sizeof(uintptr_t) < 8) return QvlSA1ShareShrinkNarrow(x, d);
  return uint32_t(uint64_t(x) * d / 256);
}
QvlSA1Share SA1ShareBegin(uint32_t address, bool dma);
void SA1ShareEnd(QvlSA1Share previous);
void SA1EnterIRQ();
void SA1EnterNMI();
void SA1Reset();
void SA1PostLoadState();
void SA1SelectOpcodeTable();
// Packs the unpacked flags into P (before the register file is saved).
void SA1PackStatus();
