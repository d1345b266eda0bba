// Voices: key-on, BRR decoding, block ends and loops, envelopes, interpolation, noise.
#include <cstdlib>

#include "dsp_fixture.h"

namespace {

using VoiceTest = DspFixture;

TEST_F(VoiceTest, PowerOnRegistersAreVisibleButTheDspRunsFromZeros) {
  SoundDsp.Power();
  EXPECT_EQ(R(0x00), 0x45);
  EXPECT_EQ(R(0x4C), 0xD1);
  EXPECT_EQ(R(0x7F), 0xFF);
  EXPECT_EQ(SoundDsp.Regs[0x00], 0);
  EXPECT_EQ(SoundDsp.Regs[0x4C], 0);
  EXPECT_EQ(SoundDsp.Regs[0x6C], 0xE0);
  W(0x12, 0x34);
  EXPECT_EQ(R(0x12), 0x34);
  EXPECT_EQ(SoundDsp.Regs[0x12], 0x34);
}

TEST_F(VoiceTest, KeyOnLatchesOnEverySecondSampleThenWaitsFiveSamples) {
  SetSource(0, 0x1000, 0x1000);
  Block(0x1000, 0xC3, {0x77, 0x77});
  SetVoice(0, 0x1000, 0x00, 0x00, 0x7F);
  W(0x4C, 0x01);
  std::vector<int> delays;
  for (int i = 0; i < 9; i++) {
    sample();
    delays.push_back(SoundDsp.Voices[0].KeyOnDelay);
  }
  // Power-on leaves the every-other flag set, so the first latch comes on the second sample.
  EXPECT_EQ(delays, (std::vector<int>{0, 5, 4, 3, 2, 1, 0, 0, 0}));
  EXPECT_EQ(SoundDsp.Voices[0].BrrAddress, 0x1000);
  // The envelope runs from the sample where the delay reaches 0.
  EXPECT_EQ(SoundDsp.Voices[0].Envelope, 0x7F0);
}

TEST_F(VoiceTest, SecondKeyOnWriteBeforeTheLatchReplacesTheFirst) {
  SetSource(0, 0x1000, 0x1000);
  Block(0x1000, 0xC3, {0x77});
  SetVoice(0, 0x1000, 0, 0, 0x7F);
  SetVoice(1, 0x1000, 0, 0, 0x7F);
  W(0x4C, 0x01);
  W(0x4C, 0x02);
  sample(3);  // voices 1-7 run their key-on step early in the sample after the latch
  EXPECT_EQ(SoundDsp.Voices[0].KeyOnDelay, 0);
  EXPECT_EQ(SoundDsp.Voices[0].EnvMode, ENV_RELEASE);
  EXPECT_EQ(SoundDsp.Voices[1].KeyOnDelay, 5);
  // Not keyed on a second time while $4C still holds the bit.
  sample(8);
  EXPECT_EQ(SoundDsp.Voices[1].KeyOnDelay, 0);
  EXPECT_EQ(SoundDsp.Voices[1].Envelope, 0x7F0);
}

struct BrrCase {
  const char *name;
  uint8_t header;
  uint8_t b0, b1;
  int16_t p, q;  // the two samples stored before the block
  int16_t expect[4];
};

// Expected values worked out by hand from the decoder's published rules:
// s = (nibble << shift) >> 1, the filter on the doubled stored samples, the
// result clamped to 16 bits and stored doubled (wrapping).
const BrrCase kBrrCases[] = {
    // nibbles 7, -1, -8, 1
    {"filter0_shift12", 0xC0, 0x7F, 0x81, 0, 0, {28672, -4096, -32768, 4096}},
    {"filter0_shift0", 0x00, 0x7F, 0x81, 0, 0, {6, -2, -8, 0}},
    {"filter0_shift13_only_sign", 0xD0, 0x7F, 0x81, 0, 0, {0, -4096, -4096, 0}},
    {"filter0_shift15", 0xF0, 0x7F, 0x81, 0, 0, {0, -4096, -4096, 0}},
    // filter 1, shift 10, nibbles 4, 0, 0, 0: 2048, then decay by 15/16
    {"filter1_decay", 0xA4, 0x40, 0x00, 0, 0, {4096, 3840, 3600, 3374}},
    {"filter1_negative_history", 0x04, 0x00, 0x00, -4096, 0, {-3840, -3600, -3376, -3166}},
    // 14336 + 14336 - 896 = 27776 fits 16 bits; doubled it wraps to -9984
    {"filter1_doubling_wraps", 0xC4, 0x70, 0x00, 28672, 0, {-9984, -9984 + 0, 0, 0}},
    {"filter2", 0x08, 0x00, 0x00, -4096, 4096, {-11648, -18364, 0, 0}},
    {"filter3", 0x0C, 0x00, 0x00, -4096, 4096, {-10688, -15878, 0, 0}},
    // 14336 + 28672 - 2912 = 40096 clamps to 32767, stored doubled as -2
    {"filter3_clamps", 0xCC, 0x70, 0x00, 28672, 0, {-2, 0, 0, 0}},
};

class BrrDecode : public DspFixture, public ::testing::WithParamInterface<BrrCase> {};

TEST_P(BrrDecode, FirstSamplesOfTheBlock) {
  const BrrCase &c = GetParam();
  SetSource(0, 0x1000, 0x1000);
  Block(0x1000, c.header, {c.b0, c.b1});
  SetVoice(0, 0x0000, 0x00, 0x00, 0x7F);  // pitch 0: only the key-on decodes run
  DspVoice &v = SoundDsp.Voices[0];
  v.Buffer[11] = v.Buffer[23] = c.p;
  v.Buffer[10] = v.Buffer[22] = c.q;
  KeyOnAndWait(0);
  int checked = 4;
  if (!strcmp(c.name, "filter1_doubling_wraps") || !strcmp(c.name, "filter3_clamps")) checked = 1;
  if (!strcmp(c.name, "filter2") || !strcmp(c.name, "filter3")) checked = 2;
  for (int i = 0; i < checked; i++) {
    EXPECT_EQ(v.Buffer[i], c.expect[i]) << "sample " << i;
    EXPECT_EQ(v.Buffer[i + 12], c.expect[i]) << "mirror " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Filters, BrrDecode, ::testing::ValuesIn(kBrrCases),
                         [](const ::testing::TestParamInfo<BrrCase> &i) { return std::string(i.param.name); });

TEST_F(VoiceTest, KeyOnDecodesTwelveSamplesFromTheStartAddress) {
  SetSource(0, 0x1000, 0x2000);
  // shift 12, filter 0: nibble n decodes to n * 4096 stored
  Block(0x1000, 0xC0, {0x12, 0x34, 0x56, 0x70, 0x00, 0xF8, 0x99, 0x99});
  SetVoice(0, 0x0000, 0, 0, 0x7F);
  KeyOnAndWait(0);
  const int nib[12] = {1, 2, 3, 4, 5, 6, 7, 0, 0, 0, -1, -8};
  for (int i = 0; i < 12; i++) EXPECT_EQ(SoundDsp.Voices[0].Buffer[i], nib[i] * 4096) << i;
  EXPECT_EQ(SoundDsp.Voices[0].BrrOffset, 7);
}

TEST_F(VoiceTest, EndxIsClearedAtKeyOnAndSetWhenTheBlockEnds) {
  SetSource(0, 0x1000, 0x1000);
  Block(0x1000, 0xC3, {0x11});  // end + loop onto itself
  SetVoice(0, 0x1000, 0, 0, 0x7F);
  W(0x7C, 0xFF);  // any write clears ENDX, the visible copy keeps the value until step 7
  EXPECT_EQ(R(0x7C), 0xFF);
  EXPECT_EQ(SoundDsp.Regs[0x7C], 0);
  sample();
  EXPECT_EQ(R(0x7C), 0x00);

  SoundDsp.Regs[0x7C] = SoundDsp.Visible[0x7C] = 0x01;  // stale bit from an earlier end
  W(0x4C, 0x01);
  bool clearedDuringDelay = false;
  for (int i = 0; i < 7; i++) {
    sample();
    if (SoundDsp.Voices[0].KeyOnDelay == 4 && !(R(0x7C) & 1)) clearedDuringDelay = true;
  }
  EXPECT_TRUE(clearedDuringDelay);
  EXPECT_EQ(R(0x7C) & 1, 0);
  sample(4);  // 12 samples are buffered at key-on; the block's last 4 come later
  EXPECT_EQ(R(0x7C) & 1, 0);
  sample();
  EXPECT_EQ(R(0x7C) & 1, 1);
  EXPECT_EQ(SoundDsp.Voices[0].BrrAddress, 0x1000);
}

TEST_F(VoiceTest, LoopAddressIsReadAgainEverySample) {
  SetSource(0, 0x1000, 0x2000);
  Block(0x1000, 0xC0, {0x11});
  Block(0x1009, 0xC3, {0x22});
  Block(0x2000, 0xC3, {0x33});
  Block(0x3000, 0xC3, {0x44});
  SetVoice(0, 0x2000, 0, 0, 0x7F);  // two samples per output sample
  KeyOnAndWait(0);
  bool reachedLoop = false;
  for (int i = 0; i < 16 && !reachedLoop; i++) {
    sample();
    reachedLoop = SoundDsp.Voices[0].BrrAddress == 0x2000;
  }
  ASSERT_TRUE(reachedLoop);
  SetSource(0, 0x1000, 0x3000);
  bool reachedNew = false;
  for (int i = 0; i < 16 && !reachedNew; i++) {
    sample();
    reachedNew = SoundDsp.Voices[0].BrrAddress == 0x3000;
  }
  EXPECT_TRUE(reachedNew);
}

TEST_F(VoiceTest, EndWithoutLoopSilencesTheVoiceAtOnce) {
  SetSource(0, 0x1000, 0x1000);
  Block(0x1000, 0xC1, {0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77});
  SetVoice(0, 0x1000, 0, 0, 0x7F);
  W(0x4C, 0x01);
  for (int i = 0; i < 14; i++) {
    sample();
    EXPECT_EQ(SoundDsp.Voices[0].Envelope, 0) << i;
    EXPECT_EQ(R(0x08), 0) << i;
  }
  EXPECT_EQ(SoundDsp.Voices[0].EnvMode, ENV_RELEASE);
  EXPECT_EQ(R(0x7C) & 1, 1);
}

TEST_F(VoiceTest, SoftResetFlagSilencesAllVoicesWhileSet) {
  SetSource(0, 0x1000, 0x1000);
  Block(0x1000, 0xC3, {0x77, 0x77});
  SetVoice(0, 0x1000, 0, 0, 0x7F);
  SetVoice(3, 0x1000, 0, 0, 0x7F);
  W(0x4C, 0x09);
  sample(10);
  ASSERT_EQ(SoundDsp.Voices[0].Envelope, 0x7F0);
  W(0x6C, 0xA0);
  sample(3);
  EXPECT_EQ(SoundDsp.Voices[0].Envelope, 0);
  EXPECT_EQ(SoundDsp.Voices[3].Envelope, 0);
  W(0x4C, 0x09);  // key-on while the flag is set does not bring them back
  sample(10);
  EXPECT_EQ(SoundDsp.Voices[0].Envelope, 0);
  EXPECT_EQ(SoundDsp.Voices[3].Envelope, 0);
}

// Envelopes with rates that fire every sample, so the rate counter does not matter.
struct EnvCase {
  const char *name;
  uint8_t adsr1, adsr2, gain;
  int samples;     // after the key-on delay has passed
  int envelope;    // expected envelope
  int mode;
};

const EnvCase kEnvCases[] = {
    {"gain_direct", 0x00, 0x00, 0x7F, 1, 0x7F0, ENV_ATTACK},
    {"gain_direct_small", 0x00, 0x00, 0x01, 3, 0x010, ENV_ATTACK},
    // +32 per sample; the first step came with the last delay sample
    {"gain_linear_up", 0x00, 0x00, 0xDF, 9, 32 * 10, ENV_ATTACK},
    {"gain_linear_up_clamps_and_decays", 0x00, 0x00, 0xDF, 80, 0x7FF, ENV_DECAY},
    // +32 up to 0x600 (48 steps), then +8
    {"gain_bent_up", 0x00, 0x00, 0xFF, 49, 0x600 + 8 * 2, ENV_ATTACK},
    {"adsr_fast_attack", 0x8F, 0x00, 0x00, 0, 1024, ENV_ATTACK},
    {"adsr_fast_attack_clamps", 0x8F, 0xE0, 0x00, 1, 0x7FF, ENV_DECAY},
};

class Envelope : public DspFixture, public ::testing::WithParamInterface<EnvCase> {};

TEST_P(Envelope, Shape) {
  const EnvCase &c = GetParam();
  SetSource(0, 0x1000, 0x1000);
  Block(0x1000, 0xC3, {0x77});
  SetVoice(0, 0x1000, c.adsr1, c.adsr2, c.gain);
  KeyOnAndWait(0);
  sample(c.samples);
  EXPECT_EQ(SoundDsp.Voices[0].Envelope, c.envelope);
  EXPECT_EQ(SoundDsp.Voices[0].EnvMode, c.mode);
}

INSTANTIATE_TEST_SUITE_P(Modes, Envelope, ::testing::ValuesIn(kEnvCases),
                         [](const ::testing::TestParamInfo<EnvCase> &i) { return std::string(i.param.name); });

TEST_F(VoiceTest, SlowRatesStepAtTheirPublishedPeriods) {
  // rate: samples between envelope steps
  const int cases[][2] = {{1, 2048}, {2, 1536}, {3, 1280}, {9, 320}, {16, 64}, {24, 10}, {30, 2}};
  for (auto &c : cases) {
    SoundDsp.Power();
    W(0x6C, 0x20);
    W(0x5D, 0x02);
    SetSource(0, 0x1000, 0x1000);
    Block(0x1000, 0xC3, {0x77});
    SetVoice(0, 0x1000, 0, 0, uint8_t(0xC0 | c[0]));  // linear increase at that rate
    KeyOnAndWait(0);
    std::vector<int> steps;
    int last = SoundDsp.Voices[0].Envelope;
    for (int i = 0; i < 4 * c[1] + 8 && steps.size() < 4; i++) {
      sample();
      if (SoundDsp.Voices[0].Envelope != last) steps.push_back(i);
      last = SoundDsp.Voices[0].Envelope;
    }
    ASSERT_EQ(steps.size(), 4u) << "rate " << c[0];
    for (int k = 1; k < 4; k++) EXPECT_EQ(steps[k] - steps[k - 1], c[1]) << "rate " << c[0];
  }
}

TEST_F(VoiceTest, DecreasingGainModesAndRelease) {
  SetSource(0, 0x1000, 0x1000);
  Block(0x1000, 0xC3, {0x77});
  SetVoice(0, 0x1000, 0, 0, 0x7F);
  KeyOnAndWait(0);
  ASSERT_EQ(SoundDsp.Voices[0].Envelope, 0x7F0);
  W(0x07, 0x9F);  // linear down, every sample
  sample(3);
  EXPECT_EQ(SoundDsp.Voices[0].Envelope, 0x7F0 - 3 * 32);
  W(0x07, 0xBF);  // exponential down: E -= ((E - 1) >> 8) + 1
  int e = SoundDsp.Voices[0].Envelope;
  sample();
  e -= ((e - 1) >> 8) + 1;
  EXPECT_EQ(SoundDsp.Voices[0].Envelope, e);
  sample();
  e -= ((e - 1) >> 8) + 1;
  EXPECT_EQ(SoundDsp.Voices[0].Envelope, e);
  sample(2000);
  EXPECT_EQ(SoundDsp.Voices[0].Envelope, 0);  // and it stops at 0

  W(0x07, 0x7F);
  sample(2);
  W(0x5C, 0x01);  // key-off: release takes 8 per sample whatever the mode registers say
  sample(2);
  int before = SoundDsp.Voices[0].Envelope;
  sample();
  EXPECT_EQ(SoundDsp.Voices[0].EnvMode, ENV_RELEASE);
  EXPECT_EQ(SoundDsp.Voices[0].Envelope, before - 8);
}

TEST_F(VoiceTest, DirectGainInDecayStopsAtSustainOnlyBelowLevelOne) {
  SetSource(0, 0x1000, 0x1000);
  Block(0x1000, 0xC3, {0x77});
  SetVoice(0, 0x1000, 0, 0, 0xDF);
  KeyOnAndWait(0);
  sample(80);
  ASSERT_EQ(SoundDsp.Voices[0].EnvMode, ENV_DECAY);
  const DspVoice &v = SoundDsp.Voices[0];
  W(0x07, 0x10);  // envelope 0x100: its level 1 is not the gain's level 0
  sample();
  EXPECT_EQ(v.Envelope, 0x100);
  EXPECT_EQ(v.EnvMode, ENV_DECAY);
  W(0x07, 0x0F);
  sample();
  EXPECT_EQ(v.Envelope, 0xF0);
  EXPECT_EQ(v.EnvMode, ENV_SUSTAIN);
  W(0x07, 0xFF);  // bent line from the direct value, below 0x600: +32
  sample();
  EXPECT_EQ(v.Envelope, 0xF0 + 32);
}

TEST_F(VoiceTest, AdsrDecaysToTheSustainLevel) {
  SetSource(0, 0x1000, 0x1000);
  Block(0x1000, 0xC3, {0x77});
  // attack 15, decay 7 (rate 30), sustain level 5, sustain rate 0 (never)
  SetVoice(0, 0x1000, 0xFF, 0xA0, 0);
  KeyOnAndWait(0);
  int sustainAt = -1;
  for (int i = 0; i < 400 && sustainAt < 0; i++) {
    sample();
    if (SoundDsp.Voices[0].EnvMode == ENV_SUSTAIN) sustainAt = i;
  }
  ASSERT_GE(sustainAt, 0);
  EXPECT_EQ(SoundDsp.Voices[0].HiddenEnv >> 8, 5);
  int held = SoundDsp.Voices[0].Envelope;
  sample(200);
  EXPECT_EQ(SoundDsp.Voices[0].Envelope, held);  // rate 0 never fires
}

TEST(DspGauss, TablePropertiesOfTheConsoleTable) {
  EXPECT_EQ(DspGaussTable[0], 0);
  EXPECT_EQ(DspGaussTable[255], 370);
  EXPECT_EQ(DspGaussTable[256], 374);
  EXPECT_EQ(DspGaussTable[511], 1305);
  for (int i = 0; i < 16; i++) EXPECT_EQ(DspGaussTable[i], 0);
  for (int i = 0; i < 511; i++) EXPECT_LE(DspGaussTable[i], DspGaussTable[i + 1]) << i;
  // The four weights of every fraction add up to unity (2048) within one step.
  for (int k = 0; k < 256; k++) {
    int sum = DspGaussTable[255 - k] + DspGaussTable[511 - k] + DspGaussTable[256 + k] + DspGaussTable[k];
    EXPECT_NEAR(sum, 2048, 1) << k;
  }
}

// The cubic kernel's given entries: the outer lobe from 0 through -4, -8 back
// to 0, the inner one from four entries of 2048 down to 0; the weights of
// every fraction add up to unity.
TEST(DspCubic, KernelEntriesAndUnity) {
  const int16_t *K = DspCubicTable;
  EXPECT_EQ(K[0], 0);
  EXPECT_EQ(K[1], -4);
  EXPECT_EQ(K[2], -8);
  EXPECT_EQ(K[256], 0);
  for (int i = 257; i <= 260; i++) EXPECT_EQ(K[i], 2048) << i;
  EXPECT_EQ(K[261], 2047);
  EXPECT_EQ(K[513], 0);
  for (int k = 0; k <= 256; k++) EXPECT_NEAR(K[k] + K[k + 257] + K[513 - k] + K[256 - k], 2048, 2) << k;
}

// The sinc rows given tap by tap; row k is row 256 - k mirrored; every row
// sums to unity within the rounding of its taps.
TEST(DspSinc, GivenRowsSymmetryAndUnity) {
  const int16_t row0[8] = {39, -315, 666, 15642, 666, -315, 39, -38};
  const int16_t row128[8] = {0, 363, -2070, 9898, 9898, -2070, 363, 0};
  const int16_t row255[8] = {-38, 41, -328, 718, 15642, 613, -302, 38};
  for (int j = 0; j < 8; j++) {
    EXPECT_EQ(DspSincTable[0][j], row0[j]) << j;
    EXPECT_EQ(DspSincTable[128][j], row128[j]) << j;
    EXPECT_EQ(DspSincTable[255][j], row255[j]) << j;
  }
  for (int k = 0; k < 256; k++) {
    int sum = 0;
    for (int j = 0; j < 8; j++) {
      sum += DspSincTable[k][j];
      if (k > 0) {
        EXPECT_EQ(DspSincTable[k][j], DspSincTable[256 - k][7 - j]) << k << "," << j;
      }
    }
    EXPECT_NEAR(sum, 16384, 4) << k;
  }
}

// A voice whose buffer holds a chosen pattern at interpolation position 0.
struct HeldVoice : DspFixture {
  void Hold(int s0, int s1, int s2, int s3) {
    SetSource(0, 0x1000, 0x1000);
    Block(0x1000, 0xC3, {});
    SetVoice(0, 0x0000, 0, 0, 0x7F);
    KeyOnAndWait(0);
    DspVoice &v = SoundDsp.Voices[0];
    ASSERT_EQ(v.BufferPos, 0);
    ASSERT_EQ(v.InterpPos, 0);
    const int s[4] = {s0, s1, s2, s3};
    for (int i = 0; i < 12; i++) v.Buffer[i] = v.Buffer[i + 12] = int16_t(s[i < 4 ? i : 3]);
    sample(2);
  }
};

TEST_F(HeldVoice, GaussianSumOfThreeWrapsBeforeTheFourthIsAdded) {
  // 5919 + 20878 + 5983 = 32780 wraps to -32756; unwrapped it would clamp high.
  Hold(32766, 32766, 32766, 0);
  EXPECT_EQ(SoundDsp.OutputLatch, ((-32756 * 0x7F0) >> 11) & ~1);
  EXPECT_EQ(R(0x09), uint8_t(SoundDsp.OutputLatch >> 8));
  EXPECT_GE(R(0x09), 0x80);
}

TEST_F(HeldVoice, GaussianWeighsEachTapByItsOwnKernelEntryAtEveryPosition) {
  // Unequal samples, so that a weight on the wrong tap shows; the second set wraps.
  const int sets[2][4] = {{12000, -20000, 30000, -7000}, {32766, 32000, 32766, -32768}};
  for (const auto &s : sets) {
    Hold(s[0], s[1], s[2], s[3]);
    DspVoice &v = SoundDsp.Voices[0];
    for (int k = 0; k < 256; k++) {
      v.InterpPos = uint16_t(k << 4);
      sample();
      const int16_t *g = DspGaussTable;
      int out = ((g[255 - k] * s[0]) >> 11) + ((g[511 - k] * s[1]) >> 11) + ((g[256 + k] * s[2]) >> 11);
      out = int16_t(uint16_t(out)) + ((g[k] * s[3]) >> 11);
      out = (out < -32768 ? -32768 : out > 32767 ? 32767 : out) & ~1;
      ASSERT_EQ(SoundDsp.OutputLatch, ((out * 0x7F0) >> 11) & ~1) << "position " << k << ", set " << s[0];
    }
  }
}

TEST_F(HeldVoice, EveryInterpolationPassesAConstantAtUnityGain) {
  for (int method : {0, 1, 2, 3, 4, 99}) {
    EmulatorSettings.SoundInterpolationMethod = method;
    SoundDsp.Power();
    W(0x6C, 0x20);
    W(0x5D, 0x02);
    Hold(16384, 16384, 16384, 16384);
    int expect = (16384 * 0x7F0) >> 11;
    EXPECT_NEAR(SoundDsp.OutputLatch, expect, 20) << "method " << method;
  }
  EmulatorSettings.SoundInterpolationMethod = 2;
}

TEST_F(HeldVoice, LinearInterpolationWeighsByTheTwelveBitFraction) {
  EmulatorSettings.SoundInterpolationMethod = 1;
  SetSource(0, 0x1000, 0x1000);
  Block(0x1000, 0xC3, {});
  SetVoice(0, 0x0000, 0, 0, 0x7F);
  KeyOnAndWait(0);
  DspVoice &v = SoundDsp.Voices[0];
  for (int i = 0; i < 24; i++) v.Buffer[i] = int16_t(i % 12 == 0 ? 0 : 16384);
  v.InterpPos = 0x0C00;  // three quarters of the way from s0 to s1; pitch 0 keeps it there
  sample(2);
  EmulatorSettings.SoundInterpolationMethod = 2;
  EXPECT_EQ(SoundDsp.OutputLatch, ((12288 * 0x7F0) >> 11) & ~1);
}

TEST_F(VoiceTest, PitchModulationScalesByThePreviousVoiceOutput) {
  EmulatorSettings.SoundInterpolationMethod = 0;
  SetSource(0, 0x1000, 0x1000);
  Block(0x1000, 0xC3, {0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44});  // constant 16384
  SetVoice(0, 0x1000, 0, 0, 0x7F);
  SetVoice(1, 0x1000, 0, 0, 0x7F);
  W(0x2D, 0x03);  // bit 0 is ignored: voice 0 has no voice before it
  W(0x4C, 0x03);
  sample(12);
  uint16_t p0 = SoundDsp.Voices[0].InterpPos, p1 = SoundDsp.Voices[1].InterpPos;
  sample();
  EmulatorSettings.SoundInterpolationMethod = 2;
  // Voice 0 outputs 16384 x 0x7F0 >> 11 = 16256: pitch $1000 + ((16256 >> 5) x $1000 >> 10).
  EXPECT_EQ(uint16_t(SoundDsp.Voices[0].InterpPos - (p0 & 0x3FFF)), 0x1000);
  EXPECT_EQ(uint16_t(SoundDsp.Voices[1].InterpPos - (p1 & 0x3FFF)), 0x1000 + ((508 * 0x1000) >> 10));
}

TEST_F(VoiceTest, NoiseReplacesTheSampleAndRunsAFifteenBitSequence) {
  SetSource(0, 0x1000, 0x1000);
  Block(0x1000, 0xC3, {0x77});
  SetVoice(0, 0x1000, 0, 0, 0x7F);
  W(0x3D, 0x01);
  KeyOnAndWait(0);
  W(0x6C, 0x20 | 0x1F);  // noise clocked every sample
  for (int i = 0; i < 5; i++) {
    sample();
    int n = int16_t(uint16_t(SoundDsp.Noise * 2));
    EXPECT_EQ(SoundDsp.OutputLatch, ((n * 0x7F0) >> 11) & ~1);
  }
  // Maximal-length 15-bit shift register: back to the start after 32767 steps, not before.
  const uint16_t start = SoundDsp.Noise;
  int period = 0;
  do {
    sample();
    period++;
  } while (SoundDsp.Noise != start && period < 40000);
  EXPECT_EQ(period, 32767);
}

TEST_F(VoiceTest, VoiceMaskSilencesTheBusesButTheVoiceRuns) {
  SetSource(0, 0x1000, 0x1000);
  Block(0x1000, 0xC3, {0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77});
  SetVoice(0, 0x1000, 0, 0, 0x7F);
  KeyOnAndWait(0);
  sample(4);
  Drain();
  sample(4);
  std::vector<int16_t> heard = Drain();
  bool loud = false;
  for (int16_t s : heard) loud |= s != 0;
  EXPECT_TRUE(loud);

  SoundDsp.VoiceMask = 0xFFFE & 0xFEFF;
  W(0x4D, 0x01);  // echo bus too
  sample();
  Drain();  // this frame's left sum was taken at the end of the previous sample
  sample(4);
  for (int16_t s : Drain()) EXPECT_EQ(s, 0);
  EXPECT_EQ(SoundDsp.EchoSum[0], 0);
  EXPECT_EQ(R(0x08), 0x7F);
  EXPECT_NE(R(0x09), 0);
}

TEST_F(VoiceTest, ASquareWaveComesOutOfTheMixerAtItsPitch) {
  // 8 high and 8 low samples per block at pitch $1000: 2000 Hz at 32 kHz.
  // (Half scale: a full-scale negative run would wrap in the Gaussian sum.)
  SetSource(0, 0x1000, 0x1000);
  Block(0x1000, 0xC3, {0x44, 0x44, 0x44, 0x44, 0xCC, 0xCC, 0xCC, 0xCC});
  SetVoice(0, 0x1000, 0, 0, 0x7F);
  SEmulatorSettings saved = EmulatorSettings;
  EmulatorSettings.SoundRate = 48000;
  EmulatorSettings.SoundInputRate = 32000;
  EmulatorSettings.SoundMute = 0;
  QvlSetupSound(1000);
  KeyOnAndWait(0);
  sample(16000);
  std::vector<int16_t> out(2 * 20000);
  EXPECT_EQ(QvlMixSoundOutput(out.data(), int32_t(out.size())), 1);
  int rising = 0;
  for (size_t f = 101; f < 20000; f++) rising += out[2 * (f - 1)] < 0 && out[2 * f] >= 0;
  // 24 output frames per cycle at 48 kHz.
  EXPECT_NEAR(rising, (20000 - 101) / 24, 2);
  SoundDsp.Output = &ring;
  EmulatorSettings = saved;
}

TEST_F(VoiceTest, MuteFlagZeroesTheOutputOnly) {
  SetSource(0, 0x1000, 0x1000);
  Block(0x1000, 0xC3, {0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77});
  SetVoice(0, 0x1000, 0, 0, 0x7F);
  W(0x6C, 0x60);
  KeyOnAndWait(0);
  sample(8);
  std::vector<int16_t> out = Drain();
  EXPECT_EQ(out.size(), size_t(2 * (8 + 7)));
  for (int16_t s : out) EXPECT_EQ(s, 0);
  EXPECT_EQ(SoundDsp.Voices[0].Envelope, 0x7F0);
  EXPECT_NE(R(0x09), 0);
}

}  // namespace
