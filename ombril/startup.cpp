// Ombril's start-up and shutdown: the platform services it opens, the window
// (an SDL window, or a full-screen one for a "screen") with its GLES2
// context, the reshape step, the display setters and the message printers.
#include <SDL.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "es_state.h"
#include "ombril/settings.h"
#include "../platform/joyport.h"

// Holds the library's shared state and takes it from the settings to a running window.
// esInitWindow reloads the settings, applies them, opens the services, fixes the size and then
// creates the window and context, with esLib carrying the results from step to step. The display
// setters write into the same state for a later context creation. Failures that end the process
// close the opened services first, and the service flags in esLib keep track of what is open.
OmbrilState esLib;

namespace {
void Dbg2(const char *label, long value) {
  if (egldebug) printf("%s%ld\n", label, value);
  if (esLib.gludebug) printf("%s%ld\n", label, value);
}

// Opens one named service; the messages are those of a missing library.
bool OpenService(const char *name, bool ok) {
  if (!ok) printf("Unable to open '%s' version %d\n", name, 0);
  return ok;
}
}  // namespace

void esOpenLibraries() {
  esLib.intuition = OpenService("intuition.library", SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0);
  // graphics, Picasso96API, keymap, icon, asl and layers are parts of the
  // window system here.
  esLib.ogles2 = OpenService("ogles2.library", AglOpen());
  esLib.lowlevel = OpenService("lowlevel.library", QvlJoyPortOpen());
  esLib.timer = true;
  esLib.startMicros = QvlTimerMicros();
  esLib.console = true;
}

// Each service closes only if its flag is set, and the flag is then cleared, so calling this
// again, or after a partial opening, does nothing for what is not open.
void esCloseLibraries() {
  esLib.timer = false;
  esLib.console = false;
  if (esLib.ogles2) AglClose();
  esLib.ogles2 = false;
  if (esLib.lowlevel) QvlJoyPortClose();
  esLib.lowlevel = false;
  if (esLib.intuition) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  esLib.intuition = false;
}

void esFatalTail() {
  printf("Ombril GURU...\n");
  fflush(stdout);
  esCloseLibraries();
  exit(1);
}

void esFailExit() {
  fflush(stdout);
  esCloseLibraries();
  exit(1);
}

// Copies options into the working state. A value outside the listed ones leaves the earlier state
// alone: bpp 1 gives a renderbpp of 24, while bpp 7 changes nothing.
void esApplySettings() {
  switch (options.bpp) {
    case 0: esLib.renderbpp = 16; break;
    case 1: esLib.renderbpp = 24; break;
    case 2: esLib.renderbpp = 32; break;
    default: break;
  }
  int32_t mode = esLib.fullScreenMode;
  // With lister 1 the requester follows fullscreen: 1 turns on both, 0 turns off both. With lister
  // 0 the requester is off and fullscreen alone sets the mode.
  if (options.lister == 1) {
    if (options.fullscreen == 1) {
      esLib.requester = 1;
      mode = 1;
    } else if (options.fullscreen == 0) {
      esLib.requester = 0;
      mode = 0;
    }
  } else {
    if (options.lister == 0) esLib.requester = 0;
    if (options.fullscreen == 1) mode = 1;
    if (options.fullscreen == 0) mode = 0;
  }
  // A mode given to esSetFullScreen wins over the settings, which esInitWindow loads again after
  // that call.
  if (!esLib.fullScreenRequest) esLib.fullScreenMode = mode;
  if (options.vsync == 0 || options.vsync == 1) esLib.vsync = options.vsync;
  if (options.egldebug == 0 || options.egldebug == 1) egldebug = int16_t(options.egldebug);
  if (options.gludebug == 0 || options.gludebug == 1) esLib.gludebug = int16_t(options.gludebug);
  if (options.keysdebug == 0 || options.keysdebug == 1) esLib.keysdebug = int16_t(options.keysdebug);
  if (options.fps == 0) {
    esLib.showFPSopenglES = 0;
  } else if (options.fps == 1) {
    if (options.fullscreen == 0) esLib.showFPSopenglES = 1;
    if (options.fullscreen == 1) esLib.showFPSopenglES = 0;
  }
}

