// CPU I/O registers: multiplier and divider, interrupt flags and status, the
// H/V timer position, DMA channel registers.
#include "ppu_fixture.h"

struct IoRegisters : PpuBusTest {
  // Programs the H and V timer positions, then the interrupt enables.
  static void SetTimers(uint32_t h, uint32_t v, uint8_t enables) {
    W(0x4207, uint8_t(h));
    W(0x4208, uint8_t(h >> 8));
    W(0x4209, uint8_t(v));
    W(0x420A, uint8_t(v >> 8));
    W(0x4200, enables);
  }
};

TEST_F(IoRegisters, MultiplierAndDivider) {
  // Each result is read once the unit has finished (at most 16 steps).
  auto settle = [] { CpuState.CycleCount += 20; };
  W(0x4204, 0x34);
  W(0x4205, 0x12);
  W(0x4206, 0x10);  // 0x1234 / 16 = 0x123 remainder 4
  settle();
  EXPECT_EQ(R(0x4214), 0x23);
  EXPECT_EQ(R(0x4215), 0x01);
  EXPECT_EQ(R(0x4216), 0x04);
  EXPECT_EQ(R(0x4217), 0x00);

  W(0x4206, 0x00);  // by zero: quotient all ones, remainder the dividend
  settle();
  EXPECT_EQ(R(0x4214), 0xFF);
  EXPECT_EQ(R(0x4215), 0xFF);
  EXPECT_EQ(R(0x4216), 0x34);
  EXPECT_EQ(R(0x4217), 0x12);

  W(0x4202, 0xFF);
  W(0x4203, 0xFE);  // 255 * 254 = 0xFD02; RDDIV ends as WRMPYB
  settle();
  EXPECT_EQ(R(0x4216), 0x02);
  EXPECT_EQ(R(0x4217), 0xFD);
  EXPECT_EQ(R(0x4214), 0xFE);
  EXPECT_EQ(R(0x4215), 0x00);

  W(0x4204, 0xFF);
  W(0x4205, 0xFF);
  W(0x4206, 0xFF);  // 65535 / 255 = 257 remainder 0
  settle();
  EXPECT_EQ(R(0x4214), 0x01);
  EXPECT_EQ(R(0x4215), 0x01);
  EXPECT_EQ(R(0x4216), 0x00);
  EXPECT_EQ(R(0x4214 + 0x0B), 0x00);  // $421F: the joypad bytes are untouched
}

struct MulDivSteps : IoRegisters {
  static uint16_t Word(uint16_t a) { return uint16_t(R(a) | (R(uint16_t(a + 1)) << 8)); }
  // The n-th CPU cycle after the one at `write` (CpuState.CycleCount counts
  // the cycles before the current one).
  static void Cycle(uint32_t write, uint32_t n) { CpuState.CycleCount = write + n; }
  // A write in that cycle.
  static void WriteAt(uint32_t write, uint32_t n, uint16_t address, uint8_t value) {
    Cycle(write, n);
    W(address, value);
  }
};

// A multiply follows WRMPYA's bits, low first: RDDIV starts as WRMPYB:WRMPYA
// and shifts right, each set bit 0 adding WRMPYB (shifted left once per step)
// to RDMPY. A read in the (n+1)-th cycle after the write sees n steps.
TEST_F(MulDivSteps, MultiplyStepsThroughWrmpyaOnePerCycle) {
  struct Step {
    uint16_t rddiv, rdmpy;
  } expect[] = {{0xB5C3, 0x0000}, {0x5AE1, 0x00B5}, {0x2D70, 0x021F}, {0x16B8, 0x021F}, {0x0B5C, 0x021F},
                {0x05AE, 0x021F}, {0x02D7, 0x021F}, {0x016B, 0x2F5F}, {0x00B5, 0x89DF}, {0x00B5, 0x89DF}};
  W(0x4202, 0xC3);  // bits 0, 1, 6, 7
  WriteAt(100, 0, 0x4203, 0xB5);
  for (uint32_t n = 1; n <= 10; n++) {
    Cycle(100, n);
    EXPECT_EQ(Word(0x4214), expect[n - 1].rddiv) << "read in cycle " << n;
    EXPECT_EQ(Word(0x4216), expect[n - 1].rdmpy) << "read in cycle " << n;
  }
  // The count wraps without a hitch.
  W(0x4202, 0x12);
  WriteAt(0xFFFFFFFEu, 0, 0x4203, 0x34);
  Cycle(0xFFFFFFFEu, 9);
  EXPECT_EQ(Word(0x4216), 0x12 * 0x34);
}

