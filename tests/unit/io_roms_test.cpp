// Test ROMs of the CPU I/O registers: multiplier/divider, NMI, timer IRQs
// and the status flags, run on the whole machine.
#include <gtest/gtest.h>
#include <algorithm>
#include "rom_harness.h"

TEST(IoRoms, MultiplierAndDivider) {
  RomRun run = RunRom(RomPath("io_muldiv"), 2);
  ASSERT_TRUE(run.loaded);
  ASSERT_EQ(run.Verdict(), "PASS") << run.Describe();
  struct Case {
    uint16_t quotient, result;  // $4214/5 and $4216/7
  } cases[] = {
      {0x0123, 0x0004},  // 0x1234 / 0x10
      {0xFFFF, 0x1234},  // by zero: all ones, remainder the dividend
      {0x0101, 0x0000},  // 0xFFFF / 0xFF
      {0x0000, 0x0005},  // 5 / 7
      {0x8000, 0x0000},  // 0x8000 / 1
      {0x00FF, 0xFE01},  // 0xFF * 0xFF; RDDIV holds the multiplier
      {0x0034, 0x03A8},  // 0x12 * 0x34
      {0x0099, 0x0000},  // 0 * 0x99
  };
  for (int k = 0; k < 8; k++) {
    EXPECT_EQ(run.Word(4 * k), cases[k].quotient) << "case " << k;
    EXPECT_EQ(run.Word(4 * k + 2), cases[k].result) << "case " << k;
  }
}

// Partial results, one step per CPU cycle after the write: a read in cycle
// c sees c - 1 steps, whether the cycles between are 6, 8 or 12 clocks long
// (the three ways of each cycle agree, and the ROM checks every value).
TEST(IoRoms, MultiplierAndDividerStepOnePerCpuCycle) {
  RomRun run = RunRom(RomPath("io_muldiv_steps"), 4);
  ASSERT_TRUE(run.loaded);
  ASSERT_EQ(run.Verdict(), "PASS") << run.Describe();
  auto rddiv = [&](int base, int c, int way) { return run.Word(base + 12 * (c - 3) + 4 * way); };
  auto rdmpy = [&](int base, int c, int way) { return run.Word(base + 12 * (c - 3) + 4 * way + 2); };
  for (int way = 1; way < 3; way++) {
    for (int c = 3; c <= 11; c++) {
      EXPECT_EQ(rddiv(0, c, way), rddiv(0, c, 0)) << "multiply, cycle " << c << ", way " << way;
      EXPECT_EQ(rdmpy(0, c, way), rdmpy(0, c, 0)) << "multiply, cycle " << c << ", way " << way;
    }
    for (int c = 3; c <= 19; c++) {
      EXPECT_EQ(rddiv(0x100, c, way), rddiv(0x100, c, 0)) << "divide, cycle " << c << ", way " << way;
      EXPECT_EQ(rdmpy(0x100, c, way), rdmpy(0x100, c, 0)) << "divide, cycle " << c << ", way " << way;
    }
  }
  // $B5 x $C3: two steps take WRMPYA's bits 0 and 1 (1 and 0), RDDIV
  // (WRMPYB:WRMPYA) shifting right under them; eight end with WRMPYB.
  EXPECT_EQ(rddiv(0, 3, 0), 0xC3B5 >> 2);
  EXPECT_EQ(rdmpy(0, 3, 0), 0x00C3);
  EXPECT_EQ(rdmpy(0, 8, 0), 0xC3 * (0xB5 & 0x7F));
  EXPECT_EQ(rddiv(0, 9, 0), 0x00C3);
  EXPECT_EQ(rdmpy(0, 9, 0), 0xC3 * 0xB5);
  // $ABCD / $1F over RDDIV = $0034: the old bits shift out as the quotient
  // comes in; sixteen steps end with the quotient and remainder.
  EXPECT_EQ(rddiv(0x100, 3, 0), 0x0034 << 2);
  EXPECT_EQ(rddiv(0x100, 17, 0), 0xABCD / 0x1F);
  EXPECT_EQ(rdmpy(0x100, 17, 0), 0xABCD % 0x1F);
  EXPECT_EQ(rddiv(0x100, 16, 0), ((0x0034 << 15) | ((0xABCD / 0x1F) >> 1)) & 0xFFFF);
}

