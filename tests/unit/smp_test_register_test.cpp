// The sound CPU's test register $F0: wait states per kind of cycle, the
// timer gate and its edge, dropped RAM writes (sound CPU and echo), the halt,
// the P-flag rule, and the register's place in the snapshot block.
#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>
#include "apu/apu.h"
#include "apu/dsp.h"
#include "apu/smp.h"
#include "smp_fixture.h"

namespace {

struct SmpTestRegister : ::testing::Test {
  CSoundCpu &c = SoundCpu;
  void SetUp() override {
    QvlResetSound();
    SoundDsp.Output = nullptr;
  }
  void TearDown() override { QvlResetSound(); }  // the DSP tests share the unit
  void RunCycles(int n) {
    c.Clock -= n;
    c.Run();
  }
};

TEST_F(SmpTestRegister, WaitStatesSetClocksAndTimerStepsPerKindOfCycle) {
  // RAM cycles take bits 4-5, idle and I/O cycles bits 6-7: 1, 2, 5, 10
  // clocks and 1, 2, 4, 8 timer steps for 0-3 wait states.
  struct Case { uint8_t test; std::initializer_list<uint8_t> code; int clocks, steps; } cases[] = {
      {0x0A, {0x00}, 2, 2},         // NOP: fetch, idle
      {0x1A, {0x00}, 3, 3},
      {0x2A, {0x00}, 6, 5},
      {0x3A, {0x00}, 11, 9},
      {0x4A, {0x00}, 3, 3},
      {0xCA, {0x00}, 11, 9},
      {0x2A, {0xE4, 0x20}, 15, 12}, // MOV A,$20: three RAM cycles
      {0x2A, {0xE4, 0xFD}, 11, 9},  // MOV A,$FD: the read is an I/O cycle
      {0xDA, {0xE4, 0xFD}, 14, 12},
  };
  for (const Case &k : cases) {
    SetUp();
    LoadSoundProgram(k.code);
    c.SetTestRegister(k.test);
    int clock = c.Clock, pending = SoundCoupling.DspClocksPending;
    c.ExecuteInstruction();
    EXPECT_EQ(c.Clock - clock, k.clocks) << std::hex << int(k.test) << " " << int(*k.code.begin());
    EXPECT_EQ(SoundCoupling.DspClocksPending - pending, k.clocks);
    EXPECT_EQ(c.Timers[0].Stage, k.steps) << std::hex << int(k.test) << " " << int(*k.code.begin());
  }
}

TEST_F(SmpTestRegister, WritesTakeEffectOnlyWithPClear) {
  LoadSoundProgram({0x8F, 0x3A, 0xF0,        // MOV $F0,#$3A
                    0xE8, 0x08, 0x40,        // MOV A,#$08; SETP
                    0xC5, 0xF0, 0x00});      // MOV !$00F0,A
  c.ExecuteInstruction();
  EXPECT_EQ(c.TestRegister, 0x3A);
  c.ExecuteInstruction();
  c.ExecuteInstruction();
  c.ExecuteInstruction();
  EXPECT_EQ(c.TestRegister, 0x3A);
  EXPECT_EQ(c.ReadRegister(0xF0), 0);  // write-only
  c.Reset();
  EXPECT_EQ(c.TestRegister, 0x0A);
}

TEST_F(SmpTestRegister, Bit1ClearDropsRamWritesOfTheSoundCpuAndTheEcho) {
  c.Ram[0x20] = 0xAA;
  c.Ram[0x1EF] = 0xAA;
  c.Ram[0x4000] = 0xAA;
  // Echo at $4000, delay 0, writes on: each sample writes the (silent) frame.
  for (auto r : {std::pair<uint8_t, uint8_t>{0x6D, 0x40}, {0x7D, 0x00}, {0x6C, 0x00}})
    SoundDsp.WriteRegister(r.first, r.second);
  LoadSoundProgram({0x8F, 0x08, 0xF0,   // MOV $F0,#$08
                    0x8F, 0x55, 0x20,   // MOV $20,#$55
                    0x2D,               // PUSH A
                    0x8F, 0x77, 0xF4,   // MOV $F4,#$77: a port still takes it
                    0xE4, 0x20,         // MOV A,$20
                    0x2F, 0xFE});       // BRA *
  RunCycles(2000);
  QvlCatchUpDsp();
  EXPECT_EQ(c.A, 0xAA);
  EXPECT_EQ(c.Ram[0x20], 0xAA);
  EXPECT_EQ(c.Ram[0x1EF], 0xAA);
  EXPECT_EQ(c.Ram[0x4000], 0xAA);
  EXPECT_EQ(c.ReadPort(0), 0x77);
  c.SetTestRegister(0x0A);
  RunCycles(200);
  QvlCatchUpDsp();
  EXPECT_EQ(c.Ram[0x4000], 0);  // writes again
}

TEST_F(SmpTestRegister, GateStopsCountingAndClosingItInTheHighHalfCounts) {
  // Timers count only with bit 0 clear and bit 3 set. The stage keeps running
  // meanwhile; a gate closed while the stage is in its second half is a
  // falling edge and counts once.
  struct Case { uint8_t closed; int stageAtClose; int counted; } cases[] = {
      {0x0B, 60, 0}, {0x0B, 64, 1}, {0x02, 100, 1}, {0x03, 10, 0},
  };
  for (const Case &k : cases) {
    SetUp();
    c.WriteRegister(0xFA, 1);
    c.WriteRegister(0xF1, 0x01);
    for (int i = 0; i < k.stageAtClose; i++) c.Tick();
    c.SetTestRegister(k.closed);
    EXPECT_EQ(c.Timers[0].Output, k.counted) << std::hex << int(k.closed) << " at " << std::dec << k.stageAtClose;
    for (int i = 0; i < 3 * 128; i++) c.Tick();
    EXPECT_EQ(c.Timers[0].Output, k.counted) << "counted while closed";
    EXPECT_EQ(c.Timers[0].Stage, (k.stageAtClose + 3 * 128) % 128);
    // Reopened: the next wrap of the running stage counts.
    c.SetTestRegister(0x0A);
    for (int i = c.Timers[0].Stage; i < 127; i++) c.Tick();
    EXPECT_EQ(c.Timers[0].Output, k.counted);
    c.Tick();
    EXPECT_EQ(c.Timers[0].Output, k.counted + 1);
  }
}

TEST_F(SmpTestRegister, Bit2HaltsTheSoundCpuWhileTimersRun) {
  c.WriteRegister(0xFC, 1);
  c.WriteRegister(0xF1, 0x04);
  LoadSoundProgram({0x8F, 0x0E, 0xF0,   // MOV $F0,#$0E
                    0xBC,               // INC A
                    0x2F, 0xFD});       // BRA back to INC A
  RunCycles(1600);
  EXPECT_EQ(c.A, 0);
  EXPECT_EQ(c.PC, 0x0203);
  EXPECT_GE(c.Clock, 0);
  EXPECT_EQ(c.ReadRegister(0xFF), 1600 / 16 % 16);
}

TEST_F(SmpTestRegister, SnapshotKeepsTheRegisterAndOldBlocksLoadAsReset) {
  std::vector<uint8_t> block(SOUND_SNAPSHOT_SIZE);
  c.SetTestRegister(0x59);
  QvlSaveAPUState(block.data());
  c.SetTestRegister(0x0A);
  QvlLoadAPUState(block.data());
  EXPECT_EQ(c.TestRegister, 0x59);
  EXPECT_EQ(c.TimersRun, 0);
  EXPECT_EQ(c.WriteRam, c.WriteSink);
  block[65536 + 18 * 4 + 1] = 0;  // a block from before the register was kept
  QvlLoadAPUState(block.data());
  EXPECT_EQ(c.TestRegister, 0x0A);
  EXPECT_EQ(c.WriteRam, c.Ram);
}

}  // namespace