// A divide shifts the quotient into RDDIV from the right without clearing it
// first: its old bits (here the 0x0034 a multiply left) shift out.
TEST_F(MulDivSteps, DivideShiftsTheOldQuotientOut) {
  W(0x4202, 0x12);
  WriteAt(0, 0, 0x4203, 0x34);
  Cycle(0, 9);
  ASSERT_EQ(Word(0x4214), 0x0034);
  W(0x4204, 0xCD);
  W(0x4205, 0xAB);
  WriteAt(100, 0, 0x4206, 0x1F);  // 0xABCD / 0x1F = 0x058A remainder 0x17
  const uint16_t rddiv[17] = {0x0034, 0x0068, 0x00D0, 0x01A0, 0x0340, 0x0680, 0x0D01, 0x1A02, 0x3405,
                              0x680B, 0xD016, 0xA02C, 0x4058, 0x80B1, 0x0162, 0x02C5, 0x058A};
  const uint16_t rdmpy[17] = {0xABCD, 0xABCD, 0xABCD, 0xABCD, 0xABCD, 0xABCD, 0x2FCD, 0x2FCD, 0x10CD,
                              0x014D, 0x014D, 0x014D, 0x014D, 0x0055, 0x0055, 0x0017, 0x0017};
  for (uint32_t n = 1; n <= 18; n++) {
    const uint32_t k = n < 17 ? n - 1 : 16;
    Cycle(100, n);
    EXPECT_EQ(Word(0x4214), rddiv[k]) << "read in cycle " << n;
    EXPECT_EQ(Word(0x4216), rdmpy[k]) << "read in cycle " << n;
  }
}