namespace {
void Position(int screen_w, int screen_h, int &left, int &top, bool lead_blank) {
  if (esGluePositionUsed()) {
    left = esLib.winPosX;
    top = esLib.winPosY;
    if (esLib.gludebug) {
      printf("%sglutWinPositionUse enable..\n", lead_blank ? " " : "");
      printf("%sgluWinPositionX == %d\n", lead_blank ? " " : "", left);
      printf("%sgluWinPositionY == %d\n", lead_blank ? " " : "", top);
    }
  } else {
    // Centres the window: a 640 wide context on a 1920 wide screen starts at 640.
    left = (screen_w - esLib.contextWidth) / 2;
    top = (screen_h - esLib.contextHeight) / 2;
    if (esLib.gludebug) printf("glutWinPositionUse disable..\n");
  }
}

// After the context creation: without a context the window closes and the
// process ends (code 1); otherwise its drawable size goes to width, height.
void ContextOrExit(const char *created, const char *missing, const char *present, int32_t &width, int32_t &height) {
  if (egldebug) printf("%s\n", created);
  if (!esLib.ogles_context) {
    // The window must go before esCloseLibraries, which shuts down the SDL video part it belongs
    // to.
    SDL_DestroyWindow(esLib.windowEGL);
    esLib.windowEGL = nullptr;
    esCloseLibraries();
    if (egldebug) printf("%s\n", missing);
    exit(1);
  }
  int w, h;
  // The size actually obtained can differ from the one asked for, so it replaces the request.
  AglSurfaceSize(esLib.ogles_context, w, h);
  width = w;
  height = h;
  AglMakeCurrent(esLib.ogles_context);
  if (egldebug) printf("%s\n", present);
}
}  // namespace

