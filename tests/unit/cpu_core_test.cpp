// The main processor's instruction core on the real bus: charges, table
// choice, deferred I-flag changes, wraps that single-instruction vectors do
// not reach, the code-page pointer after stepping back, interrupt entry and
// the resets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <vector>

#include "cpu/cpu.h"
#include "cpu/cpu_ops.h"
#include "mem/memmap.h"
#include "settings.h"
#include "cpu/timing.h"

namespace {

std::vector<uint8_t> &Ram() {
  static std::vector<uint8_t> m(0x1000000);
  return m;
}

// Every block of the map is host memory from one 16 MB buffer, and no line
// event falls due, so a handler's cost is the change of Cycles.
class CpuCore : public ::testing::Test {
 protected:
  void SetUp() override {
    memcpy(savedRead_, Memory.ReadMap, sizeof savedRead_);
    memcpy(savedWrite_, Memory.WriteMap, sizeof savedWrite_);
    savedSA1_ = EmulatorSettings.HasSA1;
    Fresh();
  }
  void TearDown() override {
    memcpy(Memory.ReadMap, savedRead_, sizeof savedRead_);
    memcpy(Memory.WriteMap, savedWrite_, sizeof savedWrite_);
    EmulatorSettings.HasSA1 = savedSA1_;
  }
  // A zeroed flat map and cleared processor records.
  static void Fresh() {
    std::vector<uint8_t> &m = Ram();
    std::fill(m.begin(), m.end(), 0);
    for (uint32_t b = 0; b < uint32_t(CMemory::NUM_BLOCKS); b++) {
      uint32_t a = b << 12;
      Memory.ReadMap[b] = Memory.WriteMap[b] = QvlHostEntry(m.data() + a, a & 0xFFFF);
    }
    CpuRegisters = SCpuRegisters();
    CpuExecState = SCpuExecState();
    CpuState = SCpuState();
    CpuState.NextEvent = 0x7FFFFFFF;
    CpuState.FastROMSpeed = 8;
    OpenBus = 0;
    TimingState.IRQFlagChanging = 0;
    EmulatorSettings.HasSA1 = false;
  }

  static uint8_t &M(uint32_t a) { return Ram()[a & 0xFFFFFF]; }
  static void Poke(uint32_t a, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) M(a++) = b;
  }
  static void Native(uint8_t p) {
    CpuRegisters.P.W = p;
    QvlUnpackStatus();
    if (p & 0x10) CpuRegisters.X.H = CpuRegisters.Y.H = 0;
    QvlSelectOpcodeTable();
  }
  static void Emulation(uint8_t p = 0x34) {
    CpuRegisters.P.W = uint16_t(0x100 | p | 0x30);
    CpuRegisters.S.H = 1;
    CpuRegisters.X.H = CpuRegisters.Y.H = 0;
    QvlUnpackStatus();
    QvlMainBinding::UseEmulationTable();
  }
  // Places the code and runs one instruction from the current table (or the
  // given one); returns the master clocks the handler charged.
  static int32_t Run(uint32_t at, std::initializer_list<uint8_t> code, int table = -1) {
    Poke(at, code);
    QvlSetProgramBase(at);
    uint8_t op = M(at);
    QvlOpcodeHandler *t = table < 0 ? CpuExecState.OpcodeTable : OpcodeTableSet[table];
    CpuRegisters.PCw++;
    int32_t before = CpuState.Cycles;
    t[op]();
    return CpuState.Cycles - before;
  }

 private:
  MapEntry savedRead_[CMemory::NUM_BLOCKS];
  MapEntry savedWrite_[CMemory::NUM_BLOCKS];
  bool savedSA1_ = false;
};

// Instruction lengths of the data sheet with 8-bit registers, by opcode row.
const char *const kLengthsM1X1[16] = {
    "2222222212113334", "2222222213113334", "3242222212113334", "2222222213113334",
    "1222322212113334", "2222322213114334", "1232222212113334", "2222222213113334",
    "2232222212113334", "2222222213113334", "2222222212113334", "2222222213113334",
    "2222222212113334", "2222222213113334", "2222222212113334", "2222322213113334"};

