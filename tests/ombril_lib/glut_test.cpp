// Ombril's GLUT-style layer without a window, the settings applied at window
// creation, and the entry points without implementation.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "capture.h"
#include "es_state.h"
#include "ombril/settings.h"

// Calls go in through the GLUT-style functions and are checked by reading the fields they leave in
// esLib, esGlut and the context, or the text they print. The settings test fills options first and
// lets esApplySettings carry them into esLib. These records and the two debug switches are global
// and survive from one test to the next, so tests seed fields before a call and switch debugging
// off afterwards. glutInit has to come before options, queries and callbacks are used.
extern "C" float glutGetColor(int, int);
extern "C" void glutWarpPointer(int, int);
extern "C" void bcm_host_init(void);
extern "C" void glEnableClientState(unsigned);
extern "C" void glutPushWindow(void);
extern "C" int glutStateQuery(void);


TEST(OmbrilGlut, GameModeStrings) {
  struct Case {
    const char *text;
    int w, h, depth, refresh;
  };
  // A string reads as size, then depth after a colon, then refresh after an at sign, and missing
  // parts fall back to 640x480, 16 and 72. Numbers may be hexadecimal: 0x140x0xF0 splits into
  // 0x140 = 320 and 0xF0 = 240, although x is also the separator.
  const Case cases[] = {
      {"800x600", 800, 600, 16, 72},          {":24", 640, 480, 24, 72},
      {"1024x768:32@60", 1024, 768, 32, 60},  {"320x200:8", 320, 200, 8, 72},
      {"640x400@85", 640, 400, 16, 85},       {":32@75", 640, 480, 32, 75},
      {"@50", 640, 480, 16, 50},              {"0x140x0xF0", 320, 240, 16, 72},
      {"nonsense", 640, 480, 16, 72},         {"", 640, 480, 16, 72},
  };
  for (const Case &c : cases) {
    // The parsed size arrives in winPosX and winPosY. Resetting them to 1 keeps a size from the
    // previous string from passing as this one's.
    esLib.winPosX = esLib.winPosY = 1;
    glutGameModeString(c.text);
    EXPECT_EQ(esLib.winPosX, c.w) << c.text;
    EXPECT_EQ(esLib.winPosY, c.h) << c.text;
    EXPECT_EQ(esGlut.gameModeDepth, c.depth) << c.text;
    EXPECT_EQ(esGlut.gameModeRefresh, c.refresh) << c.text;
  }
  esLib.gludebug = 1;
  const std::string out = Captured([] { glutGameModeString("what"); });
  esLib.gludebug = 0;
  // With debugging on, several lines are printed, so the text is searched instead of compared
  // whole.
  EXPECT_NE(out.find("unable to parse game mode string `what'\n"), std::string::npos) << out;
  EXPECT_NE(out.find("W/gluGameModeRefresh == 72\n"), std::string::npos) << out;
}

TEST(OmbrilGlut, DisplayStringFillsTheConfigList) {
  // The three operators store just the number: blue<=5 gives 5, as red=5 does. A name without a
  // number gives 0, and depth=-3 becomes -1. Space and tab both separate entries.
  glutInitDisplayString("red=5 green>=6\tblue<=5 alpha depth=-3 stencil=8 samples=4 buffer=12");
  // The values checked sit at odd indexes, each after its attribute, up to the end mark at index
  // 16.
  const int32_t *a = esGlut.configAttribs;
  EXPECT_EQ(a[0], 0x3033);
  EXPECT_EQ(a[1], 4);      // surface untouched
  EXPECT_EQ(a[3], 12);     // buffer
  EXPECT_EQ(a[5], 5);      // red
  EXPECT_EQ(a[7], 6);      // green
  EXPECT_EQ(a[9], 5);      // blue
  EXPECT_EQ(a[11], 0);     // alpha without a number
  EXPECT_EQ(a[13], -1);    // negative depth
  EXPECT_EQ(a[15], 8);     // stencil
  EXPECT_EQ(a[16], 0x3038);
}

