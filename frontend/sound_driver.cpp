// The sound driver: plays the sound unit's output through SDL2 audio. The
// callback drains the resampler on SDL's audio thread under the audio lock.
#include <SDL.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "apu/apu.h"
#include "apu/resampler.h"
#include "qvl_frontend.h"
#include "settings.h"

uint8_t NoSoundFlag;
static uint8_t SoundThreadFlag;  // changes only while the device is closed
static bool DeviceOpen;
static SDL_AudioSpec *DesiredSpec;
static pthread_mutex_t SoundMutex;
static pthread_t SoundThread;
static int16_t *Scratch;
static int ScratchValues;
static uint8_t VoiceMask = 0xFF;
static uint16_t OpenFormat;
static uint8_t OpenChannels;
// Main-ring values the driver keeps buffered: the callback starts playing
// (and starts again after running dry) only once they are there, and the
// frame pacer holds the ring near it (QvlSoundBufferLevel).
static int32_t TargetValues;
static bool Priming = true;  // audio thread only, while the device is open
// The shortest buffer time that holds that level and a frame's sound on top
// of it.
static const int32_t kMinBufferMs = 100;

SSoundDeviceRequest QvlSoundDeviceRequest() {
  const SEmulatorSettings &s = EmulatorSettings;
  SSoundDeviceRequest r;
  r.Freq = s.SoundRate < 8192 ? 8192 : s.SoundRate > 192000 ? 192000 : s.SoundRate;
  // The mixer writes host-order samples.
  r.Format = s.Sound16Bit ? AUDIO_S16SYS : AUDIO_U8;
  r.Channels = s.SoundStereo ? 2 : 1;
  int64_t ms = SoundBufferSize < 1 ? 1 : SoundBufferSize > 10000 ? 10000 : SoundBufferSize;
  int64_t samples = int64_t(r.Freq) * ms / (r.Channels == 2 ? 8000 : 4000);
  r.Samples = uint16_t(samples < 64 ? 64 : samples > 32768 ? 32768 : samples);
  return r;
}

// One device buffer: the mixer gives stereo frames; a mono device gets their
// average, an 8-bit device the high byte with the sign bit inverted.
int QvlFillSoundBuffer(uint8_t *stream, int len) {
  const bool eight = OpenFormat == AUDIO_U8;
  const int bytesPerSample = eight ? 1 : 2;
  const int samples = len / bytesPerSample;
  const int frames = OpenChannels == 2 ? samples / 2 : samples;
  const int values = frames * 2;
  if (OpenChannels == 2 && !eight) return QvlMixSoundOutput(reinterpret_cast<int16_t *>(stream), values);
  if (values > ScratchValues) {
    memset(stream, eight ? 128 : 0, size_t(len));
    return 0;
  }
  const int served = QvlMixSoundOutput(Scratch, values);
  if (OpenChannels == 2) {
    for (int i = 0; i < samples; i++) stream[i] = uint8_t((Scratch[i] >> 8) + 128);
    return served;
  }
  int16_t *out16 = reinterpret_cast<int16_t *>(stream);
  for (int i = 0; i < frames; i++) {
    int v = (int(Scratch[2 * i]) + int(Scratch[2 * i + 1])) / 2;
    if (eight)
      stream[i] = uint8_t((v >> 8) + 128);
    else
      out16[i] = int16_t(v);
  }
  return served;
}

static void AudioCallback(void *userdata, Uint8 *stream, int len) {
  (void)userdata;
  SDL_LockAudio();
  const bool threaded = SoundThreadFlag;  // read once: lock and unlock pair up
  if (threaded) pthread_mutex_lock(&SoundMutex);
  // Playing from a ring that holds only about one buffer would run dry at
  // every late frame: silence until the level is reached again.
  // Muted, the mixer discards what comes: the level is built again after.
  const bool muted = __atomic_load_n(&EmulatorSettings.SoundMute, __ATOMIC_RELAXED);
  if (Priming && !muted && QvlResamplerAvailable(MainResampler) < TargetValues) {
    memset(stream, OpenFormat == AUDIO_U8 ? 128 : 0, size_t(len));
  } else {
    Priming = QvlFillSoundBuffer(stream, len) == 0 || muted;
  }
  if (threaded) pthread_mutex_unlock(&SoundMutex);
  SDL_UnlockAudio();
}

static void SamplesAvailable(void *argument) {
  (void)argument;
  const bool threaded = SoundThreadFlag;
  if (threaded) pthread_mutex_lock(&SoundMutex);
  QvlSoundBufferReady();
  if (threaded) pthread_mutex_unlock(&SoundMutex);
}

static void *SoundThreadMain(void *argument) {
  (void)argument;
  QvlSetSoundReadyCallback(SamplesAvailable, nullptr);
  return nullptr;
}