TEST(CpuTables, LengthTablesFollowTheDataSheet) {
  const int accImm[] = {0x09, 0x29, 0x49, 0x69, 0x89, 0xA9, 0xC9, 0xE9};
  const int idxImm[] = {0xA0, 0xA2, 0xC0, 0xE0};
  for (int op = 0; op < 256; op++) {
    int base = kLengthsM1X1[op >> 4][op & 15] - '0';
    bool a = std::find(std::begin(accImm), std::end(accImm), op) != std::end(accImm);
    bool i = std::find(std::begin(idxImm), std::end(idxImm), op) != std::end(idxImm);
    EXPECT_EQ(OpcodeLengthTable[0][op], base) << std::hex << op;
    EXPECT_EQ(OpcodeLengthTable[1][op], base + (i ? 1 : 0)) << std::hex << op;
    EXPECT_EQ(OpcodeLengthTable[2][op], base + (a ? 1 : 0)) << std::hex << op;
    EXPECT_EQ(OpcodeLengthTable[3][op], base + (a || i ? 1 : 0)) << std::hex << op;
  }
}

TEST(CpuTables, EveryEntryIsFilledAndModeFreeHandlersAreShared) {
  for (int t = 0; t < 6; t++)
    for (int op = 0; op < 256; op++) ASSERT_NE(OpcodeTableSet[t][op], nullptr) << t << " " << op;
  for (int op : {0x18, 0xDB, 0xFB, 0x40, 0x00, 0xEB}) {
    for (int t = 1; t < 6; t++) EXPECT_EQ(OpcodeTableSet[t][op], OpcodeTableSet[0][op]) << std::hex << op;
  }
  // The emulation table has its own direct-page indexed form but shares the absolute one.
  EXPECT_EQ(OpcodeTableSet[4][0xAD], OpcodeTableSet[0][0xAD]);
  EXPECT_NE(OpcodeTableSet[4][0xB5], OpcodeTableSet[0][0xB5]);
  EXPECT_NE(OpcodeTableSet[5][0xAD], OpcodeTableSet[0][0xAD]);
}

TEST_F(CpuCore, SelectOpcodeTableByWidths) {
  struct {
    uint8_t p;
    int table;
  } cases[] = {{0x30, 0}, {0x20, 1}, {0x10, 2}, {0x00, 3}};
  for (auto &c : cases) {
    Native(c.p);
    EXPECT_EQ(CpuExecState.OpcodeTable, OpcodeTableSet[c.table]);
    EXPECT_EQ(CpuExecState.LengthTable, OpcodeLengthTable[c.table]);
  }
  Native(0x10);
  EXPECT_EQ(CpuExecState.LengthTable[0xA9], 3);  // LDA #
  EXPECT_EQ(CpuExecState.LengthTable[0xA2], 2);  // LDX #
}

