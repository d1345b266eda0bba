// Ombril's window creation on SDL's dummy video driver, where the GLES2
// context sits on a pbuffer of Mesa's surfaceless platform.
#include <EGL/egl.h>
#include <gtest/gtest.h>

#include <string>

#include "es_state.h"

// The library name set here outlives the test, so the last line puts the usual one back for the
// tests below. The checks are EXPECTs, which carry on after a failure, so that line is still
// reached.
TEST(OmbrilWindow, WithoutTheGlesLibraryCreationFails) {
  AglSetLibraryName("libEGL-not-installed.so.9");
  ESContext ctx{};
  testing::internal::CaptureStdout();
  const int r = esInitWindow(&ctx, "no GL", 320, 240, 0);
  fflush(stdout);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(r, 0);
  EXPECT_NE(out.find("Unable to open 'ogles2.library' version 0\n"), std::string::npos) << out;
  EXPECT_EQ(esLib.windowEGL, nullptr);
  EXPECT_EQ(esLib.ogles_context, nullptr);
  EXPECT_EQ(esLib.eglState, 0);
  AglSetLibraryName("libEGL.so.1");
}

TEST(OmbrilWindow, CentredWindowWithAWorkingContext) {
  load_lib_cfg_egl();
  // Cleared after the settings are loaded, so a window is asked for whatever the load stored here.
  esLib.fullScreenRequest = 0;
  ESContext ctx{};
  // Non-null to start with, so the null check below shows that creation clears the field.
  ctx.esReserved = &ctx;
  ASSERT_EQ(esInitWindow(&ctx, "centred", 640, 480, 0), 1);
  ASSERT_NE(esLib.windowEGL, nullptr);
  ASSERT_NE(esLib.ogles_context, nullptr);
  EXPECT_EQ(ctx.esReserved, nullptr);
  EXPECT_EQ(esLib.eglState, 1);
  EXPECT_EQ(ctx.width, 640);
  EXPECT_EQ(ctx.height, 480);
  int x = -1, y = -1;
  SDL_GetWindowPosition(esLib.windowEGL, &x, &y);
  EXPECT_EQ(x, (esLib.screenWidth - 640) / 2);
  EXPECT_EQ(y, (esLib.screenHeight - 480) / 2);
  EXPECT_EQ(esLib.renderbpp, 24);  // the default bpp setting 1
  // The context draws: clear to a colour and read it back.
  glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // Starts as zeros, so the 255 expected for green can only come from the read-back.
  GLubyte px[4] = {};
  glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  EXPECT_EQ(px[0], 0);
  EXPECT_EQ(px[1], 255);
  EXPECT_EQ(px[2], 0);
  esGlut.gluInitialised = 1;
  // "GL_OES" is only a prefix of extension names, so a plain substring search of the extension
  // list would wrongly accept it.
  EXPECT_EQ(glutExtensionSupported("GL_OES"), 0);
  EXPECT_EQ(glutExtensionSupported("GL_OES_texture_npot GL_OES_x"), 0);
  // The shader helpers on a real GL: a good pair links, a bad one reports.
  const char *vs = "attribute vec4 p; void main() { gl_Position = p; }";
  const char *fs = "precision mediump float; void main() { gl_FragColor = vec4(1.0); }";
  EXPECT_NE(esLoadProgram(vs, fs), 0u);
  testing::internal::CaptureStdout();
  EXPECT_EQ(esLoadShader(GL_FRAGMENT_SHADER, "void main() { nonsense; }"), 0u);
  fflush(stdout);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Error compiling shader:"), std::string::npos);
  // The same pending error is reported once per label.
  testing::internal::CaptureStderr();
  // 0x1234 is no valid capability, so GL records GL_INVALID_ENUM, 0x500. Reading an error clears
  // it, hence a fresh one before each check. Three errors give two lines, because the second check
  // repeats the label "first".
  glEnable(0x1234);
  esCheckGLError("first");
  glEnable(0x1234);
  esCheckGLError("first");
  glEnable(0x1234);
  esCheckGLError("second");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "GL error 0x500 detected in first\nGL error 0x500 detected in second\n");
  const GLuint vbo = esCreateVertexBuffer(4, "abcd", GL_STATIC_DRAW);
  EXPECT_NE(vbo, 0u);
}

// In standard EGL a call with no surfaces and no context releases the current one; here it must
// leave a window and a context open. The test above asks for 640 by 480, so 1024 by 768 cannot be
// left over from its window.
TEST(OmbrilWindow, MakeCurrentOpensTheStoredSize) {
  EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  EXPECT_EQ(eglMakeCurrent(d, nullptr, nullptr, nullptr), EGL_TRUE);
  ASSERT_NE(esLib.windowEGL, nullptr);
  int w = 0, h = 0;
  SDL_GetWindowSize(esLib.windowEGL, &w, &h);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 768);
  EXPECT_NE(esLib.ogles_context, nullptr);
}

TEST(OmbrilWindow, GameModeOpensFullScreen) {
  glutInit(nullptr);
  glutGameModeString("640x480:32@60");
  EXPECT_EQ(glutEnterGameMode(), 1);
  EXPECT_EQ(esLib.fullScreenMode, 1);
  EXPECT_TRUE(esGlut.sizeGiven);
  EXPECT_EQ(esGlut.width, 640);
  EXPECT_EQ(esGlut.height, 480);
  ASSERT_NE(esLib.windowEGL, nullptr);
  EXPECT_TRUE(SDL_GetWindowFlags(esLib.windowEGL) & SDL_WINDOW_FULLSCREEN);
}
