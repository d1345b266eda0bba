// Ombril's EGL layer without a window: configuration attributes, the pbuffer
// and context attribute checks, queries, and the paths that end the process.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "capture.h"
#include "es_state.h"

namespace {
// Death-test statements print on standard output; the checks read stderr.
void ToStderr() { dup2(2, 1); }
}  // namespace

// Two passes: attributes in the table must come back with exactly the listed value, then a second
// group must leave the caller's variable alone. Display and config are null throughout, so the
// answers cannot depend on either.
TEST(OmbrilEgl, ConfigAttributeTable) {
  struct Case {
    EGLint attribute, value;
  };
  const Case cases[] = {{EGL_BUFFER_SIZE, 32},         {EGL_DEPTH_SIZE, 32},         {EGL_ALPHA_SIZE, 8},
                        {EGL_RED_SIZE, 8},             {EGL_CONFIG_CAVEAT, 0x3050},  {EGL_CONFIG_ID, 1},
                        {EGL_BIND_TO_TEXTURE_RGBA, 1}, {EGL_MIN_SWAP_INTERVAL, 1},   {EGL_MAX_PBUFFER_HEIGHT, 2048},
                        {EGL_MAX_PBUFFER_WIDTH, 2048}, {EGL_MAX_PBUFFER_PIXELS, 0x400000},
                        {EGL_NATIVE_VISUAL_ID, 9},     {EGL_SURFACE_TYPE, 4},        {EGL_TRANSPARENT_TYPE, EGL_NONE},
                        {EGL_MAX_SWAP_INTERVAL, 30},   {EGL_STENCIL_SIZE, 0},        {EGL_SAMPLES, 0},
                        {EGL_CONFORMANT, 0}};
  for (const Case &c : cases) {
    // The seed -7 equals none of the expected values, so a query that returns EGL_TRUE without
    // writing its result still fails the next check.
    EGLint v = -7;
    EXPECT_EQ(eglGetConfigAttrib(nullptr, nullptr, c.attribute, &v), EGL_TRUE);
    EXPECT_EQ(v, c.value) << std::hex << c.attribute;
  }
  // Only the output variable is checked for these; the return value is left open.
  for (EGLint untouched : {0x302D, 0x3030, 0x3038, 0x3040, 0x3043, 0x301F}) {
    EGLint v = -7;
    eglGetConfigAttrib(nullptr, nullptr, untouched, &v);
    EXPECT_EQ(v, -7) << std::hex << untouched;
  }
}

TEST(OmbrilEgl, DisplayQueriesAndConfigs) {
  EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d, eglGetDisplay(nullptr));
  EGLint major = 0, minor = 0;
  EXPECT_EQ(eglInitialize(d, &major, &minor), EGL_TRUE);
  EXPECT_EQ(major, 1);
  EXPECT_EQ(minor, 4);
  EXPECT_STREQ(eglQueryString(d, EGL_VERSION), "1.4 (AmigaOS4 0.7.21.2)");
  EXPECT_STREQ(eglQueryString(d, EGL_VENDOR), "Google Inc.");
  EXPECT_STREQ(eglQueryString(d, EGL_CLIENT_APIS), "OpenGL_ES");
  EXPECT_EQ(eglQueryString(d, 0x1234), nullptr);
  EGLConfig configs[2] = {nullptr, nullptr};
  EGLint n = 0;
  // The attribute table gives depth 32, so asking for 99 shows that the list does not filter the
  // choice: one config is still returned.
  const EGLint any[] = {EGL_RED_SIZE, 5, EGL_DEPTH_SIZE, 99, EGL_NONE};
  EXPECT_EQ(eglChooseConfig(d, any, configs, 2, &n), EGL_TRUE);
  EXPECT_EQ(n, 1);
  EXPECT_NE(configs[0], nullptr);
  // The array has room for two, but only the reported count is written, so the second entry keeps
  // its null.
  EXPECT_EQ(configs[1], nullptr);
  // With no list, no array and size 0 the call only counts, and the count must still be 1.
  EXPECT_EQ(eglChooseConfig(d, nullptr, nullptr, 0, &n), EGL_TRUE);
  EXPECT_EQ(n, 1);
  // The surface size follows the stored window size.
  EGLint w = 0, h = 0;
  // The handle is just a non-null number, never created by EGL. The 1024 by 768 expected below
  // needs the stored size as it was at start; PbufferAttributeChecks overwrites it and therefore
  // has to run after this test.
  EXPECT_EQ(eglQuerySurface(d, reinterpret_cast<EGLSurface>(1), EGL_WIDTH, &w), EGL_TRUE);
  EXPECT_EQ(eglQuerySurface(d, reinterpret_cast<EGLSurface>(1), EGL_HEIGHT, &h), EGL_TRUE);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 768);
  EXPECT_EQ(Captured([&] { eglQuerySurface(d, nullptr, EGL_WIDTH, &w); }), "ERROR EGL_BAD_SURFACE, EGL_FALSE\n");
  // The display pointer serves as another non-null surface handle. This attribute prints a notice
  // and returns EGL_FALSE, where width and height returned EGL_TRUE.
  EXPECT_EQ(Captured([&] { EXPECT_EQ(eglQuerySurface(d, d, EGL_LARGEST_PBUFFER, &w), EGL_FALSE); }),
            "EGL_LARGEST_PBUFFER -> UNIMPLEMENTED --FIXME--\n");
  EXPECT_EQ(Captured([&] { eglQuerySurface(d, d, 0x1234, &w); }), "ERROR EGL_BAD_ATTRIBUTE, EGL_FALSE\n");
  // The bad surface and bad attribute above were reported by printing alone: the error code still
  // reads EGL_SUCCESS.
  EXPECT_EQ(eglGetError(), EGL_SUCCESS);
}