// Handler charges with code, stack and data in 8-clock memory (the opcode
// fetch, charged by the frame loop, is not included).
TEST_F(CpuCore, HandlerChargesInEightClockMemory) {
  struct Case {
    const char *what;
    std::function<void()> setup;
    std::vector<uint8_t> code;
    uint32_t at;
    int32_t clocks;
  } cases[] = {
      {"STA a, 8-bit", [] { Native(0x30); }, {0x8D, 0x34, 0x12}, 0x0100, 16 + 8},
      {"STA a, 16-bit", [] { Native(0x10); }, {0x8D, 0x34, 0x12}, 0x0100, 16 + 16},
      {"INC a", [] { Native(0x30); }, {0xEE, 0x34, 0x12}, 0x0100, 16 + 8 + 6 + 8},
      {"PHA", [] { Native(0x30); CpuRegisters.S.W = 0x1FF; }, {0x48}, 0x0100, 6 + 8},
      {"PLA", [] { Native(0x30); CpuRegisters.S.W = 0x1FE; }, {0x68}, 0x0100, 12 + 8},
      {"PEA", [] { Native(0x30); CpuRegisters.S.W = 0x1FF; }, {0xF4, 0, 0}, 0x0100, 16 + 16},
      {"MVN byte", [] { Native(0x30); CpuRegisters.A.W = 3; }, {0x54, 0, 0}, 0x0100, 16 + 8 + 8 + 12},
      {"LDA (d,s),y", [] { Native(0x30); CpuRegisters.S.W = 0x1F0; }, {0xB3, 0x02}, 0x0100, 8 + 12 + 16 + 8},
      {"LDA (d,s),y emulation", [] { Emulation(); }, {0xB3, 0x02}, 0x0100, 8 + 12 + 16 + 8},
      {"LDA (d), D.L = 0", [] { Native(0x30); }, {0xB2, 0x10}, 0x0100, 8 + 16 + 8},
      {"LDA (d), D.L != 0", [] { Native(0x30); CpuRegisters.D.W = 1; }, {0xB2, 0x10}, 0x0100, 8 + 6 + 16 + 8},
      {"LDA [d],y, D.L != 0", [] { Native(0x30); CpuRegisters.D.W = 1; }, {0xB7, 0x10}, 0x0100, 8 + 6 + 24 + 8},
      {"BNE taken, page cross, emulation", [] { Emulation(0x30); }, {0xD0, 0x20}, 0x10EE, 8 + 12},
      {"BNE taken, page cross, native", [] { Native(0x30); }, {0xD0, 0x20}, 0x10EE, 8 + 6},
      {"BNE taken, same page, emulation", [] { Emulation(0x30); }, {0xD0, 0x08}, 0x10EE, 8 + 6},
      {"BEQ not taken", [] { Native(0x30); }, {0xF0, 0x20}, 0x10EE, 8},
      {"JSR a", [] { Native(0x30); CpuRegisters.S.W = 0x1FF; }, {0x20, 0x00, 0x02}, 0x0100, 16 + 6 + 16},
      {"JSL al", [] { Native(0x30); CpuRegisters.S.W = 0x1FF; }, {0x22, 0x00, 0x02, 0x00}, 0x0100, 24 + 6 + 8 + 16},
      {"RTS", [] { Native(0x30); CpuRegisters.S.W = 0x1FD; }, {0x60}, 0x0100, 12 + 16 + 6},
      {"RTL", [] { Native(0x30); CpuRegisters.S.W = 0x1FC; }, {0x6B}, 0x0100, 12 + 16 + 8},
      {"RTI native", [] { Native(0x30); CpuRegisters.S.W = 0x1FB; }, {0x40}, 0x0100, 12 + 8 + 16 + 8},
      {"BRK native", [] { Native(0x30); CpuRegisters.S.W = 0x1FF; }, {0x00, 0x00}, 0x0100, 8 + 8 + 16 + 8 + 16},
      {"JML al", [] { Native(0x30); }, {0x5C, 0x00, 0x02, 0x00}, 0x0100, 24},
      {"XBA", [] { Native(0x30); }, {0xEB}, 0x0100, 12},
      {"WAI", [] { Native(0x30); }, {0xCB}, 0x0100, 6},
      {"STP", [] { Native(0x30); }, {0xDB}, 0x0100, 0},
      {"WDM", [] { Native(0x30); }, {0x42, 0x00}, 0x0100, 16},
      {"LDA #, 16-bit", [] { Native(0x10); }, {0xA9, 0x00, 0x80}, 0x0100, 16},
  };
  for (Case &c : cases) {
    Fresh();
    c.setup();
    Poke(c.at, {});
    for (size_t i = 0; i < c.code.size(); i++) M(c.at + uint32_t(i)) = c.code[i];
    QvlSetProgramBase(c.at);
    uint8_t op = M(c.at);
    CpuRegisters.PCw++;
    int32_t before = CpuState.Cycles;
    CpuExecState.OpcodeTable[op]();
    EXPECT_EQ(CpuState.Cycles - before, c.clocks) << c.what;
  }
}

TEST_F(CpuCore, FastRomCodeChargesItsSpeedPerOperandByte) {
  Native(0x30);
  CpuState.FastROMSpeed = 6;
  EXPECT_EQ(Run(0x808000, {0xAD, 0x34, 0x12}), 12 + 8);  // two operand bytes at 6, data at 8
}

