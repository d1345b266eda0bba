// Ombril's GLUT-style layer: initialisation, callback registration, timers,
// queries, game mode, the key-state table, and both main loops (GLUT-style
// and EGL-style) over SDL window events.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "es_state.h"
#include "ombril_mod.h"
#include "ombril/settings.h"

// Keeps GLUT-style settings and callbacks, and drives two main loops that turn SDL events into
// calls on an ESContext. Setup functions store size, mode and timers in esGlut and esLib, while
// registration functions store pointers in the context, so glutInit, which clears the context, has
// to run before them. A pass of either loop polls controllers, drains the event queue, runs the
// pointer and resize steps, draws, waits for the vertical blank, then serves timers or sleeps.
// Callbacks steer the loops through flags such as quitGlues, quitEgl and initGLUtimer. Neither
// loop returns to its caller: both end the process.
OmbrilGlut esGlut;

// Not an assert, so it also aborts in builds with NDEBUG. The do/while shape lets a use with its
// semicolon stand as one statement, even under an if without braces.
#define GLU_CHECK_INIT()                                                          \
  do {                                                                            \
    if (!esGlut.gluInitialised) {                                                 \
      fprintf(stderr, "esGlu: Assertion `gluInitialised' failed.\n");             \
      abort();                                                                    \
    }                                                                             \
  } while (0)

// Position 0,0 counts as given; a negative value in either coordinate turns the stored position
// off.
bool esGluePositionUsed() { return esGlut.positionSet && esLib.winPosX >= 0 && esLib.winPosY >= 0; }

void glutInit(ESContext *context) {
  esGlut.sizeGiven = false;
  esGlut.width = 640;
  esGlut.height = 480;
  esGlut.gluInitialised = 1;
  esGlut.gameModeEntered = false;
  esGlut.gameModeDepth = 16;
  esGlut.gameModeRefresh = 72;
  esGlut.closeAction = 1;
  esGlut.displayMode = 7;
  esGlut.previousFrame = QvlTimerGetSysTime();
  // Wipes every callback registered so far, so registration has to follow this call. A null
  // context is allowed, and glutKeyStateInit then registers nothing.
  if (context) *context = ESContext{};
  esGlut.context = context;
}

void glutInitWindowSize(int width, int height) {
  esGlut.width = width;
  esGlut.height = height;
  esGlut.sizeGiven = true;
}

void glutInitWindowPosition(int x, int y) {
  esLib.winPosX = x;
  esLib.winPosY = y;
  esGlut.positionSet = true;
}

void glutInitDisplayMode(unsigned mode) { esGlut.displayMode = mode; }

// Reads words split by blanks or tabs, each a name, optional comparison signs and a number. The
// signs are skipped without being told apart, so "depth=24" and "depth>=24" both store 24. Words
// that match no name are ignored, and null text changes nothing.
void glutInitDisplayString(const char *text) {
  if (!text) return;
  static const char *const kWords[8] = {"surface", "buffer", "red", "green", "blue", "alpha", "depth", "stencil"};
  std::string copy(text);
  size_t i = 0;
  while (i < copy.size()) {
    while (i < copy.size() && (copy[i] == ' ' || copy[i] == '\t')) ++i;
    size_t end = i;
    while (end < copy.size() && copy[end] != ' ' && copy[end] != '\t') ++end;
    const std::string token = copy.substr(i, end - i);
    for (int k = 0; k < 8 && !token.empty(); ++k) {
      const size_t len = strlen(kWords[k]);
      // Compares the start of the token only, so whatever follows the name is left for the number
      // parsing.
      if (token.compare(0, len, kWords[k]) != 0) continue;
      size_t p = len;
      while (p < token.size() && (token[p] == '<' || token[p] == '=' || token[p] == '>')) ++p;
      const long v = strtol(token.c_str() + p, nullptr, 10);
      // Attribute values sit at the odd indices after their keys: "depth" is k = 6 and goes to
      // index 13. The last name, k = 7, reaches index 15, so the list's closing entry at 16 is
      // never overwritten. A name without a number stores 0, and any negative number becomes -1.
      esGlut.configAttribs[k * 2 + 1] = v < 0 ? -1 : int32_t(v);
    }
    i = end;
  }
}

int glutCreateWindow(ESContext *context, const char *title) {
  return esInitWindow(context, title, esGlut.width, esGlut.height, esGlut.displayMode);
}

