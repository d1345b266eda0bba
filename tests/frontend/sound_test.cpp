// The sound driver: device parameters, the sample conversions of the
// callback, the channel mask and the no-sound flag.
#include <SDL.h>

#include "apu/apu.h"
#include "apu/dsp.h"
#include "apu/resampler.h"
#include "fe_fixture.h"

TEST(SoundDriver, DeviceRequest) {
  ResetFrontEnd();
  struct Case {
    int32_t rate;
    int32_t ms;
    bool stereo;
    int32_t freq;
    uint16_t samples;
  };
  for (const Case &c : {Case{44100, 100, true, 44100, 551}, Case{48000, 100, true, 48000, 600},
                        Case{48000, 100, false, 48000, 1200}, Case{0, 100, true, 8192, 102},
                        Case{192000, 10000, false, 192000, 32768}, Case{48000, -7, true, 48000, 64}}) {
    EmulatorSettings.SoundRate = c.rate;
    SoundBufferSize = c.ms;
    EmulatorSettings.SoundStereo = c.stereo;
    SSoundDeviceRequest r = QvlSoundDeviceRequest();
    EXPECT_EQ(r.Freq, c.freq);
    EXPECT_EQ(r.Samples, c.samples) << c.rate << " " << c.ms;
    EXPECT_EQ(r.Channels, c.stereo ? 2 : 1);
    EXPECT_EQ(r.Format, AUDIO_S16SYS);
  }
  EmulatorSettings.Sound16Bit = 0;
  EXPECT_EQ(QvlSoundDeviceRequest().Format, AUDIO_U8);
}

// Opens the dummy device in the given layout with a ring holding one
// constant frame repeated.
static void OpenWith(bool sixteen, bool stereo, int16_t left, int16_t right) {
  ResetFrontEnd();
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  EmulatorSettings.Sound16Bit = sixteen;
  EmulatorSettings.SoundStereo = stereo;
  QvlCloseSoundDevice();
  ASSERT_EQ(QvlSetupSound(100), 1);
  SDL_PauseAudio(1);
  SDL_LockAudio();
  QvlEmptyResampler(MainResampler);
  MainResampler.Step = 1.0f;
  for (int i = 0; i < 2000; i++) QvlPushSoundFrame(&MainResampler, left, right);
  QvlMuteSound(false);
  SDL_UnlockAudio();
}

TEST(SoundDriver, CallbackConversions) {
  uint8_t buf[512];
  OpenWith(true, false, 1000, 3000);  // mono gets the average
  QvlFillSoundBuffer(buf, 64);
  int16_t v;
  memcpy(&v, buf + 20, 2);
  EXPECT_EQ(v, 2000);
  OpenWith(false, true, 0, 0);  // 8-bit silence is 128
  QvlFillSoundBuffer(buf, 256);
  EXPECT_EQ(buf[0], 128);
  EXPECT_EQ(buf[255], 128);
  OpenWith(false, true, -32768, 32767);
  QvlFillSoundBuffer(buf, 256);
  EXPECT_EQ(buf[100], 0x00);
  EXPECT_EQ(buf[101], 0xFF);
  QvlCloseSoundDevice();
}

TEST(SoundDriver, ChannelMaskAndNoSound) {
  QvlToggleSoundChannel(3);
  EXPECT_EQ(SoundDsp.VoiceMask & 0xFF, 0xF7);
  QvlToggleSoundChannel(3);
  EXPECT_EQ(SoundDsp.VoiceMask & 0xFF, 0xFF);
  QvlToggleSoundChannel(0);
  QvlToggleSoundChannel(8);
  EXPECT_EQ(SoundDsp.VoiceMask & 0xFF, 0xFF);
  NoSoundFlag = 1;
  EXPECT_EQ(QvlOpenSoundDevice(), 1);
  QvlCloseSoundDevice();
  NoSoundFlag = 0;
}

TEST(SoundDriver, ShortBufferTimesAreRaised) {
  ResetFrontEnd();
  NoSoundFlag = 0;
  testing::internal::CaptureStderr();
  EXPECT_EQ(QvlFitSoundBufferTime(5), 100);
  EXPECT_EQ(QvlFitSoundBufferTime(100), 100);
  EXPECT_EQ(QvlFitSoundBufferTime(210), 210);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "A sound buffer of 5 ms is too small for the device: using 100 ms.\n");
  NoSoundFlag = 1;  // no device: nothing to raise, nothing said
  testing::internal::CaptureStderr();
  EXPECT_EQ(QvlFitSoundBufferTime(5), 5);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  NoSoundFlag = 0;
}

namespace {
uint64_t PaceNow;
uint64_t FakeNow() { return PaceNow; }
void FakeSleep(uint64_t ns) { PaceNow += ns; }
}  // namespace

// The frame time follows the ring's level: on the level the console's rate,
// off it up to 5 % faster or slower (a level that stays off, as it does with
// the device held paused here, takes the whole 5 %), and far above it the
// emulation waits for the device.
TEST(SoundDriver, FramePacingFollowsTheRingLevel) {
  ResetFrontEnd();
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  NoSoundFlag = 0;
  QvlCloseSoundDevice();
  SoundBufferSize = 200;
  ASSERT_EQ(QvlSetupSound(SoundBufferSize), 1);
  SDL_PauseAudio(1);
  const SPaceClock saved = PaceClock;
  PaceClock = {FakeNow, FakeSleep};
  PaceNow = 1000000000ull;
  struct Case {
    double level, lo, hi;  // frames a second
  } cases[] = {{1.0, 60.0, 60.2}, {0.6, 63.1, 63.4}, {1.3, 57.1, 57.4}, {2.2, 30.0, 40.0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.level);
    QvlMuteSound(true);
    QvlPaceFrame();  // a muted device starts the follower afresh
    SDL_LockAudio();
    QvlEmptyResampler(MainResampler);
    SDL_UnlockAudio();
    QvlMuteSound(false);
    ASSERT_GT(QvlSoundBufferLevel(), -0.5);
    while (QvlSoundBufferLevel() < c.level) QvlPushSoundFrame(&MainResampler, 0, 0);
    for (int i = 0; i < 200; i++) QvlPaceFrame();
    const uint64_t start = FrontEndState.NextFrameTime;
    for (int i = 0; i < 600; i++) QvlPaceFrame();
    const double fps = 600.0 / (double(FrontEndState.NextFrameTime - start) / 1e9);
    EXPECT_GT(fps, c.lo);
    EXPECT_LT(fps, c.hi);
  }
  QvlMuteSound(true);
  EXPECT_LT(QvlSoundBufferLevel(), 0);
  PaceClock = saved;
  QvlCloseSoundDevice();
  EXPECT_LT(QvlSoundBufferLevel(), 0);
}