// Writes while the unit runs: WRMPYB clears RDMPY, WRDIVB reloads it from
// WRDIV, the steps go on; a write in the cycle of the last step starts anew.
TEST(IoRoms, MultiplierAndDividerWritesWhileRunning) {
  RomRun run = RunRom(RomPath("io_muldiv_writes"), 4);
  ASSERT_TRUE(run.loaded);
  ASSERT_EQ(run.Verdict(), "PASS") << run.Describe();
  EXPECT_EQ(run.Word(4 * 0 + 2), 0xFF * 0xF8);  // cleared after 3 steps: bits 3-7 left
  EXPECT_EQ(run.Word(4 * 2 + 2), 0xFF * 0xF0);  // after 4
  EXPECT_EQ(run.Word(4 * 0), 0x00FF);           // the value written is not taken
  EXPECT_EQ(run.Word(4 * 4 + 2), 0x12 * 0x03);  // cycle 8: a new multiply
  EXPECT_EQ(run.Word(4 * 9), 0x1234 / 7);       // cycle 16: a new divide
  EXPECT_EQ(run.Word(4 * 9 + 2), 0x1234 % 7);
  EXPECT_EQ(run.Word(4 * 10), 0x1000 / 0x10);   // a divide cuts off a multiply
  EXPECT_EQ(run.Word(4 * 11 + 2), 0x10 * 0x10);  // and a multiply a divide
}

TEST(IoRoms, InterruptsAtTheirPositions) {
  RomRun run = RunRom(RomPath("irq_timers"), 12);
  ASSERT_TRUE(run.loaded);
  ASSERT_EQ(run.Verdict(), "PASS") << run.Describe();

  // In V-blank: the V counter is past the visible lines; the NMI flag reads
  // set once, then clear.
  const int vblankLine = run.wram[4] | (run.wram[5] << 8);
  EXPECT_GE(vblankLine, 225);
  EXPECT_LE(vblankLine, 261);
  EXPECT_TRUE(run.wram[6] & 0x80);
  EXPECT_FALSE(run.wram[7] & 0x80);

  struct Record {
    int h, v;
    uint8_t firstAck, secondAck;
  };
  auto record = [&](int k) {
    const uint8_t *r = &run.wram[0x10 + 8 * k];
    return Record{r[0] | (r[1] << 8), r[2] | (r[3] << 8), r[4], r[5]};
  };
  // The handler latches the counters a few instructions after the interrupt:
  // allow for that entry time (well under 100 dots) but no more.
  Record v100 = record(0);
  EXPECT_EQ(v100.v, 100);
  EXPECT_LT(v100.h, 100);
  Record hv = record(1);
  EXPECT_EQ(hv.v, 50);
  EXPECT_GE(hv.h, 200);
  EXPECT_LT(hv.h, 300);
  for (int k = 0; k < 3; k++) {
    Record h = record(2 + k);
    EXPECT_GE(h.h, 100) << k;
    EXPECT_LT(h.h, 200) << k;
    if (k) {
      EXPECT_EQ(h.v, record(1 + k).v + 1) << "one interrupt per line";
    }
  }
  for (int k = 0; k < 5; k++) {
    EXPECT_TRUE(record(k).firstAck & 0x80) << k;    // $4211 reports the interrupt
    EXPECT_FALSE(record(k).secondAck & 0x80) << k;  // and its read cleared it
  }

  // One NMI per frame once enabled.
  RomRun longer = RunRom(RomPath("irq_timers"), 22);
  EXPECT_EQ(longer.Word(0) - run.Word(0), 10);
  EXPECT_GT(run.Word(0), 0);
}

// Where the H/V timer never fires, counted over two frames per setting.
TEST(IoRoms, TimerNeverFiresWhereTheCounterNeverMatches) {
  RomRun run = RunRom(RomPath("irq_never"), 40);
  ASSERT_TRUE(run.loaded);
  ASSERT_EQ(run.Verdict(), "PASS") << run.Describe();
  const int counts[] = {0, 521, 524, 0, 1, 2, 0, 1, 2, 2};
  for (int k = 0; k < 10; k++) EXPECT_EQ(run.Word(2 * k), counts[k]) << "case " << k;
}

// TIMEUP: raised by the timer condition with interrupts masked, cleared by
// its read and by turning the timers off, held until read; a polling loop
// sees the flag on its first read after the condition, in every phase, and
// a read right after it finds it clear (also where the loop's read fell on
// the condition's own cycle).
TEST(IoRoms, TimerFlagFollowsTheCondition) {
  RomRun run = RunRom(RomPath("irq_timeup"), 8);
  ASSERT_TRUE(run.loaded);
  ASSERT_EQ(run.Verdict(), "PASS") << run.Describe();
  EXPECT_TRUE(run.wram[0] & 0x80);
  EXPECT_FALSE(run.wram[1] & 0x80);
  EXPECT_FALSE(run.wram[2] & 0x80);
  EXPECT_EQ(run.wram[3], 3);
  // One loop turn is 13 dots: the thirteen phases give thirteen delays.
  int low = 255, high = 0;
  for (int k = 0; k < 13; k++) {
    low = std::min<int>(low, run.wram[0x10 + k]);
    high = std::max<int>(high, run.wram[0x10 + k]);
  }
  EXPECT_EQ(high - low, 12);
  EXPECT_LE(high, 28);
  for (int k = 0; k < 13; k++) EXPECT_FALSE(run.wram[0x20 + k] & 0x80) << "phase " << k;
}
