// Coupling of the sound CPU's clock to the main CPU's cycle count, the
// speed-up ratio, the ports as the main CPU sees them, mute and the
// samples-available callback.
#include <gtest/gtest.h>
#include "apu/apu.h"
#include "apu/dsp.h"
#include "apu/resampler.h"
#include "apu/smp.h"
#include "smp_fixture.h"
#include "cpu/cpu.h"
#include "settings.h"

namespace {

// The tests work on global state shared by the whole program, so each starts from a reset at cycle
// 0 with the NTSC ratio, and the ratio is put back afterwards. Amounts are measured as differences
// from the last Mark.
struct Coupling : ::testing::Test {
  CSoundCpu &c = SoundCpu;
  int64_t ticksBefore = 0, clockBefore = 0;
  // The order matters. The ratio is derived from IsPAL, so that is set first. The reset puts the
  // reference cycle at 0, so the cycle count must be 0 too, or the next port access would charge
  // for the old cycles. Mark comes last, to measure from the state after the reset.
  void SetUp() override {
    EmulatorSettings.IsPAL = false;
    QvlSetAPUSpeedupHack(0);
    CpuState.Cycles = 0;
    QvlResetSound();
    Mark();
  }
  void TearDown() override {
    EmulatorSettings.IsPAL = false;
    QvlSetAPUSpeedupHack(0);
  }
  void Mark() {
    ticksBefore = SoundCoupling.DspClocksPending;
    clockBefore = c.Clock;
  }
  // Sound clocks charged since Mark: every executed cycle is counted once as
  // a DSP clock, and what was executed beyond the charge is left in Clock.
  int64_t Charged() const {
    // If 100 clocks are charged and the last instruction runs 3 over, the pending count grows by
    // 103 and Clock by 3, which gives 100 again.
    return (SoundCoupling.DspClocksPending - ticksBefore) - (c.Clock - clockBefore);
  }
  void Load(std::initializer_list<uint8_t> code) { LoadSoundProgram(code); }
};

TEST_F(Coupling, NtscRatioHoldsHoweverTheAccessesFall) {
  for (int32_t step : {1, 7, 1364, 100000, 328125}) {
    // Starts each step size with no remainder carried over from the one before.
    SetUp();
    for (int32_t done = 0; done < 328125;) {
      int32_t n = std::min(step, 328125 - done);
      CpuState.Cycles += n;
      done += n;
      QvlReadAPUPort(0x2140);
    }
    // 328125 main cycles are exactly 15664 sound clocks, but only if the rest of each division is
    // carried on. With step 1, 20 accesses charge nothing and the 21st brings the sum to 328944:
    // one clock, rest 819. Dropping the rest would charge nothing at all.
    EXPECT_EQ(Charged(), 15664) << "step " << step;
    EXPECT_EQ(SoundCoupling.Remainder, 0u) << "step " << step;
  }
}

TEST_F(Coupling, AccessesWithoutCyclesBetweenRunNothing) {
  CpuState.Cycles = 5000;
  // Charges the 5000 cycles: 78320000 / 328125 = 238 rest 226250. The rest is not 0, so the
  // comparison at the end would notice if it were cleared.
  QvlWriteAPUPort(0x2141, 1);
  Mark();
  uint32_t remainder = SoundCoupling.Remainder;
  QvlReadAPUPort(0x2141);
  QvlWriteAPUPort(0x2142, 2);
  EXPECT_EQ(Charged(), 0);
  EXPECT_EQ(SoundCoupling.DspClocksPending, ticksBefore);
  EXPECT_EQ(SoundCoupling.Remainder, remainder);
}

TEST_F(Coupling, LongGapIsChargedWithoutWrapping) {
  // 400000 x 15664 does not fit in 32 bits: 6265600000 / 328125 = 19095 rest 53125.
  CpuState.Cycles = 400000;
  QvlReadAPUPort(0);
  // A product cut to 32 bits would be 1970632704 and charge only 6005 clocks.
  EXPECT_EQ(Charged(), 19095);
  EXPECT_EQ(SoundCoupling.Remainder, 53125u);
}

TEST_F(Coupling, MarkAheadOfCyclesChargesNothing) {
  // The reference is 10 cycles ahead of the count. Taken as unsigned, that gap would be over four
  // thousand million cycles. Instead nothing is charged and the reference moves back to 990, so
  // counting goes on from there.
  QvlSetAPUReferenceTime(1000);
  CpuState.Cycles = 990;
  QvlReadAPUPort(0);
  EXPECT_EQ(Charged(), 0);
  EXPECT_EQ(SoundCoupling.ReferenceCycle, 990u);
}

TEST_F(Coupling, SpeedupSetsTheRatioAndIsClamped) {
  // The denominator is scaled by (256 - hack) / 256, so a smaller one gives more sound clocks per
  // main cycle: 128 doubles the speed. The hack stops at 255 because 256 would make the factor,
  // and so the divisor, 0. A hack of 0 prints nothing.
  struct {
    bool pal;
    int32_t hack;
    uint32_t num, den;
    const char *message;
  } cases[] = {
      {false, 0, 15664, 328125, ""},
      {true, 0, 34176, 709379, ""},
      {false, 3, 15664, 324279, "APU speedup hack: 3\n"},     // 328125 x 253 >> 8
      {false, 128, 15664, 164062, "APU speedup hack: 128\n"},
      {false, 256, 15664, 1281, "APU speedup hack: 255\n"},   // clamped: factor 1
      {false, 100000, 15664, 1281, "APU speedup hack: 255\n"},
  };
  for (auto &k : cases) {
    EmulatorSettings.IsPAL = k.pal;
    testing::internal::CaptureStdout();
    QvlSetAPUSpeedupHack(k.hack);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), k.message) << k.hack;
    EXPECT_EQ(SoundCoupling.Numerator, k.num) << k.hack;
    EXPECT_EQ(SoundCoupling.Denominator, k.den) << k.hack;
  }
  // The clamped ratio still converts: 1000 x 15664 / 1281 = 12227.
  EmulatorSettings.IsPAL = false;
  QvlSetAPUSpeedupHack(256);
  CpuState.Cycles = 0;
  QvlResetSound();
  Mark();
  CpuState.Cycles = 1000;
  QvlReadAPUPort(0);
  EXPECT_EQ(Charged(), 12227);
}