// A write in the (n+1)-th cycle after the start acts after n+1 steps. WRMPYB
// during a multiply clears RDMPY and nothing else; WRDIVB during a divide
// takes RDMPY from the last WRDIV again; WRMPYA and WRDIV only set the next
// operands. A write of the other kind starts its own operation.
TEST_F(MulDivSteps, WritesWhileTheUnitRuns) {
  // 0xFF * 0xFF: WRMPYB in cycle 4 leaves the steps for bits 4-7 (in cycle 3,
  // bits 3-7); the value written (0x12) and a new WRMPYA play no part.
  for (uint32_t n : {3u, 4u}) {
    W(0x4202, 0xFF);
    WriteAt(1000 * n, 0, 0x4203, 0xFF);
    WriteAt(1000 * n, 1, 0x4202, 0x01);
    WriteAt(1000 * n, n, 0x4203, 0x12);
    EXPECT_EQ(Word(0x4216), 0) << n;
    Cycle(1000 * n, 20);
    EXPECT_EQ(Word(0x4216), n == 4 ? 0xFF * 0xF0 : 0xFF * 0xF8) << n;
    EXPECT_EQ(Word(0x4214), 0x00FF) << n;
  }
  // A new multiply once the last step has been taken (the write in cycle 8).
  W(0x4202, 0x02);
  WriteAt(5000, 0, 0x4203, 0x03);
  WriteAt(5000, 8, 0x4203, 0x05);
  Cycle(5008, 9);
  EXPECT_EQ(Word(0x4216), 0x0A);

  // 0xFFFF / 3, WRDIV set to 0x1234 meanwhile, WRDIVB (0x07, ignored) in
  // cycle 5: five steps, then RDMPY = 0x1234 and the divide by 3 goes on.
  W(0x4204, 0xFF);
  W(0x4205, 0xFF);
  WriteAt(6000, 0, 0x4206, 0x03);
  WriteAt(6000, 2, 0x4204, 0x34);
  WriteAt(6000, 3, 0x4205, 0x12);
  Cycle(6000, 4);
  EXPECT_EQ(Word(0x4216), 0x3FFF);  // the running divide kept its own dividend
  WriteAt(6000, 5, 0x4206, 0x07);
  EXPECT_EQ(Word(0x4216), 0x1234);
  EXPECT_EQ(Word(0x4214), 0x00AA);  // the last multiply's 0x0005 and five quotient bits
  Cycle(6000, 20);
  EXPECT_EQ(Word(0x4214), 0x5611);
  EXPECT_EQ(Word(0x4216), 0x0001);

  // A multiply cuts off a divide (RDDIV from its operands) and a divide a
  // multiply (RDDIV keeps the partial bits, which shift out).
  W(0x4204, 0xCD);
  W(0x4205, 0xAB);
  WriteAt(7000, 0, 0x4206, 0x1F);
  W(0x4202, 0x10);
  WriteAt(7000, 3, 0x4203, 0x10);
  Cycle(7000, 4);
  EXPECT_EQ(Word(0x4214), 0x1010);
  EXPECT_EQ(Word(0x4216), 0x0000);
  Cycle(7000, 30);
  EXPECT_EQ(Word(0x4216), 0x0100);
  EXPECT_EQ(Word(0x4214), 0x0010);
  W(0x4202, 0xC3);
  WriteAt(8000, 0, 0x4203, 0xB5);
  W(0x4204, 0x00);
  W(0x4205, 0x10);
  WriteAt(8000, 3, 0x4206, 0x10);
  Cycle(8000, 4);
  EXPECT_EQ(Word(0x4214), 0x16B8);
  EXPECT_EQ(Word(0x4216), 0x1000);
  Cycle(8000, 30);
  EXPECT_EQ(Word(0x4214), 0x0100);
  EXPECT_EQ(Word(0x4216), 0x0000);
}

TEST_F(IoRegisters, NmiFlagIsClearedByItsRead) {
  OpenBus = 0x75;
  Memory.RegisterSpace[0x4210] = 0x80 | CpuVersion;  // V-blank began
  EXPECT_EQ(R(0x4210), 0x80 | 0x70 | CpuVersion);
  EXPECT_EQ(R(0x4210), 0x70 | CpuVersion);
}

TEST_F(IoRegisters, TimerFlagIsClearedByItsRead) {
  OpenBus = 0xFF;
  CpuState.IRQLine = 1;
  CpuState.IRQTransition = 1;
  EXPECT_EQ(R(0x4211), 0xFF);
  EXPECT_EQ(CpuState.IRQLine, 0);
  EXPECT_EQ(CpuState.IRQTransition, 0);
  EXPECT_EQ(R(0x4211), 0x7F);
}

// TIMEUP reports a timer condition met before the read even when the frame
// loop has not reached an instruction boundary since (and whatever the I
// flag), also one met on the read's own cycle, and the read that returns it
// clears it; turning the timers off clears it too.
TEST_F(IoRegisters, TimerFlagRisesWithTheConditionItself) {
  OpenBus = 0x00;
  struct {
    int32_t cycles;  // of the read; the H timer condition is met at cycle 414
    uint8_t first, second;
  } cases[] = {{400, 0x00, 0x00}, {413, 0x00, 0x00}, {414, 0x80, 0x00}, {420, 0x80, 0x00}};
  for (auto c : cases) {
    CpuState.IRQLine = 0;
    CpuState.Cycles = 0;
    CpuRegisters.P.L = 0x04;  // interrupts masked
    SetTimers(100, 0, 0x10);  // H timer at dot 100
    W(0x4200, 0x00);
    W(0x4200, 0x10);
    ASSERT_EQ(TimingState.NextIRQTimer, 414);
    CpuState.Cycles = c.cycles;
    EXPECT_EQ(R(0x4211), c.first) << c.cycles;
    EXPECT_EQ(R(0x4211), c.second) << c.cycles;
  }
  // The flag raised, then the timers turned off: it is gone.
  CpuState.Cycles = 420;
  CpuState.IRQLine = 1;
  W(0x4200, 0x00);
  EXPECT_EQ(R(0x4211), 0x00);
}

