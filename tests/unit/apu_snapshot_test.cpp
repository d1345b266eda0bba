// The "SND" freeze block: byte-exact round trips (also in the middle of a
// split instruction and of a DSP sample), bounds on what a block may hold,
// and the conversion of the old layout.
#include <gtest/gtest.h>
#include <cstring>
#include <initializer_list>
#include <vector>
#include "apu/apu.h"
#include "apu/dsp.h"
#include "apu/smp.h"
#include "smp_fixture.h"
#include "byteorder.h"
#include "cpu/cpu.h"

namespace {

typedef std::vector<uint8_t> Block;

Block Save() {
  Block b(SOUND_SNAPSHOT_SIZE, 0xEE);
  QvlSaveAPUState(b.data());
  return b;
}

struct SoundSnapshot : ::testing::Test {
  CSoundCpu &c = SoundCpu;
  void SetUp() override {
    CpuState.Cycles = 0;
    QvlResetSound();
    SoundDsp.Output = nullptr;
  }
  void Load(std::initializer_list<uint8_t> code, uint16_t at = 0x0200) { LoadSoundProgram(code, at); }
  void RunCycles(int n) {
    c.Clock -= n;
    c.Run();
    QvlCatchUpDsp();
  }
  // A busy state: timers counting, a voice keyed on, the CPU looping over port
  // and DSP accesses; then stopped inside MOV $F4,A with the DSP mid-sample.
  void BusyState() {
    // Sample directory at $0300: source 0 starts and loops at $0400 (BRR, loop end block).
    c.Ram[0x0300] = 0x00; c.Ram[0x0301] = 0x04; c.Ram[0x0302] = 0x00; c.Ram[0x0303] = 0x04;
    c.Ram[0x0400] = 0xB3;
    for (int i = 1; i < 9; i++) c.Ram[0x0400 + i] = uint8_t(0x17 * i);
    Load({
        0x8F, 0x03, 0xF2, 0x8F, 0x10, 0xF3,  // pitch high of voice 0
        0x8F, 0x00, 0xF2, 0x8F, 0x7F, 0xF3,  // volume left
        0x8F, 0x5D, 0xF2, 0x8F, 0x03, 0xF3,  // directory page $03
        0x8F, 0x07, 0xF2, 0x8F, 0x7F, 0xF3,  // GAIN direct
        0x8F, 0x6C, 0xF2, 0x8F, 0x20, 0xF3,  // flags: no soft reset, no mute, echo off
        0x8F, 0x4C, 0xF2, 0x8F, 0x01, 0xF3,  // key on voice 0
        0x8F, 0x20, 0xFA, 0x8F, 0x07, 0xF1,  // timer 0 target, timers on
        0xE4, 0xFD,                          // loop: MOV A,$FD
        0xBC,                                // INC A
        0xC4, 0xF4,                          // MOV $F4,A
        0x8F, 0x08, 0xF2, 0xE4, 0xF3,        // read ENVX
        0x2F, 0xF4,                          // BRA loop
    });
    RunCycles(30000);
    // Stop inside the store: owe one cycle at a time until a step is pending there.
    for (int guard = 0; guard < 100000; guard++) {
      c.Clock = -1;
      c.Run();
      if (c.Step != 0 && c.Opcode == 0xC4) break;
    }
    ASSERT_EQ(c.Opcode, 0xC4u);
    ASSERT_NE(c.Step, 0u);
    QvlCatchUpDsp();
    if (SoundDsp.Phase == 0) SoundDsp.Run(3);
    SoundCoupling.ReferenceCycle = 12345;
    SoundCoupling.Remainder = 999;
    SoundCoupling.DspClocksPending = 2;
    for (int i = 0; i < 4; i++) SoundCoupling.InputPorts[i] = uint8_t(0xA0 + i);
  }
};

TEST_F(SoundSnapshot, SaveLoadSaveIsByteExactAndResumesTheSameWay) {
  BusyState();
  ASSERT_NE(SoundDsp.Phase, 0);
  Block a = Save();
  for (int i = SOUND_SNAPSHOT_SIZE - 202; i < SOUND_SNAPSHOT_SIZE; i++) ASSERT_EQ(a[size_t(i)], 0) << i;
  EXPECT_EQ(qvl::LoadLE32(&a[65536 + 4 * 2]), c.Step);

  RunCycles(5000);
  Block later = Save();

  QvlResetSound();  // lose everything
  QvlLoadAPUState(a.data());
  EXPECT_EQ(c.Opcode, 0xC4u);
  EXPECT_NE(c.Step, 0u);
  Block b = Save();
  EXPECT_TRUE(a == b);

  RunCycles(5000);
  Block later2 = Save();
  ASSERT_EQ(later.size(), later2.size());
  size_t first = 0;
  while (first < later.size() && later[first] == later2[first]) first++;
  EXPECT_EQ(first, later.size()) << "first difference at offset " << first;
}

TEST_F(SoundSnapshot, FieldsOutsideTheirRangesAreBroughtIn) {
  BusyState();
  Block a = Save();
  auto word = [&](int i, uint32_t v) { qvl::StoreLE32(&a[size_t(65536 + 4 * i)], v); };
  word(1, 0x1E4);       // opcode: MOV A,dp, one step boundary
  word(2, 7);           // a step it does not have
  word(8, 5);           // FlagN
  word(16, 0x100);      // BootRomEnabled
  word(17, 0x1FF);      // DspAddress
  word(20 + 2, 200);    // timer 0 stage
  word(30 + 2, 40);     // timer 2 stage
  word(30 + 4, 0x1F);   // timer 2 output
  word(0, 0x80000000);  // Clock: billions of cycles owed
  qvl::StoreLE32(&a[66342 + 8], 0x7FFFFFFF);  // DSP clocks pending
  QvlLoadAPUState(a.data());
  EXPECT_EQ(c.Clock, -1024000);
  EXPECT_EQ(SoundCoupling.DspClocksPending, 1024000);
  EXPECT_EQ(c.Opcode, 0xE4u);
  EXPECT_EQ(c.Step, 0u);
  EXPECT_EQ(c.FlagN, 1);
  EXPECT_EQ(c.BootRomEnabled, 1);
  EXPECT_EQ(c.DspAddress, 0xFFu);
  EXPECT_EQ(c.Timers[0].Stage, 200 % 128);
  EXPECT_EQ(c.Timers[2].Stage, 40 % 16);
  EXPECT_EQ(c.Timers[2].Output, 15);
  c.BootRomEnabled = 0;
  RunCycles(1000);  // runs on, never stuck in a step that does not exist
  EXPECT_GE(c.Clock, 0);
}

// The layout of freeze versions 7 and below.
struct OldBlock {
  Block b;
  void Bytes(std::initializer_list<uint8_t> v) { b.insert(b.end(), v); }
  void LE16(uint16_t v) { Bytes({uint8_t(v), uint8_t(v >> 8)}); }
  void LE32(uint32_t v) { LE16(uint16_t(v)); LE16(uint16_t(v >> 16)); }
};

TEST_F(SoundSnapshot, OldLayoutConverts) {
  // The DSP part is the current one; take it from a freshly powered DSP.
  Block current = Save();
  OldBlock o;
  for (int i = 0; i < 65536; i++) o.b.push_back(uint8_t(i ^ (i >> 8)));
  uint8_t regs[16] = {0, 0x85, 0x4C, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x20, 0x30, 0, 0, 0};
  uint8_t written[16] = {0, 0, 0, 0, 1, 2, 3, 4, 0x88, 0x99, 0, 0, 0, 0, 0, 0};
  o.b.insert(o.b.end(), regs, regs + 16);
  o.b.insert(o.b.end(), written, written + 16);
  o.LE16(0x1234);
  o.Bytes({0xA1, 0xB2, 0xC3, 0x81, 0xD4});
  o.Bytes({2, 0xFF, 0xFF});  // extension byte with two bytes to skip
  o.LE16(100);               // sound CPU time
  o.LE16(7);                 // DSP time
  o.b.insert(o.b.end(), current.begin() + 65700, current.begin() + 65700 + DSP_STATE_SIZE);
  // With Cycles 21000 since the reference, now = 21000 x 15664 / 328125 = 1002.
  const uint16_t now = 1002;
  o.LE16(now + 256); o.Bytes({5, 6, 0});     // timer 0: stage 128 - 2 = 126
  o.LE16(now + 64); o.Bytes({7, 0x18, 0});   // timer 1: stage 128 -> 0; output 4 bits
  o.LE16(now + 20); o.Bytes({9, 10, 0});     // timer 2: stage 16 - 1 = 15
  o.Bytes({0});
  o.LE32(0x11223344);
  o.LE32(5);

  CpuState.Cycles = 21000;
  SoundCoupling.ReferenceCycle = 0;
  SoundCoupling.Remainder = 0;
  c.Opcode = 0xC4;
  c.Step = 2;
  QvlConvertOldAPUState(o.b.data(), uint32_t(o.b.size()));

  EXPECT_EQ(c.Ram[0x1234], uint8_t(0x1234 ^ 0x12));
  EXPECT_EQ(c.PC, 0x1234);
  EXPECT_EQ(c.A, 0xA1);
  EXPECT_EQ(c.X, 0xB2);
  EXPECT_EQ(c.Y, 0xC3);
  EXPECT_EQ(c.GetPSW(), 0x81);
  EXPECT_EQ(c.SP, 0xD4);
  EXPECT_EQ(c.BootRomEnabled, 1);
  EXPECT_EQ(c.DspAddress, 0x4Cu);
  EXPECT_EQ(c.RegF8, 0x88u);
  EXPECT_EQ(c.RegF9, 0x99u);
  EXPECT_EQ(c.Clock, 100 - 1002);
  EXPECT_EQ(SoundCoupling.DspClocksPending, -7);
  struct { uint8_t enabled, target, stage, counter, output; } timers[3] = {
      {1, 0x10, 126, 5, 6}, {0, 0x20, 0, 7, 8}, {1, 0x30, 15, 9, 10}};
  for (int t = 0; t < 3; t++) {
    EXPECT_EQ(c.Timers[t].Enabled, timers[t].enabled) << t;
    EXPECT_EQ(c.Timers[t].Target, timers[t].target) << t;
    EXPECT_EQ(c.Timers[t].Stage, timers[t].stage) << t;
    EXPECT_EQ(c.Timers[t].Counter, timers[t].counter) << t;
    EXPECT_EQ(c.Timers[t].Output, timers[t].output) << t;
  }
  EXPECT_EQ(c.Opcode, 0u);
  EXPECT_EQ(c.Step, 0u);
  EXPECT_EQ(SoundCoupling.ReferenceCycle, 0x11223344u);
  EXPECT_EQ(SoundCoupling.Remainder, 5u);
  for (int i = 0; i < 4; i++) EXPECT_EQ(SoundCoupling.InputPorts[i], i + 1);

  // A block cut short is read only as far as it goes; what is missing reads as 0.
  OldBlock shortBlock;
  shortBlock.b.assign(o.b.begin(), o.b.begin() + 65536 + 20);
  QvlConvertOldAPUState(shortBlock.b.data(), uint32_t(shortBlock.b.size()));
  EXPECT_EQ(c.Ram[0x1234], uint8_t(0x1234 ^ 0x12));
  EXPECT_EQ(SoundCoupling.InputPorts[0], 0);  // bytes 16+4 on were not in the block
  EXPECT_EQ(c.PC, 0);
  EXPECT_EQ(SoundCoupling.ReferenceCycle, 0u);
}

}  // namespace
