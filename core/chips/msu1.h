// The MSU-1 add-on: a read-only data file and 44100 Hz audio tracks beside
// the game, seen through the byte ports $2000-$2007.
#pragma once
#include <cstdint>

struct SMSU1State {
  uint8_t MSU1_STATUS;
  uint32_t MSU1_DATA_SEEK;
  uint32_t MSU1_DATA_POS;
  uint16_t MSU1_TRACK_SEEK;
  uint16_t MSU1_CURRENT_TRACK;
  uint32_t MSU1_RESUME_TRACK;
  uint8_t MSU1_VOLUME;
  uint8_t MSU1_CONTROL;
  uint32_t MSU1_AUDIO_POS;
  uint32_t MSU1_RESUME_POS;
};
extern SMSU1State MSU1State;

enum {
  MSU1_REVISION = 0x02,
  MSU1_AUDIO_ERROR = 0x08,
  MSU1_AUDIO_PLAYING = 0x10,
  MSU1_AUDIO_REPEATING = 0x20,
  MSU1_AUDIO_BUSY = 0x40,
  MSU1_DATA_BUSY = 0x80,
};

class CStream;
struct SoundResampler;

uint8_t MSU1ReadPort(int port);
void MSU1WritePort(int port, uint8_t value);
// A loose file beside the game named by ending, else the first member of the
// game's ".msu1" archive whose name ends so; the caller owns the stream.
CStream *MSU1OpenFile(const char *ending, bool skipLoose);
void MSU1OpenData();
bool MSU1OpenAudio();
void MSU1CloseStreams();
bool MSU1DataPresent();
void MSU1Reset();
void MSU1GenerateAudio(int count);
void MSU1SetResampler(SoundResampler *ring);
void MSU1PostLoadState();
// 16-bit values waiting in the MSU-1 ring.
int32_t MSU1Samples();
