// A flat 16 MB machine for the instruction core: every 4 KB block of its read
// and write maps is host memory, there are no I/O registers, and every bus
// access and internal cycle is counted. It is a binding of its own over the
// same handler templates as the main processor, so the real core pays
// nothing for the counting.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/cpu/cpu_ops.h"

namespace qvltest {

struct FlatMachine {
  std::vector<uint8_t> ram;
  MapEntry readMap[CMemory::NUM_BLOCKS];
  MapEntry writeMap[CMemory::NUM_BLOCKS];
  SCpuRegisters reg;
  SCpuExecState exec;
  SCpuState state;
  uint8_t openBus;
  uint64_t cycles;                // bus accesses + internal cycles
  std::vector<uint32_t> written;  // addresses written since the last Clear()
};

inline FlatMachine Flat;

struct FlatBinding {
  static SCpuRegisters &Reg() { return Flat.reg; }
  static SCpuExecState &Exec() { return Flat.exec; }
  static SCpuState &State() { return Flat.state; }
  static uint8_t &Bus() { return Flat.openBus; }
  static uint8_t ReadByte(uint32_t a) {
    a &= 0xFFFFFF;
    Flat.cycles++;
    return *QvlEntryPointer(Flat.readMap[a >> 12], a);
  }
  static void WriteByte(uint8_t v, uint32_t a) {
    a &= 0xFFFFFF;
    Flat.cycles++;
    Flat.written.push_back(a);
    *QvlEntryPointer(Flat.writeMap[a >> 12], a) = v;
  }
  static uint32_t HighAddress(uint32_t a, int wrap) {
    if (wrap == WRAP_BANK) return (a & 0xFF0000) | ((a + 1) & 0xFFFF);
    if (wrap == WRAP_PAGE) return (a & 0xFFFF00) | ((a + 1) & 0xFF);
    return a + 1;
  }
  static uint16_t ReadWord(uint32_t a, int wrap) {
    uint8_t lo = ReadByte(a);
    return uint16_t(lo | (ReadByte(HighAddress(a, wrap)) << 8));
  }
  static void WriteWord(uint16_t v, uint32_t a, int wrap) {
    WriteByte(uint8_t(v), a);
    WriteByte(uint8_t(v >> 8), HighAddress(a, wrap));
  }
  static void WriteWordHighFirst(uint16_t v, uint32_t a, int wrap) {
    WriteByte(uint8_t(v >> 8), HighAddress(a, wrap));
    WriteByte(uint8_t(v), a);
  }
  static uint8_t *ProgramBasePointer(uint32_t a) {
    return reinterpret_cast<uint8_t *>(Flat.readMap[(a & 0xFFFFFF) >> 12]);
  }
  static void SetProgramBase(uint32_t a) {
    Flat.reg.PBPC = a & 0xFFFFFF;
    Flat.exec.ShiftedPB = Flat.reg.PBPC & 0xFF0000;
    Flat.state.MemSpeed = 8;
    Flat.state.MemSpeedx2 = 16;
    Flat.state.PCBase = ProgramBasePointer(Flat.reg.PBPC);
  }
  static void Charge(int32_t n) {
    Flat.state.Cycles += n;
    Flat.cycles += uint64_t(n / 6);
  }
  static void ChargeCode(int bytes) {
    Flat.state.Cycles += 8 * bytes;
    Flat.cycles += uint64_t(bytes);
  }
  // No instruction boundary follows within a single step: apply at once.
  static void ChangeI(bool set) {
    if (set) Flat.reg.P.L |= 0x04;
    else Flat.reg.P.L &= uint8_t(~0x04);
  }
  static void UseEmulationTable();
  static void SelectTable();
  static constexpr int32_t kWaiCharge = 6;
  static constexpr int32_t kJmlExtraCharge = 0;
};

inline QvlOpcodeHandler FlatTables[6][256] = QVL_OPCODE_TABLE_SET(FlatBinding);
inline const uint8_t FlatLengths[4][256] = {QVL_LEN256(true, true), QVL_LEN256(true, false),
                                            QVL_LEN256(false, true), QVL_LEN256(false, false)};

inline void FlatBinding::UseEmulationTable() {
  Flat.exec.OpcodeTable = FlatTables[4];
  Flat.exec.LengthTable = FlatLengths[0];
}
inline void FlatBinding::SelectTable() {
  int index = ((Flat.reg.P.L & 0x20) ? 0 : 2) + ((Flat.reg.P.L & 0x10) ? 0 : 1);
  Flat.exec.OpcodeTable = FlatTables[index];
  Flat.exec.LengthTable = FlatLengths[index];
}

// Allocates the 16 MB and maps every block straight to it.
inline void FlatInit() {
  Flat.ram.assign(0x1000000, 0);
  uint8_t *base = Flat.ram.data();
  for (uint32_t block = 0; block < uint32_t(CMemory::NUM_BLOCKS); block++) {
    uint32_t addr = block << 12;
    Flat.readMap[block] = Flat.writeMap[block] = QvlHostEntry(base + addr, addr & 0xFFFF);
  }
  Flat.written.reserve(64);
}

// Zeroes what the last case wrote.
inline void FlatClearWritten() {
  for (uint32_t a : Flat.written) Flat.ram[a] = 0;
  Flat.written.clear();
}

// Register values as the test vectors give them.
struct FlatRegisters {
  uint32_t pc, s, p, a, x, y, dbr, d, pbr, e;
};

// Copies the register values into r with the invariants the processor keeps
// in emulation mode (M and X set, stack in page 1) and with 8-bit index
// registers; the program counter and bank are left to the caller.
inline void LoadRegisterValues(SCpuRegisters &r, const FlatRegisters &v) {
  r.P.W = uint16_t((v.p & 0xFF) | ((v.e & 1) << 8));
  r.A.W = uint16_t(v.a);
  r.X.W = uint16_t(v.x);
  r.Y.W = uint16_t(v.y);
  r.S.W = uint16_t(v.s);
  r.D.W = uint16_t(v.d);
  r.DB = uint8_t(v.dbr);
  if (r.P.H & 1) {
    r.P.L |= 0x30;
    r.S.H = 1;
  }
  if (r.P.L & 0x10) r.X.H = r.Y.H = 0;
}

// Loads registers with the invariants the processor keeps in emulation mode
// (M and X set, stack in page 1, 8-bit index registers) and selects the
// dispatch table as the core does after a mode change.
inline void FlatLoad(const FlatRegisters &v) {
  SCpuRegisters &r = Flat.reg;
  LoadRegisterValues(r, v);
  Flat.exec.ShiftedDB = uint32_t(r.DB) << 16;
  qvlcpu::Core<FlatBinding, true, true, false, false>::UnpackStatus();
  FlatBinding::SetProgramBase((uint32_t(v.pbr & 0xFF) << 16) | (v.pc & 0xFFFF));
  if (r.P.H & 1) FlatBinding::UseEmulationTable();
  else FlatBinding::SelectTable();
  Flat.state.Flags = 0;
  Flat.state.WaitingForInterrupt = 0;
  Flat.state.Cycles = 0;
}

inline FlatRegisters FlatSave() {
  SCpuRegisters &r = Flat.reg;
  qvlcpu::Core<FlatBinding, true, true, false, false>::PackStatus();
  return FlatRegisters{r.PCw, r.S.W, r.P.L, r.A.W, r.X.W, r.Y.W, r.DB, r.D.W, r.PB, uint32_t(r.P.H & 1)};
}

// Fetches and runs one instruction the way the frame loop does: through the
// code page and the current table, or the mode-testing table when there is
// no code page, when the instruction leaves its block for other memory or
// the bank's last block, or when forced.
inline void FlatStep(bool forceModeTesting = false) {
  SCpuRegisters &r = Flat.reg;
  SCpuState &st = Flat.state;
  uint8_t opcode;
  QvlOpcodeHandler *table;
  if (st.PCBase && !forceModeTesting) {
    opcode = qvlcpu::CodeByte(st.PCBase, r.PCw);
    Flat.cycles++;
    table = Flat.exec.OpcodeTable;
  } else {
    opcode = FlatBinding::ReadByte(r.PBPC);
    Flat.openBus = opcode;
    table = FlatTables[5];
  }
  uint16_t pc = r.PCw;
  if ((pc & 0xFFF) + Flat.exec.LengthTable[opcode] > 0xFFF) {
    uint8_t *previous = st.PCBase;
    st.PCBase = FlatBinding::ProgramBasePointer(Flat.exec.ShiftedPB + ((pc + 4) & 0xFFFF));
    if (st.PCBase != previous || (pc & 0xF000) == 0xF000) table = FlatTables[5];
  }
  r.PCw = uint16_t(pc + 1);
  table[opcode]();
}

}  // namespace qvltest
