// Stand-in for cheats and the cheat search's watch list: no cheat exists and
// no watch entry is on.
#include "ppu/ppu.h"
#include "state/snapshot.h"

void QvlSetCheatMemoryPointers() {}
void QvlDeleteAllCheatGroups() {}
bool QvlLoadCheatFile(const char *filename) {
  (void)filename;
  return false;
}
void QvlApplyCheats() {}

SWatchEntry WatchList[16];
uint8_t WatchCopy[0x32000];
