// The SA-1 system on its real maps: bus block types, bank and window
// registers, interrupts both ways, the timer, DMA, character conversion 2,
// the arithmetic unit against int64 oracles, the bit reader and the run loop.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>

#include "cart_fixtures.h"
#include "chips/chips.h"
#include "chips/sa1.h"
#include "cpu/cpu.h"
#include "cpu/timing.h"
#include "settings.h"

namespace {

class SA1System : public cartfix::CartTest {
 protected:
  void SetUp() override {
    CartTest::SetUp();
    Memory.RomSize = 0x400000;
    Memory.SRAMMask = 0x3FFFF;
    memset(Memory.RegisterSpace, 0, 0x8000);
    memset(Memory.SRAM, 0, Memory.SramStorageSize);
    for (uint32_t i = 0; i < 0x400000; i++) Memory.ROM[i] = uint8_t(i >> 16);
    cartfix::StdoutCapture quiet;
    Memory.Map_SA1LoROMMap();
    quiet.Take();
    EmulatorSettings.HasSA1 = true;
    CpuState = SCpuState();
    CpuState.NextEvent = 0x7FFFFFFF;
    SA1Reset();
    // Opened as a game opens them: they come out of reset write-protected.
    OpenAsGamesDo();
  }
  void TearDown() override { EmulatorSettings.HasSA1 = false; }
  // SIWP and SBWE by the console, CIWP and CBWE by the SA-1.
  static void OpenAsGamesDo() {
    SA1WriteRegister(0xFF, 0x2229);
    SA1WriteRegister(0x80, 0x2226);
    SA1WriteOwnRegister(0xFF, 0x222A);
    SA1WriteOwnRegister(0x80, 0x2227);
  }

