// Ombril's timer lists and frame timers, the time helpers, the frame-rate
// text, the controller poll, key conversion, pointer switch and screen-mode
// choice. Time of day is the 64-bit monotonic clock, so due times never wrap.
#include <SDL.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "es_state.h"
#include "ombril/settings.h"
#include "../platform/joyport.h"

// Runs callbacks and redraw requests from doubly linked timer lists, and holds the clock, input
// and screen-mode helpers around them. esTimerFunc, esRedisplayTimer and esFrameTimer add nodes;
// esRunTimers lets esTimerDispatch run at most one due node per call and sleep when nothing is
// pending. A node without a callback raises esTimers.initEGLtimer, the same flag that
// esPostRedisplay sets. Due times in the EGL list are milliseconds from esTimeOfDayMillis, so it
// must be fed and dispatched with that one clock.
OmbrilTimers esTimers;

// The node goes in at the head, so older timers lie further along the list, and the list owns it
// until it is dispatched or cleared. A one-shot timer keeps period 0.
void esTimerAdd(esTimerNode *&head, int64_t now, int64_t millis, void (*callback)(int), int value, bool repeat) {
  esTimerNode *n = new esTimerNode{value, now + millis, repeat ? millis : 0, callback, uint8_t(repeat ? 1 : 0), head,
                                   nullptr};
  if (head) head->previous = n;
  head = n;
}

void esTimerDispatch(esTimerNode *&head, int64_t now, int16_t *request) {
  int64_t next = now + 1000;
  esTimerNode *chosen = nullptr;
  for (esTimerNode *n = head; n; n = n->next) {
    if (n->due < next) next = n->due;
    // Later matches overwrite earlier ones, so of several overdue timers the one added first runs
    // and the rest wait for the next calls. The test is strict: a timer due at 500 runs from 501
    // on.
    if (n->due < now) chosen = n;
  }
  if (chosen) {
    if (chosen->callback) {
      // Runs while the node is still linked. A callback may add timers, as esFrameTimer does, and
      // the unlinking below then uses the updated links.
      chosen->callback(chosen->value);
    } else {
      *request = 1;
    }
    if (chosen->repeat) {
      // Counted from now, not from the old due time, so missed periods are dropped: due 100 with
      // period 16, run at 130, is next due at 146.
      chosen->due = now + chosen->period;
    } else {
      if (chosen->previous) chosen->previous->next = chosen->next;
      if (chosen->next) chosen->next->previous = chosen->previous;
      if (head == chosen) head = chosen->next;
      delete chosen;
    }
  }
  // With an overdue timer next lies before now, so there is no sleep. Otherwise, at now 5000 with
  // the nearest timer at 5012 it sleeps 12000 microseconds, and with an empty or distant list one
  // second at most.
  if (!*request && next > now) QvlTimerSleepMicros(uint64_t(next - now) * 1000u);
}

void esTimerClear(esTimerNode *&head) {
  while (head) {
    esTimerNode *n = head->next;
    delete head;
    head = n;
  }
}

uint64_t esTimeOfDayMicros() {
  const QvlTimeVal t = QvlTimerGetSysTime();
  return t.Seconds * 1000000u + t.Micros;
}
uint64_t esTimeOfDayMillis() {
  const QvlTimeVal t = QvlTimerGetSysTime();
  return t.Seconds * 1000u + t.Micros / 1000u;
}
double esTimeOfDaySeconds() {
  const QvlTimeVal t = QvlTimerGetSysTime();
  return double(t.Seconds) + double(t.Micros) * 1e-6;
}
double esEClockSeconds() {
  QvlEClockVal v;
  const uint32_t freq = QvlTimerReadEClock(v);
  // Joins the two halves of the tick count, the high one weighted by 2 to the 32nd, before
  // dividing by the ticks per second.
  return (double(v.Hi) * 4294967296.0 + double(v.Lo)) / double(freq);
}

int64_t esTimerMillis() {
  const uint64_t us = QvlTimerMicros() - esLib.startMicros;
  return int64_t(us / 1000000u * 1000u + us % 1000000u / 1000u);
}

void esTimerFunc(ESContext *, unsigned millis, void (*callback)(int), int value) {
  esTimerAdd(esTimers.eglHead, int64_t(esTimeOfDayMillis()), millis, callback, value, false);
  esTimers.ESanimate = 1;
}

