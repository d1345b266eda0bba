// Library-wide state of Ombril (one window per process), shared by its parts
// and read by the tests.
#pragma once
#include <SDL.h>

#include <cstdarg>
#include <cstdint>

#include "agl.h"
#include "ombril/settings.h"
#include "ombril_es.h"
#include "../platform/timer.h"

struct OmbrilState {
  int16_t running = 1;  // cleared when the GLES2 back end fails
  int32_t renderbpp = 0, stencilbpp = 8, vsync = 0;
  int16_t showFPSopenglES = 0;
  int32_t requester = 0, fullScreenMode = 0;
  int16_t fullScreenRequest = 0;
  int16_t gludebug = 0, keysdebug = 0;  // egldebug is the settings part's
  int32_t screenWidth = 0, screenHeight = 0;
  SDL_Window *windowEGL = nullptr;
  AglContext *ogles_context = nullptr;
  int32_t contextWidth = 0, contextHeight = 0;
  int32_t storedWidth = 0, storedHeight = 0, storedWidth2 = 0, storedHeight2 = 0;
  // The platform services opened by esOpenLibraries.
  bool intuition = false, ogles2 = false, lowlevel = false, timer = false, console = false;
  uint64_t startMicros = 0;  // timer start
  QvlTimeVal frameStart{};
  int16_t eglState = 0;  // the EGL layer's state flag
  int16_t quitEgl = 0, quitGlues = 0;
  // The GLUT window position, when both are 0 or more.
  int32_t winPosX = 0, winPosY = 0;
  bool mouseShown = true;
  // Last frame-rate texts drawn (shown in the window title).
  char overlay[2][256] = {};
};
extern OmbrilState esLib;

// One timer of the EGL or the GLUT list; the newest node is first.
struct esTimerNode {
  int value;
  int64_t due;  // milliseconds on the list's clock
  int64_t period;
  void (*callback)(int value);  // null: request a frame
  uint8_t repeat;
  esTimerNode *next, *previous;
};
using glutTimerNode = esTimerNode;

struct OmbrilTimers {
  esTimerNode *eglHead = nullptr;
  int16_t initEGLtimer = 1;  // _initEGLtimer: a frame is requested
  int16_t ESanimate = 0;     // an EGL timer exists
  int eglRate = 60, glutRate = 60;
  int16_t controllerSeen = 0, joyKeyMirror = 0;
};
extern OmbrilTimers esTimers;

// Adds a node first in a list, due at now + millis.
void esTimerAdd(esTimerNode *&head, int64_t now, int64_t millis, void (*callback)(int), int value, bool repeat);
// One dispatch pass of a list on its clock; a node without callback sets
// *request. Sleeps until the next due time unless a frame is requested.
void esTimerDispatch(esTimerNode *&head, int64_t now, int16_t *request);
void esTimerClear(esTimerNode *&head);

struct OmbrilGlut {
  int gluInitialised = 0;
  bool sizeGiven = false;
  int width = 0, height = 0;
  bool positionSet = false;
  unsigned displayMode = 0;
  int closeAction = 0;
  int useCurrentContext = 0;
  int gameModeDepth = 0, gameModeRefresh = 0;
  bool gameModeEntered = false, gameModeInternal = false, gameModeActive = false;
  int16_t loopRunning = 0;
  int16_t initGLUtimer = 1;  // _initGLUtimer
  int16_t animate = 0;
  esTimerNode *head = nullptr;
  int32_t configAttribs[17] = {0x3033, 4, 0x3020, 0, 0x3024, 0, 0x3023, 0, 0x3022, 0,
                               0x3021, -1, 0x3025, 32, 0x3026, 0, 0x3038};
  ESContext *context = nullptr;  // the context of glutInit, for the key-state handlers
  unsigned char keyState[256] = {};
  int visible = 1;
  QvlTimeVal previousFrame{};
  bool ignoreKeyRepeat = false;
  void (*joystickFunc)(unsigned, int, int, int) = nullptr;
  int joystickInterval = 0;
  bool initMark = false;
};
extern OmbrilGlut esGlut;

// Applies the settings record to the library words (window creation step 3).
void esApplySettings();
// Prints the fatal tail's line, shuts down and ends the process (code 1).
[[noreturn]] void esFatalTail();
// Ends the process after an EGL usage error: shutdown, exit code 1.
[[noreturn]] void esFailExit();
// Wait for the next vertical blank of the window's display.
void esWaitTOF();
// Window events for the main loops (the key conversion's raw codes are SDL scancodes).
bool esGluePositionUsed();
// Formats into 1024 bytes (longer text is cut), prints it and the end text,
// flushes standard output.
void esPrintCut(const char *format, va_list ap, const char *end);
// The GL implementation's strings (vendor to GLSL, and the extensions).
void esPrintGLStrings(bool extensions);
// Milliseconds since the timer start.
int64_t esTimerMillis();