TEST_F(CpuCore, ModeChangesSelectTheirTables) {
  Native(0x00);
  CpuRegisters.X.W = 0x1234;
  CpuRegisters.Y.W = 0x5678;
  CpuExecState.Carry = 1;
  Run(0x0100, {0xFB});  // XCE
  EXPECT_EQ(CpuRegisters.P.W, 0x0130);
  EXPECT_EQ(CpuExecState.Carry, 0);
  EXPECT_EQ(CpuRegisters.X.W, 0x0034);
  EXPECT_EQ(CpuRegisters.S.H, 1);
  EXPECT_EQ(CpuExecState.OpcodeTable, OpcodeTableSet[4]);
  EXPECT_EQ(CpuExecState.LengthTable, OpcodeLengthTable[0]);

  Run(0x0100, {0xC2, 0x30});  // REP #$30 in emulation
  EXPECT_EQ(CpuRegisters.P.L & 0x30, 0x30);
  EXPECT_EQ(CpuExecState.OpcodeTable, OpcodeTableSet[4]);

  Run(0x0100, {0xFB});  // XCE back: carry was 0
  EXPECT_EQ(CpuRegisters.P.H, 0);
  EXPECT_EQ(CpuExecState.OpcodeTable, OpcodeTableSet[0]);

  Run(0x0100, {0xC2, 0x20});  // REP #$20
  EXPECT_EQ(CpuExecState.OpcodeTable, OpcodeTableSet[2]);
  EXPECT_EQ(CpuExecState.LengthTable, OpcodeLengthTable[2]);

  CpuRegisters.S.W = 0x1FE;
  M(0x01FF) = 0x00;
  Run(0x0100, {0x28});  // PLP #$00
  EXPECT_EQ(CpuExecState.OpcodeTable, OpcodeTableSet[3]);
}

TEST_F(CpuCore, SeiAndCliWaitForTheNextBoundary) {
  Native(0x34);
  Run(0x0100, {0x58});  // CLI
  EXPECT_TRUE(CpuRegisters.P.L & 0x04);
  EXPECT_EQ(TimingState.IRQFlagChanging, 2);
  TimingState.IRQFlagChanging = 0;
  Native(0x30);
  Run(0x0100, {0x78});  // SEI
  EXPECT_FALSE(CpuRegisters.P.L & 0x04);
  EXPECT_EQ(TimingState.IRQFlagChanging, 1);
}

// REP, SEP and PLP change I in their last cycle, after the interrupt poll:
// the change waits for the next boundary as CLI's and SEI's do; one that
// leaves I as it was records nothing, and RTI's pulled I acts at once.
TEST_F(CpuCore, IFlagChangesOfRepSepPlpWaitForTheNextBoundary) {
  struct {
    const char *what;
    uint8_t p;  // before
    std::initializer_list<uint8_t> code;
    uint8_t pulled;  // the byte on the stack for PLP and RTI
    uint8_t iAfter, change;
  } cases[] = {
      {"REP #$04", 0x34, {0xC2, 0x04}, 0, 0x04, 2}, {"SEP #$04", 0x30, {0xE2, 0x04}, 0, 0x00, 1},
      {"REP #$01", 0x34, {0xC2, 0x01}, 0, 0x04, 0}, {"SEP #$04, I set", 0x34, {0xE2, 0x04}, 0, 0x04, 0},
      {"PLP clearing I", 0x34, {0x28}, 0x30, 0x04, 2}, {"PLP setting I", 0x30, {0x28}, 0x34, 0x00, 1},
      {"RTI clearing I", 0x34, {0x40}, 0x30, 0x00, 0},
  };
  for (const auto &c : cases) {
    Fresh();
    Native(c.p);
    CpuRegisters.S.W = 0x1FB;
    M(0x01FC) = c.pulled;
    Run(0x8000, c.code);
    EXPECT_EQ(CpuRegisters.P.L & 0x04, c.iAfter) << c.what;
    EXPECT_EQ(TimingState.IRQFlagChanging, c.change) << c.what;
    EXPECT_EQ(CpuRegisters.P.L & 0x30, c.code.begin()[0] == 0xC2 || c.code.begin()[0] == 0xE2 ? c.p & 0x30 : c.pulled & 0x30)
        << c.what << ": the other bits change at once";
  }
}