// Each row fixes the exact printed text, whether a surface comes back and what happens to the
// stored size. The last two are independent: RGB without a texture target returns no surface yet
// stores 64 by 48, while 8 by 8 returns a surface and stores nothing. The last row expects two
// error lines from one call, so checking goes on after the first error.
TEST(OmbrilEgl, PbufferAttributeChecks) {
  struct Case {
    std::vector<EGLint> list;
    const char *output;
    bool surface;
    int storedW, storedH;  // -1: unchanged
  };
  const Case cases[] = {
      {{EGL_WIDTH, 320, EGL_HEIGHT, 240, EGL_NONE}, "", true, 320, 240},
      {{EGL_WIDTH, 8, EGL_HEIGHT, 8, EGL_NONE}, "", true, -1, -1},
      {{EGL_NONE}, "ERROR EGL_BAD_ATTRIBUTE, EGL_NO_SURFACE\n", false, -1, -1},
      {{EGL_WIDTH, 64, EGL_HEIGHT, 48, EGL_TEXTURE_FORMAT, EGL_TEXTURE_RGB, EGL_NONE},
       "ERROR EGL_BAD_MATCH, EGL_NO_SURFACE\n", false, 64, 48},
      {{EGL_WIDTH, 64, EGL_HEIGHT, 48, EGL_TEXTURE_FORMAT, EGL_TEXTURE_RGBA, EGL_TEXTURE_TARGET, EGL_TEXTURE_2D,
        EGL_NONE},
       "", true, 64, 48},
      {{EGL_WIDTH, -5, EGL_HEIGHT, 20, EGL_NONE},
       "ERROR EGL_BAD_PARAMETER, EGL_NO_SURFACE\n", false, -1, -1},
      {{EGL_WIDTH, 20, EGL_HEIGHT, 20, EGL_LARGEST_PBUFFER, 1, EGL_NONE},
       "EGL_LARGEST_PBUFFER -> UNIMPLEMENTED --FIXME--\n", true, 20, 20},
      {{EGL_WIDTH, 20, EGL_HEIGHT, 20, EGL_VG_COLORSPACE, 0, EGL_NONE}, "ERROR EGL_BAD_MATCH, EGL_NO_SURFACE\n",
       false, 20, 20},
      {{EGL_WIDTH, 20, EGL_HEIGHT, 20, EGL_MIPMAP_TEXTURE, 1, 0x4444, 0, EGL_NONE},
       "ERROR EGL_BAD_ATTRIBUTE, EGL_NO_SURFACE\nERROR EGL_BAD_ATTRIBUTE, EGL_NO_SURFACE\n", false, 20, 20},
  };
  EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  for (const Case &c : cases) {
    // The stored size lives in the shared esLib and outlasts a call. Without this seed the 8 by 8
    // row would find 320 by 240 left from the row before and could not show that nothing was
    // written.
    esLib.storedWidth = 111;
    esLib.storedHeight = 222;
    EGLSurface s = nullptr;
    const std::string out = Captured([&] { s = eglCreatePbufferSurface(d, nullptr, c.list.data()); });
    EXPECT_EQ(out, c.output) << c.list[1];
    EXPECT_EQ(s != EGL_NO_SURFACE, c.surface) << c.list[1];
    // A -1 in the row is compared with the seed: the negative-width row must still read 111 and
    // 222 afterwards.
    EXPECT_EQ(esLib.storedWidth, c.storedW < 0 ? 111 : c.storedW);
    EXPECT_EQ(esLib.storedHeight, c.storedH < 0 ? 222 : c.storedH);
  }
  // A null display creates nothing.
  EXPECT_EQ(Captured([&] { EXPECT_EQ(eglCreatePbufferSurface(nullptr, nullptr, nullptr), EGL_NO_SURFACE); }),
            "EGL_BAD_DISPLAY\nEGL_NO_VALIDATE_CONFIG\n");
}

