// Entry points kept for source compatibility with other platforms (GL fixed
// function, Raspberry Pi display, Android native window, GLUT windows): they
// only say, in debug mode, that they are not implemented.
#include <cstdio>
#include <cstdlib>

#include "es_state.h"

// Gives programs written for other platforms the C entry points they link against, with no work
// behind the generated ones. Two macros produce these void functions, one reporting under egldebug
// and one under esLib.gludebug; with the switch off such a call does nothing. A few GLUT functions
// differ: they store values in esGlut or test gluInitialised there.
#define OMBRIL_STUB_A(name, ...)                                                          \
  extern "C" void name(__VA_ARGS__) {                                                     \
    if (egldebug) esLogPrintf("W/" #name " not implemented on Ombril library !\n"); \
  }
// Same shape for the GLUT names, but through esDebugPrint, which adds its own newline, so a blank
// line follows each message.
#define OMBRIL_STUB_B(name, ...)                                          \
  extern "C" void name(__VA_ARGS__) {                                     \
    if (esLib.gludebug) esDebugPrint("W/" #name " not implemented !\n"); \
  }

// Each entry defines one function with C linkage and unnamed parameters, so arguments are ignored;
// #name puts the function's own name into the message.
OMBRIL_STUB_A(glEnableClientState, unsigned)
OMBRIL_STUB_A(glVertexPointer, int, unsigned, int, const void *)
OMBRIL_STUB_A(glDisableClientState, unsigned)
OMBRIL_STUB_A(glNormalPointer, unsigned, int, const void *)
OMBRIL_STUB_A(bcm_host_init, void)
OMBRIL_STUB_A(bcm_host_deinit, void)
OMBRIL_STUB_A(vc_dispmanx_display_open, unsigned)
OMBRIL_STUB_A(vc_dispmanx_display_open_mode, unsigned, unsigned)
OMBRIL_STUB_A(vc_dispmanx_update_start, int)
OMBRIL_STUB_A(vc_dispmanx_element_add, unsigned, unsigned, int, const void *, unsigned, const void *, unsigned,
              void *, void *, int)
OMBRIL_STUB_A(vc_dispmanx_update_submit_sync, unsigned)
OMBRIL_STUB_A(graphics_get_display_size, unsigned short, unsigned *, unsigned *)
OMBRIL_STUB_A(ANativeWindow_acquire, void *)
OMBRIL_STUB_A(ANativeWindow_release, void *)
OMBRIL_STUB_A(ANativeWindow_getWidth, void *)
OMBRIL_STUB_A(ANativeWindow_getHeight, void *)
OMBRIL_STUB_A(ANativeWindow_getFormat, void *)
OMBRIL_STUB_A(ANativeWindow_setBuffersGeometry, void *, int, int, int)
OMBRIL_STUB_A(ANativeWindow_unlockAndPost, void *)
OMBRIL_STUB_A(ANativeWindow_setBuffersTransform, void *, int)
OMBRIL_STUB_A(ANativeWindow_setBuffersDataSpace, void *, int)
OMBRIL_STUB_A(ANativeWindow_getBuffersDataSpace, void *)
OMBRIL_STUB_A(ANativeWindow_setFrameRate, void *, float, int)
OMBRIL_STUB_A(ANativeWindow_tryAllocateBuffers, void *)
OMBRIL_STUB_A(ANativeWindow_setFrameRateWithChangeStrategy, void *, float, int, int)

OMBRIL_STUB_B(glutWarpPointer, int, int)
OMBRIL_STUB_B(glutSetCursor, int)
OMBRIL_STUB_B(glutCreateSubWindow, int, int, int, int, int)
OMBRIL_STUB_B(glutSetWindow, int)
OMBRIL_STUB_B(glutGetWindow, void)
OMBRIL_STUB_B(glutShowWindow, void)
OMBRIL_STUB_B(glutHideWindow, void)
OMBRIL_STUB_B(glutIconifyWindow, void)
OMBRIL_STUB_B(glutSetWindowTitle, const char *)
OMBRIL_STUB_B(glutSetIconTitle, const char *)
OMBRIL_STUB_B(glutDestroyWindow, int)
OMBRIL_STUB_B(glutLayerGet, int)
OMBRIL_STUB_B(glutPositionWindow, int, int)
OMBRIL_STUB_B(glutReshapeWindow, int, int)
OMBRIL_STUB_B(glutPopWindow, void)
OMBRIL_STUB_B(glutSetColor, int, float, float, float)
OMBRIL_STUB_B(glutCopyColormap, int)
OMBRIL_STUB_B(glutForceJoystickFunc, void)

// Where GLUT's push-window entry stands, with the pop-window message.
extern "C" void glutPushWindow(void) {
  if (esLib.gludebug) esDebugPrint("W/glutPopWindow not implemented !\n");
}

// Callers need a value, so unlike the generated functions this one is written out and returns 0
// whatever the arguments.
extern "C" float glutGetColor(int, int) {
  if (esLib.gludebug) esDebugPrint("W/glutGetColor not implemented !\n");
  return 0.0f;
}

// Any nonzero value counts as true.
extern "C" void glutIgnoreKeyRepeat(int ignore) { esGlut.ignoreKeyRepeat = ignore != 0; }

// Records the callback and interval without calling anything, replacing an earlier pair; a null
// callback is stored as well.
extern "C" void glutJoystickFunc(void (*callback)(unsigned, int, int, int), int interval) {
  esGlut.joystickFunc = callback;
  esGlut.joystickInterval = interval;
}

// Stops the process in any debug setting, because the test does not depend on egldebug or
// gludebug.
extern "C" void glutCheckInit(void) {
  if (!esGlut.gluInitialised) {
    fprintf(stderr, "esGlu: Assertion `gluInitialised' failed.\n");
    abort();
  }
}

extern "C" void glutCheckInitAndMark(void) {
  // Comes first, since abort does not return: the mark is set only after a passed check.
  glutCheckInit();
  esGlut.initMark = true;
}

extern "C" int glutStateQuery(void) { return 1; }