TEST_F(IoRegisters, BlankingAndJoypadStatus) {
  OpenBus = 0x00;
  struct {
    int32_t line, cycles;
    uint8_t status;
  } cases[] = {
      {0, 2, 0x40},      {0, 4, 0x00},      {100, 1095, 0x00}, {100, 1096, 0x40},
      {224, 500, 0x00},  {225, 500, 0x81},  {227, 500, 0x81},  {228, 500, 0x80},
      {261, 1200, 0xC0},
  };
  for (auto c : cases) {
    CpuState.V_Counter = c.line;
    CpuState.Cycles = c.cycles;
    EXPECT_EQ(R(0x4212), c.status) << c.line << " " << c.cycles;
  }
  OpenBus = 0xFF;
  CpuState.V_Counter = 10;
  CpuState.Cycles = 500;
  EXPECT_EQ(R(0x4212), 0x3E);
}

TEST_F(IoRegisters, ProgrammedHorizontalPosition) {
  // T = 14: counts 0, 1, 323 and 327 give T - 4, T + 4, T + 1294, T + 1312.
  struct {
    uint16_t count;
    uint16_t position;
  } cases[] = {{0, 10}, {1, 18}, {322, 1302}, {323, 1308}, {326, 1320}, {327, 1326}};
  W(0x4200, 0x10);
  for (auto c : cases) {
    W(0x4207, uint8_t(c.count));
    W(0x4208, uint8_t(c.count >> 8));
    EXPECT_EQ(PpuState.HTimerPosition, c.position) << c.count;
  }
}

TEST_F(IoRegisters, NextTimerInterruptPosition) {
  const int32_t T = 14, M = 1364;
  struct Case {
    const char *what;
    uint8_t enables;  // $4200 bits 4-5
    uint16_t h, v;
    int32_t line, cycles;
    int32_t next;
  } cases[] = {
      {"H only, ahead on this line", 0x10, 100, 0, 50, 100, 100 * 4 + T},
      {"H only, passed: next line", 0x10, 10, 0, 50, 300, 10 * 4 + T + M},
      {"H and V, later this frame", 0x30, 100, 60, 50, 100, 100 * 4 + T + 10 * M},
      {"H and V, earlier: next frame", 0x30, 100, 40, 50, 100, 100 * 4 + T + (262 - 50 + 40) * M},
      {"V only, later line", 0x20, 0, 60, 50, 100, T - 4 + 10 * M},
      {"V only, line not in the frame", 0x20, 0, 300, 50, 100, 0x0FFFFFFF},
  };
  for (const Case &c : cases) {
    SetUp();
    CpuState.V_Counter = c.line;
    CpuState.Cycles = c.cycles;
    SetTimers(c.h, c.v, c.enables);
    EXPECT_EQ(TimingState.NextIRQTimer, c.next) << c.what;
  }

  // Enabling the V timer on its own line: at once, T - 4 clocks from now.
  SetUp();
  CpuState.V_Counter = 80;
  CpuState.Cycles = 700;
  W(0x4209, 80);
  W(0x420A, 0);
  W(0x4200, 0x20);
  EXPECT_EQ(TimingState.NextIRQTimer, 700 + T - 4);

  // Turning both timers off drops a raised line.
  CpuState.IRQLine = 1;
  W(0x4200, 0x00);
  EXPECT_EQ(CpuState.IRQLine, 0);
  EXPECT_EQ(TimingState.NextIRQTimer, 0x0FFFFFFF);
}

