// Ombril's ProTracker player on the AHI mixer (a tick 50 times a second from
// the player hook), the module engine around it, and the stream engine.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "modtables.h"
#include "ombril_mod.h"
#include "settings_standin.h"
#include "../platform/ahi.h"

uint8_t esModTick = 6;
int esModulePlaying = 0;
bool esAHIOffline = false;

namespace {
bool g_audioDebug, g_requester, g_fixed44100;

[[noreturn]] void Fail(const char *what, const char *operation) {
  fprintf(stderr, "%s\n", what);
  if (operation) fprintf(stderr, "%s\n", operation);
  exit(1);
}

void Debug(const char *line) {
  if (g_audioDebug) printf("%s\n", line);
}
}  // namespace

int ReadByte(FILE *file) {
  static uint8_t last;
  if (!file) Fail("ReadByte() failed", nullptr);
  uint8_t b;
  if (fread(&b, 1, 1, file) == 1) {
    last = b;
  } else if (feof(file)) {
    printf("ReadByte: fread() end-of-file properly reached\n");
  } else {
    Fail("fread() failed", "ReadByte() failed");
  }
  return last;
}

void LoadMOD(const char *filename, ModModule *mod) {
  if (!filename || !mod) Fail("LoadMOD() failed", nullptr);
  memset(mod, 0, sizeof *mod);
  Debug("Loading now Amiga ProTracker MOD file ...");
  FILE *f = fopen(filename, "rb");
  if (!f) Fail("fopen() failed", "LoadMOD() failed");
  if (fseek(f, 0, SEEK_END) != 0) Fail("fseek() failed", "LoadMOD() failed");
  const long size = ftell(f);
  if (size < 0 || fseek(f, 0, SEEK_SET) != 0) Fail("fseek() failed", "LoadMOD() failed");
  std::vector<uint8_t> bytes;
  bytes.resize(static_cast<size_t>(size));
  if (!bytes.empty() && fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
    Fail("fread() failed", "LoadMOD() failed");
  }
  fclose(f);
  std::string error;
  if (!ModParse(bytes.data(), bytes.size(), mod, &error)) Fail(error.c_str(), "LoadMOD() failed");
  Debug("End-of-file properly reached");
  Debug("LoadMOD() ................................................... [ OK ]");
}

void PrintDebug(ModModule *mod) {
  if (!mod) Fail("PrintDebug() failed", nullptr);
  static const char kRule[] = "==========================================================================================";
  printf("\n%s\n\n", kRule);
  printf("File size: <%7u>\n", unsigned(mod->fileSize));
  printf("Name: <%-*.*s>\n", 20, 20, mod->name);
  printf("Number of channels: <%1u>\n", unsigned(mod->channels));
  printf("\n");
  printf("Sample N. | Sample name | Sample length | Fine tune | Volume | Loop start | Loop length\n");
  printf("------------------------------------------------------------------------------------------\n");
  for (int i = 0; i < 31; ++i) {
    const ModSample &s = mod->samples[i];
    printf("<%.2u> |", unsigned(i + 1));
    printf(" <%-*.*s> |", 22, 22, s.name);
    printf(" <%6u> |", unsigned(s.length));
    printf(" <%2u> |", unsigned(s.finetune));
    printf(" <%2u> |", unsigned(s.volume));
    printf(" <%6u> |", unsigned(s.loopStart));
    printf(" <%6u>", unsigned(s.loopLength));
    printf("\n");
  }
  printf("Song length: <%3u>\n", unsigned(mod->songLength));
  printf("Number of patterns: <%3u>\n", unsigned(mod->patternCount));
  for (unsigned i = 0; i < 128; ++i) printf("Order[ <%3u> ]: <%3u>\n", i, unsigned(mod->orders[i]));
  printf("%s\n", kRule);
  Debug("PrintDebug() ................................................ [ OK ]");
}

