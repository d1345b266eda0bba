// The AHI audio device as a software mixer: channels that play loaded sounds
// at their own frequency, volume and panning, a player hook called at a fixed
// rate from the mixing, output through SDL's audio callback or rendered
// offline into a buffer.
#pragma once
#include <cstdint>

struct QvlAhiAudio;
using QvlAhiHook = void (*)(QvlAhiAudio *audio, void *user);

enum QvlAhiSampleType : int { AHIST_M8S = 0, AHIST_M16S = 1, AHIST_S8S = 2, AHIST_S16S = 3 };
constexpr uint16_t AHI_NOSOUND = 0xFFFF;

struct QvlAhiAudioParams {
  uint32_t MixFreq = 44100;
  int Channels = 1;
  int Sounds = 1;
  QvlAhiHook PlayerFunc = nullptr;  // called every MixFreq / PlayerFreq output frames
  uint32_t PlayerFreq = 50;         // Hz
  void *UserData = nullptr;
};

QvlAhiAudio *QvlAhiAllocAudio(const QvlAhiAudioParams &params);
void QvlAhiFreeAudio(QvlAhiAudio *audio);
void *QvlAhiUserData(QvlAhiAudio *audio);
uint32_t QvlAhiMixFreq(const QvlAhiAudio *audio);

// The data is not copied: it must stay until the sound is unloaded. Length
// in sample frames. A dynamic sound is one the caller keeps writing.
bool QvlAhiLoadSound(QvlAhiAudio *audio, uint16_t sound, int type, const void *data, uint32_t frames);
void QvlAhiUnloadSound(QvlAhiAudio *audio, uint16_t sound);

// Starts a sound (or AHI_NOSOUND, silence) on a channel: at once, or queued
// to follow when the playing one ends. A sound that ends with nothing queued
// plays again from its offset. Length 0 plays to the end of the sound.
void QvlAhiSetSound(QvlAhiAudio *audio, int channel, uint16_t sound, uint32_t offset, uint32_t length, bool now);
void QvlAhiSetFreq(QvlAhiAudio *audio, int channel, uint32_t freq);
// Volume and panning in 16.16 fixed point; panning 0 left, 0x10000 right.
void QvlAhiSetVol(QvlAhiAudio *audio, int channel, int32_t volume, int32_t pan);
// What a channel plays now (for tests and meters).
struct QvlAhiChannelInfo {
  uint16_t Sound;
  uint32_t Freq;
  int32_t Volume, Pan;
};
QvlAhiChannelInfo QvlAhiChannelState(QvlAhiAudio *audio, int channel);
// Offset in frames of the channel's play position in its sound.
uint32_t QvlAhiChannelOffset(QvlAhiAudio *audio, int channel);

// Plays through an SDL audio device; false when none opens. The hook then
// runs on SDL's audio thread; QvlAhiLock keeps it out while the caller changes
// what it reads.
bool QvlAhiStartDevice(QvlAhiAudio *audio);
void QvlAhiStopDevice(QvlAhiAudio *audio);
void QvlAhiLock(QvlAhiAudio *audio);
void QvlAhiUnlock(QvlAhiAudio *audio);

// Mixes frames of interleaved 16-bit stereo, running the hook on the way.
void QvlAhiRender(QvlAhiAudio *audio, int16_t *out, uint32_t frames);
