// The SA-1 coprocessor's system state, as far as the core reaches it.
#pragma once
#include <cstdint>
#include "cpu/cpu.h"

// The SA-1 system state; the leading fields repeat CpuExecState's.
struct SSA1State {
  QvlOpcodeHandler *OpcodeTable;
  const uint8_t *LengthTable;
  uint8_t Carry;
  uint8_t Zero;
  uint8_t Negative;
  uint8_t Overflow;
  uint32_t ShiftedPB;
  uint32_t ShiftedDB;
  uint32_t Flags;
  int32_t Cycles;
  int32_t PrevCycles;
  uint8_t *PCBase;
  uint8_t WaitingForInterrupt;
  int32_t MemSpeed;
  int32_t MemSpeedx2;
  // Set while a character-conversion DMA is pending; the next general DMA
  // from banks $40-$4F to $2118 then takes converted characters.
  uint8_t in_char_dma;
};
extern SSA1State SA1State;