// ------------------------------------------------------------ channel primitives

float esModPeriodToFrequency(uint16_t period) {
  if (period == 0) return 0.0f;
  const float f = 7093789.0f / (float(period) * 2.0f);
  return f > 65535.0f ? 65535.0f : f;
}

void esModSetFrequency(ModModule *mod, int channel, uint16_t period) {
  if (mod->audio && period > 0) QvlAhiSetFreq(mod->audio, channel, uint16_t(esModPeriodToFrequency(period)));
}

void esModSetVolume(ModModule *mod, int channel, int volume) {
  // Channels 0 and 3 to one side, 1 and 2 to the other.
  const int32_t pan = (channel == 0 || channel == 3) ? 0x10000 : 0;
  if (mod->audio) QvlAhiSetVol(mod->audio, channel, volume * 1024, pan);
}

void esModPlaySample(ModModule *mod, int channel) {
  ModChannel &c = mod->chan[channel];
  const ModSample &s = mod->samples[c.sampleIndex];
  if (c.sampleOffset >= s.length || !mod->audio) return;
  QvlAhiSetSound(mod->audio, channel, c.sampleIndex, c.sampleOffset, s.length - c.sampleOffset, true);
  QvlAhiSetSound(mod->audio, channel, AHI_NOSOUND, 0, 0, false);
  if (s.loopLength >= 3) QvlAhiSetSound(mod->audio, channel, c.sampleIndex, s.loopStart, s.loopLength, false);
}

namespace {
// The waveform's value at a position (-32..31): sine, ramp or square. The
// sign of the position gives the direction, so the swing goes both ways.
int Wave(uint8_t form, int8_t pos) {
  switch (form & 3) {
    case 1: return (pos & 31) * 8;
    case 2: return 255;
    default: return kModSine[pos & 31];
  }
}

void Advance(int8_t &pos, uint8_t speed) {
  int p = pos + speed;
  if (p > 31) p -= 64;
  pos = int8_t(p);
}

void VolumeSlide(ModModule *mod, int ch, uint8_t param) {
  ModChannel &c = mod->chan[ch];
  int v = c.volume;
  if (param > 15) v += param >> 4;
  if (param & 15) v -= param & 15;
  c.volume = int8_t(std::clamp(v, 0, 64));
  esModSetVolume(mod, ch, c.volume);
}
}  // namespace

void esModVibrato(ModModule *mod, int channel) {
  ModChannel &c = mod->chan[channel];
  const int delta = (Wave(c.waveControl, c.vibratoPos) * c.vibratoDepth) >> 7;
  const int period = c.vibratoPos < 0 ? c.period - delta : c.period + delta;
  esModSetFrequency(mod, channel, uint16_t(std::max(period, 1)));
  Advance(c.vibratoPos, c.vibratoSpeed);
}

void esModTremolo(ModModule *mod, int channel) {
  ModChannel &c = mod->chan[channel];
  const int delta = (Wave(uint8_t(c.waveControl >> 4), c.tremoloPos) * c.tremoloDepth) >> 6;
  const int v = c.tremoloPos < 0 ? c.volume - delta : c.volume + delta;
  esModSetVolume(mod, channel, std::clamp(v, 0, 64));
  Advance(c.tremoloPos, c.tremoloSpeed);
}

void esModTonePortamento(ModModule *mod, int channel) {
  ModChannel &c = mod->chan[channel];
  if (c.period < c.portaTarget) {
    c.period = uint16_t(std::min<int>(c.period + c.portaSpeed, c.portaTarget));
  } else if (c.period > c.portaTarget) {
    c.period = uint16_t(std::max<int>(c.period - c.portaSpeed, c.portaTarget));
  }
  esModSetFrequency(mod, channel, c.period);
}

