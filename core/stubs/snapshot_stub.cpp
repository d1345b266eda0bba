// Stand-in for freeze states, movies and cheats: none exist yet.
#include "snapshot.h"

void QvlAutoSaveOops(int flag) { (void)flag; }
void QvlSetCheatMemoryPointers() {}
void QvlDeleteAllCheatGroups() {}
bool QvlLoadCheatFile(const char *filename) {
  (void)filename;
  return false;
}
void QvlMovieUpdate(int flag) { (void)flag; }
void QvlMovieStop(int flag) { (void)flag; }
