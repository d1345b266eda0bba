// The handler templates under a second binding shaped like the SA-1's: its
// own records and table set (mode-testing table at position 4, emulation
// table at 5, emulation mode running position 0), WAI charging 12 and JML 6
// more. Everything that differs must come from the binding alone.
#include <gtest/gtest.h>

#include <initializer_list>

#include "tools/cputest/flat_machine.h"

namespace {

using qvltest::Flat;

struct SecondBinding : qvltest::FlatBinding {
  static void UseEmulationTable();
  static void SelectTable();
  static constexpr int32_t kWaiCharge = 12;
  static constexpr int32_t kJmlExtraCharge = 6;
};

QvlOpcodeHandler SecondTables[6][256] = QVL_OPCODE_TABLE_SET_ORDERED(SecondBinding, 0, 1, 2, 3, 5, 4);

void SecondBinding::UseEmulationTable() {
  Flat.exec.OpcodeTable = SecondTables[0];
  Flat.exec.LengthTable = qvltest::FlatLengths[0];
}
void SecondBinding::SelectTable() {
  int index = ((Flat.reg.P.L & 0x20) ? 0 : 2) + ((Flat.reg.P.L & 0x10) ? 0 : 1);
  Flat.exec.OpcodeTable = SecondTables[index];
  Flat.exec.LengthTable = qvltest::FlatLengths[index];
}

class CpuSecondBinding : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (Flat.ram.empty()) qvltest::FlatInit();
  }
  void SetUp() override {
    qvltest::FlatClearWritten();
    Flat.reg = SCpuRegisters();
    Flat.exec = SCpuExecState();
    Flat.state = SCpuState();
  }
  // Runs one instruction at $00:1000 from the given table; returns its charge.
  static int32_t Run(QvlOpcodeHandler *table, std::initializer_list<uint8_t> code) {
    uint32_t at = 0x1000;
    for (uint8_t b : code) {
      Flat.ram[at] = b;
      Flat.written.push_back(at++);
    }
    SecondBinding::SetProgramBase(0x1000);
    Flat.reg.PCw++;
    int32_t before = Flat.state.Cycles;
    table[*code.begin()]();
    return Flat.state.Cycles - before;
  }
  static void Emulation() {
    Flat.reg.P.W = 0x0134;
    Flat.reg.S.W = 0x0100;
    SecondBinding::UseEmulationTable();
  }
};

TEST_F(CpuSecondBinding, TablePositionsFollowTheBindingsOrder) {
  EXPECT_EQ(SecondTables[4][0xAD], (qvlcpu::Entry<SecondBinding, 5, 0xAD>()));
  EXPECT_EQ(SecondTables[5][0xB5], (qvlcpu::Entry<SecondBinding, 4, 0xB5>()));
  EXPECT_NE(SecondTables[0][0xB5], SecondTables[5][0xB5]);
}

TEST_F(CpuSecondBinding, EmulationModeStepSelectsPositionZero) {
  Flat.reg.P.W = 0x0000;
  Flat.exec.Carry = 1;
  Flat.reg.X.W = 0x1234;
  SecondBinding::SelectTable();
  Run(Flat.exec.OpcodeTable, {0xFB});  // XCE
  EXPECT_EQ(Flat.reg.P.W, 0x0130);
  EXPECT_EQ(Flat.reg.X.W, 0x0034);
  EXPECT_EQ(Flat.exec.OpcodeTable, SecondTables[0]);
  EXPECT_EQ(Flat.exec.LengthTable, qvltest::FlatLengths[0]);
  Run(Flat.exec.OpcodeTable, {0xC2, 0x30});  // REP #$30 keeps M and X and position 0
  EXPECT_EQ(Flat.reg.P.L & 0x30, 0x30);
  EXPECT_EQ(Flat.exec.OpcodeTable, SecondTables[0]);
}

// In emulation mode position 0's PHA is the native one; the mode-testing
// table tests E and keeps the stack in page 1.
TEST_F(CpuSecondBinding, EmulationRulesOnlyWhereHandlersTestE) {
  Emulation();
  Flat.reg.A.L = 0x42;
  Run(Flat.exec.OpcodeTable, {0x48});
  EXPECT_EQ(Flat.reg.S.W, 0x00FF);
  Emulation();
  Run(SecondTables[4], {0x48});
  EXPECT_EQ(Flat.reg.S.W, 0x01FF);
  // BRK tests E itself: emulation vector, no program bank pushed.
  Emulation();
  Flat.reg.S.W = 0x01FF;
  Flat.ram[0xFFFE] = 0x00;
  Flat.ram[0xFFFF] = 0x30;
  Flat.written.push_back(0xFFFE);
  Flat.written.push_back(0xFFFF);
  Run(Flat.exec.OpcodeTable, {0x00, 0x00});
  EXPECT_EQ(Flat.reg.PBPC, 0x003000u);
  EXPECT_EQ(Flat.reg.S.W, 0x01FC);
}

TEST_F(CpuSecondBinding, ChargesThatDifferComeFromTheBinding) {
  Flat.reg.P.W = 0x0030;
  SecondBinding::SelectTable();
  EXPECT_EQ(Run(Flat.exec.OpcodeTable, {0xCB}), 12);  // WAI
  EXPECT_EQ(Flat.state.WaitingForInterrupt, 1);
  EXPECT_EQ(Run(Flat.exec.OpcodeTable, {0x5C, 0x56, 0x34, 0x12}), 24 + 6);  // JML al
  EXPECT_EQ(Flat.reg.PBPC, 0x123456u);
  Flat.ram[0x2000] = 0x00;
  Flat.ram[0x2001] = 0x10;
  Flat.ram[0x2002] = 0x00;
  // JML [a] from the mode-testing table: the flat bus charges nothing, so only
  // the binding's extra 6 remains.
  EXPECT_EQ(Run(SecondTables[4], {0xDC, 0x00, 0x20}), 6);
  EXPECT_EQ(Flat.reg.PBPC, 0x001000u);
  EXPECT_EQ(Run(qvltest::FlatTables[0], {0xCB}), 6);  // the first binding's WAI
}

}  // namespace
