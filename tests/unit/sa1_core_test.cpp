// The SA-1's instance of the instruction core: the 65C816 vectors of
// tests/data/cpu through the SA-1's own tables and bus (over maps that are
// host memory everywhere), and what its binding alone changes.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "chips/sa1_binding.h"
#include "cpu_vector_runner.h"

namespace {

class SA1Core : public ::testing::Test {
 protected:
  void SetUp() override {
    memcpy(savedRead_, SA1State.ReadBlockMap, sizeof savedRead_);
    memcpy(savedWrite_, SA1State.WriteBlockMap, sizeof savedWrite_);
    ram_.assign(0x1000000, 0);
    for (uint32_t b = 0; b < uint32_t(CMemory::NUM_BLOCKS); b++) {
      uint32_t a = b << 12;
      SA1State.ReadBlockMap[b] = SA1State.WriteBlockMap[b] = QvlHostEntry(ram_.data() + a, a & 0xFFFF);
    }
    SA1Registers = SCpuRegisters();
    SA1State.Cycles = 0;
    SA1State.WaitingForInterrupt = 0;
    SA1State.Flags = 0;
  }
  void TearDown() override {
    memcpy(SA1State.ReadBlockMap, savedRead_, sizeof savedRead_);
    memcpy(SA1State.WriteBlockMap, savedWrite_, sizeof savedWrite_);
  }

  static void Load(const qvltest::FlatRegisters &v) {
    SCpuRegisters &r = SA1Registers;
    qvltest::LoadRegisterValues(r, v);
    SA1State.Cycles = 0;
    SA1State.ShiftedDB = uint32_t(r.DB) << 16;
    SA1State.Carry = r.P.L & 1;
    SA1State.Zero = (r.P.L & 2) ? 0 : 1;
    SA1State.Negative = r.P.L & 0x80;
    SA1State.Overflow = (r.P.L >> 6) & 1;
    SA1SetProgramBase((uint32_t(v.pbr & 0xFF) << 16) | (v.pc & 0xFFFF));
    if (r.P.H & 1) QvlSA1Binding::UseEmulationTable();
    else SA1SelectOpcodeTable();
  }

  // Runs every case; emulation-mode cases only from the mode-testing table,
  // since the SA-1 runs the native M1X1 handlers in emulation mode. Without
  // a code page the SA-1 fetches through its bus and takes that table.
  int RunAll(bool modeTesting) {
    return qvltest::RunCpuVectorFiles(
        ram_, SA1Registers, Load,
        [modeTesting] {
          if (modeTesting) SA1State.PCBase = nullptr;
          SA1ExecuteOne();
          SA1PackStatus();
        },
        [modeTesting](const qvltest::Case &c) { return modeTesting || !(c.initial.reg.e & 1); },
        modeTesting ? " (mode-testing table)" : "");
  }

  // One instruction at $00:1000 from the given table; returns its charge.
  int32_t Run(QvlOpcodeHandler *table, std::initializer_list<uint8_t> code) {
    uint32_t at = 0x1000;
    for (uint8_t b : code) ram_[at++] = b;
    SA1SetProgramBase(0x1000);
    SA1Registers.PCw++;
    int32_t before = SA1State.Cycles;
    table[*code.begin()]();
    return SA1State.Cycles - before;
  }
  static void Emulation() {
    SA1Registers.P.W = 0x0134;
    SA1Registers.S.W = 0x0100;
    QvlSA1Binding::UseEmulationTable();
  }

  std::vector<uint8_t> ram_;