TEST(OmbrilGlut, QueriesAndOptions) {
  ESContext ctx;
  glutInit(&ctx);
  struct Case {
    int query, value;
  };
  // These are the values before any option is set, so 505 and 509 must be read ahead of the
  // glutSetOption calls below. The unknown query 9999 gives 0.
  for (const Case &c : {Case{104, 1}, Case{106, 24}, Case{114, 8}, Case{115, 1}, Case{116, 1}, Case{124, 0},
                        Case{505, 1}, Case{508, 20503}, Case{509, 0}, Case{9999, 0}}) {
    EXPECT_EQ(glutGet(c.query), c.value) << c.query;
  }
  // 599 and 617 lie just outside the range of queries tested and give 0.
  for (const Case &c : {Case{600, 1}, Case{601, 1}, Case{602, 0}, Case{605, 3}, Case{611, 1}, Case{614, 8},
                        Case{615, 1}, Case{616, 0}, Case{599, 0}, Case{617, 0}}) {
    EXPECT_EQ(glutDeviceGet(c.query), c.value) << c.query;
  }
  glutSetOption(505, 3);
  glutSetOption(509, 1);
  EXPECT_EQ(glutGet(505), 3);
  EXPECT_EQ(glutGet(509), 1);
  // Storing 2 neither keeps the 2 nor leaves the earlier 1: the option reads 0.
  glutSetOption(509, 2);
  EXPECT_EQ(glutGet(509), 0);
  esLib.gludebug = 1;
  EXPECT_EQ(Captured([] { glutSetOption(777, 1); }), "glutSetOption(): missing enum handle 777\n\n");
  EXPECT_EQ(Captured([] { glutDeviceGet(42); }), "glutDeviceGet(): missing enum handle 42\n\n");
  esLib.gludebug = 0;

  glutInitWindowSize(300, 200);
  EXPECT_EQ(glutGameModeGet(2), 300);
  EXPECT_EQ(glutGameModeGet(3), 200);
  EXPECT_EQ(glutGameModeGet(4), 16);
  EXPECT_EQ(glutGameModeGet(5), 72);
  EXPECT_EQ(glutGameModeGet(0), 1);
  EXPECT_TRUE(esGlut.gameModeActive);
  // An unknown game mode query gives -1, where glutGet gives 0.
  EXPECT_EQ(glutGameModeGet(7), -1);
  glutLeaveGameMode();
  EXPECT_FALSE(esGlut.gameModeActive);
}

TEST(OmbrilGlut, RegistrationAndKeyState) {
  ESContext ctx;
  glutInit(&ctx);
  EXPECT_EQ(ctx.displayFunc, nullptr);
  auto draw = [](ESContext *) {};
  EXPECT_EQ(glutDisplayFunc(&ctx, draw), &ctx);
  EXPECT_EQ(ctx.displayFunc, static_cast<ESDrawFn>(draw));
  auto vis = [](ESContext *, int) {};
  // visibilityState follows the registration itself: 1 with a callback, 0 once null replaces it.
  glutVisibilityFunc(&ctx, vis);
  EXPECT_EQ(ctx.visibilityState, 1);
  glutVisibilityFunc(&ctx, nullptr);
  EXPECT_EQ(ctx.visibilityState, 0);

  // No context is passed, so the handlers go into the one glutInit was given; it must run first.
  glutKeyStateInit();
  ASSERT_NE(ctx.keyboardFunc, nullptr);
  ASSERT_EQ(ctx.keyboardUpFunc, glutKeyStateUp);
  ctx.keyboardFunc(&ctx, 'a', 0, 0);
  EXPECT_EQ(glutKeyStateGet('a'), 1);
  ctx.keyboardUpFunc('a');
  EXPECT_EQ(glutKeyStateGet('a'), 0);
}

TEST(OmbrilGlutDeathTest, UseBeforeGlutInitIsAnAssertion) {
  // The flag is cleared in the child process only, so later tests still find the layer
  // initialised.
  EXPECT_DEATH(
      {
        esGlut.gluInitialised = 0;
        glutSetOption(505, 0);
      },
      "esGlu: Assertion `gluInitialised' failed");
  EXPECT_DEATH(esCreateVertexBuffer(4, nullptr, GL_STATIC_DRAW), "ombril: Assertion `data != NULL' failed");
}

