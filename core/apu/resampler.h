// The output rings of the sound unit: the DSP (and the MSU-1 stream) push
// stereo frames on the main task; the host audio callback drains them through
// a cubic Hermite resampler at the host's rate.
#pragma once
#include <cstdint>

// One producer (main task), one consumer (audio thread). Each side publishes
// its own position with release ordering and reads the other's with acquire.
struct SoundResampler {
  int32_t WritePos;  // in 16-bit values
  int32_t Size;      // capacity in 16-bit values, even
  int32_t ReadPos;
  int16_t *Buffer;   // left and right interleaved
  float Step;        // input frames per output frame; 1.0 = plain copy
  float Fraction;    // next output's place between the middle history frames
  int32_t History[8];  // four newest consumed frames: left oldest first, then right
};

extern SoundResampler MainResampler;
extern SoundResampler MSU1Resampler;

inline int32_t QvlResamplerAvailable(const SoundResampler &r) {
  int32_t a = __atomic_load_n(&r.WritePos, __ATOMIC_ACQUIRE) - __atomic_load_n(&r.ReadPos, __ATOMIC_ACQUIRE);
  return a < 0 ? a + r.Size : a;
}

// Stores one frame when it fits, else drops it; the ring never fills completely.
inline void QvlPushSoundFrame(SoundResampler *r, int16_t left, int16_t right) {
  int32_t w = r->WritePos;
  int32_t avail = w - __atomic_load_n(&r->ReadPos, __ATOMIC_ACQUIRE);
  if (avail < 0) avail += r->Size;
  if (r->Size - 2 - avail < 2) return;
  r->Buffer[w] = left;
  r->Buffer[w + 1] = right;
  w += 2;
  if (w >= r->Size) w = 0;
  __atomic_store_n(&r->WritePos, w, __ATOMIC_RELEASE);
}

// Sizes both rings for the buffer time, computes the steps and opens the host
// device; returns the device-open result (also stored in the coupling).
int QvlSetupSound(int32_t bufferMs);
// Fills count 16-bit values (host order). 1 = served or muted, 0 = silence
// because too little was buffered (nothing consumed).
int QvlMixSoundOutput(int16_t *buffer, int32_t count);
// The same mix for a consumer on the main task (the headless runner, the
// stream logger): as many values, up to count, as the main ring can give now,
// the MSU-1 stream added, under the sound driver's lock; returns the count
// written (even). No mute, no silence when the ring runs short.
int32_t QvlMixAvailableSound(int16_t *buffer, int32_t count);
// Empties both rings under the sound driver's lock.
int QvlClearSoundBuffers();
// The sound driver's audio lock: the main task takes it where it changes the
// consumer's side of the rings too (emptying them). Null hooks, the state
// before a driver opens its device or after it closes it, make it a no-op.
void QvlSetSoundLockHooks(void (*lock)(), void (*unlock)());
int QvlSoundBufferReady();
// Recomputes both steps from the rates and the coupling's speed-up factor.
void QvlComputeSoundSteps();
// Releases the MSU-1 mixing buffer's content (shutdown).
void QvlClearMSU1MixBuffer();

// Helpers shared with the tools: (re)allocate and empty one ring; resample
// into out as much as the ring can give up to count values, returns the count
// written (even). Nothing is written past count.
void QvlAllocateResampler(SoundResampler &r, int32_t size);
void QvlEmptyResampler(SoundResampler &r);
int32_t QvlResampleAvailable(SoundResampler &r, int16_t *out, int32_t count);

// Host side (front end's sound driver); null when the program has none, and
// then the device counts as open, as with the no-sound flag.
int QvlOpenSoundDevice() __attribute__((weak));
// The MSU-1 unit empties its ring by asking: the audio callback, the ring's
// consumer, empties it at its next call, and the unit pushes nothing until then.
void QvlRequestMSU1RingClear();
bool QvlMSU1RingClearPending();

// The MSU-1 unit's side of its audio stream. Weak: a program without the
// MSU-1 unit (the sound-CPU test runner) links the sound unit alone, and
// these are then null.
void MSU1SetResampler(SoundResampler *ring) __attribute__((weak));
void MSU1GenerateAudio(int count) __attribute__((weak));
void MSU1CloseStreams() __attribute__((weak));