TEST_F(Coupling, MainCpuAndSoundCpuSeeEachOthersPorts) {
  // Loop: MOV A,$F5; INC A; MOV $F6,A; BRA loop
  Load({0xE4, 0xF5, 0xBC, 0xC4, 0xF6, 0x2F, 0xF9});
  QvlWriteAPUPort(0x2141, 0x77);
  QvlWriteAPUPort(0x2140, 0x55);  // the main CPU's own write is not what it reads back
  // 2000 cycles are 95 sound clocks, enough for several rounds of the 13-clock loop. They run
  // inside the next port read, which lets the sound CPU catch up before it returns the value, 0x77
  // + 1.
  CpuState.Cycles += 2000;
  EXPECT_EQ(QvlReadAPUPort(0x2146), 0x78);
  // The program never writes $F4, so port 0 still reads 0; the 0x55 sits in the separate input
  // latch checked below.
  EXPECT_EQ(QvlReadAPUPort(0x2140), 0x00);
  EXPECT_EQ(QvlReadAPUPort(0x217E), 0x78);  // $217E is port 2 too
  EXPECT_EQ(SoundCoupling.InputPorts[0], 0x55);
}

TEST_F(Coupling, BootProgramAnnouncesItselfOnPorts0And1) {
  // Clearing page 0 takes about 240 x 6 cycles; give it ample main-CPU time.
  CpuState.Cycles = 100000;
  EXPECT_EQ(QvlReadAPUPort(0x2140), 0xAA);
  EXPECT_EQ(QvlReadAPUPort(0x2141), 0xBB);
}

TEST_F(Coupling, MuteStaysOnWithoutADevice) {
  uint8_t open = SoundCoupling.DeviceOpen;
  SoundCoupling.DeviceOpen = 0;
  QvlMuteSound(false);
  EXPECT_EQ(EmulatorSettings.SoundMute, 1);
  SoundCoupling.DeviceOpen = 1;
  QvlMuteSound(false);
  EXPECT_EQ(EmulatorSettings.SoundMute, 0);
  QvlMuteSound(true);
  EXPECT_EQ(EmulatorSettings.SoundMute, 1);
  SoundCoupling.DeviceOpen = open;
}

TEST_F(Coupling, ReadyCallbackNeeds48BufferedValues) {
  QvlAllocateResampler(MainResampler, 1100);
  int calls = 0;
  QvlSetSoundReadyCallback([](void *arg) { ++*static_cast<int *>(arg); }, &calls);
  // With no clocks pending and no new cycles, ending the line runs no DSP clocks, so the buffer
  // holds just the frames pushed here. A frame is two values: 23 frames make 46, one too few, and
  // the 24th makes 48.
  SoundCoupling.DspClocksPending = 0;
  for (int i = 0; i < 23; i++) QvlPushSoundFrame(&MainResampler, 1, 1);
  QvlEndAPULine();
  EXPECT_EQ(calls, 0);
  QvlPushSoundFrame(&MainResampler, 1, 1);
  QvlEndAPULine();
  EXPECT_EQ(calls, 1);
  // The callback holds the address of the local counter, so it must be removed before the test
  // returns.
  QvlSetSoundReadyCallback(nullptr, nullptr);
  QvlEmptyResampler(MainResampler);
}

