// The hand-written processor vectors of tests/data/cpu on the real core: the
// main processor's own tables and the console bus's word and wrap routines,
// over a block map that is host memory everywhere. Deferred SEI/CLI changes
// are applied at the boundary after the instruction, as the frame loop does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cpu/cpu.h"
#include "cpu/cpu_ops.h"
#include "mem/memmap.h"
#include "cpu/timing.h"
#include "cpu_vector_runner.h"
#include "tools/cputest/vectors.h"

namespace {

class CpuVectors : public ::testing::Test {
 protected:
  void SetUp() override {
    memcpy(savedRead_, Memory.ReadMap, sizeof savedRead_);
    memcpy(savedWrite_, Memory.WriteMap, sizeof savedWrite_);
    ram_.assign(0x1000000, 0);
    for (uint32_t b = 0; b < uint32_t(CMemory::NUM_BLOCKS); b++) {
      uint32_t a = b << 12;
      Memory.ReadMap[b] = Memory.WriteMap[b] = QvlHostEntry(ram_.data() + a, a & 0xFFFF);
    }
  }
  void TearDown() override {
    memcpy(Memory.ReadMap, savedRead_, sizeof savedRead_);
    memcpy(Memory.WriteMap, savedWrite_, sizeof savedWrite_);
  }

  void Load(const qvltest::FlatRegisters &v) {
    SCpuRegisters &r = CpuRegisters;
    CpuState = SCpuState();
    CpuState.NextEvent = 0x7FFFFFFF;
    CpuState.FastROMSpeed = 8;
    TimingState.IRQFlagChanging = 0;
    qvltest::LoadRegisterValues(r, v);
    CpuExecState.ShiftedDB = uint32_t(r.DB) << 16;
    QvlUnpackStatus();
    QvlSetProgramBase((uint32_t(v.pbr & 0xFF) << 16) | (v.pc & 0xFFFF));
    if (r.P.H & 1) QvlMainBinding::UseEmulationTable();
    else QvlSelectOpcodeTable();
  }

  // One instruction the way the frame loop fetches it, then the next
  // boundary's deferred I-flag change.
  static void Step(bool modeTesting) {
    SCpuRegisters &r = CpuRegisters;
    uint8_t opcode;
    QvlOpcodeHandler *table;
    if (CpuState.PCBase && !modeTesting) {
      opcode = qvlcpu::CodeByte(CpuState.PCBase, r.PCw);
      CpuState.Cycles += CpuState.MemSpeed;
      table = CpuExecState.OpcodeTable;
    } else {
      opcode = QvlReadByte(r.PBPC);
      OpenBus = opcode;
      table = OpcodeTableSet[5];
    }
    uint16_t pc = r.PCw;
    if ((pc & 0xFFF) + CpuExecState.LengthTable[opcode] > 0xFFF) {
      uint8_t *previous = CpuState.PCBase;
      CpuState.PCBase = QvlGetProgramBasePointer(CpuExecState.ShiftedPB + ((pc + 4) & 0xFFFF));
      if (CpuState.PCBase != previous || (pc & 0xF000) == 0xF000) table = OpcodeTableSet[5];
    }
    r.PCw = uint16_t(pc + 1);
    table[opcode]();
    int change = TimingState.IRQFlagChanging;
    if (change & 2) r.P.L &= uint8_t(~0x04);
    else if (change & 1) r.P.L |= 0x04;
    TimingState.IRQFlagChanging = 0;
  }

  // Runs every case of every file; returns the number of failures.
  int RunAll(bool modeTesting) {
    return qvltest::RunCpuVectorFiles(
        ram_, CpuRegisters, [this](const qvltest::FlatRegisters &v) { Load(v); },
        [modeTesting] {
          Step(modeTesting);
          QvlPackStatus();
        },
        [](const qvltest::Case &) { return true; }, modeTesting ? " (mode-testing table)" : "");
  }

  std::vector<uint8_t> ram_;

 private:
  MapEntry savedRead_[CMemory::NUM_BLOCKS];
  MapEntry savedWrite_[CMemory::NUM_BLOCKS];
};

TEST_F(CpuVectors, PerModeTablesOnTheConsoleBus) { EXPECT_EQ(RunAll(false), 0); }

TEST_F(CpuVectors, ModeTestingTableOnTheConsoleBus) { EXPECT_EQ(RunAll(true), 0); }

}  // namespace