// A WAI, STP or MVN that reached its block's end ran with the code page of
// the next block; stepping back over the opcode must renew the pointer.
TEST_F(CpuCore, SteppingBackAcrossABlockRenewsTheCodePage) {
  static uint8_t other[0x1000];
  struct {
    const char *what;
    uint32_t at;
    std::vector<uint8_t> code;
  } cases[] = {{"WAI", 0x0FFF, {0xCB}}, {"STP", 0x0FFF, {0xDB}}, {"MVN", 0x0FFD, {0x54, 0x00, 0x00}}};
  for (auto &c : cases) {
    Fresh();
    // Block 1 of bank 0 comes from other host memory than block 0.
    memset(other, 0xEA, sizeof other);
    Memory.ReadMap[1] = Memory.WriteMap[1] = QvlHostEntry(other, 0x1000);
    Native(0x30);
    CpuRegisters.A.W = 5;
    for (size_t i = 0; i < c.code.size(); i++) M(c.at + uint32_t(i)) = c.code[i];
    QvlSetProgramBase(c.at);
    // What the frame loop does for an instruction reaching past its block.
    CpuState.PCBase = QvlGetProgramBasePointer(0x1000);
    CpuRegisters.PCw++;
    OpcodeTableSet[5][c.code[0]]();
    EXPECT_EQ(CpuRegisters.PCw, c.at) << c.what;
    EXPECT_EQ(CpuState.PCBase, QvlGetProgramBasePointer(c.at)) << c.what;
    EXPECT_EQ(qvlcpu::CodeByte(CpuState.PCBase, CpuRegisters.PCw), c.code[0]) << c.what;
  }
}

TEST_F(CpuCore, MvnInsideABlockKeepsItsCodePage) {
  Native(0x30);
  CpuRegisters.A.W = 1;
  Run(0x0200, {0x54, 0x00, 0x00});
  EXPECT_EQ(CpuRegisters.PCw, 0x0200);
  EXPECT_EQ(CpuState.PCBase, QvlGetProgramBasePointer(0x0200));
}

// Wraps where the core's rules are its own: operand fetch at the bank end in
// the mode-testing table, pointer wraps by table, and data wraps by instruction.
TEST_F(CpuCore, WrapsOfOperandsPointersAndData) {
  // 16-bit LDA # from the mode-testing table with the operand at PB:FFFF.
  Native(0x10);
  M(0x020000) = 0x12;
  Run(0x02FFFE, {0xA9, 0x34}, 5);
  EXPECT_EQ(CpuRegisters.A.W, 0x1234);
  EXPECT_EQ(CpuRegisters.PCw, 0x0001);
  EXPECT_EQ(CpuRegisters.PB, 0x02);

  struct {
    const char *what;
    uint8_t p;
    bool emulation;
    int table;
    uint16_t d;
    uint32_t highFrom;
  } pointers[] = {
      {"(d) tables 0-3: no wrap", 0x30, false, -1, 0xFF00, 0x010000},
      {"(d) table 5 native: bank wrap", 0x30, false, 5, 0xFF00, 0x000000},
      {"(d) emulation D.L = 0: page wrap", 0x30, true, -1, 0x0000, 0x000000},
      {"(d) emulation table 5 D.L = 0: page wrap", 0x30, true, 5, 0x0000, 0x000000},
  };
  for (auto &c : pointers) {
    Fresh();
    if (c.emulation) Emulation();
    else Native(c.p);
    CpuRegisters.D.W = c.d;
    CpuRegisters.DB = 0x7E;
    CpuExecState.ShiftedDB = 0x7E0000;
    uint32_t low = c.d + 0xFF;
    M(low) = 0x56;
    M(c.highFrom) = 0x34;
    M(0x7E3456) = 0xAB;
    Run(0x0200, {0xB2, 0xFF}, c.table);
    EXPECT_EQ(CpuRegisters.A.L, 0xAB) << c.what;
    EXPECT_EQ(OpenBus, 0xAB) << c.what;
  }

  struct {
    const char *what;
    std::vector<uint8_t> code;
  } data[] = {
      {"LDX a: next bank", {0xAE, 0xFF, 0xFF}},
      {"LDY a: next bank", {0xAC, 0xFF, 0xFF}},
      {"CPX a: next bank", {0xEC, 0xFF, 0xFF}},
      {"LDA a: next bank", {0xAD, 0xFF, 0xFF}},
  };
  for (auto &c : data) {
    Fresh();
    Native(0x00);
    CpuRegisters.DB = 0x7E;
    CpuExecState.ShiftedDB = 0x7E0000;
    CpuRegisters.X.W = 0x1234;
    M(0x7EFFFF) = 0x34;
    M(0x7E0000) = 0x00;  // a wrap within the bank would read this
    M(0x7F0000) = 0x12;
    Poke(0x0200, {});
    for (size_t i = 0; i < c.code.size(); i++) M(0x0200 + uint32_t(i)) = c.code[i];
    QvlSetProgramBase(0x0200);
    CpuRegisters.PCw++;
    CpuExecState.OpcodeTable[c.code[0]]();
    if (c.code[0] == 0xEC) {
      EXPECT_TRUE(CpuExecState.Carry && CpuExecState.Zero == 0) << c.what;  // 0x1234 - 0x1234
    } else {
      uint16_t got = c.code[0] == 0xAE ? CpuRegisters.X.W : c.code[0] == 0xAC ? CpuRegisters.Y.W : CpuRegisters.A.W;
      EXPECT_EQ(got, 0x1234) << c.what;
    }
  }

  // 16-bit stores: STX a and STA a move on to the next bank, STA d wraps in bank 0.
  Fresh();
  Native(0x00);
  CpuRegisters.DB = 0x7E;
  CpuExecState.ShiftedDB = 0x7E0000;
  CpuRegisters.X.W = 0xBEEF;
  Run(0x0200, {0x8E, 0xFF, 0xFF});
  EXPECT_EQ(M(0x7E0000), 0x00);
  EXPECT_EQ(M(0x7F0000), 0xBE);
  CpuRegisters.A.W = 0xCAFE;
  Run(0x0200, {0x8D, 0xFF, 0xFF});
  EXPECT_EQ(M(0x7F0000), 0xCA);
  CpuRegisters.D.W = 0xFF00;
  Run(0x0200, {0x85, 0xFF});
  EXPECT_EQ(M(0x00FFFF), 0xFE);
  EXPECT_EQ(M(0x000000), 0xCA);
}

