// The SA-1's binding of the instruction core: its records, its bus, charges
// that are a plain addition, SEI/CLI at once, emulation mode on position 0.
#pragma once
#include "chips/sa1.h"
#include "cpu/cpu_ops.h"

// Static hooks through which the shared opcode templates reach the SA-1; the dispatch tables are
// built with this type as their parameter. No hook holds data: they work on the global
// SA1Registers, SA1State and SA1OpenBus.
struct QvlSA1Binding {
  static SCpuRegisters &Reg() { return SA1Registers; }
  static SSA1State &Exec() { return SA1State; }
  static SSA1State &State() { return SA1State; }
  static uint8_t &Bus() { return SA1OpenBus; }
  static QVL_INLINE uint8_t ReadByte(uint32_t a) { return SA1ReadByte(a); }
  static QVL_INLINE uint16_t ReadWord(uint32_t a, int wrap) { return SA1ReadWord(a, wrap); }
  static QVL_INLINE void WriteByte(uint8_t v, uint32_t a) { SA1WriteByte(v, a); }
  static QVL_INLINE void WriteWord(uint16_t v, uint32_t a, int wrap) { SA1WriteWord(v, a, wrap, 0); }
  static QVL_INLINE void WriteWordHighFirst(uint16_t v, uint32_t a, int wrap) { SA1WriteWord(v, a, wrap, 1); }
  static void SetProgramBase(uint32_t a) { SA1SetProgramBase(a); }
  static QVL_INLINE void Charge(int32_t n) { SA1State.Cycles += n; }
  // Relies on the speeds SA1SetCodePage stored for the current page: three bytes cost 6 + 12 = 18,
  // or 12 + 24 = 36 in BW-RAM.
  static QVL_INLINE void ChargeCode(int bytes) {
    SA1State.Cycles += bytes == 1 ? SA1State.MemSpeed
                       : bytes == 2 ? SA1State.MemSpeedx2
                                    : SA1State.MemSpeed + SA1State.MemSpeedx2;
  }
  // Only the flag changes here; a pending IRQ waits for the TakeInterrupt at the start of the next
  // run.
  static void ChangeI(bool set) {
    if (set) SA1Registers.P.L |= 0x04;
    else SA1Registers.P.L &= uint8_t(~0x04);
  }
  // Both tables change together, since ExecuteOne uses the lengths to spot instructions crossing a
  // 4 KB block.
  static void UseEmulationTable() {
    SA1State.OpcodeTable = SA1OpcodeTableSet[0];
    SA1State.LengthTable = OpcodeLengthTable[0];
  }
  // M clear adds 2 and X clear adds 1, so M set with X clear picks table 1.
  static void SelectTable() { SA1SelectOpcodeTable(); }
  static constexpr int32_t kWaiCharge = 12;
  static constexpr int32_t kJmlExtraCharge = 6;
};
