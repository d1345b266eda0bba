// Stand-in for freeze states, movies and screenshots: none exist yet.
#include "ppu/ppu.h"
#include "state/snapshot.h"
#include "stubs/stub_log.h"

void QvlAutoSaveOops(int flag) { (void)flag; }
void QvlMovieUpdate(int flag) { (void)flag; }
void QvlMovieStop(int flag) { (void)flag; }

bool QvlSaveScreenshot(uint32_t width, uint32_t height) {
  (void)width, (void)height;
  StubLog.Screenshots++;
  return false;
}

// No movie is open.
bool MovieStandInActive;
bool QvlMovieActive() { return MovieStandInActive; }
char MovieStatusText[64];
