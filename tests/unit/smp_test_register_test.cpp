// The sound CPU's test register $F0: wait states per kind of cycle, the
// timer gate and its edge, dropped RAM writes (sound CPU and echo), RAM off
// the bus (bit 2), the freeze of speed setting 2, the P-flag rule, and the
// register's place in the snapshot block.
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

// Bit 2: the sound CPU runs on, the I/O registers and the boot program
// answer reads and run as code, RAM gives the data bus's last value instead
// of its own (a fetch from RAM repeats it).
TEST_F(SmpTestRegister, Bit2TakesRamOffTheBusAndTheSoundCpuRunsOn) {
  // Code in the registers: $F2 (the DSP address) $8F, $F3 (DSP register
  // $0F) $0E, the input ports $F0 $FA $30 $F5, $F8 and $F9 zero:
  // MOV $F0,#$0E; MOV $F5,$30; NOP; NOP.
  c.WriteRegister(0xF2, 0x0F);
  c.WriteRegister(0xF3, 0x0E);
  c.WriteRegister(0xF2, 0x8F);
  const uint8_t ports[4] = {0xF0, 0xFA, 0x30, 0xF5};
  for (int i = 0; i < 4; i++) SoundCoupling.InputPorts[i] = ports[i];
  c.Ram[0x30] = 0x77;
  c.Ram[0x0100] = 0xBC;  // INC A, were RAM read
  LoadSoundProgram({}, 0x00F2);
  c.ExecuteInstruction();
  EXPECT_EQ(c.TestRegister, 0x0E);
  c.ExecuteInstruction();
  EXPECT_EQ(c.ReadPort(1), 0x30) << "the operand fetched last, not RAM's $77";
  EXPECT_EQ(c.PC, 0x00F8);
  // $F8-$FF read zero (no timer has counted): NOPs; from $0100 each fetch
  // repeats the $00 last read.
  for (int i = 0; i < 12; i++) c.ExecuteInstruction();
  EXPECT_EQ(c.PC, 0x0104);
  EXPECT_EQ(c.A, 0);
  // A stack pull and a load from RAM give the bus too; writes still land.
  c.Ram[0x01F0] = 0x44;
  c.SP = 0xEF;
  LoadSoundProgram({}, 0x00F2);
  SoundCoupling.InputPorts[1] = 0xAE;  // POP A
  SoundCoupling.InputPorts[2] = 0xC4;  // MOV $F5,A
  SoundCoupling.InputPorts[3] = 0xF5;
  c.ExecuteInstruction();               // MOV $F0,#$0E again
  c.ExecuteInstruction();               // POP A: its opcode was on the bus last
  EXPECT_EQ(c.A, 0xAE);
  EXPECT_EQ(c.SP, 0xF0);
  c.ExecuteInstruction();
  EXPECT_EQ(c.ReadPort(1), 0xAE);

  // The boot program runs: it clears page 0 (writes land), announces
  // $AA/$BB and waits on port 0 for $CC.
  for (int i = 0; i < 4; i++) SoundCoupling.InputPorts[i] = 0;
  c.BootRomEnabled = 1;
  c.PC = 0xFFC0;
  RunCycles(4000);
  EXPECT_EQ(c.TestRegister, 0x0E);
  EXPECT_EQ(c.Ram[0x30], 0x00);
  EXPECT_EQ(c.ReadPort(0), 0xAA);
  EXPECT_EQ(c.ReadPort(1), 0xBB);
  EXPECT_GE(c.PC, 0xFFCF);
  EXPECT_LE(c.PC, 0xFFD4);
}

// Speed setting 2 (bits 7-6 %10) freezes the sound CPU until a reset; the
// timers and the DSP go on.
TEST_F(SmpTestRegister, SpeedSetting2FreezesUntilReset) {
  c.WriteRegister(0xFC, 1);
  c.WriteRegister(0xF1, 0x04);
  LoadSoundProgram({0x8F, 0x8A, 0xF0,   // MOV $F0,#$8A
                    0xBC,               // INC A
                    0x2F, 0xFD});       // BRA back to INC A
  RunCycles(1700);
  EXPECT_EQ(c.A, 0);
  EXPECT_EQ(c.PC, 0x0203);
  EXPECT_GE(c.Clock, 0);
  EXPECT_NE(c.ReadRegister(0xFF), 0);
  c.Reset();
  EXPECT_EQ(c.TestRegister, 0x0A);
  RunCycles(100);
  EXPECT_NE(c.PC, 0xFFC0);
  // Settings 0, 1 and 3 with the same bits run.
  for (uint8_t test : {0x0A, 0x4A, 0xCA}) {
    SetUp();
    LoadSoundProgram({0x8F, test, 0xF0, 0xBC, 0x2F, 0xFD});
    RunCycles(400);
    EXPECT_NE(c.A, 0) << std::hex << int(test);
  }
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
  // The data bus's last value, which RAM reads give under bit 2.
  c.SetTestRegister(0x0E);
  c.DataBus = 0xC7;
  QvlSaveAPUState(block.data());
  c.DataBus = 0;
  QvlLoadAPUState(block.data());
  EXPECT_EQ(c.DataBus, 0xC7);
  EXPECT_EQ(c.TestRegister, 0x0E);
}

}  // namespace
