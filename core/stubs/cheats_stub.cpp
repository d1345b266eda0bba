// Stand-in for cheats and the cheat search's watch list: no cheat exists and
// no watch entry is on.
#include <cctype>
#include <cstring>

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

// Only the raw form "AAAAAA:VV" (or "=") counts as a code until the decoder
// exists; the groups themselves are not kept.
static int CheatStandInGroups;
int QvlAddCheatGroup(const char *name, const char *code) {
  (void)name;
  if (!code || strlen(code) != 9 || (code[6] != ':' && code[6] != '=')) return -1;
  for (int i = 0; i < 9; i++)
    if (i != 6 && !isxdigit(static_cast<unsigned char>(code[i]))) return -1;
  return CheatStandInGroups++;
}
void QvlEnableCheatGroup(int index) { (void)index; }
void QvlEnableCheats() {}
bool QvlSaveCheatFile(const char *filename) {
  (void)filename;
  return true;
}
