// Stand-ins for the emulator program's services that the input commands
// call, for the headless programs: no console choosers, no exit, no network.
// The program's own definitions replace these.
#include <cstdio>
#include <cstdlib>

#include "frontend.h"
#include "input/mapping.h"

__attribute__((weak)) void QvlExit() {
  QvlUnmapAllControls();  // the map's command tables go with the program
  fflush(stdout);
  exit(0);
}
__attribute__((weak)) const char *QvlPrompt(const char *text) {
  (void)text;
  return nullptr;
}
__attribute__((weak)) const char *QvlChooseFreezeFile(int forLoading) {
  (void)forLoading;
  return nullptr;
}
__attribute__((weak)) const char *QvlChooseMovieFile(int forPlayback) {
  (void)forPlayback;
  return nullptr;
}
__attribute__((weak)) const char *QvlGetDefaultFreezeFile() { return QvlGetFilename(".frz", 6); }
__attribute__((weak)) void QvlToggleSoundChannel(int channel) { (void)channel; }
__attribute__((weak)) bool QvlNetPlaySendPause(bool paused) {
  (void)paused;
  return false;
}
__attribute__((weak)) void QvlNetPlayServerSwapJoypads() {}