  // Register writes by the console and by the SA-1.
  static void W(uint32_t a, uint8_t v) { SA1WriteRegister(v, a); }
  static void WS(uint32_t a, uint8_t v) { SA1WriteOwnRegister(v, a); }
  static uint8_t R(uint32_t a) { return SA1ReadRegister(a); }
  static uint8_t *Reg() { return Memory.RegisterSpace; }
  // Places SA-1 code in I-RAM at $0000 and releases the SA-1 there.
  static void Start(std::initializer_list<uint8_t> code) {
    uint32_t at = 0;
    for (uint8_t b : code) Reg()[0x3000 + at++] = b;
    W(0x2203, 0x00);
    W(0x2204, 0x00);
    W(0x2200, 0x00);
    WS(0x222A, 0xFF);  // the release closed I-RAM to the SA-1
  }
};

TEST_F(SA1System, WordReadsWrapByMode) {
  Memory.SRAM[0x0FFFF] = 0x11;  // $40:FFFF
  Memory.SRAM[0x00000] = 0x22;  // $40:0000
  Memory.SRAM[0x10000] = 0x33;  // $41:0000
  EXPECT_EQ(SA1ReadWord(0x40FFFF, WRAP_BANK), 0x2211);
  EXPECT_EQ(SA1ReadWord(0x40FFFF, WRAP_NONE), 0x3311);
  Memory.SRAM[0x012FF] = 0x44;
  Memory.SRAM[0x01200] = 0x55;
  EXPECT_EQ(SA1ReadWord(0x4012FF, WRAP_PAGE), 0x5544);
  EXPECT_EQ(SA1OpenBus, 0x44) << "the low byte passes through the latch";
}

TEST_F(SA1System, AccessTimesFollowTheCodePage) {
  SA1SetProgramBase(0x008000);
  EXPECT_EQ(SA1State.MemSpeed, 6);
  int32_t before = SA1State.Cycles;
  SA1ReadByte(0x018000);
  EXPECT_EQ(SA1State.Cycles - before, 6);
  SA1SetProgramBase(0x400000);  // code in BW-RAM
  EXPECT_EQ(SA1State.MemSpeed, 12);
  ASSERT_NE(SA1State.PCBase, nullptr);
  before = SA1State.Cycles;
  SA1ReadByte(0x018000);  // a ROM pointer block, charged the code page's time
  EXPECT_EQ(SA1State.Cycles - before, 12);
  SA1SetProgramBase(0x006000);
  EXPECT_EQ(SA1State.MemSpeed, 12);
  before = SA1State.Cycles;
  SA1WriteWord(0x1234, 0x000010, WRAP_NONE, 0);
  EXPECT_EQ(SA1State.Cycles, before) << "writes charge nothing";
  EXPECT_EQ(Reg()[0x3010], 0x34);
  before = SA1State.Cycles;
  EXPECT_EQ(SA1ReadByte(0x7E0000), SA1OpenBus);
  EXPECT_EQ(SA1State.Cycles - before, 6);
}

TEST_F(SA1System, PixelViewsTouchOnlyTheirField) {
  W(0x223F, 0x80);  // 2 bits per pixel
  Memory.SRAM[1] = 0xFF;
  SA1WriteByte(0x03, 0x600005);
  EXPECT_EQ(Memory.SRAM[1], 0xFF);
  SA1WriteByte(0x00, 0x600005);
  EXPECT_EQ(Memory.SRAM[1], 0xF3);
  EXPECT_EQ(SA1ReadByte(0x600004), 3);
  W(0x223F, 0x00);  // 4 bits
  SA1WriteByte(0x0A, 0x600003);
  EXPECT_EQ(Memory.SRAM[1], 0xA3);
  EXPECT_EQ(SA1ReadByte(0x600003), 0x0A);
  EXPECT_EQ(CpuState.SramWritten, 1) << "BW-RAM written: the battery RAM is due to be saved";
}

TEST_F(SA1System, BwRamWindowRegisters) {
  W(0x2225, 0x85);
  EXPECT_EQ(SA1State.ReadBlockMap[0x006], MapEntry(BlockBwRamWindowBitmap));
  EXPECT_EQ(SA1State.WriteBlockMap[0x807], MapEntry(BlockBwRamWindowBitmap));
  EXPECT_EQ(SA1State.BwRamWindowBase, Memory.SRAM + 0x2800);
  SA1State.BwRamWindowBase = Memory.SRAM;
  W(0x2225, 0x85);
  EXPECT_EQ(SA1State.BwRamWindowBase, Memory.SRAM) << "the same value changes nothing";
  W(0x2225, 0x03);
  EXPECT_EQ(SA1State.ReadBlockMap[0x006], MapEntry(BlockBwRamWindow));
  Memory.SRAM[0x6000 + 0x10] = 0x5A;
  EXPECT_EQ(SA1ReadByte(0x006010), 0x5A);
  W(0x2224, 0x02);
  EXPECT_EQ(Memory.BwRam, Memory.SRAM + 0x4000);
}

TEST_F(SA1System, RomBankRegisters) {
  auto romByte = [](const MapEntry *map, uint32_t a) { return *QvlEntryPointer(map[a >> 12], a); };
  W(0x2221, 0x03);
  EXPECT_EQ(romByte(Memory.ReadMap, 0xD00000), 0x30);
  EXPECT_EQ(romByte(SA1State.ReadBlockMap, 0xDF0000), 0x3F);
  EXPECT_EQ(romByte(Memory.ReadMap, 0x208000), 0x10) << "bit 7 clear: the low banks stay";
  W(0x2221, 0x83);
  EXPECT_EQ(romByte(Memory.ReadMap, 0x208000), 0x30);
  EXPECT_EQ(romByte(Memory.ReadMap, 0x218000), 0x30);
  EXPECT_EQ(romByte(Memory.ReadMap, 0x228000), 0x31);
  EXPECT_FALSE(QvlIsHostEntry(SA1State.WriteBlockMap[0xD00])) << "the write maps keep ROM protected";
  // Reset maps the power-on banks again.
  SA1Reset();
  EXPECT_EQ(romByte(Memory.ReadMap, 0xD00000), 0x10);
  EXPECT_EQ(romByte(Memory.ReadMap, 0x208000), 0x10);
  // A smaller image: units past it mirror it, as the layout's banks do.
  Memory.RomSize = 0x180000;
  W(0x2221, 0x83);
  EXPECT_EQ(QvlEntryPointer(Memory.ReadMap[0xD00], 0xD00000), Memory.ROM + 0x100000);
  EXPECT_EQ(QvlEntryPointer(Memory.ReadMap[0xD80], 0xD80000), Memory.ROM + QvlMirror(0x180000, 0x380000))
      << "past the end: mirrored";
  EXPECT_LT(QvlMirror(0x180000, 0x380000), 0x180000u);
  EXPECT_EQ(QvlEntryPointer(Memory.ReadMap[0x208], 0x208000), Memory.ROM + 0x100000);
}

TEST_F(SA1System, InterruptsTowardsTheMainProcessor) {
  W(0x2201, 0x80);
  W(0x2209, 0x80);
  EXPECT_EQ(CpuState.IRQExternal, 1);
  EXPECT_EQ(R(0x2300) & 0x80, 0x80);
  W(0x2202, 0x80);
  EXPECT_EQ(CpuState.IRQExternal, 0);
  EXPECT_EQ(R(0x2300) & 0x80, 0);
  // A flag raised while disabled is signalled when it gets enabled.
  W(0x2201, 0x00);
  W(0x2209, 0x85);
  EXPECT_EQ(CpuState.IRQExternal, 0);
  W(0x2201, 0x80);
  EXPECT_EQ(CpuState.IRQExternal, 1);
  EXPECT_EQ(R(0x2300), 0x85);
}

TEST_F(SA1System, ControlRegisterStartsAndInterrupts) {
  SA1Registers.PBPC = 0x001234;
  W(0x2203, 0x00);
  W(0x2204, 0x90);
  W(0x2200, 0xA0);  // IRQ request while held: the PC stays
  EXPECT_EQ(SA1Registers.PBPC, 0x001234u);
  EXPECT_EQ(R(0x2301) & 0x80, 0x80);
  W(0x2200, 0x03);
  EXPECT_EQ(SA1Registers.PBPC, 0x009000u);
  EXPECT_EQ(R(0x2301), 0x83);
}

TEST_F(SA1System, RunLoopStopsAtThreeTimesTheMainCycles) {
  Start({0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0x80, 0xF9});  // NOPs, BRA back
  SA1State.Cycles = 0;
  CpuState.Cycles = 100;
  SA1Execute();
  EXPECT_GE(SA1State.Cycles, 300);
  EXPECT_LT(SA1State.Cycles, 300 + 24);
  int32_t after = SA1State.Cycles;
  SA1Execute();
  EXPECT_EQ(SA1State.Cycles, after) << "already at the target";
}

TEST_F(SA1System, HaltedSA1StaysAtItsTarget) {
  CpuState.Cycles = 1000;
  SA1State.Cycles = 0;
  SA1Execute();  // held in reset
  EXPECT_EQ(SA1State.Cycles, 3000);
  // Across many lines the count stays bounded: no drift, no burst on release.
  TimingState.H_Max = TimingState.H_Max_Master = 1364;
  TimingState.V_Max_Master = 262;
  for (int line = 0; line < 5000; line++) {
    CpuState.Cycles = 1364;
    SA1Execute();
    SA1EndLine(3 * 1364);
    CpuState.Cycles = 0;
  }
  EXPECT_EQ(SA1State.Cycles, 0);
  EXPECT_EQ(SA1State.PrevCycles, 0) << "the counters caught up at each line end";
  EXPECT_EQ(SA1State.HCounter, 0) << "three lines of the SA-1's clock per wrap pair";
  Start({0xEA, 0x80, 0xFD});
  CpuState.Cycles = 10;
  SA1Execute();
  EXPECT_LT(SA1State.Cycles, 30 + 24);
}

// With its timer idle the counters trail the runs; read between runs or by
// the SA-1 itself they must match one step per run: at most one wrap per
// step, and the previous count from the last run's own step.
TEST_F(SA1System, TrailingCountersMatchOneStepPerRun) {
  TimingState.H_Max = TimingState.H_Max_Master = 1364;
  TimingState.V_Max_Master = 262;
  Start({0xEA, 0xEA, 0xEA, 0x80, 0xFB});  // NOPs, BRA back
  struct Model {
    int h = 0, prev = 0, v = 0;
    void Step(int d) {
      prev = h;
      h += d;
      if (h >= 1364) h -= 1364, prev -= 1364, v = (v + 1) % 262;
    }
  } model;
  // Short runs, one long enough to settle at once, runs across the wrap.
  const int mainSteps[] = {7, 13, 40, 2, 250, 31, 8, 8, 300, 5, 120, 66, 190, 3};
  int32_t main = 0;
  for (int round = 0; round < 3; round++) {
    for (int step : mainSteps) {
      const int32_t before = SA1State.Cycles;
      CpuState.Cycles = main += step;
      SA1Execute();
      model.Step(SA1State.Cycles - before);
    }
    R(0x2302);  // a read between runs
    EXPECT_EQ(SA1State.HCounter, model.h) << round;
    EXPECT_EQ(SA1State.PrevHCounter, model.prev) << round;
    EXPECT_EQ(SA1State.VCounter, model.v) << round;
    EXPECT_EQ(SA1State.HCounterLatch, model.h / 4) << round;
  }
  // A line end settles them too, and the count moves back by the line.
  const int32_t before = SA1State.Cycles;
  CpuState.Cycles = main += 9;
  SA1Execute();
  model.Step(SA1State.Cycles - before);
  SA1EndLine(3 * 1364);
  EXPECT_EQ(SA1State.HCounter, model.h);
  EXPECT_EQ(SA1State.PrevHCounter, model.prev);
  EXPECT_EQ(SA1State.PrevCycles, SA1State.Cycles);
}

TEST_F(SA1System, HeldSA1KeepsItsTimerRunning) {
  TimingState.H_Max_Master = 1364;
  TimingState.V_Max_Master = 262;
  EXPECT_EQ(SA1State.Parked, 1);
  W(0x2212, 0x40);  // counter 256
  W(0x2210, 0x01);
  EXPECT_EQ(SA1State.Parked, 0) << "the timer needs the counters stepped";
  for (int i = 1; i <= 40 && !(Reg()[0x2301] & 0x40); i++) {
    CpuState.Cycles = i * 6;
    SA1Execute();
  }
  EXPECT_EQ(Reg()[0x2301] & 0x40, 0x40);
  EXPECT_EQ(SA1State.Cycles, 3 * CpuState.Cycles);
  W(0x2210, 0x00);
  CpuState.Cycles += 6;
  SA1Execute();
  EXPECT_EQ(SA1State.Parked, 1) << "idle again once the timer is off and its edge has passed";
}

TEST_F(SA1System, InterruptsTowardsTheSA1) {
  // Handler at $0100: clears the request, returns.
  Reg()[0x2207] = 0x00;
  Reg()[0x2208] = 0x01;
  Reg()[0x2205] = 0x00;
  Reg()[0x2206] = 0x02;
  Start({0x58, 0xCB, 0xEA, 0x80, 0xFE});  // CLI; WAI; NOP; BRA *
  CpuState.Cycles = 20;
  SA1Execute();
  EXPECT_EQ(SA1State.WaitingForInterrupt, 1);
  // Main-processor IRQ while enabled: taken, the WAI passed.
  W(0x220A, 0x80);
  W(0x2200, 0x80);
  EXPECT_EQ(R(0x2301) & 0x80, 0x80);
  SA1Registers.P.L &= uint8_t(~0x04);
  uint16_t s0 = SA1Registers.S.W;
  SA1Execute();
  EXPECT_EQ(SA1State.WaitingForInterrupt, 0);
  EXPECT_EQ(SA1Registers.PB, 0);
  EXPECT_TRUE(SA1Registers.P.L & 0x04);
  // Emulation mode: PC (after the WAI) and status on the stack, three bytes.
  EXPECT_EQ(uint16_t(SA1Registers.S.W + 3), s0);
  EXPECT_EQ(Reg()[0x3000 + 0x1FF], 0x00);  // PC high
  EXPECT_EQ(Reg()[0x3000 + 0x1FE], 0x02);  // PC low: behind the WAI
}

TEST_F(SA1System, NmiWakesAWaitWithInterruptsMasked) {
  Reg()[0x2205] = 0x00;
  Reg()[0x2206] = 0x02;
  Reg()[0x3200] = 0x40;  // the NMI handler: RTI
  Start({0x78, 0xCB, 0xEA, 0x80, 0xFE});  // SEI; WAI; NOP; BRA *
  CpuState.Cycles = 20;
  SA1Execute();
  EXPECT_EQ(SA1State.WaitingForInterrupt, 1);
  W(0x220A, 0x80);
  W(0x2200, 0x80);  // an IRQ request: masked by I, the wait goes on
  CpuState.Cycles = 40;
  SA1Execute();
  EXPECT_EQ(SA1State.WaitingForInterrupt, 1);
  W(0x2200, 0x90);  // NMI: taken whatever I says, and marked in $220B
  CpuState.Cycles = 60;
  SA1Execute();
  EXPECT_EQ(SA1State.WaitingForInterrupt, 0);
  EXPECT_EQ(Reg()[0x220B] & 0x10, 0x10);
  EXPECT_EQ(R(0x2301) & 0x10, 0x10);
  CpuState.Cycles = 100;
  SA1Execute();
  EXPECT_GE(SA1Registers.PCw, 0x0003) << "back behind the WAI";
  EXPECT_LE(SA1Registers.PCw, 0x0005);
}

TEST_F(SA1System, PendingIrqSourcesOnePerRunTimerFirst) {
  Reg()[0x2207] = 0x00;
  Reg()[0x2208] = 0x02;
  Reg()[0x3200] = 0xEA;  // the handler: NOP; BRA *
  Reg()[0x3201] = 0x80;
  Reg()[0x3202] = 0xFE;
  Start({0x58, 0x80, 0xFE});  // CLI; BRA *
  CpuState.Cycles = 10;
  SA1Execute();
  W(0x220A, 0xC0);
  W(0x2200, 0x80);
  Reg()[0x2301] |= 0x40;
  Reg()[0x220B] = 0x00;  // both pending
  SA1Registers.P.L &= uint8_t(~0x04);
  CpuState.Cycles = 30;
  SA1Execute();
  EXPECT_EQ(SA1Registers.PCw & 0xFF00, 0x0200);
  EXPECT_EQ(Reg()[0x2301] & 0xC0, 0xC0);
  // The handler runs with I set; clear it and the main processor's request is next.
  uint16_t s = SA1Registers.S.W;
  SA1Registers.P.L &= uint8_t(~0x04);
  W(0x220B, 0x40);
  CpuState.Cycles = 50;
  SA1Execute();
  EXPECT_EQ(uint16_t(s - SA1Registers.S.W), 3) << "a second entry";
}

TEST_F(SA1System, InstructionRunningPastItsBlockUsesTheModeTestingTable) {
  // LDA $1234 at $00:0FFE crosses into block $1xxx (write-protected for the
  // SA-1): the operand bytes there read as open bus through the bus.
  Reg()[0x3000 + 0xFFE] = 0xAD;
  SA1SetProgramBase(0x000FFE);
  SA1Registers.P.W = 0x0134;
  SA1OpenBus = 0x77;
  SA1ExecuteOne();
  EXPECT_EQ(SA1Registers.PCw, 0x1001);
  EXPECT_EQ(SA1State.MemSpeed, 6);
}

TEST_F(SA1System, EmulationStackWrapsInPageOne) {
  SA1Registers.S.W = 0x0100;
  SA1Registers.PBPC = 0x001234;
  Reg()[0x2205] = 0x00;
  Reg()[0x2206] = 0x02;
  SA1EnterNMI();
  EXPECT_EQ(SA1Registers.S.W, 0x01FD);
  EXPECT_EQ(Reg()[0x3000 + 0x1FF], 0x34);
  EXPECT_EQ(Reg()[0x3000 + 0x100], 0x12);
  EXPECT_EQ(SA1Registers.PBPC, 0x000200u);
}

TEST_F(SA1System, TimerInterruptOnTheRisingEdge) {
  TimingState.H_Max_Master = 1364;
  TimingState.V_Max_Master = 262;
  W(0x2212, 0x10);  // H position 16: counter 64
  W(0x2213, 0x00);
  W(0x2210, 0x01);
  SA1State.Cycles = 60;
  SA1AdvanceCounters();
  EXPECT_EQ(Reg()[0x2301] & 0x40, 0);
  SA1State.Cycles = 70;
  SA1AdvanceCounters();
  EXPECT_EQ(Reg()[0x2301] & 0x40, 0x40);
  // Reading $2302 latches the counters without moving the programmed position.
  R(0x2302);
  EXPECT_EQ(SA1State.HTimerIRQPos, 0x10);
  EXPECT_EQ(R(0x2303), 0);
  // The vertical timer compares lines.
  Reg()[0x2301] = 0;
  W(0x2210, 0x02);
  W(0x2214, 0x02);
  SA1State.TimerIRQLastState = 0;
  SA1State.VCounter = 1;
  SA1State.HCounter = 1360;
  SA1State.Cycles += 10;
  SA1AdvanceCounters();
  EXPECT_EQ(SA1State.VCounter, 2);
  EXPECT_EQ(Reg()[0x2301] & 0x40, 0x40);
}

TEST_F(SA1System, ArithmeticAgainstWideOracles) {
  std::mt19937 rng(7);
  const int16_t edges[] = {0, 1, -1, 2, -2, 0x7FFF, -0x8000, 0x1234, -7, 0x00FF};
  auto run = [](int op, uint16_t a, uint16_t b) {
    W(0x2250, uint8_t(op));
    W(0x2251, uint8_t(a));
    W(0x2252, uint8_t(a >> 8));
    W(0x2253, uint8_t(b));
    W(0x2254, uint8_t(b >> 8));
    uint64_t v = 0;
    for (int i = 0; i < 5; i++) v |= uint64_t(R(0x2306 + i)) << (8 * i);
    return v;
  };
  for (int i = 0; i < 3000; i++) {
    int16_t a = i < 100 ? edges[i % 10] : int16_t(rng());
    int16_t b = i < 100 ? edges[i / 10] : int16_t(rng());
    int64_t product = int64_t(a) * b;
    EXPECT_EQ(run(0, uint16_t(a), uint16_t(b)), uint64_t(product) & 0xFFFFFFFFFFull) << a << "*" << b;
    uint16_t divisor = uint16_t(b);
    uint64_t got = run(1, uint16_t(a), divisor);
    if (divisor == 0) {
      EXPECT_EQ(got, 0u);
    } else {
      int64_t q = a / int64_t(divisor), r = a % int64_t(divisor);
      if (r < 0) q--, r += divisor;
      EXPECT_EQ(got & 0xFFFF, uint64_t(q) & 0xFFFF) << a << "/" << divisor;
      EXPECT_EQ((got >> 16) & 0xFFFF, uint64_t(r)) << a << "/" << divisor;
    }
  }
  // Cumulative sum: 40 bits kept, overflow when the true sum leaves them.
  W(0x2250, 0x02);
  W(0x2250, 0x02);
  int64_t oracle = 0;
  bool overflowSeen = false;
  for (int i = 0; i < 1100; i++) {
    W(0x2251, 0xFF);
    W(0x2252, 0x7F);
    W(0x2253, 0xFF);
    W(0x2254, 0x7F);
    oracle += int64_t(0x7FFF) * 0x7FFF;
    uint64_t v = 0;
    for (int k = 0; k < 5; k++) v |= uint64_t(R(0x2306 + k)) << (8 * k);
    EXPECT_EQ(v, uint64_t(oracle) & 0xFFFFFFFFFFull);
    if (oracle > 0xFFFFFFFFFFll) {
      EXPECT_EQ(R(0x230B), 0x80) << i;
      overflowSeen = true;
      oracle &= 0xFFFFFFFFFFll;
    }
  }
  EXPECT_TRUE(overflowSeen);
  // A negative running sum also reports overflow.
  W(0x2250, 0x02);
  W(0x2251, 0xFF);
  W(0x2252, 0xFF);
  W(0x2253, 0x01);
  W(0x2254, 0x00);
  EXPECT_EQ(R(0x230B), 0x80);
  EXPECT_EQ(R(0x230A), 0xFF);
  // Two cases by hand: a negative dividend, the most negative product.
  EXPECT_EQ(run(1, uint16_t(-7), 2) & 0xFFFFFFFF, 0x1FFFCu);
  EXPECT_EQ(run(0, 0x8000, 0x8000), 0x40000000u);
}

TEST_F(SA1System, VariableLengthBitReader) {
  const uint8_t data[] = {0x35, 0xAC, 0x5F, 0x81, 0x7E, 0x24};
  memcpy(Memory.SRAM + 0x100, data, sizeof data);
  W(0x2258, 0x00);
  W(0x2259, 0x00);
  W(0x225A, 0x01);
  W(0x225B, 0x40);
  EXPECT_EQ(R(0x230C), 0x35);
  EXPECT_EQ(R(0x230D), 0xAC);
  W(0x2258, 0x03);  // advance 3 bits: bits 3-18
  uint32_t v = data[0] | data[1] << 8 | data[2] << 16;
  EXPECT_EQ(R(0x230C), uint8_t(v >> 3));
  EXPECT_EQ(R(0x230D), uint8_t(v >> 11));
  // Automatic mode: every read of $230D advances by the count again.
  W(0x2258, 0x85);
  uint64_t all = 0;
  for (int i = 0; i < 6; i++) all |= uint64_t(data[i]) << (8 * i);
  EXPECT_EQ(R(0x230D), uint8_t(all >> (8 + 8)));  // position 8 after 3 + 5
  EXPECT_EQ(R(0x230C), uint8_t(all >> 13));
}

TEST_F(SA1System, DmaMasksAndWraps) {
  // I-RAM to I-RAM: 2 KB, offsets wrap inside it.
  for (int i = 0; i < 0x800; i++) Reg()[0x3000 + i] = uint8_t(i * 7);
  W(0x2230, 0x82);  // enabled, I-RAM source, I-RAM destination, start on $2236
  W(0x2232, 0xF0);
  W(0x2233, 0x07);
  W(0x2238, 0x20);
  W(0x2239, 0x00);
  W(0x2235, 0x00);
  W(0x2237, 0x00);
  W(0x2236, 0x01);
  for (int i = 0; i < 0x20; i++) EXPECT_EQ(Reg()[0x3100 + i], uint8_t(((0x7F0 + i) & 0x7FF) * 7)) << i;
  EXPECT_EQ(Reg()[0x2301] & 0x20, 0x20);
  // BW-RAM to I-RAM with a mask that wraps the source.
  Memory.SRAMMask = 0x1FFF;
  for (int i = 0; i < 0x2000; i++) Memory.SRAM[i] = uint8_t(i ^ 0x5A);
  W(0x2230, 0x81);
  W(0x2232, 0xF8);
  W(0x2233, 0x1F);
  W(0x2234, 0x00);
  W(0x2238, 0x10);
  W(0x2236, 0x02);
  for (int i = 0; i < 0x10; i++) EXPECT_EQ(Reg()[0x3200 + i], uint8_t(((0x1FF8 + i) & 0x1FFF) ^ 0x5A)) << i;
  // A header mask past the buffer is clamped.
  Memory.SRAMMask = 0xFFFFFF;
  W(0x2230, 0x86);  // I-RAM to BW-RAM, start on $2237
  W(0x2235, 0xF0);
  W(0x2236, 0xFF);
  W(0x2237, 0xFF);
  EXPECT_EQ(Memory.SRAM[(Memory.SramStorageSize - 1) & 0xFFFFF0], Reg()[0x3000 + (0x1FF8 & 0x7FF)]);
}

TEST_F(SA1System, CharacterConversionTwoStaysInIRam) {
  W(0x2230, 0xA0);
  W(0x2231, 0x02);  // 2 bits per pixel: 16-byte tiles
  W(0x2235, 0xF8);
  W(0x2236, 0x07);  // destination $07F8: the tile wraps to the I-RAM's start
  uint8_t before = Reg()[0x3800];
  for (int row = 0; row < 4; row++) {
    for (int x = 0; x < 16; x++) Reg()[0x2240 + x] = uint8_t((x + row) & 3);
    W(0x224F, Reg()[0x224F]);
  }
  EXPECT_EQ(SA1State.in_char_dma, 4);
  EXPECT_EQ(Reg()[0x3800], before) << "nothing written past the I-RAM";
  // Row 0: pixels 0,1,2,3,0,1,2,3: plane 0 = 01010101, plane 1 = 00110011.
  EXPECT_EQ(Reg()[0x3000 + 0x7F8], 0x55);
  EXPECT_EQ(Reg()[0x3000 + 0x7F9], 0x33);
  // Row 4 (pixels 2,3,0,1,...) wraps to the I-RAM's first bytes.
  EXPECT_EQ(Reg()[0x3000 + 0x000], 0x55);
  EXPECT_EQ(Reg()[0x3000 + 0x001], 0xCC);
}

TEST_F(SA1System, PostLoadRebuildsFromTheRegisters) {
  W(0x2225, 0x85);
  W(0x223F, 0x80);
  W(0x2221, 0x83);
  SA1Registers.P.W = 0x0003;  // native, M and X clear, Z and C set
  SA1Registers.PBPC = 0x7F008000;
  SA1State.in_char_dma = 0xFF;
  // As a loader leaves things: derived fields stale.
  SA1State.BwRamWindowBase = nullptr;
  SA1State.VirtualBitmapFormat = 0;
  SA1Reset();
  memset(Memory.RegisterSpace + 0x2220, 0, 4);
  Reg()[0x2221] = 0x83;
  Reg()[0x2225] = 0x85;
  Reg()[0x223F] = 0x80;
  SA1Registers.P.W = 0x0003;
  SA1Registers.PBPC = 0x7F008000;
  SA1State.in_char_dma = 0xFF;
  SA1PostLoadState();
  EXPECT_EQ(SA1Registers.PBPC, 0x008000u);
  EXPECT_EQ(SA1State.OpcodeTable, SA1OpcodeTableSet[3]);
  EXPECT_EQ(SA1State.Zero, 0);
  EXPECT_EQ(SA1State.Carry, 1);
  EXPECT_EQ(SA1State.in_char_dma, 7);
  EXPECT_EQ(SA1State.VirtualBitmapFormat, 2);
  EXPECT_EQ(SA1State.BwRamWindowBase, Memory.SRAM + 0x2800);
  EXPECT_EQ(*QvlEntryPointer(Memory.ReadMap[0x208], 0x208000), 0x30) << "$2221 re-applied";
}

}  // namespace