 private:
  MapEntry savedRead_[CMemory::NUM_BLOCKS];
  MapEntry savedWrite_[CMemory::NUM_BLOCKS];
};

TEST_F(SA1Core, VectorsThroughThePerModeTables) { EXPECT_EQ(RunAll(false), 0); }

TEST_F(SA1Core, VectorsThroughTheModeTestingTable) { EXPECT_EQ(RunAll(true), 0); }

TEST_F(SA1Core, TablePositionsSwapTheMainSetsLastTwo) {
  EXPECT_EQ(SA1OpcodeTableSet[4][0xAD], (qvlcpu::Entry<QvlSA1Binding, 5, 0xAD>()));
  EXPECT_EQ(SA1OpcodeTableSet[5][0xB5], (qvlcpu::Entry<QvlSA1Binding, 4, 0xB5>()));
  EXPECT_NE(SA1OpcodeTableSet[0][0xB5], SA1OpcodeTableSet[5][0xB5]);
  EXPECT_NE(SA1OpcodeTableSet[0][0xA9], OpcodeTableSet[0][0xA9]) << "its own instance";
}

TEST_F(SA1Core, EmulationModeStepSelectsPositionZero) {
  SA1Registers.P.W = 0x0000;
  SA1State.Carry = 1;
  SA1Registers.X.W = 0x1234;
  SA1SelectOpcodeTable();
  Run(SA1State.OpcodeTable, {0xFB});  // XCE
  EXPECT_EQ(SA1Registers.P.W, 0x0130);
  EXPECT_EQ(SA1Registers.X.W, 0x0034);
  EXPECT_EQ(SA1Registers.S.H, 0x01);
  EXPECT_EQ(SA1State.OpcodeTable, SA1OpcodeTableSet[0]);
  EXPECT_EQ(SA1State.LengthTable, OpcodeLengthTable[0]);
  Run(SA1State.OpcodeTable, {0xC2, 0x30});  // REP #$30 keeps M, X and position 0
  EXPECT_EQ(SA1Registers.P.L & 0x30, 0x30);
  EXPECT_EQ(SA1State.OpcodeTable, SA1OpcodeTableSet[0]);
}

// Position 0's PHA is the native one; the mode-testing table tests E.
TEST_F(SA1Core, EmulationRulesOnlyWhereHandlersTestE) {
  Emulation();
  SA1Registers.A.L = 0x42;
  Run(SA1State.OpcodeTable, {0x48});
  EXPECT_EQ(SA1Registers.S.W, 0x00FF);
  Emulation();
  Run(SA1OpcodeTableSet[4], {0x48});
  EXPECT_EQ(SA1Registers.S.W, 0x01FF);
}

TEST_F(SA1Core, ChargesAndFlagChangesOfTheBinding) {
  SA1Registers.P.W = 0x0030;
  SA1SelectOpcodeTable();
  SA1SetProgramBase(0x1000);
  EXPECT_EQ(Run(SA1State.OpcodeTable, {0xCB}), 12);  // WAI
  EXPECT_EQ(SA1State.WaitingForInterrupt, 1);
  EXPECT_EQ(SA1Registers.PCw, 0x1000);
  // JML al: three operand bytes at MemSpeed 6, then 6 more.
  EXPECT_EQ(Run(SA1State.OpcodeTable, {0x5C, 0x56, 0x34, 0x12}), 18 + 6);
  EXPECT_EQ(SA1Registers.PBPC, 0x123456u);
  EXPECT_EQ(SA1OpenBus, 0x12);
  Run(SA1State.OpcodeTable, {0x78});  // SEI: at once
  EXPECT_TRUE(SA1Registers.P.L & 0x04);
  Run(SA1State.OpcodeTable, {0x58});  // CLI
  EXPECT_FALSE(SA1Registers.P.L & 0x04);
  Run(SA1State.OpcodeTable, {0xDB});  // STP
  EXPECT_EQ(SA1State.Flags & 0x1001, 0x1001u);
  EXPECT_EQ(SA1Registers.PCw, 0x1000);
  // A store charges only its operand fetch: writes cost nothing.
  EXPECT_EQ(Run(SA1State.OpcodeTable, {0x8D, 0x00, 0x20}), 12);
}

}  // namespace