namespace {
// The period a number of semitones above the channel's note, in the table
// row of its sample's finetune.
uint16_t Semitones(const ModModule *mod, const ModChannel &c, int steps) {
  const uint16_t *row = kModPeriods[mod->samples[c.sampleIndex].finetune & 15];
  int n = 0;
  while (n < 35 && row[n] > c.period) ++n;
  return row[std::min(n + steps, 35)];
}
}  // namespace

void UpdateNote(ModModule *mod, ModCell *cells) {
  if (!mod || !cells) Fail("UpdateNote() failed", nullptr);
  bool order_moved = false;
  for (int ch = 0; ch < 4; ++ch) {
    ModChannel &c = mod->chan[ch];
    const ModCell &cell = cells[ch];
    const uint8_t x = cell.param >> 4, y = cell.param & 15;
    const bool delay = cell.effect == 14 && x == 0xD;
    c.sampleOffset = 0;
    if (cell.sample) {
      c.sampleIndex = uint8_t(cell.sample - 1);
      if (!delay) c.volume = int8_t(std::min<int>(mod->samples[c.sampleIndex].volume, 64));
    }
    const ModSample &s = mod->samples[c.sampleIndex];
    if (cell.noteValid) {
      if (!(c.waveControl & 0x04)) c.vibratoPos = 0;
      if (!(c.waveControl & 0x40)) c.tremoloPos = 0;
      if (cell.effect != 3 && cell.effect != 5) c.period = kModPeriods[s.finetune & 15][cell.noteIndex];
    }
    switch (cell.effect) {
      case 3:
        if (cell.param) c.portaSpeed = cell.param;
        if (cell.noteValid) c.portaTarget = cell.period;
        break;
      case 5:
        if (cell.noteValid) c.portaTarget = cell.period;
        break;
      case 4:
        if (x) c.vibratoSpeed = x;
        if (y) c.vibratoDepth = y;
        break;
      case 7:
        if (x) c.tremoloSpeed = x;
        if (y) c.tremoloDepth = y;
        break;
      case 8: c.panning = cell.param; break;
      case 9: c.sampleOffset = std::min<uint32_t>(uint32_t(cell.param) * 256u, s.length); break;
      case 11:
        mod->orderPos = cell.param < mod->songLength ? cell.param : 0;
        mod->row = -1;
        order_moved = true;
        break;
      case 12: c.volume = int8_t(std::min<int>(cell.param, 64)); break;
      case 13: {
        const int target = x * 10 + y;
        mod->row = int16_t(target >= 1 && target <= 63 ? target - 1 : -1);
        if (!order_moved) {
          mod->orderPos = uint8_t(mod->orderPos + 1 >= mod->songLength ? 0 : mod->orderPos + 1);
          order_moved = true;
        }
        break;
      }
      case 14:
        switch (x) {
          case 1: c.period = uint16_t(c.period - y); break;
          case 2: c.period = uint16_t(c.period + y); break;
          case 4: c.waveControl = uint8_t((c.waveControl & 0xF0) | y); break;
          case 5: mod->samples[c.sampleIndex].finetune = y; break;
          case 6:
            if (y == 0) {
              c.loopRow = uint8_t(mod->row);
            } else if (c.loopCount == 0) {
              c.loopCount = y;
              mod->row = int16_t(c.loopRow - 1);
            } else if (--c.loopCount != 0) {
              mod->row = int16_t(c.loopRow - 1);
            }
            break;
          case 7: c.waveControl = uint8_t((c.waveControl & 0x0F) | (y << 4)); break;
          case 8: c.panning = y; break;
          case 0xA: c.volume = int8_t(std::min(c.volume + y, 64)); break;
          case 0xB: c.volume = int8_t(std::max(c.volume - y, 0)); break;
          case 0xE: mod->patternDelay = y; break;
          default: break;
        }
        break;
      case 15:
        if (cell.param <= 31) mod->speed = cell.param;
        break;
      default: break;
    }
    if (delay) continue;  // EDy starts this channel at tick y
    if (cell.effect != 7) esModSetVolume(mod, ch, c.volume);
    if (c.period > 0) esModSetFrequency(mod, ch, c.period);
    if (cell.noteValid && cell.effect != 3 && cell.effect != 5) esModPlaySample(mod, ch);
  }
}