namespace {

TEST_F(SA1System, ReleaseFromResetLoadsTheProcessorResetState) {
  SCpuRegisters &r = SA1Registers;
  r.A.W = 0xBEEF;
  r.X.W = 0xABCD;
  r.Y.W = 0x5678;
  r.S.W = 0x0345;
  r.D.W = 0x1234;
  r.DB = 0x7E;
  SA1State.ShiftedDB = 0x7E0000;
  r.P.W = 0x00C9;  // native, N V D C
  W(0x2203, 0x00);
  W(0x2204, 0x90);
  W(0x2200, 0x00);  // released from the power-on reset
  EXPECT_EQ(r.PBPC, 0x009000u);
  EXPECT_EQ(r.P.W, 0x01F5) << "emulation, M X I set, D clear, N V C kept";
  EXPECT_EQ(r.A.W, 0xBEEF);
  EXPECT_EQ(r.X.W, 0x00CD);
  EXPECT_EQ(r.Y.W, 0x0078);
  EXPECT_EQ(r.S.W, 0x0145);
  EXPECT_EQ(r.D.W, 0);
  EXPECT_EQ(r.DB, 0);
  EXPECT_EQ(SA1State.ShiftedDB, 0u);
  r.P.W = 0x00C9;
  W(0x2200, 0x00);  // a write that is no release leaves the registers alone
  EXPECT_EQ(r.P.W, 0x00C9);
}

TEST_F(SA1System, VectorRegistersAnswerPlainReads) {
  auto console = [](uint32_t a) { return *QvlEntryPointer(Memory.ReadMap[a >> 12], a); };
  W(0x2203, 0x11);
  W(0x2205, 0x22);
  W(0x2207, 0x33);
  W(0x220C, 0x44);
  W(0x220E, 0x55);
  EXPECT_EQ(SA1ReadByte(0x00FFFC), 0x11);
  EXPECT_EQ(SA1ReadByte(0x00FFEA), 0x22);
  EXPECT_EQ(SA1ReadByte(0x00FFEE), 0x33);
  EXPECT_EQ(SA1ReadByte(0x00FFEC), 0x00) << "other bytes are the ROM's";
  EXPECT_EQ(console(0x00FFEE), 0x00) << "switch clear: the ROM's word";
  W(0x2209, 0x40);
  EXPECT_EQ(console(0x00FFEE), 0x55);
  EXPECT_EQ(console(0x00FFEA), 0x00) << "only the IRQ vector is switched";
  W(0x2209, 0x50);
  EXPECT_EQ(console(0x00FFEA), 0x44);
  W(0x220F, 0x66);
  EXPECT_EQ(console(0x00FFEF), 0x66) << "a later register write shows at once";
  W(0x2220, 0x81);  // bank $00 shows the second megabyte: still patched
  EXPECT_EQ(console(0x00FFEE), 0x55);
  EXPECT_EQ(console(0x00FFEC), 0x10);
  EXPECT_EQ(SA1ReadByte(0x00FFEC), 0x10);
  EXPECT_EQ(SA1ReadByte(0x00FFEE), 0x33);
  W(0x2209, 0x00);
  EXPECT_EQ(console(0x00FFEE), 0x10);
  EXPECT_EQ(console(0x80FFEE), 0x20) << "bank $80 (its third megabyte) is not switched";
}

TEST_F(SA1System, WriteProtectionOfIRamAndBwRam) {
  auto consoleWrite = [](uint32_t a, uint8_t v) {
    MapEntry e = Memory.WriteMap[a >> 12];
    if (QvlIsHostEntry(e)) *QvlEntryPointer(e, a) = v;
    else QvlWriteBlockByte(e, v, a);
  };
  // Page 1 kept from the console, page 2 from the SA-1.
  W(0x2229, 0xFD);
  WS(0x222A, 0xFB);
  consoleWrite(0x003000, 0x11);
  consoleWrite(0x003100, 0x22);
  SA1WriteByte(0x33, 0x000200);
  SA1WriteByte(0x44, 0x003300);
  EXPECT_EQ(Reg()[0x3000], 0x11);
  EXPECT_EQ(Reg()[0x3100], 0x00);
  EXPECT_EQ(Reg()[0x3200], 0x00);
  EXPECT_EQ(Reg()[0x3300], 0x44);

  // BWPA's area, capped at 256 KB, while both enables are clear.
  struct Case { uint8_t bwpa; uint32_t inside, outside; };
  const Case cases[] = {{0x00, 0x0000FF, 0x000100}, {0x03, 0x0007FF, 0x000800}, {0x0A, 0x03FFFF, 0x040000 /* none */},
                        {0x0F, 0x03FFFF, 0x040000}};
  for (const Case &c : cases) {
    W(0x2226, 0x00);
    WS(0x2227, 0x00);
    W(0x2228, c.bwpa);
    const uint32_t in = 0x400000 + c.inside;
    Memory.SRAM[c.inside] = 0;
    consoleWrite(in, 0x55);
    SA1WriteByte(0x66, in);
    EXPECT_EQ(Memory.SRAM[c.inside], 0) << "BWPA " << int(c.bwpa);
    if (c.outside < 0x40000) {
      consoleWrite(0x400000 + c.outside, 0x77);
      EXPECT_EQ(Memory.SRAM[c.outside], 0x77) << "BWPA " << int(c.bwpa);
    }
    for (uint32_t enable : {0x2226u, 0x2227u}) {
      // The other side's write (the SA-1's of SBWE, the console's of CBWE)
      // does nothing.
      if (enable == 0x2226) WS(enable, 0x80);
      else W(enable, 0x80);
      consoleWrite(in, 0x11);
      EXPECT_EQ(Memory.SRAM[c.inside], 0) << "the other side's enable, " << std::hex << enable;
      if (enable == 0x2226) W(enable, 0x80);
      else WS(enable, 0x80);
      consoleWrite(in, 0x88);
      EXPECT_EQ(Memory.SRAM[c.inside], 0x88) << "either enable opens the area, " << std::hex << enable;
      SA1WriteByte(0x99, in);
      EXPECT_EQ(Memory.SRAM[c.inside], 0x99);
      W(0x2226, 0x00);
      WS(0x2227, 0x00);
      Memory.SRAM[c.inside] = 0;
    }
  }
}

// SBWE, BWPA and SIWP take the console's writes only, CBWE and CIWP the
// SA-1's; a release from reset clears CIWP.
TEST_F(SA1System, EachSidesWriteProtectionRegistersAndTheReleaseClearsCiwp) {
  W(0x2228, 0x03);
  for (uint32_t r : {0x2226u, 0x2228u, 0x2229u}) {
    const uint8_t before = Reg()[r];
    WS(r, uint8_t(before ^ 0x81));
    EXPECT_EQ(Reg()[r], before) << std::hex << r;
    W(r, uint8_t(before ^ 0x81));
    EXPECT_EQ(Reg()[r], uint8_t(before ^ 0x81)) << std::hex << r;
  }
  for (uint32_t r : {0x2227u, 0x222Au}) {
    const uint8_t before = Reg()[r];
    W(r, uint8_t(before ^ 0x81));
    EXPECT_EQ(Reg()[r], before) << std::hex << r;
    WS(r, uint8_t(before ^ 0x81));
    EXPECT_EQ(Reg()[r], uint8_t(before ^ 0x81)) << std::hex << r;
  }
  // The SA-1's own CIWP write above ($7E) guards I-RAM page 0 against it.
  SA1WriteByte(0x12, 0x000010);
  EXPECT_EQ(Reg()[0x3010], 0x00);
  WS(0x222A, 0xFF);
  SA1WriteByte(0x12, 0x000010);
  EXPECT_EQ(Reg()[0x3010], 0x12);
  W(0x2200, 0x20);
  EXPECT_EQ(Reg()[0x222A], 0xFF) << "held in reset: not yet";
  W(0x2200, 0x00);
  EXPECT_EQ(Reg()[0x222A], 0x00);
  SA1WriteByte(0x34, 0x000010);
  EXPECT_EQ(Reg()[0x3010], 0x12);
}

// To the SA-1, BW-RAM fills banks $40-$5F (mirrored), linear for reads,
// writes and code; banks $F0-$FF stay ROM.
TEST_F(SA1System, BwRamBanksOfTheSA1) {
  Memory.SRAM[0x00000] = 0xC5;
  Memory.SRAM[0x18001] = 0x3A;
  EXPECT_EQ(SA1ReadByte(0x500000), 0xC5);
  EXPECT_EQ(SA1ReadByte(0x5C0000), 0xC5);
  EXPECT_EQ(SA1ReadByte(0x5D8001), 0x3A);
  SA1WriteByte(0x7B, 0x5F0002);
  EXPECT_EQ(Memory.SRAM[0x30002], 0x7B);
  EXPECT_EQ(QvlSA1BusOf(0x5C0000, true), SA1BusBwRam);
  EXPECT_EQ(QvlSA1BusOf(0x5C0000, false), SA1BusNone);
  const uint8_t rom = SA1ReadByte(0xF00000);
  SA1WriteByte(uint8_t(rom ^ 0xFF), 0xF00000);
  EXPECT_EQ(SA1ReadByte(0xF00000), rom);
  // Code runs from where the reads come from.
  for (uint32_t a : {0x401234u, 0x511234u}) {
    SA1SetProgramBase(a);
    ASSERT_NE(SA1State.PCBase, nullptr);
    EXPECT_EQ(SA1State.PCBase + 0x1234, Memory.SRAM + (a & 0x3FFFF)) << std::hex << a;
  }
}

}  // namespace
