// Ombril's AHI sound engines: the ProTracker module player ("M.K.", 31
// samples, 4 channels, 50 ticks a second) and the looping stream buffer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

struct QvlAhiAudio;

struct ModSample {
  char name[22];
  uint32_t length;  // bytes
  uint8_t finetune;
  uint8_t volume;
  uint32_t loopStart, loopLength;  // bytes, within the data
  int8_t *data;
};

struct ModCell {
  uint8_t sample;  // 0 none, else 1-31
  uint16_t period;
  uint8_t effect, param;
  uint8_t noteValid, noteIndex;
};

struct ModChannel {
  uint8_t sampleIndex;
  int8_t volume;
  uint32_t sampleOffset;
  uint8_t portaSpeed, vibratoSpeed, vibratoDepth, tremoloSpeed, tremoloDepth;
  uint16_t panning;
  uint16_t period;
  uint8_t waveControl;
  int8_t vibratoPos, tremoloPos;
  uint16_t portaTarget;
  uint8_t loopRow, loopCount;
};

struct ModModule {
  char name[20];
  ModSample samples[31];
  uint8_t songLength;     // at most 128
  uint16_t patternCount;  // highest order entry + 1 (up to 256)
  uint8_t orders[128];
  uint8_t channels;
  ModCell **patterns;  // patternCount blocks of 64 rows x channels cells
  uint8_t playing;
  ModChannel chan[4];
  uint8_t speed;
  uint8_t orderPos;
  uint8_t currentPattern;
  int16_t row;
  uint8_t patternDelay;
  uint32_t fileSize;
  QvlAhiAudio *audio;  // where the channel primitives send their changes
};

// Parses a module image into a zeroed record; false with the failed step's
// message (the record then holds nothing to free).
bool ModParse(const uint8_t *data, size_t size, ModModule *mod, std::string *error);

// Fatal on failure, as the engine's steps are: the message lines on standard
// error and exit code 1.
void LoadMOD(const char *filename, ModModule *mod);
void PrintDebug(ModModule *mod);
void esFreeModule(ModModule *mod);
int ReadByte(FILE *file);

void UpdateNote(ModModule *mod, ModCell *cells);
void UpdateEffect(ModModule *mod, ModCell *cells, uint8_t tick);
void PlayMOD(ModModule *mod);
// The tick counter shared by every module (6 at start).
extern uint8_t esModTick;

// Channel primitives of the player.
float esModPeriodToFrequency(uint16_t period);
void esModSetFrequency(ModModule *mod, int channel, uint16_t period);
void esModSetVolume(ModModule *mod, int channel, int volume);
void esModPlaySample(ModModule *mod, int channel);
void esModVibrato(ModModule *mod, int channel);
void esModTremolo(ModModule *mod, int channel);
void esModTonePortamento(ModModule *mod, int channel);

// The module engine on the sound device.
void esPlayModule(const char *filename);
void OpenSoundDevice();
void CloseSoundDevice();
void AllocAudio(ModModule *mod);
void FreeAudio(ModModule *mod);
void FreeMemoryEGL(const char *name);
// Set while esPlayModule's module plays (the main loops stop it at exit).
extern int esModulePlaying;
// The engine's module record and whether its end has been signalled.
ModModule *esEngineModule();
bool esModuleEnded();
// Waits at most the given milliseconds for the end; true when it came.
bool esWaitModuleEnd(uint32_t millis);

// With this set, the engines do not open a sound device; esAHIRender mixes
// the module engine's output instead (interleaved 16-bit stereo, 44100 Hz).
extern bool esAHIOffline;
void esAHIRender(int16_t *out, uint32_t frames);

// The stream engine: one looping dynamic buffer on channel 0.
int esAHIStreamInit();
uint32_t esAHIStreamPosition();
void esAHIStreamShutdown();
// The stream buffer, its size in bytes and its length in samples.
void *esAHIStreamBuffer(uint32_t *bytes, uint32_t *samples);