void UpdateEffect(ModModule *mod, ModCell *cells, uint8_t tick) {
  if (!mod || !cells) Fail("UpdateEffect() failed", nullptr);
  for (int ch = 0; ch < 4; ++ch) {
    ModChannel &c = mod->chan[ch];
    const ModCell &cell = cells[ch];
    const uint8_t x = cell.param >> 4, y = cell.param & 15;
    switch (cell.effect) {
      case 0:
        if (cell.param) {
          const int step = tick % 3 == 1 ? x : tick % 3 == 2 ? y : 0;
          esModSetFrequency(mod, ch, step ? Semitones(mod, c, step) : c.period);
        }
        break;
      case 1:
        c.period = uint16_t(std::max(int(c.period) - cell.param, 113));
        esModSetFrequency(mod, ch, c.period);
        break;
      case 2:
        c.period = uint16_t(std::min(int(c.period) + cell.param, 856));
        esModSetFrequency(mod, ch, c.period);
        break;
      case 3: esModTonePortamento(mod, ch); break;
      case 5:
        esModTonePortamento(mod, ch);
        VolumeSlide(mod, ch, cell.param);
        break;
      case 4: esModVibrato(mod, ch); break;
      case 6:
        esModVibrato(mod, ch);
        VolumeSlide(mod, ch, cell.param);
        break;
      case 7: esModTremolo(mod, ch); break;
      case 10: VolumeSlide(mod, ch, cell.param); break;
      case 14:
        if (x == 9 && y != 0 && tick % y == 0) {
          esModPlaySample(mod, ch);
        } else if (x == 0xC && tick == y) {
          c.volume = 0;
          esModSetVolume(mod, ch, 0);
        } else if (x == 0xD && tick == y) {
          if (cell.sample) c.volume = int8_t(std::min<int>(mod->samples[c.sampleIndex].volume, 64));
          esModSetVolume(mod, ch, c.volume);
          esModSetFrequency(mod, ch, c.period);
          if (cell.noteValid) esModPlaySample(mod, ch);
        }
        break;
      default: break;
    }
  }
}

void PlayMOD(ModModule *mod) {
  if (!mod) Fail("PlayMOD() failed", nullptr);
  if (!mod->playing) return;
  ++esModTick;
  mod->currentPattern = mod->orders[mod->orderPos];
  ModCell *pattern = mod->patterns[mod->currentPattern];
  if (esModTick < mod->speed) {
    if (mod->row >= 1) UpdateEffect(mod, pattern + (mod->row - 1) * 4, esModTick);
    return;
  }
  if (mod->patternDelay) {
    --mod->patternDelay;
  } else {
    UpdateNote(mod, pattern + mod->row * 4);
    ++mod->row;
  }
  esModTick = 0;
  if (mod->row > 63) {
    ++mod->orderPos;
    if (mod->orderPos < mod->songLength) {
      mod->currentPattern = mod->orders[mod->orderPos];
      mod->row = 0;
    } else {
      mod->orderPos = 0;  // stays a valid index while stopped
      mod->playing = 0;
    }
  }
}

// ------------------------------------------------------------------ module engine

namespace {
ModModule g_module;
QvlAhiAudio *g_audio;
bool g_deviceOpen;
std::mutex g_endLock;
std::condition_variable g_endSignal;
std::atomic<bool> g_ended{false};

void PlayerHook(QvlAhiAudio *, void *user) {
  ModModule *mod = static_cast<ModModule *>(user);
  PlayMOD(mod);
  if (!mod->playing && !g_ended.load()) {
    std::lock_guard<std::mutex> lock(g_endLock);
    g_ended = true;
    g_endSignal.notify_all();
  }
}
}  // namespace