TEST_F(Coupling, NegativePendingClocksNeverRunTheDspBackwards) {
  SoundDsp.Output = nullptr;
  SoundCoupling.DspClocksPending = -100;
  uint8_t phase = SoundDsp.Phase;
  // -100 + 47 leaves about -53, plus whatever the last instruction ran over, so the DSP still owes
  // time and its phase must not move.
  CpuState.Cycles += 1000;  // about 47 sound clocks
  QvlEndAPULine();
  EXPECT_EQ(SoundDsp.Phase, phase);
  EXPECT_LT(SoundCoupling.DspClocksPending, 0);
  EXPECT_GT(SoundCoupling.DspClocksPending, -100);
  CpuState.Cycles += 5000;
  QvlReadAPUPort(0);
  // Taken before the line ends, since that call brings the count to 0. A port read runs the sound
  // CPU but leaves the DSP clocks pending. The phase wraps every 32 clocks: 186 clocks would move
  // it on by 26.
  int32_t ran = SoundCoupling.DspClocksPending;  // owed + executed cycles, now above 0
  ASSERT_GT(ran, 0);
  QvlEndAPULine();  // no further cycles: runs exactly the positive remainder
  EXPECT_EQ(SoundCoupling.DspClocksPending, 0);
  EXPECT_EQ(SoundDsp.Phase, uint8_t((phase + ran) % 32));
}

}  // namespace

namespace {

TEST_F(Coupling, ResetsKeepWhatTheyMustAndClearTheRest) {
  // Each value differs from what a reset should leave, so a field that was skipped shows up. It is
  // called again before each case, because the first reset has already cleared the fields.
  auto dirty = [&] {
    c.Clock = 7;
    c.Timers[1].Target = 0x33;
    c.Timers[1].Enabled = 1;
    c.Ram[0x1234] = 0x55;
    c.PC = 0x1234;
    c.Work[3] = 0xBEEF;
    SoundCoupling.InputPorts[2] = 9;
    SoundCoupling.DspClocksPending = 40;
    SoundCoupling.ReferenceCycle = 77;
    SoundCoupling.Remainder = 5;
  };
  QvlSetAPUSpeedupHack(0);
  int calls = 0;
  QvlSetSoundReadyCallback([](void *arg) { ++*static_cast<int *>(arg); }, &calls);
  // Only the soft reset keeps the clock and the timer targets; both stop the timers, clear RAM and
  // restart at the boot program.
  struct { bool soft; int32_t clock; uint8_t target; } cases[] = {{false, 0, 0}, {true, 7, 0x33}};
  for (auto &k : cases) {
    dirty();
    if (k.soft) QvlSoftResetSound();
    else QvlResetSound();
    EXPECT_EQ(c.Clock, k.clock) << k.soft;
    EXPECT_EQ(c.Timers[1].Target, k.target) << k.soft;
    EXPECT_EQ(c.Timers[1].Enabled, 0) << k.soft;
    EXPECT_EQ(c.Ram[0x1234], 0) << k.soft;
    EXPECT_EQ(c.PC, 0xFFC0) << k.soft;
    EXPECT_EQ(c.BootRomEnabled, 1) << k.soft;
    EXPECT_EQ(c.Work[3], 0xBEEF) << k.soft;  // working values are not part of either reset
    EXPECT_EQ(SoundCoupling.InputPorts[2], 0) << k.soft;
    EXPECT_EQ(SoundCoupling.DspClocksPending, 0) << k.soft;
    EXPECT_EQ(SoundCoupling.ReferenceCycle, 0u) << k.soft;
    EXPECT_EQ(SoundCoupling.Remainder, 0u) << k.soft;
    // The ratio, the callback and the key-on hook are set up from outside and must survive both
    // resets.
    EXPECT_EQ(SoundCoupling.Denominator, 328125u) << k.soft;
    EXPECT_TRUE(SoundCoupling.ReadyCallback != nullptr) << k.soft;
    EXPECT_TRUE(SoundDsp.KeyOnHook != nullptr) << k.soft;
  }
  QvlSetSoundReadyCallback(nullptr, nullptr);
}

}  // namespace
