// Stand-in for freeze states, movies and cheats: none exist yet.
#include "state/snapshot.h"

void QvlAutoSaveOops(int flag) { (void)flag; }
void QvlSetCheatMemoryPointers() {}
void QvlDeleteAllCheatGroups() {}
bool QvlLoadCheatFile(const char *filename) {
  (void)filename;
  return false;
}
void QvlMovieUpdate(int flag) { (void)flag; }
void QvlMovieStop(int flag) { (void)flag; }

// The end-of-frame services of the refresh driver.
#include "ppu/ppu.h"
#include "stubs/stub_log.h"

void QvlApplyCheats() {}
bool QvlSaveScreenshot(uint32_t width, uint32_t height) {
  (void)width, (void)height;
  StubLog.Screenshots++;
  return false;
}

// No movie is open and no watch entry is on.
bool MovieStandInActive;
bool QvlMovieActive() { return MovieStandInActive; }
char MovieStatusText[64];
SWatchEntry WatchList[16];
uint8_t WatchCopy[0x32000];