TEST_F(IoRegisters, NmiEnabledDuringVblankWithTheFlagSetFiresLate) {
  CpuState.V_Counter = 230;
  Memory.RegisterSpace[0x4210] = 0x80 | CpuVersion;
  W(0x4200, 0x80);
  EXPECT_EQ(TimingState.IRQFlagChanging & 4, 4);

  SetUp();
  CpuState.V_Counter = 100;  // not in V-blank
  W(0x4200, 0x80);
  EXPECT_EQ(TimingState.IRQFlagChanging & 4, 0);
}

TEST_F(IoRegisters, DmaChannelRegistersReadBack) {
  for (int c = 0; c < 8; c++) {
    uint16_t base = uint16_t(0x4300 + 16 * c);
    for (int r = 0; r <= 0xB; r++) {
      if (r == 0xA) continue;
      W(base + r, uint8_t(0x11 * c + r));
    }
    for (int r = 0; r <= 0x9; r++) EXPECT_EQ(R(base + r), uint8_t(0x11 * c + r)) << c << " " << r;
    EXPECT_EQ(R(base + 0xB), uint8_t(0x11 * c + 0xB));
    EXPECT_EQ(R(base + 0xF), uint8_t(0x11 * c + 0xB));  // $43xF mirrors $43xB
  }
  struct {
    uint8_t value, lineCount, repeat;
  } lines[] = {{0x00, 128, 0}, {0x80, 128, 1}, {0x05, 5, 1}, {0x85, 5, 0}, {0xFF, 0x7F, 0}};
  for (auto l : lines) {
    W(0x430A, l.value);
    EXPECT_EQ(R(0x430A), l.value);
    EXPECT_EQ(dma[0].LineCount, l.lineCount);
    EXPECT_EQ(dma[0].Repeat, l.repeat);
  }
  OpenBus = 0x42;
  EXPECT_EQ(R(0x430C), 0x42);

  // After a reset every register reads 0xFF.
  QvlResetDMA();
  for (int r = 0; r <= 0xB; r++) EXPECT_EQ(R(0x4350 + r), 0xFF) << r;
}

TEST_F(IoRegisters, DmaRegistersAndStartsAreLockedWhileATransferRuns) {
  W(0x4302, 0x12);
  HdmaSourcePointers[0] = Memory.WorkRAM;
  W(0x4305, 0x01);  // $43x4-$43x9 drop the cached HDMA pointer
  EXPECT_EQ(HdmaSourcePointers[0], nullptr);

  CpuState.InDMAorHDMA = 1;
  OpenBus = 0x99;
  W(0x4302, 0x34);
  EXPECT_EQ(R(0x4302), 0x99);
  Memory.RegisterSpace[0x420B] = 0;
  int32_t cycles = CpuState.Cycles;
  W(0x420B, 0x01);
  EXPECT_EQ(Memory.RegisterSpace[0x420B], 0);
  EXPECT_EQ(CpuState.Cycles, cycles);
  W(0x420C, 0x01);
  EXPECT_EQ(PpuState.HDMA, 0);
  CpuState.InDMAorHDMA = 0;
  EXPECT_EQ(R(0x4302), 0x12);

  PpuState.HDMAEnded = 0x02;  // a channel that ended this frame stays off
  W(0x420C, 0x03);
  EXPECT_EQ(PpuState.HDMA, 0x01);
}

