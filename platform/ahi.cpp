// Software mixer of the AHI stand-in: nearest-sample resampling in 16.16
// fixed point, one pending sound per channel, hook ticks counted in frames,
// and a look-ahead limiter that keeps the sum of the channels below full
// scale.
#include "ahi.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {
struct Sound {
  const void *Data = nullptr;
  uint32_t Frames = 0;
  int Type = AHIST_M8S;
};

struct Channel {
  uint16_t Sound = AHI_NOSOUND;
  uint32_t Offset = 0, Length = 0;  // the playing stretch, in frames
  uint64_t Pos = 0;                 // 16.16 frames into the stretch
  bool Pending = false;
  uint16_t NextSound = AHI_NOSOUND;
  uint32_t NextOffset = 0, NextLength = 0;
  uint32_t Freq = 0;
  int32_t Volume = 0, Pan = 0x8000;
};
}  // namespace

namespace {
// Gains of the limiter in 8.24 fixed point.
constexpr int32_t kUnity = int32_t(1) << 24;

// The limiter holds the mix back for a few milliseconds, so that the gain
// can come down smoothly over that time before a sum beyond 16 bits
// arrives, and meets it below full scale; then it comes back slowly. A mix
// that fits 16 bits never moves the gain and leaves exactly as mixed.
//
// Per frame n: the gain the frame needs (unity, or what brings it to the
// ceiling); the least need of the frames n-L..n (a queue of increasing
// needs); that least need with a slow release; the mean of the last L of
// those is the gain of frame n-L, which leaves now. Every one of the L
// means the frame is in covers it, so the gain at a peak is at most its
// need, and it falls to it in a straight line over L frames.
struct Limiter {
  uint32_t Length = 1;          // L, the look-ahead in frames
  std::vector<int64_t> Held;    // the mix of the last L frames, left and right
  std::vector<int32_t> Gains;   // the released least needs of the last L frames
  std::vector<uint64_t> NeedAt; // the queue of needs: frame and gain, a ring of L + 1
  std::vector<int32_t> Need;
  size_t Head = 0, Count = 0;
  uint64_t Frame = 0;
  int64_t Sum = 0;              // of Gains
  int32_t Released = kUnity;

  void Reset(uint32_t mixFreq) {
    Length = std::max<uint32_t>(1, mixFreq / 200);  // 5 ms
    Held.assign(size_t(Length) * 2, 0);
    Gains.assign(Length, kUnity);
    NeedAt.assign(size_t(Length) + 1, 0);
    Need.assign(size_t(Length) + 1, kUnity);
    Head = Count = 0;
    Frame = 0;
    Sum = int64_t(kUnity) * Length;
    Released = kUnity;
  }
};
}  // namespace

struct QvlAhiAudio {
  QvlAhiAudioParams Params;
  std::vector<Sound> Sounds;
  std::vector<Channel> Channels;
  uint32_t UntilHook = 0;
  SDL_AudioDeviceID Device = 0;
  Limiter Limit;
};

QvlAhiAudio *QvlAhiAllocAudio(const QvlAhiAudioParams &params) {
  if (params.MixFreq == 0 || params.Channels < 1 || params.Sounds < 1 || params.PlayerFreq == 0) return nullptr;
  QvlAhiAudio *a = new QvlAhiAudio;
  a->Params = params;
  a->Sounds.resize(size_t(params.Sounds));
  a->Channels.resize(size_t(params.Channels));
  a->Limit.Reset(params.MixFreq);
  return a;
}

void QvlAhiFreeAudio(QvlAhiAudio *audio) {
  if (!audio) return;
  QvlAhiStopDevice(audio);
  delete audio;
}

void *QvlAhiUserData(QvlAhiAudio *audio) { return audio->Params.UserData; }
uint32_t QvlAhiMixFreq(const QvlAhiAudio *audio) { return audio->Params.MixFreq; }

bool QvlAhiLoadSound(QvlAhiAudio *audio, uint16_t sound, int type, const void *data, uint32_t frames) {
  if (sound >= audio->Sounds.size() || !data || frames == 0 || type < AHIST_M8S || type > AHIST_S16S) return false;
  audio->Sounds[sound] = Sound{data, frames, type};
  return true;
}

void QvlAhiUnloadSound(QvlAhiAudio *audio, uint16_t sound) {
  if (sound >= audio->Sounds.size()) return;
  audio->Sounds[sound] = Sound{};
  for (Channel &c : audio->Channels) {
    if (c.Sound == sound) c.Sound = AHI_NOSOUND;
    if (c.Pending && c.NextSound == sound) c.NextSound = AHI_NOSOUND;
  }
}

