// Sound CPU timers: divider periods, target matching, 4-bit outputs that
// clear when read, the enable edge, and the batched cycle step.
#include <gtest/gtest.h>
#include "apu/apu.h"
#include "apu/smp.h"

namespace {

struct SmpTimers : ::testing::Test {
  CSoundCpu &c = SoundCpu;
  void SetUp() override {
    QvlResetSound();
    c.FlatMemory = 0;
  }
  void Ticks(int n) {
    for (int i = 0; i < n; i++) c.Tick();
  }
};

TEST_F(SmpTimers, PeriodsAreDividerTimesTarget) {
  // Target 1: one match per divider period; timers 0/1 every 128 cycles, timer 2 every 16.
  struct { int timer, period; } cases[] = {{0, 128}, {1, 128}, {2, 16}};
  for (auto k : cases) {
    SetUp();
    c.WriteRegister(0xFA + k.timer, 1);
    c.WriteRegister(0xF1, uint8_t(1 << k.timer));
    Ticks(k.period - 1);
    EXPECT_EQ(c.ReadRegister(0xFD + k.timer), 0) << "timer " << k.timer;
    Ticks(1);
    EXPECT_EQ(c.ReadRegister(0xFD + k.timer), 1) << "timer " << k.timer;
    Ticks(3 * k.period);
    EXPECT_EQ(c.ReadRegister(0xFD + k.timer), 3) << "timer " << k.timer;
  }
}

TEST_F(SmpTimers, TargetZeroMeansEvery256Periods) {
  c.WriteRegister(0xFC, 0);
  c.WriteRegister(0xF1, 0x04);
  Ticks(16 * 255);
  EXPECT_EQ(c.ReadRegister(0xFF), 0);
  Ticks(16);
  EXPECT_EQ(c.ReadRegister(0xFF), 1);
}

TEST_F(SmpTimers, OutputWrapsAt16AndReadClears) {
  c.WriteRegister(0xFC, 1);
  c.WriteRegister(0xF1, 0x04);
  Ticks(16 * 15);
  EXPECT_EQ(c.ReadRegister(0xFF), 15);
  EXPECT_EQ(c.ReadRegister(0xFF), 0);  // read clears
  Ticks(16 * 17);
  EXPECT_EQ(c.ReadRegister(0xFF), 1);  // 17 matches, 4 bits
}

TEST_F(SmpTimers, StageRunsWhileDisabledAndEnableEdgeClearsOnlyCounters) {
  c.WriteRegister(0xFC, 2);
  Ticks(10);  // stage of timer 2 now 10, nothing counted
  EXPECT_EQ(c.Timers[2].Stage, 10);
  c.Timers[2].Counter = 1;
  c.Timers[2].Output = 5;
  c.WriteRegister(0xF1, 0x04);  // 0 -> 1 clears Counter and Output, not Stage
  EXPECT_EQ(c.Timers[2].Counter, 0);
  EXPECT_EQ(c.Timers[2].Output, 0);
  EXPECT_EQ(c.Timers[2].Stage, 10);
  Ticks(6);  // first period ends early, at the old stage's wrap
  EXPECT_EQ(c.Timers[2].Counter, 1);
  c.WriteRegister(0xF1, 0x04);  // already enabled: nothing cleared
  EXPECT_EQ(c.Timers[2].Counter, 1);
  c.WriteRegister(0xF1, 0x00);
  Ticks(64);
  EXPECT_EQ(c.Timers[2].Counter, 1);  // disabled: no counting
}

TEST_F(SmpTimers, TickManyEqualsSingleTicks) {
  for (int n = 1; n <= 16; n++) {
    for (int start : {0, 5, 15, 100, 127}) {
      CSoundCpu a, b;
      for (CSoundCpu *p : {&a, &b}) {
        for (int t = 0; t < 3; t++) {
          p->Timers[t].Enabled = 1;
          p->Timers[t].Target = 3;
          p->Timers[t].Counter = 2;
          p->Timers[t].Stage = uint8_t(t == 2 ? start % 16 : start);
        }
      }
      for (int i = 0; i < n; i++) a.Tick();
      b.TickMany(n);
      for (int t = 0; t < 3; t++) {
        EXPECT_EQ(a.Timers[t].Stage, b.Timers[t].Stage) << n << "/" << start << "/" << t;
        EXPECT_EQ(a.Timers[t].Counter, b.Timers[t].Counter) << n << "/" << start << "/" << t;
        EXPECT_EQ(a.Timers[t].Output, b.Timers[t].Output) << n << "/" << start << "/" << t;
      }
      EXPECT_EQ(a.Clock, b.Clock);
    }
  }
}

}  // namespace