void glutFullScreen() {
  esLib.fullScreenRequest = 1;
  options.fullscreen = 1;
  esLib.fullScreenMode = 1;
  if (esLib.gludebug) esDebugPrint("W/glutFullScreen activated!!\n");
}

void glutSwapBuffers() { AglSwapBuffers(); }

using KeyUpFn = void (*)(unsigned char);
using SpareFn = void (*)(void);

// Makes one setter per callback field. A null context is passed over and returned as it came, so
// calls can be nested or chained without a check.
#define GLUT_REGISTER(fn, field, type)       \
  ESContext *fn(ESContext *context, type f) { \
    if (context) context->field = f;         \
    return context;                          \
  }
GLUT_REGISTER(glutReshapeFunc, reshapeFunc, ESSizeFn)
GLUT_REGISTER(glutIdleFunc, idleFunc, ESDrawFn)
GLUT_REGISTER(glutKeyboardFunc, keyboardFunc, ESKeyFn)
GLUT_REGISTER(glutKeyboardUpFunc, keyboardUpFunc, KeyUpFn)
GLUT_REGISTER(glutRawKeyFuncA, rawKeyFuncA, ESKeyFn)
GLUT_REGISTER(glutRawKeyFuncB, rawKeyFuncB, ESKeyFn)
GLUT_REGISTER(glutMouseFunc, mouseFunc, ESMouseFn)
GLUT_REGISTER(glutSetSpareFuncB, spareFuncB, SpareFn)
GLUT_REGISTER(glutMotionFunc, motionFunc, ESPointFn)
GLUT_REGISTER(glutPassiveMotionFunc, passiveMotionFunc, ESPointFn)
GLUT_REGISTER(glutEntryFunc, entryFunc, ESFlagFn)
GLUT_REGISTER(glutSetSpareFuncC, spareFuncC, ESKeyFn)
GLUT_REGISTER(glutSetVisibilityState, visibilityState, int32_t)
#undef GLUT_REGISTER

ESContext *glutDisplayFunc(ESContext *context, ESDrawFn fn) {
  if (context) context->displayFunc = fn;
  // Registering a display callback also satisfies GLU_CHECK_INIT, so a program that sets up its
  // context without glutInit can still use the checked functions.
  esGlut.gluInitialised = 1;
  return context;
}

ESContext *glutVisibilityFunc(ESContext *context, ESFlagFn fn) {
  if (context) {
    context->visibilityFunc = fn;
    // The state follows the callback: removing it with null also resets the state to 0.
    context->visibilityState = fn ? esGlut.visible : 0;
  }
  return context;
}

void glutLeaveMainLoop() { esLib.quitGlues = 1; }
// Draws nothing itself; glutMainLoop tests this flag during its pass, so several calls before the
// test amount to one request.
void glutPostRedisplay() { esGlut.initGLUtimer = 1; }

void glutTimerFunc(ESContext *, unsigned millis, void (*callback)(int), int value) {
  // Switches glutMainLoop to its timer-driven branch. No function here sets animate back to 0, so
  // the mode stays after a one-shot timer has run out.
  esGlut.animate = 1;
  esTimerAdd(esGlut.head, esTimerMillis(), millis, callback, value, false);
}

void glutRedisplayTimer(unsigned millis) {
  esGlut.animate = 1;
  // The null callback makes each expiry set initGLUtimer, the same request that glutPostRedisplay
  // makes, and the node repeats.
  esTimerAdd(esGlut.head, esTimerMillis(), millis, nullptr, 0, true);
}

void glutSetOption(int option, int value) {
  GLU_CHECK_INIT();
  switch (option) {
    case 500: esLib.winPosX = value; break;
    case 501: esLib.winPosY = value; break;
    case 502: esGlut.width = value; break;
    case 503: esGlut.height = value; break;
    case 504: esGlut.displayMode = unsigned(value); break;
    case 505: esGlut.closeAction = value; break;
    // Anything other than 1 is stored as 0, so glutGet(509) answers only 0 or 1.
    case 509: esGlut.useCurrentContext = value == 1 ? 1 : 0; break;
    default:
      if (esLib.gludebug) esDebugPrint("glutSetOption(): missing enum handle %i\n", option);
      break;
  }
}