// Each call adds another repeating node, which stays until the list is cleared; it has no
// callback, so falling due raises the redraw flag.
void esRedisplayTimer(unsigned millis) {
  esTimerAdd(esTimers.eglHead, int64_t(esTimeOfDayMillis()), millis, nullptr, 0, true);
  esTimers.ESanimate = 1;
}

void esPostRedisplay() { esTimers.initEGLtimer = 1; }

void esRunTimers() { esTimerDispatch(esTimers.eglHead, int64_t(esTimeOfDayMillis()), &esTimers.initEGLtimer); }

void esTimerWait() {
  if (esTimers.eglHead) {
    esRunTimers();
  } else if (!esTimers.initEGLtimer) {
    // With no timer to wait for, a short sleep keeps a polling loop from spinning; a pending
    // redraw skips it.
    QvlTimerSleepMicros(10);
  }
}

int64_t esGet(int query) { return query == 700 ? int64_t(esTimeOfDayMillis()) : 0; }

// A rate of 0 (or less) would divide by zero in the frame timers: refused.
void esSetFrameRate(int fps) {
  if (fps > 0) esTimers.eglRate = fps;
}
void glutSetFrameRate(int fps) {
  if (fps > 0) esTimers.glutRate = fps;
}

static const char kSpinner[] = "|/-~\\";

void esFrameTimer(int value) {
  esTimers.ESanimate = 1;
  // One-shot, so the timer keeps going by adding itself again. The division drops the fraction:
  // rate 60 gives 16 ms, and a rate above 1000 gives 0.
  esTimerAdd(esTimers.eglHead, int64_t(esTimeOfDayMillis()), 1000 / esTimers.eglRate, esFrameTimer, value + 1, false);
  if (egldebug) {
    // The modulus must match the five characters of kSpinner; the unsigned cast keeps the index
    // from going negative.
    printf("%c", kSpinner[unsigned(value + 1) % 5]);
    fflush(stdout);
  }
  esTimers.initEGLtimer = 1;
}

void glutFrameTimer(int value) {
  glutTimerFunc(nullptr, unsigned(1000 / esTimers.glutRate), glutFrameTimer, value + 1);
  if (esLib.gludebug) {
    printf("%c", kSpinner[unsigned(value + 1) % 5]);
    fflush(stdout);
  }
  glutPostRedisplay();
}

void esDrawText(ESContext *, int x, int y, const char *format, ...) {
  if (esLib.showFPSopenglES != 1) return;
  if (egldebug || esLib.gludebug) printf(" x=%ld\n y=%ld\n", long(x), long(y));
  // No bitmap font here: the two frame-time lines go to the window title.
  char *line = esLib.overlay[y >= 40 ? 1 : 0];
  va_list ap;
  va_start(ap, format);
  vsnprintf(line, sizeof esLib.overlay[0], format, ap);
  va_end(ap);
  if (esLib.windowEGL) {
    char title[520];
    snprintf(title, sizeof title, "%s  %s", esLib.overlay[0], esLib.overlay[1]);
    SDL_SetWindowTitle(esLib.windowEGL, title);
  }
}

