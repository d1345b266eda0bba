// Output rings: sizing, the push limit, plain copy, Hermite resampling, silence,
// muting and the MSU-1 mix.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "apu/apu.h"
#include "apu/dsp.h"
#include "apu/resampler.h"
#include "settings.h"

namespace {

struct ResamplerTest : ::testing::Test {
  SEmulatorSettings saved = EmulatorSettings;
  void SetUp() override {
    EmulatorSettings.SoundRate = 48000;
    EmulatorSettings.SoundInputRate = 31950;
    EmulatorSettings.SoundMute = 0;
    EmulatorSettings.HasMSU1 = false;
    SoundCoupling.SpeedupFactor = 256;
  }
  void TearDown() override {
    EmulatorSettings = saved;
    SoundDsp.Output = nullptr;
  }
  void Fill(SoundResampler &r, int frames, int16_t l, int16_t rt) {
    for (int i = 0; i < frames; i++) QvlPushSoundFrame(&r, l, rt);
  }
};

TEST_F(ResamplerTest, SizesFromTheBufferTime) {
  struct {
    int32_t rate, ms, main, msu;
  } cases[] = {
      {48000, 20, 1920, 2880},
      {48000, 5, 1100, 1650},
      {44100, 21, 1852, 2778},  // 1852.2 values -> 1852, 3/2 of it 2778
      {32000, 11, 1100, 1650},  // 704 values: below the minimum
      {48000, 0, 1100, 1650},      // no time at all: the minimum
      {48000, -50, 1100, 1650},    // negative: the minimum, not a huge unsigned size
      {0, 20, 1920, 2880},         // no rate: the default rate
      {-8000, 20, 1920, 2880},
      {48000, 2000000000, 960000, 1440000},  // bounded (10 s), no 32-bit overflow
  };
  for (auto &c : cases) {
    EmulatorSettings.SoundRate = c.rate;
    QvlSetupSound(c.ms);
    EXPECT_EQ(MainResampler.Size, c.main) << c.rate << " Hz " << c.ms << " ms";
    EXPECT_EQ(MSU1Resampler.Size, c.msu) << c.rate << " Hz " << c.ms << " ms";
    EXPECT_EQ(MainResampler.Size % 2, 0);
    EXPECT_GT(MainResampler.Step, 0.0f);
    EXPECT_LT(MainResampler.Step, 10.0f);
  }
  EXPECT_EQ(SoundDsp.Output, &MainResampler);
  EXPECT_EQ(SoundCoupling.DeviceOpen, 1);  // no host device here: counts as the no-sound case
}

TEST_F(ResamplerTest, StepsFollowRatesAndSpeedup) {
  QvlSetupSound(20);
  EXPECT_FLOAT_EQ(MainResampler.Step, 31950.0f / 48000.0f);
  EmulatorSettings.SoundInputRate = 0;
  SoundCoupling.SpeedupFactor = 128;
  QvlComputeSoundSteps();
  EXPECT_EQ(EmulatorSettings.SoundInputRate, 31950);
  EXPECT_FLOAT_EQ(MainResampler.Step, float(31950.0 * 256 / (48000.0 * 128)));
  // The MSU-1's step too, although no cartridge has said yet that the unit
  // is present (the steps are computed when the sound is set up).
  EXPECT_FLOAT_EQ(MSU1Resampler.Step, float(31950.0 * 256 / (48000.0 * 128) * 44100 / 32040));
}

TEST_F(ResamplerTest, RingOf1100HoldsAtMost1098Values) {
  QvlSetupSound(5);
  Fill(MainResampler, 600, 1, 2);
  EXPECT_EQ(QvlResamplerAvailable(MainResampler), 1098);
  EXPECT_EQ(MainResampler.Buffer[1096], 1);
  EXPECT_EQ(MainResampler.Buffer[1097], 2);
  EXPECT_EQ(MainResampler.Buffer[1098], 0);  // the newest frames were dropped, nothing overwritten
}

TEST_F(ResamplerTest, StepOneIsAPlainCopyAcrossTheWrap) {
  EmulatorSettings.SoundInputRate = 48000;
  QvlSetupSound(5);
  ASSERT_EQ(MainResampler.Step, 1.0f);
  Fill(MainResampler, 500, 0, 0);
  std::vector<int16_t> sink(1000);
  ASSERT_EQ(QvlMixSoundOutput(sink.data(), 1000), 1);
  for (int i = 0; i < 200; i++) QvlPushSoundFrame(&MainResampler, int16_t(i), int16_t(-i));
  std::vector<int16_t> out(400);
  EXPECT_EQ(QvlMixSoundOutput(out.data(), 400), 1);
  for (int i = 0; i < 200; i++) {
    EXPECT_EQ(out[2 * i], i);
    EXPECT_EQ(out[2 * i + 1], -i);
  }
  EXPECT_EQ(QvlResamplerAvailable(MainResampler), 0);
}

TEST_F(ResamplerTest, TooLittleBufferedGivesSilenceAndKeepsTheRing) {
  QvlSetupSound(100);
  Fill(MainResampler, 600, 1000, 1000);  // 1200 values: about 1800 output values' worth
  std::vector<int16_t> out(2048, 7);
  EXPECT_EQ(QvlMixSoundOutput(out.data(), 2048), 0);
  for (int16_t s : out) EXPECT_EQ(s, 0);
  EXPECT_EQ(QvlResamplerAvailable(MainResampler), 1200);
  EXPECT_EQ(MainResampler.ReadPos, 0);

  Fill(MainResampler, 100, 1000, 1000);  // 1400 values: 2 x 682 are needed
  EXPECT_EQ(QvlMixSoundOutput(out.data(), 2048), 1);
  int avail = QvlResamplerAvailable(MainResampler);
  EXPECT_GE(avail, 0);
  EXPECT_LE(1400 - avail, 2 * 684);
  EXPECT_GE(1400 - avail, 2 * 680);
  // A constant signal comes out constant once the history has filled.
  for (int i = 16; i < 2048; i++) EXPECT_NEAR(out[i], 1000, 1) << i;
}

TEST_F(ResamplerTest, InterpolationOvershootIsClampedNotWrapped) {
  QvlSetupSound(100);
  // Between two full-scale samples the curve rises beyond them (to about 36900);
  // wrapped, that would come out near -28700.
  const int16_t pattern[] = {0, 32767, 32767, 0};
  for (int rep = 0; rep < 300; rep++)
    for (int16_t v : pattern) QvlPushSoundFrame(&MainResampler, v, int16_t(v ? -32768 : 0));
  std::vector<int16_t> out(1000);
  ASSERT_EQ(QvlMixSoundOutput(out.data(), 1000), 1);
  int top = 0, bottom = 0;
  for (int i = 16; i < 1000; i += 2) {
    EXPECT_GE(out[i], -8192) << i;
    EXPECT_LE(out[i + 1], 8192) << i;
    top += out[i] == 32767;
    bottom += out[i + 1] == -32768;
  }
  EXPECT_GT(top, 20);
  EXPECT_GT(bottom, 20);
}

TEST_F(ResamplerTest, MutedMixingDiscardsTheBacklog) {
  QvlSetupSound(100);
  Fill(MainResampler, 1000, 500, 500);
  EmulatorSettings.SoundMute = 1;
  std::vector<int16_t> out(64, 9);
  EXPECT_EQ(QvlMixSoundOutput(out.data(), 64), 1);
  for (int16_t s : out) EXPECT_EQ(s, 0);
  EXPECT_EQ(QvlResamplerAvailable(MainResampler), 0);
  EmulatorSettings.SoundMute = 0;
  Fill(MainResampler, 100, -300, -300);
  EXPECT_EQ(QvlMixSoundOutput(out.data(), 64), 1);
  for (int i = 16; i < 64; i++) EXPECT_NEAR(out[i], -300, 1) << "old audio came back at " << i;
}

TEST_F(ResamplerTest, Msu1StreamIsAddedWithSaturation) {
  EmulatorSettings.SoundInputRate = 48000;
  EmulatorSettings.HasMSU1 = true;
  QvlSetupSound(20);
  MSU1Resampler.Step = 1.0f;
  Fill(MainResampler, 4, 32767, -32768);
  Fill(MSU1Resampler, 4, 1, -1);
  std::vector<int16_t> out(8);
  EXPECT_EQ(QvlMixSoundOutput(out.data(), 8), 1);
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(out[2 * i], 32767);
    EXPECT_EQ(out[2 * i + 1], -32768);
  }
  // An MSU-1 ring that runs short adds nothing this time (step 1.0 needs the whole count).
  Fill(MainResampler, 4, 100, 100);
  Fill(MSU1Resampler, 2, 50, 50);
  EXPECT_EQ(QvlMixSoundOutput(out.data(), 8), 1);
  for (int16_t s : out) EXPECT_EQ(s, 100);
}

