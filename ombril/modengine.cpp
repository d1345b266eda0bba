// Ombril's module engine (loading, the sound device, the player hook and its
// end signal) and its stream engine, on the AHI mixer.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "ombril_mod.h"
#include "ombril/settings.h"
#include "../platform/ahi.h"

// Plays a module in the background and, independently, keeps one looping stream buffer sounding,
// both on the QvlAhi mixer. esPlayModule copies the settings, loads the file and calls AllocAudio,
// which hands the samples to the mixer and installs PlayerHook; the hook advances the song and
// signals its end to esWaitModuleEnd. FreeMemoryEGL takes the module down again. Failures in the
// module steps end the process, while esAHIStreamInit returns 0 and leaves what it had obtained to
// esAHIStreamShutdown. There is one module record and one stream record, so each engine holds one
// sound at a time.
int esModulePlaying = 0;
// Set this before starting an engine: it is read only where AllocAudio and esAHIStreamInit decide
// whether to start the device.
bool esAHIOffline = false;

namespace {
// Copied from the options by esPlayModule, so the stream engine's debug output also depends on
// that call having been made.
bool g_audioDebug, g_requester, g_fixed44100;

// The second line names the step that failed around the first; pass null when there is none.
// Because the process exits, callers do no cleanup before calling this.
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
  // Kept between calls and shared by all files: at end of file the last byte read is returned
  // again, or 0 if none has been read. Callers need feof to notice the end.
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
  // ModParse expects a zeroed record. This also clears the pointers of a module loaded earlier, so
  // that one has to be freed with esFreeModule first.
  memset(mod, 0, sizeof *mod);
  Debug("Loading now Amiga ProTracker MOD file ...");
  FILE *f = fopen(filename, "rb");
  if (!f) Fail("fopen() failed", "LoadMOD() failed");
  if (fseek(f, 0, SEEK_END) != 0) Fail("fseek() failed", "LoadMOD() failed");
  const long size = ftell(f);
  if (size < 0 || fseek(f, 0, SEEK_SET) != 0) Fail("fseek() failed", "LoadMOD() failed");
  std::vector<uint8_t> bytes;
  bytes.resize(static_cast<size_t>(size));
  // An empty file skips the read and goes to ModParse with size 0.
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
  // The precision stops printf after 20 characters, since the name fills a fixed field that need
  // not end in a zero byte. The sample names below are limited to 22 in the same way.
  printf("Name: <%-*.*s>\n", 20, 20, mod->name);
  printf("Number of channels: <%1u>\n", unsigned(mod->channels));
  printf("\n");
  printf("Sample N. | Sample name | Sample length | Fine tune | Volume | Loop start | Loop length\n");
  printf("------------------------------------------------------------------------------------------\n");
  for (int i = 0; i < 31; ++i) {
    const ModSample &s = mod->samples[i];
    // Printed from 1, as pattern cells number the samples; 0 there means none.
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
  // Lists the whole table, including entries past songLength.
  for (unsigned i = 0; i < 128; ++i) printf("Order[ <%3u> ]: <%3u>\n", i, unsigned(mod->orders[i]));
  printf("%s\n", kRule);
  Debug("PrintDebug() ................................................ [ OK ]");
}

// ------------------------------------------------------------------ module engine

namespace {
ModModule g_module;
// The mixer that esAHIRender draws from; null outside AllocAudio and FreeAudio, which gives
// silence.
QvlAhiAudio *g_audio;
bool g_deviceOpen;
std::mutex g_endLock;
std::condition_variable g_endSignal;
// Atomic because esModuleEnded reads it without taking the lock.
std::atomic<bool> g_ended{false};

void PlayerHook(QvlAhiAudio *, void *user) {
  ModModule *mod = static_cast<ModModule *>(user);
  PlayMOD(mod);
  // The second test makes the signal go out once, although the hook may be called again after the
  // song has stopped.
  if (!mod->playing && !g_ended.load()) {
    // The flag changes under the lock so that it cannot be set between a waiter's check and its
    // sleep, where the wake-up would be lost.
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
    // A frame is two 16-bit values, so 4 bytes: 441 frames clear 1764 bytes.
    memset(out, 0, size_t(frames) * 4);
  }
}
bool esModuleEnded() { return g_ended.load(); }

bool esWaitModuleEnd(uint32_t millis) {
  std::unique_lock<std::mutex> lock(g_endLock);
  // The condition is tested before sleeping, so a song that has already ended returns true at
  // once, and a wake-up without cause goes back to waiting. With 0 milliseconds this is a plain
  // poll.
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
  // At 44100 Hz, 50 calls a second put 882 frames between two ticks.
  p.PlayerFreq = 50;
  // Comes back as the second argument of PlayerHook, so the record must stay in place until
  // FreeAudio.
  p.UserData = mod;
  mod->audio = QvlAhiAllocAudio(p);
  if (!mod->audio) Fail("AHI_AllocAudio() failed", "AllocAudio() failed");
  g_audio = mod->audio;
  for (uint16_t i = 0; i < 31; ++i) {
    const ModSample &s = mod->samples[i];
    // Slot numbers equal the index in samples, from 0. Empty samples get no sound, and FreeAudio
    // makes the same length test to unload just those loaded here. For 8-bit mono, bytes and
    // frames are the same count.
    if (s.length && !QvlAhiLoadSound(mod->audio, i, AHIST_M8S, s.data, s.length)) {
      Fail("AHI_LoadSound() failed", "AllocAudio() failed");
    }
  }
  // Both values are set before the device starts, because the hook can run from then on and would
  // take playing = 0 for the end of the song.
  g_ended = false;
  mod->playing = 1;
  if (!esAHIOffline && !QvlAhiStartDevice(mod->audio)) {
    Fail("AHI_ControlAudio() failed", "AllocAudio() failed");
  }
  Debug("AllocAudio() ................................................ [ OK ]");
}

void FreeAudio(ModModule *mod) {
  if (!mod) Fail("FreeAudio() failed", nullptr);
  // Makes a second call, or one without AllocAudio, do nothing.
  if (!mod->audio) return;
  // Playback stops before the sounds and the mixer it uses are released.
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
  // Stays 1 after the song has ended, until FreeMemoryEGL; use esModuleEnded to ask about the end.
  esModulePlaying = 1;
  LoadMOD(filename, &g_module);
  if (g_audioDebug) printf("OMBRIL AHI engine loading a sound MODULE named : ==> %s <==\n\n", filename);
  OpenSoundDevice();
  g_ended = false;
  AllocAudio(&g_module);
}

// The argument is ignored. FreeAudio has to come before esFreeModule, since it reads the sample
// lengths and the mixer was given pointers to the sample data.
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
// The initial values matter twice: they are the format of the first start, and esAHIStreamShutdown
// returns to them.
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

// Shut down a running stream before calling this again, because the handle and buffer are
// overwritten. After a return of 0, esAHIStreamShutdown releases what was obtained.
int esAHIStreamInit() {
  Stream &s = g_stream;
  if (s.frequency == 0) s.frequency = 44100;
  Debug("AHI sound initialisation");
  if (g_audioDebug) {
    printf("...Frequency: %d Hz\n", int(s.frequency));
    printf("...Channels: %d\n", s.channels);
    printf("...Bits: %d\n", s.bits);
  }
  // Bit 1 stands for stereo and bit 0 for 16 bits, so the default format gives 3.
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
  // At equal rates the second value is only 1024, so 65536 is used. The product is formed in 64
  // bits to keep a high frequency from overflowing.
  s.size = std::max<uint32_t>(65536, uint32_t(uint64_t(largest) * s.frequency / QvlAhiMixFreq(s.audio)));
  s.buffer = calloc(s.size, 1);
  if (!s.buffer) {
    printf("ERROR: Can't allocate AHI dmaegl buffer\n");
    return 0;
  }
  // Counts single values, not frames: 65536 bytes of 16-bit data are 32768 samples, or 16384
  // stereo frames, about 0.37 seconds.
  s.samples = s.size / uint32_t(s.bits / 8);
  s.position = 0;
  const uint32_t frame = uint32_t(s.channels * (s.bits / 8));
  if (!QvlAhiLoadSound(s.audio, 0, type, s.buffer, s.size / frame)) {
    printf("ERROR: Can't load sound\n");
    return 0;
  }
  // Set before the device is started, so that a failed start still gets its sound unloaded at
  // shutdown.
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
  // The device may be running already, so frequency, volume and sound are set under one lock.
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
  // The channel offset is multiplied by the channels to give a position in samples, the unit
  // esAHIStreamBuffer reports: offset 100 in stereo is sample 200.
  g_stream.position = QvlAhiChannelOffset(g_stream.audio, 0) * uint32_t(g_stream.channels);
  QvlAhiUnlock(g_stream.audio);
  return g_stream.position;
}

// Either pointer may be null. The buffer stays owned by the engine and is valid until
// esAHIStreamShutdown; before a successful start it can be null.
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
  // Freed after the mixer, which plays from this memory. A null buffer is fine here, so a start
  // that failed halfway can be cleaned up too.
  free(s.buffer);
  // Clears the handles, which makes a repeated shutdown harmless.
  s = Stream{};
}
