// Stand-in for freeze states, movies and screenshots: none exist yet.
#include <cstdio>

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

bool QvlMoviePlaying() { return false; }
uint32_t QvlMovieGetFrame() { return 0; }
int QvlMovieCreate(const char *filename, uint8_t controllersMask, uint8_t opts, const char *metadata,
                   int metadataLength) {
  (void)filename, (void)controllersMask, (void)opts, (void)metadata, (void)metadataLength;
  return -3;
}
int QvlMovieOpen(const char *filename, bool readOnly) {
  (void)filename, (void)readOnly;
  return -3;
}
void QvlMovieRecordReset() {}

// No freeze state can be written or read yet; the names asked for are kept
// so that tests can see what the callers chose.
char FreezeStandInLastName[1025];
bool FreezeStandInResult;
bool QvlFreezeGame(const char *filename) {
  snprintf(FreezeStandInLastName, sizeof FreezeStandInLastName, "%s", filename ? filename : "");
  return FreezeStandInResult;
}
bool QvlUnfreezeGame(const char *filename) {
  snprintf(FreezeStandInLastName, sizeof FreezeStandInLastName, "%s", filename ? filename : "");
  return FreezeStandInResult;
}

void QvlMovieShutdown() { MovieStandInActive = false; }

// The rewind ring keeps nothing yet.
CRewindBuffer RewindBuffer;
void CRewindBuffer::Init(uint64_t bytes) { (void)bytes; }
int CRewindBuffer::Pop() { return 0; }
void CRewindBuffer::Push() {}