// Line 240 is 4 clocks short in every other frame without interlace; timer
// positions on or past it move back with it (dots from 323 on are the long
// ones, so they move less or not at all).
TEST_F(IoRegisters, TimerPositionsAroundTheShortLine) {
  const int32_t T = 14, M = 1364;
  struct Case {
    const char *what;
    bool field;  // $213F bit 7: this frame has the short line
    uint8_t enables;
    uint16_t h, v;
    int32_t line, cycles, next;
  } cases[] = {
      {"H only on line 240", true, 0x10, 100, 0, 240, 0, 100 * 4 + T - 4},
      {"H only on line 240, dot 325", true, 0x10, 325, 0, 240, 0, 325 * 4 + T + 2 - 2},
      {"H only on line 240, dot 330", true, 0x10, 330, 0, 240, 0, 330 * 4 + T + 4},
      {"H only, long frame", false, 0x10, 100, 0, 240, 0, 100 * 4 + T},
      {"H and V at line 240", true, 0x30, 100, 240, 100, 0, 100 * 4 + T + 140 * M - 4},
      {"V only past the short line", true, 0x20, 0, 250, 200, 0, T - 4 + 50 * M - 4},
      {"H and V next frame, its short line ahead", false, 0x30, 100, 245, 250, 0, 100 * 4 + T + 257 * M - 4},
      {"H and V next frame, no short line", true, 0x30, 100, 245, 250, 0, 100 * 4 + T + 257 * M},
  };
  for (const Case &c : cases) {
    SetUp();
    Memory.RegisterSpace[0x213F] = c.field ? 0x80 : 0x00;
    CpuState.V_Counter = c.line;
    CpuState.Cycles = c.cycles;
    SetTimers(c.h, c.v, c.enables);
    EXPECT_EQ(TimingState.NextIRQTimer, c.next) << c.what;
  }
}

// Where the timer never fires: HTIME 340 (and above) on every line; HTIME 339
// on the short line and, without interlace, on line 261 (the H timer goes on
// to the line after); a line the frame does not have (262 in the 262-line
// frames of interlace: the next frame has it).
TEST_F(IoRegisters, TimerPositionsThatNeverFire) {
  const int32_t T = 14, M = 1364, never = 0x0FFFFFFF;
  const int32_t P339 = 339 * 4 + T + 4;
  struct Case {
    const char *what;
    bool field, interlace;
    uint8_t enables;
    uint16_t h, v;
    int32_t line, cycles, next;
  } cases[] = {
      {"H only, 340", false, false, 0x10, 340, 0, 50, 0, never},
      {"H and V, 340", false, false, 0x30, 340, 60, 50, 0, never},
      {"H only, 339", false, false, 0x10, 339, 0, 50, 0, P339},
      {"H only, 339 of line 261: line 0's", false, false, 0x10, 339, 0, 261, 0, P339 + M},
      {"H only, 339 from line 260: past 261", false, false, 0x10, 339, 0, 260, 1370, P339 + 2 * M},
      {"H only, 339 of the short line", true, false, 0x10, 339, 0, 240, 0, P339 + M - 4},
      {"H only, 339 of a whole line 240", false, false, 0x10, 339, 0, 240, 0, P339},
      {"H only, 339 of line 261 with interlace", false, true, 0x10, 339, 0, 261, 0, P339},
      {"H and V, 339 of line 261", false, false, 0x30, 339, 261, 50, 0, never},
      {"H and V, 339 of the short line: the next frame's", true, false, 0x30, 339, 240, 50, 0,
       P339 + (262 - 50 + 240) * M - 4},
      {"H and V, 339 of the next frame's short line", false, false, 0x30, 339, 240, 250, 0, never},
      {"V only, 262 without interlace", false, false, 0x20, 0, 262, 50, 0, never},
      {"V only, 262, a 262-line interlace frame: the next", true, true, 0x20, 0, 262, 50, 0, T - 4 + (262 - 50 + 262) * M},
      {"V only, 262, a 263-line interlace frame", false, true, 0x20, 0, 262, 50, 0, T - 4 + 212 * M},
      {"V only, 263 with interlace", false, true, 0x20, 0, 263, 50, 0, never},
  };
  for (const Case &c : cases) {
    SetUp();
    Memory.RegisterSpace[0x213F] = c.field ? 0x80 : 0x00;
    PpuInternalState.Interlace = c.interlace;
    TimingState.V_Max = c.interlace && !c.field ? 263 : 262;
    CpuState.V_Counter = c.line;
    CpuState.Cycles = c.cycles;
    SetTimers(c.h, c.v, c.enables);
    EXPECT_EQ(TimingState.NextIRQTimer, c.next) << c.what;
    PpuInternalState.Interlace = 0;
    TimingState.V_Max = 262;
  }
}
