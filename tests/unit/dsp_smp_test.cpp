// The sound CPU drives the DSP through $F2/$F3: a small sound program sets up a
// voice and keys it on; the DSP runs exactly the clocks the sound CPU spent.
#include <gtest/gtest.h>

#include <vector>

#include "apu/apu.h"
#include "apu/dsp.h"
#include "apu/resampler.h"
#include "apu/smp.h"
#include "settings.h"

namespace {

struct SmpDrivesDsp : ::testing::Test {
  void SetUp() override {
    EmulatorSettings.SoundInterpolationMethod = 2;
    EmulatorSettings.SeparateEchoBuffer = false;
    EmulatorSettings.HasMSU1 = false;
    EmulatorSettings.SoundMute = 0;
    QvlResetSound();
    QvlAllocateResampler(MainResampler, 1 << 16);
    SoundDsp.Output = &MainResampler;
  }
  void TearDown() override { SoundDsp.Output = nullptr; }
  // "BRA *" at $0200, the boot program unmapped.
  void LoadTightLoop() {
    SoundCpu.Ram[0x200] = 0x2F;
    SoundCpu.Ram[0x201] = 0xFE;
    SoundCpu.PC = 0x200;
    SoundCpu.BootRomEnabled = 0;
  }

  // Runs the sound CPU for at least n cycles, then lets the DSP catch up.
  void RunCycles(int n) {
    SoundCpu.Clock -= n;
    SoundCpu.Run();
    QvlCatchUpDsp();
  }
};

TEST_F(SmpDrivesDsp, ProgramKeysOnAVoiceThroughTheDataPort) {
  uint8_t *ram = SoundCpu.Ram;
  // Directory at $0200: source 0 starts and loops at $1000 (a block of nibble 7s).
  ram[0x201] = 0x10;
  ram[0x203] = 0x10;
  ram[0x1000] = 0xC3;
  for (int i = 1; i < 9; i++) ram[0x1000 + i] = 0x77;
  const uint8_t regs[][2] = {
      {0x6C, 0x20}, {0x5D, 0x02}, {0x0C, 0x7F}, {0x1C, 0x7F}, {0x00, 0x7F}, {0x01, 0x7F},
      {0x02, 0x00}, {0x03, 0x10}, {0x04, 0x00}, {0x05, 0x00}, {0x07, 0x7F}, {0x4C, 0x01},
  };
  std::vector<uint8_t> prog;
  for (auto &r : regs) {
    const uint8_t mov[] = {0x8F, r[0], 0xF2, 0x8F, r[1], 0xF3};  // MOV $F2,#reg ; MOV $F3,#value
    prog.insert(prog.end(), mov, mov + 6);
  }
  prog.insert(prog.end(), {0xE4, 0xF3});  // MOV A,$F3: read the key-on register back
  prog.insert(prog.end(), {0x2F, 0xFE});  // BRA to itself
  for (size_t i = 0; i < prog.size(); i++) ram[0x0400 + i] = prog[i];
  SoundCpu.PC = 0x0400;

  RunCycles(32 * 4);
  EXPECT_EQ(SoundDsp.Regs[0x07], 0x7F);
  EXPECT_EQ(SoundDsp.Visible[0x4C], 0x01);
  EXPECT_EQ(SoundCpu.A, 0x01);
  RunCycles(32 * 12);
  EXPECT_EQ(SoundDsp.Voices[0].KeyOnDelay, 0);
  EXPECT_EQ(SoundDsp.Voices[0].Envelope, 0x7F0);
  EXPECT_EQ(SoundDsp.ReadRegister(0x08), 0x7F);
  EXPECT_EQ(SoundCoupling.DspClocksPending, 0);

  // One stereo frame for every 32 sound-CPU cycles, counted across the runs.
  int32_t before = QvlResamplerAvailable(MainResampler);
  int32_t clockBefore = SoundCpu.Clock;
  uint8_t phaseBefore = SoundDsp.Phase;
  RunCycles(32 * 100 + 5);
  int32_t cycles = 32 * 100 + 5 + (SoundCpu.Clock - clockBefore);
  EXPECT_EQ((phaseBefore + cycles) % 32, SoundDsp.Phase);
  int32_t frames = (QvlResamplerAvailable(MainResampler) - before) / 2;
  EXPECT_GE(frames, 100);
  EXPECT_LE(frames, 101);
  std::vector<int16_t> tail(MainResampler.Buffer + MainResampler.WritePos - 8, MainResampler.Buffer + MainResampler.WritePos);
  for (int16_t s : tail) EXPECT_NE(s, 0);
}

}  // namespace

namespace {

// A sound-CPU access where the echo writes next runs the DSP up to it first;
// elsewhere the DSP stays behind. The area follows the latched page and
// length, and the flags register's write-disable bit.
TEST_F(SmpDrivesDsp, AccessInTheEchoAreaRunsTheDspFirst) {
  LoadTightLoop();
  SoundDsp.WriteRegister(0x6D, 0x40);
  SoundDsp.WriteRegister(0x7D, 0x01);  // 2 KB at $4000
  struct Case { uint8_t flags; uint16_t address; bool caughtUp; } cases[] = {
      {0x00, 0x4000, true}, {0x00, 0x47FF, true}, {0x00, 0x3FFF, false}, {0x00, 0x4800, false},
      {0x20, 0x4000, false},  // writes off: nothing to order
  };
  for (const Case &k : cases) {
    SoundDsp.WriteRegister(0x6C, k.flags);
    RunCycles(64);  // two samples: flags, page and length latched
    for (bool write : {false, true}) {
      SoundCpu.Clock -= 100;
      SoundCpu.Run();
      ASSERT_GT(SoundCoupling.DspClocksPending, 0);
      if (write) SoundCpu.Write(k.address, 0x12);
      else SoundCpu.Read(k.address);
      EXPECT_EQ(SoundCoupling.DspClocksPending == 0, k.caughtUp)
          << std::hex << k.address << (write ? " write" : " read") << " flags " << int(k.flags);
      QvlCatchUpDsp();
    }
  }
}

}  // namespace
