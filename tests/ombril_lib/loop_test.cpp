// Ombril's two main loops on SDL's dummy video driver, driven by events the
// callbacks push; each loop ends the process, so each runs as a death test.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "es_state.h"

namespace {
int g_frames, g_passes, g_keys;

void PushKey(SDL_Scancode code) {
  for (Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP)}) {
    SDL_Event ev{};
    ev.type = type;
    ev.key.keysym.scancode = code;
    ev.key.keysym.sym = SDL_GetKeyFromScancode(code);
    SDL_PushEvent(&ev);
  }
}

// Under a real display the window's own pointer and focus events would add
// passes: the loops run on the dummy driver whatever the environment says.
void UseDummyVideo() { setenv("SDL_VIDEODRIVER", "dummy", 1); }

ESContext *GlutWindow() {
  UseDummyVideo();
  static ESContext ctx;
  glutInit(&ctx);
  glutInitWindowSize(64, 48);
  if (!glutCreateWindow(&ctx, "loop")) exit(3);
  return &ctx;
}
}  // namespace

TEST(OmbrilLoopDeathTest, GlutDrawsTwoFramesAPassAndMotionEveryPass) {
  EXPECT_EXIT(
      {
        ESContext *ctx = GlutWindow();
        glutDisplayFunc(ctx, [](ESContext *) { ++g_frames; });
        glutPassiveMotionFunc(ctx, [](ESContext *, int, int) {
          if (++g_passes == 10) {
            fprintf(stderr, "frames %d at motion call %d\n", g_frames, g_passes);
            glutLeaveMainLoop();
          }
        });
        SDL_Event ev{};
        ev.type = SDL_MOUSEMOTION;
        ev.motion.x = 5;
        ev.motion.y = 6;
        SDL_PushEvent(&ev);
        glutMainLoop(ctx);
      },
      // The first pass calls it twice (for the move, then as every pass does),
      // so its tenth call comes in pass 9, after 8 passes of two frames.
      testing::ExitedWithCode(0), "frames 16 at motion call 10");
}

TEST(OmbrilLoopDeathTest, GlutKeysCloseRequestAndCloseActions) {
  // A key press and release reach keyboardFunc once, on the release; the raw
  // callback sees both. A close request with close action 3 is Escape.
  EXPECT_EXIT(
      {
        ESContext *ctx = GlutWindow();
        glutSetOption(505, 3);
        glutKeyboardFunc(ctx, [](ESContext *, unsigned char key, int, int) {
          fprintf(stderr, "key %d after %d raw\n", key, g_keys);
          if (key == 27) glutLeaveMainLoop();
        });
        glutRawKeyFuncA(ctx, [](ESContext *, unsigned char, int, int) { ++g_keys; });
        glutDisplayFunc(ctx, [](ESContext *) {
          if (++g_frames == 2) {
            PushKey(SDL_SCANCODE_A);
          } else if (g_frames == 6) {
            SDL_Event ev{};
            ev.type = SDL_QUIT;
            SDL_PushEvent(&ev);
          }
        });
        glutMainLoop(ctx);
      },
      testing::ExitedWithCode(0), "key 97 after 1 raw\nkey 27 after 2 raw\n");
  // Close action 1 ends the loop after the pass.
  EXPECT_EXIT(
      {
        ESContext *ctx = GlutWindow();
        glutDisplayFunc(ctx, [](ESContext *) {
          if (++g_frames == 3) {
            SDL_Event ev{};
            ev.type = SDL_QUIT;
            SDL_PushEvent(&ev);
          }
        });
        glutMainLoop(ctx);
      },
      testing::ExitedWithCode(0), "");
}

TEST(OmbrilLoopDeathTest, EglLoopKeysAndDestroySurface) {
  EXPECT_EXIT(
      {
        UseDummyVideo();
        static ESContext ctx{};
        if (!esInitWindow(&ctx, "egl loop", 64, 48, 0)) exit(3);
        ctx.esKeyFunc = [](ESContext *, unsigned char key, int, int) {
          fprintf(stderr, "key %c\n", key);
          if (++g_keys == 2) esQuitLoops();
        };
        ctx.esUpdateFunc = [](ESContext *, float) {
          if (++g_frames == 2) PushKey(SDL_SCANCODE_B);
        };
        esMainLoop(&ctx);
      },
      testing::ExitedWithCode(0), "key b\nkey b\n");
}