int glutGet(int query) {
  switch (query) {
    case 104: return 1;
    case 106: return 24;
    case 114: return 8;
    case 115: return 1;
    case 116: return 1;
    case 124: return esGlut.loopRunning ? 1 : 0;
    case 505: return esGlut.closeAction;
    case 508: return 20503;
    case 509: return esGlut.useCurrentContext;
    // Same clock as the GLUT timers, so the result can be compared with their delays.
    case 700: return int(esTimerMillis());
    default: return 0;
  }
}

int glutDeviceGet(int query) {
  switch (query) {
    case 600: case 601: case 611: case 612: case 613: case 615: return 1;
    case 605: return 3;
    case 614: return 8;
    default:
      // Queries from 600 to 616 without a case of their own quietly answer 0; only numbers outside
      // that range are logged.
      if (query < 600 || query > 616) {
        if (esLib.gludebug) esDebugPrint("glutDeviceGet(): missing enum handle %d\n", query);
      }
      return 0;
  }
}

int glutExtensionSupported(const char *name) {
  GLU_CHECK_INIT();
  // An empty name has to be refused here: its length of 0 would keep the search below from
  // advancing. A name with a space could match across two neighbouring entries.
  if (!name || strchr(name, ' ') || !*name) return 0;
  const char *ext = esLib.ogles_context ? reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS)) : nullptr;
  if (!ext) return 0;
  const size_t len = strlen(name);
  for (const char *p = ext; (p = strstr(p, name)) != nullptr; p += len) {
    // Accepts whole words only: "GL_OES_tex" is found inside "GL_OES_texture", but the character
    // after it is "t", so the search goes on. Stepping by the full length misses nothing, because
    // a valid match begins after a space and the name contains none.
    if ((p == ext || p[-1] == ' ') && (p[len] == ' ' || p[len] == '\0')) return 1;
  }
  return 0;
}

void glutReportErrors() {
  if (!esLib.ogles_context) return;
  // GL can hold several error flags and each call returns and clears one, so the loop runs until
  // none is left. The errors are consumed even when gludebug is off and nothing is printed.
  for (GLenum e; (e = glGetError()) != GL_NO_ERROR;) {
    if (esLib.gludebug) esDebugPrint("GL error: %d", int(e));
  }
}

void glutGameModeString(const char *text) {
  int w = 640, h = 480, depth = 16, refresh = 72;
  if (esLib.gludebug) esDebugPrint("W/glutGameModeString\n");
  int a, b, c, d;
  const char *s = text ? text : "";
  // The longest forms come first, because a shorter pattern also accepts the start of a longer
  // text: "%ix%i" would take "800x600:32" and lose the depth. "800x600@60" fails the first two
  // tests with 2 matches each and passes the third with 3, giving refresh 60 while depth stays 16.
  // Null or unreadable text keeps all four defaults.
  if (sscanf(s, "%ix%i:%i@%i", &a, &b, &c, &d) == 4) {
    w = a, h = b, depth = c, refresh = d;
  } else if (sscanf(s, "%ix%i:%i", &a, &b, &c) == 3) {
    w = a, h = b, depth = c;
  } else if (sscanf(s, "%ix%i@%i", &a, &b, &d) == 3) {
    w = a, h = b, refresh = d;
  } else if (sscanf(s, "%ix%i", &a, &b) == 2) {
    w = a, h = b;
  } else if (sscanf(s, ":%i@%i", &c, &d) == 2) {
    depth = c, refresh = d;
  } else if (sscanf(s, ":%i", &c) == 1) {
    depth = c;
  } else if (sscanf(s, "@%i", &d) == 1) {
    refresh = d;
  } else if (esLib.gludebug) {
    esDebugPrint("unable to parse game mode string `%s'\n", s);
  }
  // The window position words carry the width and height from here to glutEnterGameMode, so a
  // glutInitWindowPosition call in between would replace the game mode size.
  esLib.winPosX = w;
  esLib.winPosY = h;
  esGlut.gameModeDepth = depth;
  esGlut.gameModeRefresh = refresh;
  if (esLib.gludebug) {
    esDebugPrint("W/gluWinPositionX == %d\n", w);
    esDebugPrint("W/gluWinPositionY == %d\n", h);
    esDebugPrint("W/gluGameModeDepth == %d\n", depth);
    esDebugPrint("W/gluGameModeRefresh == %d\n", refresh);
  }
}