ModModule *esEngineModule() { return &g_module; }

void esAHIRender(int16_t *out, uint32_t frames) {
  if (g_audio) {
    QvlAhiRender(g_audio, out, frames);
  } else {
    memset(out, 0, size_t(frames) * 4);
  }
}
bool esModuleEnded() { return g_ended.load(); }

bool esWaitModuleEnd(uint32_t millis) {
  std::unique_lock<std::mutex> lock(g_endLock);
  return g_endSignal.wait_for(lock, std::chrono::milliseconds(millis), [] { return g_ended.load(); });
}

void OpenSoundDevice() {
  g_deviceOpen = true;
  Debug("OpenSoundDevice() ........................................... [ OK ]");
}

void CloseSoundDevice() {
  g_deviceOpen = false;
  Debug("CloseSoundDevice() .......................................... [ OK ]");
}

void AllocAudio(ModModule *mod) {
  if (!mod) Fail("AllocAudio() failed", nullptr);
  // There is no audio-mode requester here: with it asked for, the default
  // mode is the choice.
  Debug(g_requester ? "AHI audio Requester ACTIVATED................................ [ OK ]"
                    : "AHI audio Requester DISABLED................................. [ OK ]");
  QvlAhiAudioParams p;
  p.MixFreq = 44100;
  p.Channels = mod->channels;
  p.Sounds = 31;
  p.PlayerFunc = PlayerHook;
  p.PlayerFreq = 50;
  p.UserData = mod;
  mod->audio = QvlAhiAllocAudio(p);
  if (!mod->audio) Fail("AHI_AllocAudio() failed", "AllocAudio() failed");
  g_audio = mod->audio;
  for (uint16_t i = 0; i < 31; ++i) {
    const ModSample &s = mod->samples[i];
    if (s.length && !QvlAhiLoadSound(mod->audio, i, AHIST_M8S, s.data, s.length)) {
      Fail("AHI_LoadSound() failed", "AllocAudio() failed");
    }
  }
  g_ended = false;
  mod->playing = 1;
  if (!esAHIOffline && !QvlAhiStartDevice(mod->audio)) {
    Fail("AHI_ControlAudio() failed", "AllocAudio() failed");
  }
  Debug("AllocAudio() ................................................ [ OK ]");
}

void FreeAudio(ModModule *mod) {
  if (!mod) Fail("FreeAudio() failed", nullptr);
  if (!mod->audio) return;
  QvlAhiStopDevice(mod->audio);
  for (uint16_t i = 0; i < 31; ++i) {
    if (mod->samples[i].length) QvlAhiUnloadSound(mod->audio, i);
  }
  QvlAhiFreeAudio(mod->audio);
  if (g_audio == mod->audio) g_audio = nullptr;
  mod->audio = nullptr;
  mod->playing = 0;
  Debug("FreeAudio() ................................................. [ OK ]");
}

void esPlayModule(const char *filename) {
  if (!filename) Fail("LoadMOD() failed", nullptr);
  g_fixed44100 = options.envyht == 1;
  g_audioDebug = options.audiodebug == 1;
  g_requester = options.ahirequest == 1;
  if (g_audioDebug) printf("*********Starting AHI Internal Engine for OMBRIL --DEBUG--*********\n\n");
  esModulePlaying = 1;
  LoadMOD(filename, &g_module);
  if (g_audioDebug) printf("OMBRIL AHI engine loading a sound MODULE named : ==> %s <==\n\n", filename);
  OpenSoundDevice();
  g_ended = false;
  AllocAudio(&g_module);
}

void FreeMemoryEGL(const char *) {
  FreeAudio(&g_module);
  Debug("MOD finished to play......................................... [ OK ]");
  CloseSoundDevice();
  esFreeModule(&g_module);
  Debug("FreeMemoryEGL() ................................................ [ OK ]");
  if (g_audioDebug) printf("\n*********END AHI Internal Engine for OMBRIL --DEBUG--*********\n\n\n");
  esModulePlaying = 0;
}