// The lists all carry client version 2, which context creation insists on. Robust access is
// accepted here only because it is switched off; the death test below passes EGL_TRUE with the
// same version and is refused.
TEST(OmbrilEgl, ContextAttributesAccepted) {
  EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  const EGLint plain[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  const EGLint robust_off[] = {EGL_CONTEXT_OPENGL_ROBUST_ACCESS_EXT, EGL_FALSE, EGL_CONTEXT_CLIENT_VERSION, 2,
                               EGL_NONE};
  const EGLint reset[] = {EGL_CONTEXT_OPENGL_RESET_NOTIFICATION_STRATEGY_EXT, EGL_LOSE_CONTEXT_ON_RESET_EXT,
                          EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  for (const EGLint *list : {plain, robust_off, reset}) {
    EXPECT_NE(eglCreateContext(d, nullptr, EGL_NO_CONTEXT, list), EGL_NO_CONTEXT);
  }
}

// EXPECT_EXIT runs its statement in a child process, so neither the exit nor changes to esLib
// reach the other tests. ToStderr has to come before the call under test, because the expected
// text is looked for on standard error only.
TEST(OmbrilEglDeathTest, UsageErrorsEndTheProcessWithFailure) {
  EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  struct Case {
    std::vector<EGLint> list;
    const char *message;
  };
  // A version of 3 and a missing version end with the same text. Values outside what an attribute
  // takes, such as 5 for robust access, give EGL_BAD_ATTRIBUTE, while a well-formed request for
  // robust access gives EGL_BAD_CONFIG.
  const Case cases[] = {
      {{EGL_CONTEXT_CLIENT_VERSION, 3, EGL_NONE}, "EGL_BAD_CONFIG, EGL_NO_CONTEXT"},
      {{EGL_NONE}, "EGL_BAD_CONFIG, EGL_NO_CONTEXT"},
      {{EGL_CONTEXT_OPENGL_ROBUST_ACCESS_EXT, EGL_TRUE, EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE},
       "ERROR EGL_BAD_CONFIG, EGL_NO_CONTEXT"},
      {{EGL_CONTEXT_OPENGL_ROBUST_ACCESS_EXT, 5, EGL_NONE}, "ERROR EGL_BAD_ATTRIBUTE, EGL_NO_CONTEXT"},
      {{EGL_CONTEXT_OPENGL_RESET_NOTIFICATION_STRATEGY_EXT, 7, EGL_NONE}, "ERROR EGL_BAD_ATTRIBUTE, EGL_NO_CONTEXT"},
      {{EGL_RED_SIZE, 8, EGL_NONE}, "ERROR EGL_BAD_ATTRIBUTE, EGL_NO_CONTEXT"},
  };
  for (const Case &c : cases) {
    // The message is a regular expression searched for within the output, so it may match part of
    // a longer line.
    EXPECT_EXIT(
        {
          ToStderr();
          eglCreateContext(d, nullptr, EGL_NO_CONTEXT, c.list.data());
        },
        testing::ExitedWithCode(1), c.message);
  }
  // A null list must end like the list holding only EGL_NONE: both lack a client version.
  EXPECT_EXIT(
      {
        ToStderr();
        eglCreateContext(d, nullptr, EGL_NO_CONTEXT, nullptr);
      },
      testing::ExitedWithCode(1), "EGL_BAD_CONFIG, EGL_NO_CONTEXT");
  EGLint n;
  // An empty pattern matches whatever was printed, so only exit code 1 counts and no redirection
  // is needed.
  EXPECT_EXIT(eglInitialize(nullptr, nullptr, nullptr), testing::ExitedWithCode(1), "");
  EXPECT_EXIT(
      {
        ToStderr();
        eglQueryString(nullptr, EGL_VERSION);
      },
      testing::ExitedWithCode(1), "EGL_BAD_DISPLAY\nERROR EGL_BAD_PARAMETER, EGL_NO_DISPLAY");
  // The count pointer is valid here, so the null display is what ends the process; the next check
  // swaps the two.
  EXPECT_EXIT(
      {
        ToStderr();
        eglChooseConfig(nullptr, nullptr, nullptr, 0, &n);
      },
      testing::ExitedWithCode(1), "ERROR EGL has no validate display");
  EXPECT_EXIT(
      {
        ToStderr();
        eglChooseConfig(d, nullptr, nullptr, 0, nullptr);
      },
      testing::ExitedWithCode(1), "ERROR EGL has no num_config");
  // Not running (the GLES2 back end failed): every EGL call stops the process.
  EXPECT_EXIT(
      {
        esLib.running = 0;
        eglGetDisplay(EGL_DEFAULT_DISPLAY);
      },
      testing::ExitedWithCode(1), "");
  EXPECT_EXIT(
      {
        ToStderr();
        esFatalTail();
      },
      testing::ExitedWithCode(1), "Ombril GURU...");
  // A normal end is still a success.
  EXPECT_EXIT(eglTerminate(d), testing::ExitedWithCode(0), "");
}

TEST(OmbrilEgl, DestroySurfaceEndsBothLoops) {
  // Starting from cleared flags and state 1 makes the values checked after the second call real
  // changes, and lets the refused null surface show that it leaves quitEgl alone.
  esLib.quitEgl = esLib.quitGlues = 0;
  esLib.eglState = 1;
  EXPECT_EQ(Captured([] { EXPECT_EQ(eglDestroySurface(nullptr, nullptr), EGL_FALSE); }),
            "EGL_BAD_SURFACE, EGL_FALSE\n");
  EXPECT_EQ(esLib.quitEgl, 0);
  EXPECT_EQ(eglDestroySurface(nullptr, reinterpret_cast<EGLSurface>(1)), EGL_TRUE);
  EXPECT_EQ(esLib.quitEgl, 1);
  EXPECT_EQ(esLib.quitGlues, 1);
  EXPECT_EQ(esLib.eglState, 0);
  // esLib is shared by the tests in this process, so the quit flags are cleared again rather than
  // left set for later ones.
  esLib.quitEgl = esLib.quitGlues = 0;
}

TEST(OmbrilEgl, UnimplementedEntriesAreSilentWithoutDebug) {
  egldebug = 0;
  EXPECT_EQ(Captured([] {
              EXPECT_EQ(eglSwapInterval(nullptr, 1), 0);
              EXPECT_EQ(eglGetCurrentDisplay(), nullptr);
            }),
            "");
  egldebug = 1;
  EXPECT_EQ(Captured([] { eglWaitGL(); }), "ENTER on == eglWaitGL\neglWaitGL is UNIMPLIMENTED ACTUALY\n");
  // The comparison is exact, so the two ENTER lines and their spellings are part of the expected
  // output.
  EXPECT_EQ(Captured([] { eglGetCurrentDisplay(); }),
            "ENTER on == eglGetCurrrentDisplay\nENTER on == eglGetCurrentDisplay\neglGetCurrentDisplay is "
            "UNIMPLIMENTED ACTUALY\n");
  // Tracing must be off again, or its lines would mix into the exact output other tests compare.
  egldebug = 0;
}
