// Echo unit: area addressing, FIR taps, write protection, the separate buffer, final mix.
#include "dsp_fixture.h"

namespace {

struct EchoTest : DspFixture {
  void SetUp() override {
    DspFixture::SetUp();
    W(0x2C, 0x7F);  // echo volume
    W(0x3C, 0x7F);
    W(0x6D, 0x40);  // echo area at $4000
    W(0x7D, 0x00);  // delay 0: one frame
  }
  void Fir(std::initializer_list<std::pair<int, int>> taps) {
    for (int k = 0; k < 8; k++) W(uint8_t(k * 16 + 0x0F), 0);
    for (auto t : taps) W(uint8_t(t.first * 16 + 0x0F), uint8_t(t.second));
  }
  void Put(uint16_t a, int16_t v) {
    ram[a] = uint8_t(v);
    ram[a + 1] = uint8_t(uint16_t(v) >> 8);
  }
  int16_t Get(uint16_t a) { return int16_t(ram[a] | (ram[a + 1] << 8)); }
};

TEST_F(EchoTest, DelayZeroReadsAndWritesTheSameFrameEverySample) {
  Fir({{7, 0x40}});  // newest entry at unity
  W(0x6C, 0x00);     // echo writes on
  Put(0x4000, 0x4000);
  Put(0x4002, 0x2000);
  sample(3);
  std::vector<int16_t> out = Drain();
  ASSERT_EQ(out.size(), 6u);
  // Sample 1 still uses the page latched at power-on; sample 2 reads $4000,
  // halves it into the history and writes back the (empty) echo bus.
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[2], (0x2000 * 0x7F) >> 7);
  EXPECT_EQ(out[3], (0x1000 * 0x7F) >> 7);
  EXPECT_EQ(out[4], 0);
  EXPECT_EQ(Get(0x4000), 0);
  EXPECT_EQ(Get(0x4002), 0);
  EXPECT_EQ(SoundDsp.EchoOffset, 0);
}

TEST_F(EchoTest, WriteDisableKeepsRamButTheEchoIsStillHeard) {
  Fir({{7, 0x40}});
  W(0x6C, 0x20);
  Put(0x4000, 0x4000);
  Put(0x4002, 0x2000);
  sample(5);
  std::vector<int16_t> out = Drain();
  for (int f = 1; f < 5; f++) {
    EXPECT_EQ(out[2 * f], (0x2000 * 0x7F) >> 7) << f;
    EXPECT_EQ(out[2 * f + 1], (0x1000 * 0x7F) >> 7) << f;
  }
  EXPECT_EQ(Get(0x4000), 0x4000);
  EXPECT_EQ(Get(0x4002), 0x2000);
}

TEST_F(EchoTest, TapZeroIsTheOldestOfEightSamples) {
  Fir({{0, 0x40}});
  Put(0x4000, 0x4000);
  sample(12);
  std::vector<int16_t> out = Drain();
  // First read of $4000 in sample 2; it reaches tap 0 seven samples later.
  for (int f = 0; f < 8; f++) EXPECT_EQ(out[2 * f], 0) << f;
  for (int f = 8; f < 12; f++) EXPECT_EQ(out[2 * f], (0x2000 * 0x7F) >> 7) << f;
}

TEST_F(EchoTest, FirSumWrapsBeforeTapSevenAndOnlyTheLastAddClamps) {
  Fir({{0, 0x7F}, {1, 0x7F}, {7, 0x7F}});
  Put(0x4000, 0x7FFE);  // 16383 in the history
  sample(12);
  std::vector<int16_t> out = Drain();
  // taps 0 and 1: 2 x 32510 = 65020 wraps to -516; + tap 7 (32510) = 31994.
  EXPECT_EQ(SoundDsp.EchoInput[0], 31994);
  EXPECT_EQ(out[22], (31994 * 0x7F) >> 7);
}

// Taps whose coefficient is 0 are left out of the sum: each tap alone still
// counts, and a coefficient written within a sample counts from its own clock.
TEST_F(EchoTest, EachTapAloneAndACoefficientWrittenBeforeItsClock) {
  Put(0x4000, 0x4000);  // 0x2000 in every history entry once it has filled
  sample(10);
  for (int k = 0; k < 8; k++) {
    Fir({{k, 0x40}});
    sample(1);
    EXPECT_EQ(SoundDsp.EchoInput[0], 0x2000) << "tap " << k;
    EXPECT_EQ(SoundDsp.EchoInput[1], 0) << "tap " << k;
  }
  const struct { int tap, phase; } late[] = {{1, 23}, {3, 24}, {5, 24}, {6, 25}, {7, 25}};
  for (auto c : late) {
    Fir({});
    sample(1);
    SoundDsp.Run(c.phase);
    W(uint8_t(c.tap * 16 + 0x0F), 0x40);
    SoundDsp.Run(32 - c.phase);
    EXPECT_EQ(SoundDsp.EchoInput[0], 0x2000) << "tap " << c.tap << " written before clock " << c.phase;
  }
}

