// What the core asks of the freeze-state, movie and cheat code.
#pragma once

void QvlAutoSaveOops(int flag);
void QvlSetCheatMemoryPointers();
void QvlDeleteAllCheatGroups();
bool QvlLoadCheatFile(const char *filename);
void QvlMovieUpdate(int flag);
void QvlMovieStop(int flag);