int glutEnterGameMode() {
  // Turns the depth into an index for options.bpp: 16 gives 0, 24 gives 1 and 32 gives 2. Any
  // other depth leaves the present setting alone.
  switch (esGlut.gameModeDepth) {
    case 16:
      options.bpp = 0;
      if (esLib.gludebug) esDebugPrint("W/glutEnterGameMode Depth is 16 bits\n");
      break;
    case 24:
      options.bpp = 1;
      if (esLib.gludebug) esDebugPrint("W/glutEnterGameMode Depth is 24 bits\n");
      break;
    case 32:
      options.bpp = 2;
      if (esLib.gludebug) esDebugPrint("W/glutEnterGameMode Depth is 32 bits\n");
      break;
    default: break;
  }
  esGlut.gameModeEntered = esGlut.gameModeInternal = true;
  esLib.fullScreenRequest = 1;
  options.fullscreen = 1;
  esLib.fullScreenMode = 1;
  if (esLib.gludebug) esDebugPrint("W/glutFullScreen activated!!\n");
  esGlut.sizeGiven = true;
  esGlut.width = esLib.winPosX;
  esGlut.height = esLib.winPosY;
  // Static, so the context outlives this call after its address has been handed to esInitWindow.
  // It is cleared on each entry, so callbacks set on it earlier do not carry over.
  static ESContext own;
  own = ESContext{};
  esInitWindow(&own, "Glues for Ombril AmigaOS4 window", esGlut.width, esGlut.height, esGlut.displayMode);
  return 1;
}

void glutLeaveGameMode() {
  if (esLib.gludebug) esDebugPrint("W/glutLeaveGameMode\n");
  esGlut.gameModeEntered = esGlut.gameModeInternal = esGlut.gameModeActive = false;
  if (esLib.gludebug) esDebugPrint("W/glutLeaveGameMode restore State !\n");
}

int glutGameModeGet(int query) {
  if (esLib.gludebug) esDebugPrint("W/glutGameModeGet\n");
  switch (query) {
    // This query also writes: it sets gameModeActive, which glutLeaveGameMode clears again.
    // Unknown queries give -1 here, not the 0 of glutGet.
    case 0: esGlut.gameModeActive = true; return 1;
    case 1: return 1;
    case 2: return esGlut.width;
    case 3: return esGlut.height;
    case 4: return esGlut.gameModeDepth;
    case 5: return esGlut.gameModeRefresh;
    case 6: return 1;
    default:
      if (esLib.gludebug) esDebugPrint("glutGameModeGet() Unknown gamemode get: %d\n", query);
      return -1;
  }
}

// The unsigned char index cannot leave the 256-entry table, so no range check is needed.
void glutKeyStateDown(unsigned char key) { esGlut.keyState[key] = 1; }
void glutKeyStateUp(unsigned char key) { esGlut.keyState[key] = 0; }
int glutKeyStateGet(unsigned char key) { return esGlut.keyState[key]; }

namespace {
// Adapts the four-argument keyboard callback to the table; the key-up callback takes just the key,
// so glutKeyStateUp is registered directly.
void KeyStateDownHandler(ESContext *, unsigned char key, int, int) { glutKeyStateDown(key); }
}  // namespace

// The handlers go to the context of glutInit; the key alone reaches them.
void glutKeyStateInit() {
  memset(esGlut.keyState, 0, sizeof esGlut.keyState);
  // Replaces whatever keyboard callbacks the context had. Call it after glutInit, which supplies
  // the context.
  glutKeyboardFunc(esGlut.context, KeyStateDownHandler);
  glutKeyboardUpFunc(esGlut.context, glutKeyStateUp);
}

void esSetFPSDisplay(int value) {
  if (egldebug) printf(" FPSactivated=%ld\n", long(value));
  if (esLib.gludebug) printf(" FPSactivated=%ld\n", long(value));
  // Only the value 1 turns the display on; any other number turns it off.
  esLib.showFPSopenglES = value == 1 ? 1 : 0;
}

// ---------------------------------------------------------------- main loops

