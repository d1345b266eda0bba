// The main processor's shared state: register file, unpacked flags, timing,
// interrupt and bus state, and the dispatch tables.
#pragma once
#include <cstdint>
#include "byteorder.h"
#include "cpu/timing.h"

struct SCpuRegisters {
  uint8_t DB;
  QvlPair P;
  QvlPair A;
  QvlPair D;
  QvlPair S;
  QvlPair X;
  QvlPair Y;
  // Program address: bits 16-23 PB, bits 0-15 PCw, bits 24-31 zero.
  union {
    uint32_t PBPC;
    struct {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
      uint8_t PBPCZero, PB;
      uint16_t PCw;
#else
      uint16_t PCw;
      uint8_t PB, PBPCZero;
#endif
    };
  };
};

typedef void (*QvlOpcodeHandler)();

struct SCpuExecState {
  QvlOpcodeHandler *OpcodeTable;
  const uint8_t *LengthTable;
  uint8_t Carry;
  uint8_t Zero;
  uint8_t Negative;
  uint8_t Overflow;
  uint32_t ShiftedPB;
  uint32_t ShiftedDB;
  uint32_t FrameCount;
};

enum : uint32_t {
  FRAME_DONE_FLAG = 0x10,
  HALTED_FLAG = 0x1000,
};

struct SCpuState {
  uint32_t Flags;
  int32_t Cycles;
  int32_t PrevCycles;
  int32_t V_Counter;
  uint8_t *PCBase;
  uint8_t NMIPending;
  uint8_t IRQLine;
  uint8_t IRQTransition;
  uint8_t IRQLastState;
  uint8_t IRQExternal;
  uint32_t IRQPending;
  int32_t MemSpeed;
  int32_t MemSpeedx2;
  int32_t FastROMSpeed;
  uint8_t InDMA;
  uint8_t InHDMA;
  uint8_t InDMAorHDMA;
  uint8_t InWRAMDMAorHDMA;
  uint8_t HDMARanInDMA;
  int32_t ActiveDmaChannel;
  uint8_t WhichEvent;
  int32_t NextEvent;
  uint8_t WaitingForInterrupt;
  int32_t SramSaveCountdown;
  uint8_t SramWritten;
};

extern SCpuRegisters CpuRegisters;
extern SCpuExecState CpuExecState;
extern SCpuState CpuState;
extern uint8_t OpenBus;

// Access kinds of the operand fetches and address routines; with bit 0 set
// the fetched operand and pointer bytes go to OpenBus.
enum : uint32_t {
  ACCESS_READ = 1,
  ACCESS_WRITE = 2,
  ACCESS_MODIFY = 3,
  ACCESS_JUMP = 5,
  ACCESS_CALL = 8,
};

// Tables 0-3 native by M and X, 4 emulation, 5 mode-testing.
extern QvlOpcodeHandler OpcodeTableSet[6][256];
// M1X1, M1X0, M0X1, M0X0.
extern const uint8_t OpcodeLengthTable[4][256];

void QvlReset();
void QvlSoftReset();
void QvlResetCPU();
void QvlSelectOpcodeTable();

// Interrupt entry sequences, taken by the frame loop at instruction boundaries.
void QvlOpcodeIRQ();
void QvlOpcodeNMI();

inline void QvlPackStatus() {
  CpuRegisters.P.L = (CpuRegisters.P.L & 0x3C) | (CpuExecState.Negative & 0x80) |
                     CpuExecState.Carry | (CpuExecState.Zero == 0 ? 2 : 0) |
                     (CpuExecState.Overflow << 6);
}
inline void QvlUnpackStatus() {
  CpuExecState.Carry = CpuRegisters.P.L & 1;
  CpuExecState.Zero = (CpuRegisters.P.L & 2) ? 0 : 1;
  CpuExecState.Negative = CpuRegisters.P.L & 0x80;
  CpuExecState.Overflow = (CpuRegisters.P.L >> 6) & 1;
}


// Charge n master clocks and run every line event that falls due.
// The frame loop's shortcut through the idle turns of a WAI.
void QvlSkipIdleWaiTurns();
// The same for a branch or jump to itself that has just taken one turn: the
// opcode fetch, then the charges a, b and c (0: none) that run line events.
void QvlSkipIdleLoopTurns(int32_t a, int32_t b, int32_t c);
// After a short backward branch taken from `branch` (its opcode's address):
// the quiet turns of a loop that only polls work RAM, ROM, $4210, $4212, the
// Super FX's registers or the sound ports.
void QvlSkipPollLoopTurns(uint16_t branch);
// Line events and interrupt entries so far (it only has to change).
extern uint32_t QvlIdleEventCount;

inline void QvlAddCycles(int32_t n) {
  CpuState.Cycles += n;
  while (CpuState.Cycles >= CpuState.NextEvent) QvlProcessTimingEvent();
}