TEST_F(CpuCore, OpenBusAfterStoresModifiesAndCalls) {
  Native(0x00);
  CpuRegisters.A.W = 0x1234;
  Run(0x0200, {0x8D, 0x00, 0x30});  // STA 16-bit: high byte written last
  EXPECT_EQ(OpenBus, 0x12);
  Run(0x0200, {0x9C, 0x00, 0x30});  // STZ
  EXPECT_EQ(OpenBus, 0x00);
  M(0x3000) = 0x81;
  M(0x3001) = 0x40;
  Run(0x0200, {0x0E, 0x00, 0x30});  // ASL 16-bit: 0x4081 -> 0x8102, low byte written last
  EXPECT_EQ(M(0x3000), 0x02);
  EXPECT_EQ(M(0x3001), 0x81);
  EXPECT_EQ(OpenBus, 0x02);
  M(0x3000) = 0x00;
  M(0x3001) = 0x80;
  Run(0x0200, {0xAD, 0x00, 0x30});  // LDA 16-bit of 0x8000
  EXPECT_EQ(CpuRegisters.A.W, 0x8000);
  EXPECT_EQ(OpenBus, 0x80);
  EXPECT_NE(CpuExecState.Zero, 0);
  EXPECT_EQ(CpuExecState.Negative, 0x80);

  // JSL from the mode-testing table leaves the program bank on the bus.
  Native(0x30);
  CpuRegisters.S.W = 0x1FF;
  Run(0x050200, {0x22, 0x00, 0x10, 0x06}, 5);
  EXPECT_EQ(OpenBus, 0x05);
  EXPECT_EQ(CpuRegisters.PBPC, 0x061000u);
}

TEST_F(CpuCore, UnmappedDataReadsTheLastBusByte) {
  Native(0x30);
  Poke(0x0010, {0x00, 0x90});
  Memory.ReadMap[0x009] = BlockWriteProtected;  // $00:9000-9FFF reads as open bus
  Run(0x0200, {0xB2, 0x10});                     // LDA ($10)
  EXPECT_EQ(CpuRegisters.A.L, 0x90);             // the pointer's high byte was on the bus last
}