int QvlOpenSoundDevice() {
  if (NoSoundFlag) return 1;
  if (DeviceOpen) return 1;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    fprintf(stderr, "Could not start the sound system: %s\n", SDL_GetError());
    return 0;
  }
  SDL_PauseAudio(1);
  SSoundDeviceRequest r = QvlSoundDeviceRequest();
  // SDL's disk and dummy drivers wait whole milliseconds between buffers, so
  // a buffer of 12.5 ms would be played as if it lasted 12: a buffer of whole
  // milliseconds keeps them at the rate.
  const char *driver = SDL_GetCurrentAudioDriver();
  const int32_t perMs = r.Freq / 1000;
  if (driver && (!strcmp(driver, "disk") || !strcmp(driver, "dummy")) && r.Freq % 1000 == 0 && r.Samples > perMs)
    r.Samples = uint16_t(r.Samples - r.Samples % perMs);
  if (!DesiredSpec) DesiredSpec = static_cast<SDL_AudioSpec *>(calloc(1, sizeof(SDL_AudioSpec)));
  if (!DesiredSpec) return 0;
  memset(DesiredSpec, 0, sizeof *DesiredSpec);
  DesiredSpec->freq = r.Freq;
  DesiredSpec->format = r.Format;
  DesiredSpec->channels = r.Channels;
  DesiredSpec->samples = r.Samples;
  DesiredSpec->callback = AudioCallback;
  OpenFormat = r.Format;
  OpenChannels = r.Channels;
  // The scratch buffer covers the largest buffer the device may ask for.
  ScratchValues = int(r.Samples) * 4;
  free(Scratch);
  Scratch = static_cast<int16_t *>(calloc(size_t(ScratchValues), sizeof(int16_t)));
  if (!Scratch) ScratchValues = 0;
  SoundThreadFlag = UseSoundThread;
  if (SoundThreadFlag && pthread_mutex_init(&SoundMutex, nullptr) != 0) {
    fprintf(stderr, "Could not create the sound mutex; the sound thread is off.\n");
    SoundThreadFlag = 0;
  }
  if (SDL_OpenAudio(DesiredSpec, nullptr) < 0) {
    fprintf(stderr, "Could not open the sound device: %s\n", SDL_GetError());
    free(DesiredSpec);
    DesiredSpec = nullptr;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return 0;
  }
  DeviceOpen = true;
  // One device buffer and two frames of the emulation in the ring's input
  // frames, and 32 ms for a late frame; at most half the ring, so that a
  // frame's sound still fits on top.
  {
    const double step = MainResampler.Step > 0 ? MainResampler.Step : 1.0;
    const double inputRate = EmulatorSettings.SoundInputRate > 0 ? EmulatorSettings.SoundInputRate : 31950;
    const double frames = r.Samples * step + 2 * inputRate / 50.0 + inputRate * 0.032;
    int64_t target = 2 * int64_t(frames);
    if (target > MainResampler.Size / 2) target = MainResampler.Size / 2;
    TargetValues = int32_t(target & ~int64_t(1));
  }
  Priming = true;
  // The core empties the rings under the lock the callback runs in.
  QvlSetSoundLockHooks(SDL_LockAudio, SDL_UnlockAudio);
  SDL_PauseAudio(0);
  if (!SoundThreadFlag) {
    QvlSetSoundReadyCallback(SamplesAvailable, nullptr);
  } else if (pthread_create(&SoundThread, nullptr, SoundThreadMain, nullptr) != 0) {
    fprintf(stderr, "Could not start the sound thread; installing the callback directly.\n");
    QvlSetSoundReadyCallback(SamplesAvailable, nullptr);
  } else {
    pthread_detach(SoundThread);
  }
  return 1;
}

void QvlCloseSoundDevice() {
  if (NoSoundFlag || !DeviceOpen) return;
  SDL_PauseAudio(1);
  QvlSetSoundLockHooks(nullptr, nullptr);
  // Closing waits for a running callback; only then may the flag change.
  SDL_CloseAudio();
  SoundThreadFlag = 0;
  DeviceOpen = false;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int32_t QvlFitSoundBufferTime(int32_t ms) {
  if (NoSoundFlag || ms >= kMinBufferMs) return ms;
  fprintf(stderr, "A sound buffer of %d ms is too small for the device: using %d ms.\n", int(ms), int(kMinBufferMs));
  return kMinBufferMs;
}

double QvlSoundBufferLevel() {
  if (NoSoundFlag || !DeviceOpen || TargetValues <= 0 || __atomic_load_n(&EmulatorSettings.SoundMute, __ATOMIC_RELAXED))
    return -1.0;
  return double(QvlResamplerAvailable(MainResampler)) / double(TargetValues);
}

void QvlToggleSoundChannel(int32_t channel) {
  if (channel == 8)
    VoiceMask = 0xFF;
  else if (channel >= 0 && channel < 8)
    VoiceMask ^= uint8_t(1u << channel);
  QvlSetSoundVoiceMask(VoiceMask);
}