namespace {
// What one pass of window events left for the loop.
struct LoopInput {
  // One LoopInput lives as long as its loop, so the position, button and key states carry over
  // from pass to pass.
  int x = 0, y = 0;  // last pointer position
  bool moved = false, resized = false;
  int buttons = 0, inside = 0;
  int keyPhase = 0, keyPending = 0;
  int left = 0, right = 0, middle = 0;  // button state words
};

// Returns the seconds since the stored time and moves that time to now, so each call measures from
// the one before. The signed difference matters when the second changes: from 10 s 900000 to 11 s
// 100000 it is 1 - 0.8 = 0.2.
float Delta(QvlTimeVal &previous) {
  const QvlTimeVal now = QvlTimerGetSysTime();
  const float d = float(double(now.Seconds) - double(previous.Seconds)) +
                  float(int64_t(now.Micros) - int64_t(previous.Micros)) * 0.000001f;
  previous = now;
  return d;
}

// total and frames add up towards the next benchmark report, while start and end time a single
// frame on the other clock, esEClockSeconds. The loops set start; FinishFrame sets end.
struct FrameStats {
  float total = 0.0f;
  int frames = 0;
  double start = 0.0, end = 0.0;
};

// Counting, presenting, the benchmark line and the frame-time text of one
// drawn frame.
void FinishFrame(ESContext *ctx, FrameStats &st, float delta, bool counted, const char *tag, const char *msec,
                 const char *fps) {
  st.total += delta;
  st.frames += 1;
  // Waits until GL has completed the drawing, so end covers the rendering and not just the queuing
  // of commands. The swap comes after end and stays out of the frame time.
  glFinish();
  st.end = esEClockSeconds();
  AglSwapBuffers();
  // Reports about every two seconds: 126 frames in 2.1 s print 60 FPS. The 0.1 s beyond the limit
  // stays in total, while the frame count restarts at 0. This reset also happens when counted is
  // false and nothing is printed.
  if (st.total > 2.0f) {
    if (options.benchmark && counted) {
      printf("%s: %4d frames rendered in %1.4f seconds -> FPS=%3.4f\n", tag, st.frames, double(st.total),
             double(st.frames / st.total));
    }
    st.frames = 0;
    st.total -= 2.0f;
  }
  if (esLib.fullScreenMode == 0 && counted) {
    const double frame = st.end - st.start;
    esDrawText(ctx, 20, 20, msec, frame * 1000.0);
    // A frame of 0.016 s shows as 16.00 msec and 62.50 FPS. The test avoids dividing by zero when
    // both clock readings are equal.
    esDrawText(ctx, 20, 40, fps, frame > 0 ? 1.0 / frame : 0.0);
  }
}

void Resize(ESContext *ctx) {
  int w = 0, h = 0;
  SDL_GetWindowSize(esLib.windowEGL, &w, &h);
  // The context's size has to be updated as well, since ReshapeOrViewport reads it in later
  // frames.
  ctx->width = w;
  ctx->height = h;
  esReshape(w, h);
}

// After a pass's messages: the two pointer callbacks once the pointer has
// moved, then a new size.
void AfterEvents(ESContext *ctx, LoopInput &in, ESPointFn first, ESPointFn second) {
  // moved stays set after the first motion, so from then on both callbacks run in each pass with
  // the last known position, even while the pointer rests.
  if (in.moved) {
    if (first) first(ctx, in.x, in.y);
    if (second) second(ctx, in.x, in.y);
  }
  // However many size events a pass brought, there is one Resize, and it asks the window for its
  // final size.
  if (in.resized) {
    in.resized = false;
    Resize(ctx);
  }
}

// Releases the context before the window it belongs to, and nulls both pointers before
// esCloseLibraries runs. The flags let an early exit skip what was never created. The exit code is
// 0 on every path through here.
[[noreturn]] void EndLoop(bool destroy_context, bool close_window) {
  if (destroy_context) {
    AglDestroyContext(esLib.ogles_context);
    esLib.ogles_context = nullptr;
  }
  if (close_window) {
    if (esModulePlaying) FreeMemoryEGL("MODULE");
    if (esLib.windowEGL) SDL_DestroyWindow(esLib.windowEGL);
    esLib.windowEGL = nullptr;
  }
  esLib.fullScreenRequest = 0;
  esLib.eglState = 0;
  esCloseLibraries();
  fflush(stdout);
  exit(0);
}

void GlutEvents(ESContext *ctx, LoopInput &in) {
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    switch (ev.type) {
      case SDL_MOUSEMOTION: {
        in.x = ev.motion.x;
        in.y = ev.motion.y;
        in.moved = true;
        int w = 0, h = 0;
        SDL_GetWindowSize(esLib.windowEGL, &w, &h);
        // The edges at 0 count as outside: in a window 640 wide, x is inside from 1 to 639.
        if (in.x > 0 && in.x < w && in.y > 0 && in.y < h) {
          // The entry callback runs only when the pointer crosses the border, because inside still
          // holds the state of the previous motion event until it is updated below.
          if (in.inside != 1 && ctx->entryFunc) ctx->entryFunc(ctx, 1);
          if (in.buttons) {
            if (ctx->motionFunc) ctx->motionFunc(ctx, in.x, in.y);
          } else if (ctx->passiveMotionFunc) {
            ctx->passiveMotionFunc(ctx, in.x, in.y);
          }
          in.inside = 1;
        } else {
          if (in.inside && ctx->entryFunc) ctx->entryFunc(ctx, 0);
          in.inside = 0;
        }
        break;
      }
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) in.resized = true;
        // A close request goes on into the quit case, so both events share one policy; other
        // window events stop here.
        if (ev.window.event != SDL_WINDOWEVENT_CLOSE) break;
        [[fallthrough]];
      case SDL_QUIT:
        // A closeFunc overrides closeAction entirely. Otherwise 0 and 1 each clear a condition of
        // the loop, which still finishes its current pass; 2 ignores the request; any other value
        // sends character 27 to the keyboard callback.
        if (ctx->closeFunc) {
          ctx->closeFunc(ctx);
        } else if (esGlut.closeAction == 0) {
          esLib.quitGlues = 1;
        } else if (esGlut.closeAction == 1) {
          esGlut.loopRunning = 0;
        } else if (esGlut.closeAction != 2 && ctx->keyboardFunc) {
          SDL_GetMouseState(&in.x, &in.y);
          ctx->keyboardFunc(ctx, 27, in.x, in.y);
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        // Callbacks receive 0 for pressed and 1 for released, the reverse of a usual flag, which
        // is why the button words below store state == 0.
        const int state = ev.type == SDL_MOUSEBUTTONDOWN ? 0 : 1;
        int button = -1, bit = 0;
        const char *what = "";
        if (ev.button.button == SDL_BUTTON_LEFT) {
          button = 0, bit = 1, what = state ? "left mouse button up" : "left mouse button down";
        } else if (ev.button.button == SDL_BUTTON_RIGHT) {
          button = 2, bit = 2, what = state ? "right mouse button up" : "right mouse button down";
        } else if (ev.button.button == SDL_BUTTON_MIDDLE) {
          button = 1, bit = 4, what = state ? "middle mouse button up" : "middle mouse button down";
        }
        if (button >= 0) {
          if (ctx->mouseFunc) {
            ctx->mouseFunc(ctx, button, state, in.x, in.y);
            int &word = button == 0 ? in.left : button == 2 ? in.right : in.middle;
            word = state == 0;
          }
          // A mask of held buttons that decides between motionFunc and passiveMotionFunc. With
          // left and right held it is 1 | 2 = 3, and releasing left leaves 2, so motion still
          // counts as a drag.
          in.buttons = state == 0 ? (in.buttons | bit) : (in.buttons & ~bit);
          if (esLib.gludebug) esDebugPrint("%s", what);
        }
        if (esLib.gludebug) esDebugPrint("MOUSE at %d %d\n", ev.button.x, ev.button.y);
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const unsigned char ch = esKeyToChar(ev.key.keysym.scancode);
        esTimers.joyKeyMirror = esTimers.controllerSeen ? 1 : 0;
        int mx = 0, my = 0;
        SDL_GetMouseState(&mx, &my);
        // Presses and releases pass through the same steps, so keyboardFunc gets every second key
        // event: the press sets keyPhase to 1 and the release makes the call. If there is no
        // callback on the second event, keyPending is set instead, and the first key event after
        // one is registered calls it at once.
        if (in.keyPhase == 0 && in.keyPending == 0) {
          in.keyPhase = 1;
        } else if (in.keyPhase == 1 && in.keyPending == 0) {
          if (ctx->keyboardFunc) {
            ctx->keyboardFunc(ctx, ch, mx, my);
          } else {
            in.keyPending = 1;
          }
          in.keyPhase = 0;
        } else if (in.keyPhase == 0 && in.keyPending == 1 && ctx->keyboardFunc) {
          ctx->keyboardFunc(ctx, ch, mx, my);
          in.keyPhase = in.keyPending = 0;
        }
        // The raw callbacks see every press and release, without a flag telling them apart, and
        // they drop a pending key.
        if (ctx->rawKeyFuncA) {
          in.keyPending = 0;
          ctx->rawKeyFuncA(ctx, ch, mx, my);
        }
        if (ctx->rawKeyFuncB) {
          in.keyPending = 0;
          ctx->rawKeyFuncB(ctx, ch, mx, my);
        }
        break;
      }
      default: break;
    }
  }
}

