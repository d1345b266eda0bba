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

// Partial results, one bit per 6-clock step from the end of the write: the
// read of "LDA abs" after n NOPs (14 clocks each, slow ROM) comes 24 + 14n
// clocks after the first step.
TEST(IoRoms, MultiplierAndDividerStepOneBitPerCycle) {
  RomRun run = RunRom(RomPath("io_muldiv_steps"), 4);
  ASSERT_TRUE(run.loaded);
  ASSERT_EQ(run.Verdict(), "PASS") << run.Describe();
  auto steps = [](int n, int total) { return std::min((24 + 14 * n) / 6, total); };
  for (int n = 0; n <= 6; n++) {
    const int s = steps(n, 16);
    const uint16_t quotient = uint16_t(0x058A >> (16 - s));
    const uint16_t remainder = uint16_t(0xABCD - (uint32_t(quotient) << (16 - s)) * 0x1F);
    EXPECT_EQ(run.Word(4 * n), quotient) << "after " << n << " NOPs";
    EXPECT_EQ(run.Word(4 * n + 2), remainder) << "after " << n << " NOPs";
  }
  for (int n = 0; n <= 2; n++) {
    const uint32_t low = 0xB5 & ((1u << steps(n, 8)) - 1);
    EXPECT_EQ(run.Word(0x40 + 2 * n), 0xC3 * low) << "after " << n << " NOPs";
  }
  EXPECT_EQ(run.Word(0x50), 0x00B5);
  EXPECT_EQ(run.Word(0x60), 0x1234);
  EXPECT_EQ(run.Word(0x62), 0x1234 / 7);
  EXPECT_EQ(run.Word(0x64), 0x1234 % 7);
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