TEST(OmbrilWindowSettings, WindowCreationAppliesTheSettings) {
  struct Case {
    int lister, fullscreen;
    int requester, mode;  // expected, from requester 9 and mode 9 before
  };
  // Full-screen values 0 and 1 set the mode, others keep it. Lister 1 makes the requester follow
  // the same value, lister 0 clears it, and 3 keeps it: {3, 1} gives requester 9 and mode 1.
  const Case cases[] = {{1, 1, 1, 1}, {1, 0, 0, 0}, {1, 5, 9, 9}, {0, 1, 0, 1},
                        {0, 0, 0, 0}, {0, 5, 0, 9}, {3, 1, 9, 1}, {3, 7, 9, 9}};
  // A pending request would override the full-screen setting, as the end of this test shows, and
  // spoil the table.
  esLib.fullScreenRequest = 0;
  for (const Case &c : cases) {
    load_lib_cfg_egl();
    options.lister = c.lister;
    options.fullscreen = c.fullscreen;
    // 9 is a value the settings never produce here, so reading it back proves the field was not
    // written.
    esLib.requester = 9;
    esLib.fullScreenMode = 9;
    esApplySettings();
    EXPECT_EQ(esLib.requester, c.requester) << c.lister << "," << c.fullscreen;
    EXPECT_EQ(esLib.fullScreenMode, c.mode) << c.lister << "," << c.fullscreen;
  }
  // Depth: 0, 1, 2 pick 16, 24, 32; anything else keeps the depth.
  for (auto [bpp, expect] : {std::pair{0, 16}, {1, 24}, {2, 32}, {3, 32}}) {
    // The order matters: the 3 expects 32 only because the 2 before it has just set that depth.
    options.bpp = bpp;
    esApplySettings();
    EXPECT_EQ(esLib.renderbpp, expect);
  }
  // The frame-rate text only in a window.
  options.fps = 1;
  options.fullscreen = 1;
  esLib.showFPSopenglES = 0;
  esApplySettings();
  EXPECT_EQ(esLib.showFPSopenglES, 0);
  options.fullscreen = 0;
  esApplySettings();
  EXPECT_EQ(esLib.showFPSopenglES, 1);
  // A program's full-screen request outlasts the settings file.
  esSetFullScreen(1);
  options.fullscreen = 0;
  options.lister = 0;
  esApplySettings();
  EXPECT_EQ(esLib.fullScreenMode, 1);
  esLib.fullScreenRequest = 0;
  // Debug switches take only 0 and 1.
  options.egldebug = 4;
  egldebug = 0;
  esApplySettings();
  EXPECT_EQ(egldebug, 0);
  load_lib_cfg_egl();
  esApplySettings();
  EXPECT_EQ(esInitWindow(nullptr, "x", 64, 64, 0), 0);  // null context record
}

TEST(OmbrilStubs, SilentUnlessDebug) {
  egldebug = esLib.gludebug = 0;
  EXPECT_EQ(Captured([] {
              glutWarpPointer(1, 2);
              bcm_host_init();
              glEnableClientState(0);
              EXPECT_EQ(glutGetColor(1, 2), 0.0f);
            }),
            "");
  EXPECT_EQ(glutStateQuery(), 1);
  egldebug = 1;
  EXPECT_EQ(Captured([] { bcm_host_init(); }), "W/bcm_host_init not implemented on Ombril library !\n");
  egldebug = 0;
  // The glut stubs print under gludebug, while bcm_host_init above printed with egldebug alone.
  esLib.gludebug = 1;
  EXPECT_EQ(Captured([] {
              glutPushWindow();
              EXPECT_EQ(glutGetColor(0, 0), 0.0f);
            }),
            "W/glutPopWindow not implemented !\n\nW/glutGetColor not implemented !\n\n");
  esLib.gludebug = 0;
}