// The application's reshape step, or the whole window as the viewport.
void ReshapeOrViewport(ESContext *ctx, ESSizeFn reshape) {
  if (reshape) {
    reshape(ctx, ctx->width, ctx->height);
  } else {
    glViewport(0, 0, ctx->width, ctx->height);
  }
}

void GlutDraw(ESContext *ctx) {
  if (ctx->idleFunc) ctx->idleFunc(ctx);
  if (ctx->displayFunc) ctx->displayFunc(ctx);
  // Runs after the display callback in every frame, not just after a size change, so a viewport
  // set here takes effect with the next drawing.
  ReshapeOrViewport(ctx, ctx->reshapeFunc);
  if (ctx->visibilityFunc) ctx->visibilityFunc(ctx, esGlut.visible);
}
}  // namespace

void glutMainLoop(ESContext *ctx) {
  esGlut.previousFrame = QvlTimerGetSysTime();
  // With no GLES2 service or no context structure there is nothing to release here; the next test
  // still closes a window that was left without a GL context.
  if (!esLib.ogles2 || !ctx) EndLoop(false, false);
  if (!esLib.ogles_context) EndLoop(false, true);
  esReshape(ctx->width, ctx->height);
  esGlut.loopRunning = 1;
  FrameStats st;
  LoopInput in;
  // The conditions are tested at the end, so one pass runs even if quitGlues was set beforehand.
  do {
    esPollControllers(ctx);
    GlutEvents(ctx, in);
    AfterEvents(ctx, in, ctx->motionFunc, ctx->passiveMotionFunc);
    if (esGlut.initGLUtimer == 1 && esGlut.animate == 1) {
      if (esLib.gludebug) esDebugPrint("11/ _initGLUtimer is == %d  // animate == %d \n", 1, 1);
      // This branch draws without presenting. Its start time is kept for the next pass that takes
      // the else branch, where FinishFrame presents and measures from here.
      st.start = esEClockSeconds();
      // Cleared before drawing, so that a glutPostRedisplay from inside a callback is kept for a
      // later pass.
      esGlut.initGLUtimer = 0;
      GlutDraw(ctx);
    } else {
      const float delta = Delta(esGlut.previousFrame);
      GlutDraw(ctx);
      FinishFrame(ctx, st, delta, esGlut.animate == 1, "GLUes", "GLUes Frame msec : %.2f", "FPS on GLUes: %.2f");
    }
    // Continuous mode, used while no timer has been registered. The request is left set, so the
    // loop keeps redrawing and skips the short sleep below. animate is read again because a
    // callback just run may have added a timer.
    if (esGlut.initGLUtimer == 1 && esGlut.animate == 0) {
      if (esLib.gludebug) {
        esDebugPrint("22/ _initGLUtimer is == %d // animate == %d \n", esGlut.initGLUtimer, esGlut.animate);
      }
      const float delta = Delta(esGlut.previousFrame);
      st.start = esEClockSeconds();
      GlutDraw(ctx);
      FinishFrame(ctx, st, delta, esGlut.animate == 0, "GLUes", "GLUes Frame msec : %.2f", "FPS on GLUes: %.2f");
    }
    esWaitTOF();
    if (!esGlut.head) {
      // Keeps an idle loop from spinning. With timers in the list, the dispatch does the waiting
      // instead.
      if (!esGlut.initGLUtimer) QvlTimerSleepMicros(10);
    } else {
      esTimerDispatch(esGlut.head, esTimerMillis(), &esGlut.initGLUtimer);
    }
  } while (!esLib.quitGlues && esGlut.loopRunning == 1);
  if (esLib.gludebug) printf(" quitGlues=%ld\n", long(esLib.quitGlues));
  EndLoop(true, true);
}

