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

// No movie or freeze file can be started yet.
void QvlMovieShutdown() { MovieStandInActive = false; }
int QvlMovieOpen(const char *filename, bool readOnly) {
  (void)filename, (void)readOnly;
  return 0;
}
int QvlMovieCreate(const char *filename, uint8_t controllerMask, uint8_t options, const char *metadata,
                   int metadataLength) {
  (void)filename, (void)controllerMask, (void)options, (void)metadata, (void)metadataLength;
  return 0;
}
bool QvlFreezeGame(const char *filename) {
  (void)filename;
  return false;
}
bool QvlUnfreezeGame(const char *filename) {
  (void)filename;
  return false;
}

// The rewind ring keeps nothing yet.
CRewindBuffer RewindBuffer;
void CRewindBuffer::Init(uint64_t bytes) { (void)bytes; }
int CRewindBuffer::Pop() { return 0; }
void CRewindBuffer::Push() {}