namespace {
// Clamps a stretch to its sound; false when nothing of it is left.
bool Stretch(const QvlAhiAudio *a, uint16_t sound, uint32_t &offset, uint32_t &length) {
  if (sound >= a->Sounds.size() || !a->Sounds[sound].Data) return false;
  const uint32_t frames = a->Sounds[sound].Frames;
  if (offset >= frames) return false;
  if (length == 0 || length > frames - offset) length = frames - offset;
  return true;
}

void Begin(QvlAhiAudio *a, Channel &c, uint16_t sound, uint32_t offset, uint32_t length) {
  if (sound != AHI_NOSOUND && Stretch(a, sound, offset, length)) {
    c.Sound = sound;
    c.Offset = offset;
    c.Length = length;
  } else {
    c.Sound = AHI_NOSOUND;
  }
  c.Pos = 0;
}
}  // namespace

void QvlAhiSetSound(QvlAhiAudio *audio, int channel, uint16_t sound, uint32_t offset, uint32_t length, bool now) {
  if (channel < 0 || size_t(channel) >= audio->Channels.size()) return;
  Channel &c = audio->Channels[size_t(channel)];
  if (now) {
    c.Pending = false;
    Begin(audio, c, sound, offset, length);
  } else {
    c.Pending = true;
    c.NextSound = sound;
    c.NextOffset = offset;
    c.NextLength = length;
  }
}

void QvlAhiSetFreq(QvlAhiAudio *audio, int channel, uint32_t freq) {
  if (channel >= 0 && size_t(channel) < audio->Channels.size()) audio->Channels[size_t(channel)].Freq = freq;
}

void QvlAhiSetVol(QvlAhiAudio *audio, int channel, int32_t volume, int32_t pan) {
  if (channel < 0 || size_t(channel) >= audio->Channels.size()) return;
  Channel &c = audio->Channels[size_t(channel)];
  c.Volume = volume;
  c.Pan = std::clamp(pan, 0, 0x10000);
}

QvlAhiChannelInfo QvlAhiChannelState(QvlAhiAudio *audio, int channel) {
  if (channel < 0 || size_t(channel) >= audio->Channels.size()) return QvlAhiChannelInfo{AHI_NOSOUND, 0, 0, 0};
  const Channel &c = audio->Channels[size_t(channel)];
  return QvlAhiChannelInfo{c.Sound, c.Freq, c.Volume, c.Pan};
}

uint32_t QvlAhiChannelOffset(QvlAhiAudio *audio, int channel) {
  if (channel < 0 || size_t(channel) >= audio->Channels.size()) return 0;
  const Channel &c = audio->Channels[size_t(channel)];
  return c.Sound == AHI_NOSOUND ? 0 : c.Offset + uint32_t(c.Pos >> 16);
}