namespace {
void EglEvents(ESContext *ctx, LoopInput &in) {
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    switch (ev.type) {
      case SDL_MOUSEMOTION:
        in.x = ev.motion.x;
        in.y = ev.motion.y;
        in.moved = true;
        break;
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) in.resized = true;
        // Only sets the flag, so the rest of the pass, drawing included, still runs before the
        // loop ends. closeFunc and closeAction play no part in this loop.
        if (ev.window.event == SDL_WINDOWEVENT_CLOSE) esLib.quitEgl = 1;
        break;
      case SDL_QUIT:
        esLib.quitEgl = 1;
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        const bool down = ev.type == SDL_MOUSEBUTTONDOWN;
        const char *what = nullptr;
        if (ev.button.button == SDL_BUTTON_LEFT) {
          in.left = down, what = down ? "left mouse button down" : "left mouse button up";
        } else if (ev.button.button == SDL_BUTTON_RIGHT) {
          in.right = down, what = down ? "right mouse button down" : "right mouse button up";
        } else if (ev.button.button == SDL_BUTTON_MIDDLE) {
          in.middle = down, what = down ? "middle mouse button down" : "middle mouse button up";
        }
        if (egldebug) {
          if (what) printf("%s\n", what);
          printf(" MOUSE at %d %d\n", ev.button.x, ev.button.y);
        }
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const unsigned char ch = esKeyToChar(ev.key.keysym.scancode);
        esTimers.joyKeyMirror = esTimers.controllerSeen ? 1 : 0;
        // Called on press and release alike, with 0,0 in place of the pointer position.
        if (ctx->esKeyFunc) ctx->esKeyFunc(ctx, ch, 0, 0);
        break;
      }
      default: break;
    }
  }
}