void esPollControllers(ESContext *context) {
  if (!esLib.lowlevel) return;
  int port = -1;
  uint32_t state = 0;
  // The first port with an accepted device type wins, and later ports are not reported.
  for (int p = 0; p < 4; ++p) {
    state = QvlReadJoyPort(p);
    const uint32_t type = state & JP_TYPE_MASK;
    if (type == JP_TYPE_GAMECTLR || type == JP_TYPE_JOYSTK || type == JP_TYPE_UNKNOWN) {
      port = p;
      break;
    }
  }
  if (port < 0) return;
  esTimers.controllerSeen = 1;
  if (context) {
    ESKeyFn fn = esGlut.sizeGiven ? context->spareFuncC : context->esJoystickFunc;
    // The callback gets just the low eight bits of the port state and sees none of the higher
    // ones.
    if (fn) fn(context, static_cast<unsigned char>(state & 0xFF), 0, 0);
  }
  if (!esLib.keysdebug) return;
  printf("UNIT%d: ", port);
  for (int b = 31; b >= 0; --b) printf("%d", int((state >> b) & 1));
  printf(" - ");
  auto inputs = [state] {
    static const struct {
      uint32_t bit;
      const char *name;
    } kNames[] = {{JPF_JOY_UP, "[UP]"},
                  {JPF_JOY_DOWN, "[DOWN]"},
                  {JPF_JOY_LEFT, "[LEFT]"},
                  {JPF_JOY_RIGHT, "[RIGHT]"},
                  {JPF_BUTTON_PLAY, "[PLAY]"},
                  {JPF_BUTTON_REVERSE, "[REVERSE]"},
                  {JPF_BUTTON_FORWARD, "[FORWARD]"},
                  {JPF_BUTTON_GREEN, "[GREEN]"},
                  {JPF_BUTTON_RED, "[RED]"},
                  {JPF_BUTTON_BLUE, "[BLUE]"},
                  {JPF_BUTTON_YELLOW, "[YELLOW]"}};
    for (const auto &n : kNames) {
      if (state & n.bit) printf("%s", n.name);
    }
  };
  switch (state & JP_TYPE_MASK) {
    case JP_TYPE_UNKNOWN:
      printf("UNKNOWN DEVICE");
      printf("No joystick controller connected\n");
      printf("No game controller connected\n");
      printf("No mouse controller connected\n");
      break;
    case JP_TYPE_JOYSTK:
      printf("JOYSTICK - ");
      inputs();
      printf("No game controller connected\n");
      printf("No mouse controller connected\n");
      break;
    default:
      printf("No joystick controller connected\n");
      printf("GAME CONTROLLER - ");
      inputs();
      printf("No mouse controller connected\n");
      break;
  }
  printf("\n");
}

// Raw key codes are SDL scancodes; the key map is SDL's.
unsigned char esKeyToChar(int rawkey) {
  const SDL_Keycode k = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(rawkey));
  // SDL gives keys without a character codes with bit 30 set, so arrows and function keys fail the
  // range test and return 0.
  return (k >= 0 && k < 256) ? static_cast<unsigned char>(k) : 0;
}

// The modifier keys, by the key codes their conversion gave (left shift 304,
// right shift 303, left control 306, right control 305, left alt 308, right
// alt 307).
int esKeyClass(int rawkey) {
  switch (rawkey) {
    case SDL_SCANCODE_LSHIFT: return 1;
    case SDL_SCANCODE_RSHIFT: return 2;
    case SDL_SCANCODE_LCTRL: return 3;
    case SDL_SCANCODE_RCTRL: return 4;
    case SDL_SCANCODE_LALT: return 5;
    case SDL_SCANCODE_RALT: return 6;
    default: return 0;
  }
}

void esShowMouse(int show) {
  if (esLib.gludebug) {
    printf("Enable Debug GLU renderer with Ombril library\n");
    // Before the first context exists, as when esInitWindow first calls this, the GL strings in
    // the dump are empty.
    esDumpLibraryInfo();
  }
  if (egldebug) {
    printf("Enable Debug EGL renderer with Ombril library\n");
    esDumpLibraryInfo();
    printf(" showmouse=%ld\n", long(show));
  }
  if (esLib.gludebug) printf(" showmouse=%ld\n", long(show));
  if (esLib.intuition) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
  esLib.mouseShown = show != 0;
}

void esChooseScreenMode(ESContext *context, int requester, int width, int height) {
  if (requester == 1) {
    // The requester's choice is the display's current mode; a display
    // without one is a cancelled requester.
    SDL_DisplayMode mode;
    if (!esLib.intuition || SDL_GetDesktopDisplayMode(0, &mode) != 0) {
      printf("Cancelled, you have not a minimum depth on your screenmode monitor.\n");
      printf("Exiting now.\n");
      esFatalTail();
    }
    if (egldebug) printf("Opening screen EGL: %dx%d\n", mode.w, mode.h);
    // The display's depth replaces the one from the settings.
    esLib.renderbpp = int32_t(SDL_BITSPERPIXEL(mode.format));
    width = mode.w;
    height = mode.h;
  }
  if (context) {
    context->width = width;
    context->height = height;
  }
  // Stored even without a context record; esInitWindow passes this size to AglCreateContext in
  // window mode.
  esLib.storedWidth = esLib.storedWidth2 = width;
  esLib.storedHeight = esLib.storedHeight2 = height;
}
