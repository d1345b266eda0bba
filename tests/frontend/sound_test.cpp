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
