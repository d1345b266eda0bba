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

// What the stand-in movie code reports until the real one exists.
extern bool MovieStandInActive;

// Cheat groups: a negative index when the code text is not a cheat code.
int QvlAddCheatGroup(const char *name, const char *code);
void QvlEnableCheatGroup(int index);
void QvlEnableCheats();
bool QvlSaveCheatFile(const char *filename);

// Movies and freeze states started from the command line or the hot keys.
void QvlMovieShutdown();
int QvlMovieOpen(const char *filename, bool readOnly);  // 1 on success
int QvlMovieCreate(const char *filename, uint8_t controllerMask, uint8_t options, const char *metadata,
                   int metadataLength);  // 1 on success
bool QvlFreezeGame(const char *filename);
bool QvlUnfreezeGame(const char *filename);

// The in-memory rewind ring.
class CRewindBuffer {
 public:
  void Init(uint64_t bytes);
  int Pop();  // non-zero while an earlier state was restored
  void Push();
};
extern CRewindBuffer RewindBuffer;
