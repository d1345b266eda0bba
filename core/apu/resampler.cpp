// Output rings and the mixer of the host audio callback.
#include "apu/resampler.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "apu/apu.h"
#include "apu/dsp.h"
#include "chips/msu1.h"
#include "settings.h"

SoundResampler MainResampler = {0, 0, 0, nullptr, 1.0f, 0.0f, {0}};
SoundResampler MSU1Resampler = {0, 0, 0, nullptr, 1.0f, 0.0f, {0}};

static std::vector<int16_t> MSU1MixBuffer;

namespace {

// Longest buffer time honoured; anything longer would only waste memory.
constexpr int64_t kMaxBufferMs = 10000;
constexpr int32_t kDefaultRate = 48000;

inline uint8_t LoadSettingByte(const uint8_t &b) { return __atomic_load_n(&b, __ATOMIC_RELAXED); }
inline bool LoadSettingFlag(const bool &b) { return __atomic_load_n(&b, __ATOMIC_RELAXED); }

inline int16_t Clamp16(int32_t v) { return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

inline int16_t Hermite(const int32_t *p, float t) {
  float t2 = t * t, t3 = t2 * t;
  float h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t, h01 = -2 * t3 + 3 * t2, h11 = t3 - t2;
  float v = h00 * float(p[1]) + h10 * float(p[2] - p[0]) * 0.5f + h01 * float(p[2]) +
            h11 * float(p[3] - p[1]) * 0.5f;
  if (v >= 32767.0f) return 32767;
  if (v <= -32768.0f) return -32768;
  return int16_t(v);  // truncation toward zero
}

// Plain copy of count values (the caller checked they are there).
void CopyOut(SoundResampler &r, int16_t *out, int32_t count) {
  int32_t rd = r.ReadPos;
  int32_t first = r.Size - rd;
  if (first > count) first = count;
  memcpy(out, r.Buffer + rd, size_t(first) * sizeof(int16_t));
  if (count > first) memcpy(out + first, r.Buffer, size_t(count - first) * sizeof(int16_t));
  rd += count;
  if (rd >= r.Size) rd -= r.Size;
  __atomic_store_n(&r.ReadPos, rd, __ATOMIC_RELEASE);
}

// The Hermite loop: writes up to count values, stops early when the ring runs
// dry; returns the values written.
int32_t Interpolate(SoundResampler &r, int16_t *out, int32_t count) {
  int32_t rd = r.ReadPos;
  int32_t avail = __atomic_load_n(&r.WritePos, __ATOMIC_ACQUIRE) - rd;
  if (avail < 0) avail += r.Size;
  float frac = r.Fraction;
  const float step = r.Step;
  int32_t n = 0;
  while (avail >= 2 && n < count) {
    while (frac <= 1.0f && n < count) {
      out[n++] = Hermite(r.History, frac);
      out[n++] = Hermite(r.History + 4, frac);
      frac += step;
    }
    if (frac > 1.0f) {
      int16_t l = r.Buffer[rd], rt = r.Buffer[rd + 1];
      rd += 2;
      if (rd >= r.Size) rd -= r.Size;
      avail -= 2;
      memmove(r.History, r.History + 1, 3 * sizeof(int32_t));
      memmove(r.History + 4, r.History + 5, 3 * sizeof(int32_t));
      r.History[3] = l;
      r.History[7] = rt;
      frac -= 1.0f;
    }
  }
  r.Fraction = frac;
  __atomic_store_n(&r.ReadPos, rd, __ATOMIC_RELEASE);
  return n;
}

// Output values that the main ring can serve with its current content.
int32_t Capacity(const SoundResampler &r) {
  int32_t avail = QvlResamplerAvailable(r);
  if (r.Step == 1.0f) return avail;
  float frames = (float(avail / 2) - r.Fraction) / r.Step;
  if (frames <= 0.0f) return 0;
  if (frames > 1.0e9f) frames = 1.0e9f;
  return 2 * int32_t(frames);
}

// The consumer's discard: only the read side moves.
void Discard(SoundResampler &r) {
  if (!r.Buffer) return;
  r.Fraction = 0.0f;
  memset(r.History, 0, sizeof r.History);
  __atomic_store_n(&r.ReadPos, __atomic_load_n(&r.WritePos, __ATOMIC_ACQUIRE), __ATOMIC_RELEASE);
}

}  // namespace

void QvlEmptyResampler(SoundResampler &r) {
  r.WritePos = 0;
  r.ReadPos = 0;
  if (r.Buffer) memset(r.Buffer, 0, size_t(r.Size) * sizeof(int16_t));
  r.Fraction = 0.0f;
  memset(r.History, 0, sizeof r.History);
}

void QvlAllocateResampler(SoundResampler &r, int32_t size) {
  if (size < 4) size = 4;
  size &= ~1;
  free(r.Buffer);
  r.Buffer = static_cast<int16_t *>(calloc(size_t(size), sizeof(int16_t)));
  r.Size = r.Buffer ? size : 0;
  QvlEmptyResampler(r);
}

int32_t QvlResampleAvailable(SoundResampler &r, int16_t *out, int32_t count) {
  count &= ~1;
  if (count <= 0 || !r.Buffer) return 0;
  if (r.Step == 1.0f) {
    int32_t avail = QvlResamplerAvailable(r);
    if (count > avail) count = avail;
    if (count > 0) CopyOut(r, out, count);
    return count;
  }
  return Interpolate(r, out, count);
}

void QvlComputeSoundSteps() {
  if (EmulatorSettings.SoundInputRate == 0) EmulatorSettings.SoundInputRate = 31950;
  int32_t rate = EmulatorSettings.SoundRate > 0 ? EmulatorSettings.SoundRate : kDefaultRate;
  int32_t input = EmulatorSettings.SoundInputRate > 0 ? EmulatorSettings.SoundInputRate : 31950;
  uint32_t factor = SoundCoupling.SpeedupFactor ? SoundCoupling.SpeedupFactor : 256;
  double step = (double(input) * 256.0) / (double(rate) * double(factor));
  MainResampler.Step = float(step);
  // Always: the steps are computed before the cartridge says whether the
  // unit is present, and its tracks are 44100 Hz whenever it is.
  MSU1Resampler.Step = float(step * 44100.0 / 32040.0);
}

int QvlSetupSound(int32_t bufferMs) {
  int64_t rate = EmulatorSettings.SoundRate > 0 ? EmulatorSettings.SoundRate : kDefaultRate;
  int64_t ms = bufferMs < 0 ? 0 : bufferMs > kMaxBufferMs ? kMaxBufferMs : bufferMs;
  int64_t n = (2 * rate * ms) / 1000;
  int64_t mainSize = 1100, msuSize = 1650;
  if (n > 1100) {
    msuSize = (3 * n) / 2;
    msuSize += msuSize & 1;
    mainSize = n + (n & 1);
  }
  QvlAllocateResampler(MainResampler, int32_t(mainSize));
  QvlAllocateResampler(MSU1Resampler, int32_t(msuSize));
  SoundDsp.Output = &MainResampler;
  if (MSU1SetResampler) MSU1SetResampler(&MSU1Resampler);
  QvlComputeSoundSteps();
  int open = QvlOpenSoundDevice ? QvlOpenSoundDevice() : 1;
  SoundCoupling.DeviceOpen = uint8_t(open != 0);
  return open;
}

static void (*SoundLock)();
static void (*SoundUnlock)();

void QvlSetSoundLockHooks(void (*lock)(), void (*unlock)()) {
  SoundLock = lock;
  SoundUnlock = unlock;
}

int QvlClearSoundBuffers() {
  // Emptying moves the read position, which the audio thread owns.
  if (SoundLock) SoundLock();
  if (MainResampler.Buffer) QvlEmptyResampler(MainResampler);
  if (MSU1Resampler.Buffer) QvlEmptyResampler(MSU1Resampler);
  if (SoundUnlock) SoundUnlock();
  return 1;
}

int QvlSoundBufferReady() { return 1; }

void QvlClearMSU1MixBuffer() { MSU1MixBuffer.clear(); }

static uint8_t MSU1ClearRequested;
static int32_t MSU1ClearEnd;  // the MSU-1 ring's write position when asked
void QvlRequestMSU1RingClear() {
  __atomic_store_n(&MSU1ClearEnd, __atomic_load_n(&MSU1Resampler.WritePos, __ATOMIC_RELAXED), __ATOMIC_RELEASE);
  __atomic_store_n(&MSU1ClearRequested, 1, __ATOMIC_RELEASE);
}
bool QvlMSU1RingClearPending() { return __atomic_load_n(&MSU1ClearRequested, __ATOMIC_ACQUIRE) != 0; }

// The consumer silences what the unit had put in the ring when it asked: the
// old sound is not heard, and the ring keeps its length, so the stream stays
// in step with the main ring (dropping it would leave the MSU-1 ring short
// of the main one by that much for good, and every later buffer would end
// in a gap). What came after the request is kept.
static void ServeMSU1ClearRequest() {
  if (!__atomic_exchange_n(&MSU1ClearRequested, 0, __ATOMIC_ACQ_REL)) return;
  SoundResampler &r = MSU1Resampler;
  if (!r.Buffer || r.Size <= 0) return;
  const int32_t end = __atomic_load_n(&MSU1ClearEnd, __ATOMIC_ACQUIRE);
  const int32_t rd = r.ReadPos;
  const int32_t wr = __atomic_load_n(&r.WritePos, __ATOMIC_ACQUIRE);
  int32_t upto = end - rd, avail = wr - rd;
  if (upto < 0) upto += r.Size;
  if (avail < 0) avail += r.Size;
  if (end < 0 || end >= r.Size || upto > avail) return;
  for (int32_t i = rd; i != end; i = i + 1 == r.Size ? 0 : i + 1) r.Buffer[i] = 0;
  memset(r.History, 0, sizeof r.History);
}

// Adds the MSU-1 stream to count values of main output (count even).
static void MixMSU1(int16_t *buffer, int32_t count) {
  if (MSU1MixBuffer.size() < size_t(count)) MSU1MixBuffer.resize(size_t(count));
  int16_t *mix = MSU1MixBuffer.data();
  memset(mix, 0, size_t(count) * sizeof(int16_t));
  SoundResampler &s = MSU1Resampler;
  if (s.Step == 1.0f) {
    if (QvlResamplerAvailable(s) >= count) CopyOut(s, mix, count);
  } else {
    Interpolate(s, mix, count);
  }
  for (int32_t i = 0; i < count; i++) buffer[i] = Clamp16(int32_t(buffer[i]) + mix[i]);
}

int QvlMixSoundOutput(int16_t *buffer, int32_t count) {
  ServeMSU1ClearRequest();
  if (count <= 0) return 1;
  const bool msu = LoadSettingFlag(EmulatorSettings.HasMSU1);
  if (LoadSettingByte(EmulatorSettings.SoundMute)) {
    memset(buffer, 0, size_t(count) * sizeof(int16_t));
    Discard(MainResampler);
    if (msu) Discard(MSU1Resampler);
    return 1;
  }
  // An odd count leaves its last value silent.
  int32_t even = count & ~1;
  if (even < count) buffer[even] = 0;
  SoundResampler &m = MainResampler;
  if (!m.Buffer || even > Capacity(m)) {
    memset(buffer, 0, size_t(even) * sizeof(int16_t));
    return 0;
  }
  if (m.Step == 1.0f) CopyOut(m, buffer, even);
  else Interpolate(m, buffer, even);

  if (msu && MSU1Resampler.Buffer) MixMSU1(buffer, even);
  return 1;
}

int32_t QvlMixAvailableSound(int16_t *buffer, int32_t count) {
  if (SoundLock) SoundLock();
  ServeMSU1ClearRequest();
  const int32_t n = QvlResampleAvailable(MainResampler, buffer, count);
  if (n > 0 && LoadSettingFlag(EmulatorSettings.HasMSU1) && MSU1Resampler.Buffer) MixMSU1(buffer, n);
  if (SoundUnlock) SoundUnlock();
  return n;
}