TEST_F(ResamplerTest, ProducerAndConsumerThreadsSeeEveryFrameInOrder) {
  EmulatorSettings.SoundInputRate = 48000;  // plain copy: the values come out as pushed
  QvlSetupSound(5);
  const int total = 200000;
  std::atomic<bool> done{false};
  std::vector<int16_t> got;
  std::thread consumer([&] {
    std::vector<int16_t> chunk(64);
    while (!done.load() || QvlResamplerAvailable(MainResampler) >= 64) {
      if (QvlMixSoundOutput(chunk.data(), 64)) got.insert(got.end(), chunk.begin(), chunk.end());
    }
  });
  for (int i = 0; i < total;) {
    if (MainResampler.Size - 2 - QvlResamplerAvailable(MainResampler) >= 2) {
      QvlPushSoundFrame(&MainResampler, int16_t(i), int16_t(~i));
      i++;
    }
  }
  done.store(true);
  consumer.join();
  ASSERT_GT(got.size(), size_t(2 * (total - 600)));
  for (size_t f = 0; f < got.size() / 2; f++) {
    ASSERT_EQ(got[2 * f], int16_t(f)) << f;
    ASSERT_EQ(got[2 * f + 1], int16_t(~f)) << f;
  }
}

TEST_F(ResamplerTest, ClearEmptiesBothRings) {
  QvlSetupSound(20);
  Fill(MainResampler, 10, 1, 1);
  Fill(MSU1Resampler, 10, 1, 1);
  EXPECT_EQ(QvlClearSoundBuffers(), 1);
  EXPECT_EQ(QvlResamplerAvailable(MainResampler), 0);
  EXPECT_EQ(QvlResamplerAvailable(MSU1Resampler), 0);
  EXPECT_EQ(MainResampler.WritePos, 0);
  EXPECT_EQ(MainResampler.Buffer[0], 0);
}

// Emptying the rings on the main task, directly or through the resets, holds
// the driver's audio lock; without hooks it still works.
int LocksTaken, LocksHeld;
void CountLock() { LocksTaken++, LocksHeld++; }
void CountUnlock() { LocksHeld--; }

TEST_F(ResamplerTest, EmptyingTheRingsHoldsTheDriversLock) {
  QvlSetupSound(20);
  LocksTaken = LocksHeld = 0;
  QvlSetSoundLockHooks(CountLock, CountUnlock);
  Fill(MainResampler, 10, 1, 1);
  QvlClearSoundBuffers();
  QvlResetSound();
  QvlSoftResetSound();
  QvlSetSoundLockHooks(nullptr, nullptr);
  EXPECT_EQ(LocksTaken, 3);
  EXPECT_EQ(LocksHeld, 0);
  EXPECT_EQ(QvlResamplerAvailable(MainResampler), 0);
  Fill(MainResampler, 10, 1, 1);
  QvlClearSoundBuffers();
  EXPECT_EQ(LocksTaken, 3);
  EXPECT_EQ(QvlResamplerAvailable(MainResampler), 0);
}

}  // namespace