TEST_F(CpuCore, BranchesRebaseOnlyWhenLeavingTheBlock) {
  static uint8_t other[0x1000];
  Memory.ReadMap[2] = Memory.WriteMap[2] = QvlHostEntry(other, 0x2000);
  Native(0x30);
  // Within the block only PCw moves (the marker in MemSpeedx2 survives).
  Poke(0x1F00, {0xD0, 0x7E});
  QvlSetProgramBase(0x1F00);
  CpuState.MemSpeedx2 = 99;
  CpuRegisters.PCw++;
  CpuExecState.OpcodeTable[0xD0]();
  EXPECT_EQ(CpuRegisters.PCw, 0x1F80);
  EXPECT_EQ(CpuState.MemSpeedx2, 99);
  // Into the next block the code page is set anew.
  Poke(0x1FEE, {0xD0, 0x20});
  QvlSetProgramBase(0x1FEE);
  CpuRegisters.PCw++;
  CpuExecState.OpcodeTable[0xD0]();
  EXPECT_EQ(CpuRegisters.PCw, 0x2010);
  EXPECT_EQ(CpuState.PCBase, QvlGetProgramBasePointer(0x2010));
  EXPECT_NE(CpuState.PCBase, QvlGetProgramBasePointer(0x1FEE));
}

TEST_F(CpuCore, IrqAndNmiEntry) {
  struct {
    const char *what;
    bool nmi, emulation;
    uint16_t s, vectorAt, sAfter;
  } cases[] = {
      {"IRQ native", false, false, 0x01FF, 0xFFEE, 0x01FB},
      {"NMI native", true, false, 0x01FF, 0xFFEA, 0x01FB},
      {"IRQ emulation wraps in page 1", false, true, 0x0100, 0xFFFE, 0x01FD},
      {"NMI emulation", true, true, 0x01FF, 0xFFFA, 0x01FC},
  };
  for (auto &c : cases) {
    Fresh();
    if (c.emulation) Emulation(0x08 | 0x01);
    else Native(0x39);  // D and C set; 8-bit registers
    CpuRegisters.S.W = c.s;
    QvlSetProgramBase(0x031234);
    if (c.emulation) QvlSetProgramBase(0x001234);
    M(c.vectorAt) = 0x00;
    M(c.vectorAt + 1u) = 0x90;
    QvlOpcodeHandler *table = CpuExecState.OpcodeTable;
    int32_t before = CpuState.Cycles;
    if (c.nmi) QvlOpcodeNMI();
    else QvlOpcodeIRQ();
    EXPECT_EQ(CpuRegisters.PBPC, 0x009000u) << c.what;
    EXPECT_EQ(CpuRegisters.S.W, c.sAfter) << c.what;
    EXPECT_EQ(CpuRegisters.P.L & 0x0C, 0x04) << c.what;  // D cleared, I set
    EXPECT_EQ(CpuExecState.OpcodeTable, table) << c.what;
    if (c.emulation) {
      EXPECT_EQ(M(c.s), 0x12) << c.what;
      EXPECT_EQ(M((c.s & 0xFF00) | uint8_t(c.s - 1)), 0x34) << c.what;
      EXPECT_EQ(M((c.s & 0xFF00) | uint8_t(c.s - 2)), 0x39) << c.what;  // packed P with M and X
      EXPECT_EQ(CpuState.Cycles - before, 8 + 6 + 16 + 8 + 16) << c.what;
    } else {
      EXPECT_EQ(M(c.s), 0x03) << c.what;
      EXPECT_EQ(M(c.s - 1u), 0x12) << c.what;
      EXPECT_EQ(M(c.s - 2u), 0x34) << c.what;
      EXPECT_EQ(M(c.s - 3u), 0x39) << c.what;
      EXPECT_EQ(CpuState.Cycles - before, 8 + 6 + 8 + 16 + 8 + 16) << c.what;
    }
  }
}

TEST_F(CpuCore, SA1SuppliesTheIrqVectorWhenSelected) {
  static uint8_t regs[0x8000];
  uint8_t *saved = Memory.RegisterSpace;
  Memory.RegisterSpace = regs;
  EmulatorSettings.HasSA1 = true;
  regs[0x2209] = 0x40;
  regs[0x220E] = 0x78;
  regs[0x220F] = 0x56;
  Native(0x30);
  CpuRegisters.S.W = 0x1FF;
  M(0xFFEE) = 0x00;
  M(0xFFEF) = 0x90;
  QvlSetProgramBase(0x001000);
  QvlOpcodeIRQ();
  EXPECT_EQ(CpuRegisters.PBPC, 0x005678u);
  EXPECT_EQ(OpenBus, 0x56);
  // The NMI is not selected by bit 0x40.
  CpuRegisters.S.W = 0x1FF;
  M(0xFFEA) = 0x00;
  M(0xFFEB) = 0xA0;
  QvlOpcodeNMI();
  EXPECT_EQ(CpuRegisters.PBPC, 0x00A000u);
  Memory.RegisterSpace = saved;
}

