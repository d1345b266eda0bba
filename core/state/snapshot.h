// What the core asks of the freeze-state, movie and cheat code.
#pragma once
#include <cstdint>

void QvlAutoSaveOops(int flag);
void QvlSetCheatMemoryPointers();
void QvlDeleteAllCheatGroups();
bool QvlLoadCheatFile(const char *filename);
void QvlMovieUpdate(int flag);
void QvlMovieStop(int flag);

// True while a movie is open; the movie code then keeps MovieStatusText, the
// text of the movie line of the information display.
bool QvlMovieActive();
// True while a movie is being played back (not recorded).
bool QvlMoviePlaying();
uint32_t QvlMovieGetFrame();
// opts: option flags of the movie; metadata may be null.
int QvlMovieCreate(const char *filename, uint8_t controllersMask, uint8_t opts, const char *metadata,
                   int metadataLength);
int QvlMovieOpen(const char *filename, bool readOnly);
void QvlMovieRecordReset();
void QvlMovieRecordHardReset();
// Freeze states: true when the state was written or read.
bool QvlFreezeGame(const char *filename);
bool QvlUnfreezeGame(const char *filename);
bool QvlFreezeFileExists(const char *name);
extern char MovieStatusText[64];

// Memory values named for the information display. An entry shows Size
// bytes (1-4, little-endian) read from WatchCopy at Address - $7E0000, as
// Format 1 unsigned, 3 hexadecimal, anything else signed.
struct SWatchEntry {
  bool On;
  int32_t Size;
  int32_t Format;
  uint32_t Address;  // bus address
  char Description[33];
};
extern SWatchEntry WatchList[16];
// The search's copy of memory: work RAM from 0, SRAM from 0x20000, I-RAM
// from 0x30000.
extern uint8_t WatchCopy[0x32000];

// Tests set it to show the movie line of the display without a movie.
extern bool MovieStandInActive;

// Cheat groups: a negative index when the code text is not a cheat code.
int QvlAddCheatGroup(const char *name, const char *code);
void QvlEnableCheatGroup(int index);
void QvlEnableCheats();
bool QvlSaveCheatFile(const char *filename);

// The operations the front end and the hot keys call.
#include "state/freeze.h"
#include "state/movie.h"
#include "state/rewind.h"
#include "state/screenshot.h"