// Returns 1 with a current context, or 0 for a null context, a missing video or GLES2 service or a
// failed full-screen window; the other failures end the process with code 1.
int esInitWindow(ESContext *context, const char *title, int width, int height, unsigned flags) {
  Dbg2(" width=", width);
  Dbg2(" height=", height);
  Dbg2(" flags=", long(flags));
  if (!esLib.running) {
    esLib.quitEgl = esLib.quitGlues = 1;
    esLib.eglState = 0;
    esCloseLibraries();
    exit(1);
  }
  load_lib_cfg_egl();
  esApplySettings();
  if (!context) return 0;
  esOpenLibraries();
  esChooseScreenMode(context, esLib.requester, width, height);
  // esChooseScreenMode may have replaced the caller's size, so it is taken from the context.
  esLib.contextWidth = context->width;
  esLib.contextHeight = context->height;
  // Without the GLES2 library there is nothing to draw with.
  if (!esLib.ogles2 || !esLib.intuition) return 0;

  if (esLib.fullScreenMode == 0) {
    SDL_DisplayMode desk;
    if (SDL_GetDesktopDisplayMode(0, &desk) == 0) {
      esLib.screenWidth = desk.w;
      esLib.screenHeight = desk.h;
    } else {
      esLib.screenWidth = esLib.contextWidth;
      esLib.screenHeight = esLib.contextHeight;
    }
    int left, top;
    Position(esLib.screenWidth, esLib.screenHeight, left, top, false);
    esLib.windowEGL = SDL_CreateWindow(title ? title : "", left, top, esLib.contextWidth, esLib.contextHeight,
                                       SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (!esLib.windowEGL) {
      printf("ERROR: Could not open window on Lib Ombril\n");
      esFatalTail();
    }
    SDL_SetWindowMinimumSize(esLib.windowEGL, 100, 100);
    SDL_SetWindowMaximumSize(esLib.windowEGL, 2048, 2048);
    esShowMouse(1);
    esLib.ogles_context = AglCreateContext(esLib.windowEGL, esLib.storedWidth, esLib.storedHeight, esLib.renderbpp,
                                           esLib.stencilbpp, esLib.vsync);
    SDL_RaiseWindow(esLib.windowEGL);
    ContextOrExit("WindowEsMode Initialised", "WindowEsMode closed, ogles_context is not present!!",
                  "WindowEsMode open, ogles_context is present!!", esLib.contextWidth, esLib.contextHeight);
  } else {
    SDL_DisplayMode want{}, mode{};
    want.w = esLib.contextWidth;
    want.h = esLib.contextHeight;
    // SDL returns the closest mode that is at least as large as asked, or null if there is none;
    // the zero format and refresh rate in want stand for the desktop's. The window takes the
    // mode's size, so it can be larger than the request.
    if (!SDL_GetClosestDisplayMode(0, &want, &mode)) {
      printf("Invalid video mode...\n");
      printf("ERROR: Could not get the display dimensions = %dX%d/%d \n", esLib.contextWidth, esLib.contextHeight,
             esLib.renderbpp);
      printf("Please choice with a selector 24bit of Detph and retry\n");
      esFatalTail();
    }
    esLib.screenWidth = mode.w;
    esLib.screenHeight = mode.h;
    int left, top;
    Position(esLib.screenWidth, esLib.screenHeight, left, top, true);
    // The custom screen and its borderless window are one full-screen window.
    esLib.windowEGL = SDL_CreateWindow("", 0, 0, mode.w, mode.h, SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS);
    if (!esLib.windowEGL) return 0;
    // The mode must be set first, since SDL switches to the window's stored mode when it goes full
    // screen.
    SDL_SetWindowDisplayMode(esLib.windowEGL, &mode);
    SDL_SetWindowFullscreen(esLib.windowEGL, SDL_WINDOW_FULLSCREEN);
    esShowMouse(0);
    esLib.ogles_context = AglCreateContext(esLib.windowEGL, mode.w, mode.h, esLib.renderbpp, esLib.stencilbpp,
                                           esLib.vsync);
    ContextOrExit("FullscreenEsMode Initialised", "FullscreenEsMode closed, ogles_context is not present!!",
                  "FullscreeEsMode open, ogles_context is present!!", context->width, context->height);
  }
  context->esReserved = nullptr;
  esLib.eglState = 1;
  return 1;
}

// Wipes the whole record, callbacks included, so it belongs before registering them and before
// esInitWindow.
void esResetContext(ESContext *context) {
  if (!esLib.running) esAbortLibrary();
  esLib.frameStart = QvlTimerGetSysTime();
  if (context) *context = ESContext{};
}

void esReshape(int width, int height) {
  Dbg2(" w=", width);
  Dbg2(" h=", height);
  Dbg2(" renderbpp=", esLib.renderbpp);
  Dbg2(" stencilbpp=", esLib.stencilbpp);
  Dbg2(" vsync=", esLib.vsync);
  Dbg2(" showFPSopenglES=", esLib.showFPSopenglES);
  if (esLib.ogles_context) glViewport(0, 0, width, height);
}

// Stores the depth for the next context creation; esInitWindow first applies the settings, which
// replace it when options.bpp is 0, 1 or 2.
void esSetRenderDepth(int value) {
  esLib.renderbpp = value;
  Dbg2(" renderbpp=", value);
}
// esApplySettings leaves this value alone, so it reaches the next context as set here.
void esSetStencilDepth(int value) {
  esLib.stencilbpp = value;
  Dbg2(" stencilbpp=", value);
}
void esSetVSync(int value) {
  esLib.vsync = value;
  Dbg2(" vsync=", value);
}

// Raises the request flag so that esApplySettings keeps this mode; call it before esInitWindow,
// which picks the window or full-screen branch from it.
void esSetFullScreen(int mode) {
  Dbg2(" FullScreenActivated=", mode);
  esLib.fullScreenRequest = 1;
  options.fullscreen = 1;
  esLib.fullScreenMode = mode;
}

// Text beyond 1023 characters is cut, but end is added after the cut and so survives. The caller
// still has to call va_end and may not read ap again.
void esPrintCut(const char *format, va_list ap, const char *end) {
  char buf[1024];
  vsnprintf(buf, sizeof buf, format, ap);
  printf("%s%s", buf, end);
  fflush(stdout);
}

void esLogPrintf(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  esPrintCut(format, ap, "");
  va_end(ap);
}

void esDumpLibraryInfo() {
  if (egldebug) printf("dumpInfo EGL:\n");
  if (esLib.gludebug) printf("dumpInfo GLU:\n");
  esPrintGLStrings(true);
  printf("ombril.library: Version 0.7.21 by the Quorvel developers 2023\n");
  // esPrintCPUInfo runs before this printf writes, so its own lines come out above this one.
  printf("CPU: %s\n", esPrintCPUInfo());
  printf("\n");
}

// The library's version string, as its platform finds it.
extern "C" const char ombrilVersionString[] = "$VER: ombril.library 0.7.21 (" __DATE__ ") by the Quorvel developers";

void esSwapBuffers() { AglSwapBuffers(); }

void esQuitLoops() {
  esLib.quitEgl = esLib.quitGlues = 1;
  esLib.eglState = 0;
}

void esAbortLibrary() {
  esLib.eglState = 0;
  esLib.quitEgl = esLib.quitGlues = 1;
  esCloseLibraries();
  exit(1);
}

void esWaitTOF() {
  // The display's refresh, or 60 Hz; sleep to the next frame boundary.
  int hz = 60;
  SDL_DisplayMode mode;
  if (esLib.windowEGL && SDL_GetWindowDisplayMode(esLib.windowEGL, &mode) == 0 && mode.refresh_rate > 0) {
    hz = mode.refresh_rate;
  }
  const uint64_t frame = 1000000u / uint64_t(hz);
  const uint64_t now = QvlTimerMicros();
  // At 60 Hz a frame is 16666 microseconds; with now at 100000 the remainder is 4 and the sleep
  // 16662. Exactly on a boundary it sleeps a whole frame, never zero.
  QvlTimerSleepMicros(frame - now % frame);
}