TEST_F(EchoTest, VoiceFeedsTheEchoBusAndFeedbackIsHalvedOnRead) {
  EmulatorSettings.SoundInterpolationMethod = 0;  // the buffered sample exactly
  SetSource(0, 0x1000, 0x1000);
  Block(0x1000, 0xC3, {0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44});  // constant 16384
  SetVoice(0, 0x1000, 0, 0, 0x7F);
  W(0x4D, 0x01);
  W(0x0C, 0x00);  // main volume 0: only the echo is heard
  W(0x1C, 0x00);
  W(0x6C, 0x00);
  Fir({{7, 0x40}});
  KeyOnAndWait(0);
  sample(8);
  // The voice's output (16384 x 0x7F0 >> 11, then x 0x7F >> 7) lands in the echo area.
  EmulatorSettings.SoundInterpolationMethod = 2;
  int voice = ((16384 * 0x7F0) >> 11) & ~1;
  int bus = (voice * 0x7F) >> 7;
  EXPECT_EQ(Get(0x4000), bus & ~1);
  std::vector<int16_t> out = Drain();
  EXPECT_EQ(out[out.size() - 2], ((((bus & ~1) >> 1) & ~1) * 0x7F) >> 7);
}

// With the filter all 0 nothing is fed back, and the bus written still loses bit 0.
TEST_F(EchoTest, WithoutFeedbackTheWrittenBusStillLosesBitZero) {
  EmulatorSettings.SoundInterpolationMethod = 0;
  SetSource(0, 0x1000, 0x1000);
  Block(0x1000, 0xC3, {0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44});
  SetVoice(0, 0x1000, 0, 0, 0x7F);
  W(0x4D, 0x01);
  W(0x0D, 0x7F);
  W(0x6C, 0x00);
  Fir({});
  KeyOnAndWait(0);
  sample(8);
  EmulatorSettings.SoundInterpolationMethod = 2;
  const int bus = ((((16384 * 0x7F0) >> 11) & ~1) * 0x7F) >> 7;
  ASSERT_EQ(bus & 1, 1);
  EXPECT_EQ(Get(0x4000), bus & ~1);
  EXPECT_EQ(Get(0x4002), bus & ~1);
}

TEST_F(EchoTest, SeparateBufferLeavesSoundRamAlone) {
  EmulatorSettings.SeparateEchoBuffer = true;
  SetSource(0, 0x1000, 0x1000);
  Block(0x1000, 0xC3, {0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44});
  SetVoice(0, 0x1000, 0, 0, 0x7F);
  W(0x4D, 0x01);
  W(0x0C, 0x00);
  W(0x1C, 0x00);
  W(0x6C, 0x00);
  Fir({{7, 0x40}});
  Put(0x4000, 0x1234);
  Put(0x4002, 0x1234);
  KeyOnAndWait(0);
  sample(8);
  EmulatorSettings.SeparateEchoBuffer = false;
  EXPECT_EQ(Get(0x4000), 0x1234);
  EXPECT_EQ(Get(0x4002), 0x1234);
  EXPECT_NE(SoundDsp.EchoBuffer[0x4001], 0);
  std::vector<int16_t> out = Drain();
  EXPECT_NE(out[out.size() - 2], 0);  // the echo is read back from the separate buffer
  SoundDsp.SoftReset();
  EXPECT_EQ(SoundDsp.EchoBuffer[0x4001], 0);
}

TEST_F(EchoTest, NewDelayTakesEffectAfterTheCurrentPass) {
  W(0x7D, 0x01);  // 2048 bytes: 512 samples
  sample(100);
  EXPECT_EQ(SoundDsp.EchoLength, 2048);
  W(0x7D, 0x02);
  int wrapAt = -1;
  for (int i = 0; i < 600 && wrapAt < 0; i++) {
    sample();
    EXPECT_EQ(SoundDsp.EchoLength, 2048);
    if (SoundDsp.EchoOffset == 0) wrapAt = 100 + i + 1;
  }
  EXPECT_EQ(wrapAt, 512);
  sample();
  EXPECT_EQ(SoundDsp.EchoLength, 4096);
}

TEST_F(EchoTest, AreaPastTheTopOfRamWrapsToZero) {
  W(0x6D, 0xFF);
  W(0x7D, 0x01);
  sample();  // the page is latched in the first sample (writes still off)
  for (int i = 0; i < 8; i++) ram[i] = 0x55;
  W(0x6C, 0x00);
  sample(64);  // sample 65 reaches offset 256: $FF00 + 256 wraps to $0000
  EXPECT_EQ(ram[0], 0);
  EXPECT_EQ(ram[3], 0);
  EXPECT_EQ(ram[4], 0x55);
}

}  // namespace