namespace {
// One frame of a sound as left and right, 16-bit range.
void Fetch(const Sound &s, uint32_t frame, int32_t &l, int32_t &r) {
  switch (s.Type) {
    case AHIST_M8S:
      l = r = int32_t(static_cast<const int8_t *>(s.Data)[frame]) * 256;
      break;
    case AHIST_M16S:
      l = r = static_cast<const int16_t *>(s.Data)[frame];
      break;
    case AHIST_S8S:
      l = int32_t(static_cast<const int8_t *>(s.Data)[frame * 2]) * 256;
      r = int32_t(static_cast<const int8_t *>(s.Data)[frame * 2 + 1]) * 256;
      break;
    default:
      l = static_cast<const int16_t *>(s.Data)[frame * 2];
      r = static_cast<const int16_t *>(s.Data)[frame * 2 + 1];
      break;
  }
}

// Where the limiter puts a peak: 95 % of full scale (-0.45 dB).
constexpr int64_t kCeiling = 31129;

// One frame of the mix through the limiter; the frame of Length frames ago
// comes out.
inline void Limit(Limiter &l, int64_t &left, int64_t &right) {
  const uint64_t n = l.Frame++;
  const bool over = left > 32767 || left < -32768 || right > 32767 || right < -32768;
  const int32_t need = over ? int32_t((kCeiling << 24) / std::max(std::abs(left), std::abs(right))) : kUnity;
  const size_t ring = l.Need.size();
  while (l.Count && l.NeedAt[l.Head] + l.Length < n) {
    l.Head = (l.Head + 1) % ring;
    --l.Count;
  }
  while (l.Count && l.Need[(l.Head + l.Count - 1) % ring] >= need) --l.Count;
  const size_t tail = (l.Head + l.Count) % ring;
  l.NeedAt[tail] = n;
  l.Need[tail] = need;
  ++l.Count;
  // Back to unity within about a second after the last peak.
  int32_t released = l.Released + ((kUnity - l.Released) >> 15) + 1;
  l.Released = std::min({released, kUnity, l.Need[l.Head]});
  const size_t slot = size_t(n % l.Length);
  l.Sum += l.Released - l.Gains[slot];
  l.Gains[slot] = l.Released;
  const int64_t gain = l.Sum / l.Length;
  const int64_t outLeft = l.Held[slot * 2], outRight = l.Held[slot * 2 + 1];
  l.Held[slot * 2] = left;
  l.Held[slot * 2 + 1] = right;
  left = gain == kUnity ? outLeft : outLeft * gain >> 24;
  right = gain == kUnity ? outRight : outRight * gain >> 24;
}

void MixSpan(QvlAhiAudio *a, int16_t *out, uint32_t frames) {
  const uint32_t mix = a->Params.MixFreq;
  const int64_t scale = a->Channels.size() > 2 ? int64_t(a->Channels.size()) / 2 : 1;
  for (uint32_t f = 0; f < frames; ++f) {
    int64_t left = 0, right = 0;
    for (Channel &c : a->Channels) {
      if (c.Sound == AHI_NOSOUND || c.Freq == 0) continue;
      int32_t l, r;
      Fetch(a->Sounds[c.Sound], c.Offset + uint32_t(c.Pos >> 16), l, r);
      const int64_t lv = int64_t(c.Volume) * (0x10000 - c.Pan) >> 15;
      const int64_t rv = int64_t(c.Volume) * c.Pan >> 15;
      left += l * lv >> 16;
      right += r * rv >> 16;
      c.Pos += (uint64_t(c.Freq) << 16) / mix;
      if (c.Sound != AHI_NOSOUND && (c.Pos >> 16) >= c.Length) {
        uint64_t over = c.Pos - (uint64_t(c.Length) << 16);
        if (c.Pending) {
          c.Pending = false;
          Begin(a, c, c.NextSound, c.NextOffset, c.NextLength);
        }
        if (c.Sound != AHI_NOSOUND && (over >> 16) >= c.Length) over %= uint64_t(c.Length) << 16;
        c.Pos = over;
      }
    }
    left /= scale;
    right /= scale;
    // One channel in range plays exactly as mixed; several full ones are
    // scaled below full scale, not clipped.
    Limit(a->Limit, left, right);
    out[f * 2] = int16_t(std::clamp<int64_t>(left, -32768, 32767));
    out[f * 2 + 1] = int16_t(std::clamp<int64_t>(right, -32768, 32767));
  }
}
}  // namespace

void QvlAhiRender(QvlAhiAudio *audio, int16_t *out, uint32_t frames) {
  const uint32_t period = std::max<uint32_t>(1, audio->Params.MixFreq / audio->Params.PlayerFreq);
  while (frames > 0) {
    if (audio->UntilHook == 0) {
      if (audio->Params.PlayerFunc) audio->Params.PlayerFunc(audio, audio->Params.UserData);
      audio->UntilHook = period;
    }
    const uint32_t n = std::min(frames, audio->UntilHook);
    MixSpan(audio, out, n);
    out += size_t(n) * 2;
    frames -= n;
    audio->UntilHook -= n;
  }
}

namespace {
void Callback(void *user, Uint8 *stream, int len) {
  QvlAhiRender(static_cast<QvlAhiAudio *>(user), reinterpret_cast<int16_t *>(stream), uint32_t(len) / 4);
}
}  // namespace

bool QvlAhiStartDevice(QvlAhiAudio *audio) {
  if (audio->Device) return true;
  if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{}, have{};
  want.freq = int(audio->Params.MixFreq);
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = Callback;
  want.userdata = audio;
  audio->Device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (!audio->Device) return false;
  if (uint32_t(have.freq) != audio->Params.MixFreq) {
    audio->Params.MixFreq = uint32_t(have.freq);
    audio->Limit.Reset(audio->Params.MixFreq);
  }
  SDL_PauseAudioDevice(audio->Device, 0);
  return true;
}

void QvlAhiStopDevice(QvlAhiAudio *audio) {
  if (!audio->Device) return;
  SDL_CloseAudioDevice(audio->Device);
  audio->Device = 0;
}

void QvlAhiLock(QvlAhiAudio *audio) {
  if (audio->Device) SDL_LockAudioDevice(audio->Device);
}
void QvlAhiUnlock(QvlAhiAudio *audio) {
  if (audio->Device) SDL_UnlockAudioDevice(audio->Device);
}