void EglWaitStep() {
  if (esTimers.eglHead) {
    // Timers take precedence; the short sleep applies only when there are none and no frame is
    // requested.
    esRunTimers();
  } else if (!esTimers.initEGLtimer) {
    QvlTimerSleepMicros(10);
  }
}

void EglPlainFrame(ESContext *ctx, FrameStats &st, bool counted, bool timers) {
  // Taken before drawing, so the update callback gets the full time since the previous plain
  // frame, including waits. The update follows the draw, and its changes therefore show in the
  // next frame.
  const float delta = Delta(esGlut.previousFrame);
  if (ctx->esDrawFunc) ctx->esDrawFunc(ctx);
  ReshapeOrViewport(ctx, ctx->esReshapeFunc);
  if (ctx->esUpdateFunc) ctx->esUpdateFunc(ctx, delta);
  // Timers run before the frame is finished, so time spent here counts in the frame time shown.
  if (timers) EglWaitStep();
  FinishFrame(ctx, st, delta, counted, "EGL", "EGL Frame msec : %.2f", "EGL FPS: %.2f");
}
}  // namespace

void esMainLoop(ESContext *ctx) {
  // A failed back end ends the process with code 1, before any window or context is used.
  if (!esLib.running) {
    esLib.quitEgl = esLib.quitGlues = 1;
    esLib.eglState = 0;
    esCloseLibraries();
    exit(1);
  }
  if (!esLib.ogles2 || !ctx) EndLoop(false, false);
  if (!esLib.ogles_context) EndLoop(false, true);
  // Both loops share this time stamp; resetting it keeps setup time out of the first delta.
  esGlut.previousFrame = QvlTimerGetSysTime();
  esReshape(ctx->width, ctx->height);
  FrameStats st;
  LoopInput in;
  // Tested before the first pass, unlike in glutMainLoop: if quitEgl is already set, nothing is
  // drawn.
  while (!esLib.quitEgl) {
    esPollControllers(ctx);
    EglEvents(ctx, in);
    AfterEvents(ctx, in, ctx->esMotionFunc, ctx->esMotionFunc2);
    if (esTimers.initEGLtimer == 1 && esTimers.ESanimate == 1) {
      if (egldebug) printf("1/ _initEGLtimer is == %d  // ESanimate == %d \n", 1, 1);
      st.start = esEClockSeconds();
      esTimers.initEGLtimer = 0;
      // Only the draw callback runs here; the reshape, the update and the present wait for a pass
      // through EglPlainFrame.
      if (ctx->esDrawFunc) ctx->esDrawFunc(ctx);
    } else {
      EglPlainFrame(ctx, st, esTimers.ESanimate == 1, true);
    }
    if (esTimers.initEGLtimer == 1 && esTimers.ESanimate == 0) {
      if (egldebug) {
        printf("2/ _initEGLtimer is == %d  // ESanimate == %d \n", esTimers.initEGLtimer, esTimers.ESanimate);
      }
      st.start = esEClockSeconds();
      // No timer step inside this frame, since EglWaitStep follows at the end of the pass anyway.
      EglPlainFrame(ctx, st, esTimers.ESanimate == 0, false);
    }
    esWaitTOF();
    EglWaitStep();
  }
  if (egldebug) printf(" quitEgl=%ld\n", long(esLib.quitEgl));
  EndLoop(true, true);
}