class CpuReset : public CpuCore {
 protected:
  void SetUp() override {
    CpuCore::SetUp();
    if (!Memory.RegisterSpace) {
      ASSERT_TRUE(Memory.AllocateBuffers());
    }
    QvlInitTimingConstants(false);
    M(0xFFFC) = 0x00;
    M(0xFFFD) = 0x80;
  }
};

TEST_F(CpuReset, FullResetState) {
  CpuRegisters.A.W = 0x1234;
  CpuRegisters.D.W = 0x4000;
  CpuRegisters.DB = 0x7E;
  CpuRegisters.P.W = 0x0001;  // carry set before the reset
  QvlReset();
  EXPECT_EQ(CpuRegisters.S.W, 0x01FF);
  EXPECT_EQ(CpuRegisters.P.W, 0x0134);
  EXPECT_EQ(CpuRegisters.A.W | CpuRegisters.X.W | CpuRegisters.Y.W | CpuRegisters.D.W, 0);
  EXPECT_EQ(CpuRegisters.DB, 0);
  EXPECT_EQ(CpuRegisters.PBPC, 0x008000u);
  EXPECT_EQ(CpuState.Cycles, 198);
  EXPECT_EQ(CpuState.V_Counter, 0);
  EXPECT_EQ(CpuState.WhichEvent, 5);
  EXPECT_EQ(CpuExecState.OpcodeTable, OpcodeTableSet[4]);
  EXPECT_EQ(OpenBus, 0x80);
  EXPECT_TRUE(std::all_of(Memory.WorkRAM, Memory.WorkRAM + sizeof Memory.WorkRAM,
                          [](uint8_t b) { return b == 0x55; }));
  // The unpacked carry survived: the first PHP pushes it.
  CpuState.NextEvent = 0x7FFFFFFF;
  Run(0x8000, {0x08});
  EXPECT_EQ(M(0x01FF), 0x35);
}

TEST_F(CpuReset, ResetVectorIsReadThroughTheBlocksOwnRoutine) {
  // $00:F000-FFFF as a battery-RAM block: the vector comes from battery RAM.
  Memory.ReadMap[0x00F] = BlockLoRomSram;
  uint32_t savedMask = Memory.SRAMMask;
  uint8_t savedBytes[2] = {Memory.SRAM[0x7FFC], Memory.SRAM[0x7FFD]};
  Memory.SRAMMask = 0xFFFF;
  Memory.SRAM[0x7FFC] = 0x34;
  Memory.SRAM[0x7FFD] = 0x12;
  QvlResetCPU();
  EXPECT_EQ(CpuRegisters.PCw, 0x1234);
  EXPECT_EQ(OpenBus, 0x12);
  Memory.SRAMMask = savedMask;
  Memory.SRAM[0x7FFC] = savedBytes[0];
  Memory.SRAM[0x7FFD] = savedBytes[1];
}

TEST_F(CpuReset, SoftResetKeepsRegistersAndMovesTheStack) {
  struct {
    uint16_t s, after;
  } cases[] = {{0x1F02, 0x01FF}, {0x0150, 0x014D}};
  for (auto &c : cases) {
    CpuRegisters.S.W = c.s;
    CpuRegisters.A.W = 0xABCD;
    CpuRegisters.X.W = 0x1234;
    CpuRegisters.P.W = 0x00C3;  // N V Z C, 16-bit registers, D clear
    CpuRegisters.P.L |= 0x08;
    QvlUnpackStatus();
    QvlSoftReset();
    EXPECT_EQ(CpuRegisters.S.W, c.after);
    EXPECT_EQ(CpuRegisters.A.W, 0xABCD);
    EXPECT_EQ(CpuRegisters.X.W, 0x0034);
    EXPECT_EQ(CpuRegisters.P.W, 0x01F7);  // E M X I set, D cleared, N V Z C kept
    EXPECT_EQ(CpuRegisters.PBPC, 0x008000u);
  }
}

}  // namespace