// ------------------------------------------------------------------ stream engine

namespace {
struct Stream {
  QvlAhiAudio *audio = nullptr;
  void *buffer = nullptr;
  uint32_t size = 0, samples = 0;
  uint32_t frequency = 44100;
  int channels = 2, bits = 16;
  bool loaded = false;
  uint32_t position = 0;
} g_stream;
}  // namespace

int esAHIStreamInit() {
  Stream &s = g_stream;
  if (s.frequency == 0) s.frequency = 44100;
  Debug("AHI sound initialisation");
  if (g_audioDebug) {
    printf("...Frequency: %d Hz\n", int(s.frequency));
    printf("...Channels: %d\n", s.channels);
    printf("...Bits: %d\n", s.bits);
  }
  const int type = (s.channels == 2 ? 2 : 0) + (s.bits == 16 ? 1 : 0);
  QvlAhiAudioParams p;
  p.MixFreq = s.frequency;
  p.Channels = 1;
  p.Sounds = 1;
  s.audio = QvlAhiAllocAudio(p);
  if (!s.audio) {
    printf("ERROR: Can't allocate audio\n");
    return 0;
  }
  // The mixer takes 1024 frames a call; the buffer is never under 64 KB.
  const uint32_t largest = 1024;
  s.size = std::max<uint32_t>(65536, uint32_t(uint64_t(largest) * s.frequency / QvlAhiMixFreq(s.audio)));
  s.buffer = calloc(s.size, 1);
  if (!s.buffer) {
    printf("ERROR: Can't allocate AHI dmaegl buffer\n");
    return 0;
  }
  s.samples = s.size / uint32_t(s.bits / 8);
  s.position = 0;
  const uint32_t frame = uint32_t(s.channels * (s.bits / 8));
  if (!QvlAhiLoadSound(s.audio, 0, type, s.buffer, s.size / frame)) {
    printf("ERROR: Can't load sound\n");
    return 0;
  }
  s.loaded = true;
  if (!esAHIOffline && !QvlAhiStartDevice(s.audio)) {
    printf("ERROR: Can't start playback\n");
    return 0;
  }
  if (g_audioDebug) {
    printf("AHI audio initialized\n");
    printf("AHI mode: %s (%08x)\n", "SDL software mixer", 0u);
    printf("Output: %ibit %s\n", s.bits, s.channels == 2 ? "stereo" : "mono");
    printf("Ombril AHI stream engine by the Quorvel developers\n");
  }
  QvlAhiLock(s.audio);
  QvlAhiSetFreq(s.audio, 0, s.frequency);
  QvlAhiSetVol(s.audio, 0, 0x10000, 0x8000);
  QvlAhiSetSound(s.audio, 0, 0, 0, 0, true);
  QvlAhiUnlock(s.audio);
  return 1;
}

uint32_t esAHIStreamPosition() {
  if (!g_stream.audio) return 0;
  QvlAhiLock(g_stream.audio);
  g_stream.position = QvlAhiChannelOffset(g_stream.audio, 0) * uint32_t(g_stream.channels);
  QvlAhiUnlock(g_stream.audio);
  return g_stream.position;
}

void *esAHIStreamBuffer(uint32_t *bytes, uint32_t *samples) {
  if (bytes) *bytes = g_stream.size;
  if (samples) *samples = g_stream.samples;
  return g_stream.buffer;
}

void esAHIStreamShutdown() {
  Stream &s = g_stream;
  if (s.audio) {
    QvlAhiStopDevice(s.audio);
    if (s.loaded) QvlAhiUnloadSound(s.audio, 0);
    QvlAhiFreeAudio(s.audio);
  }
  free(s.buffer);
  s = Stream{};
}
