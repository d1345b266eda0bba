// Sample: an OpenGL ES 2 triangle through Ombril's EGL layer and its
// EGL-style main loop. After a few frames it reads the picture back and
// prints the centre and corner pixels; a wrong picture exits with 2.
#include <EGL/egl.h>

#include <cstdio>
#include <cstdlib>

#include "ombril_es.h"

namespace {
// Draws a red triangle into an off-screen surface and checks the result by reading pixels back.
// main sets up display, surface, context and program in that order, since each step needs the one
// before, and then hands Draw to the main loop. The handles are globals because Draw needs the
// program for each frame and the display and surface to end the run.
EGLDisplay g_display;
EGLSurface g_surface;
GLuint g_program;
int g_frames;

const char kVertex[] =
    "attribute vec4 a_position;\n"
    "void main() { gl_Position = a_position; }\n";
const char kFragment[] =
    "precision mediump float;\n"
    "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n";

void Draw(ESContext *ctx) {
  // The centre of the view lies inside this triangle and the lower left corner outside it, which
  // is what the pixel test relies on.
  static const GLfloat kTriangle[] = {0.0f, 0.8f, 0.0f, -0.8f, -0.8f, 0.0f, 0.8f, -0.8f, 0.0f};
  glViewport(0, 0, ctx->width, ctx->height);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glUseProgram(g_program);
  // Three floats per corner feed a vec4, and GL fills in w as 1. The array is read at the draw
  // call, so it has to outlive this line.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, kTriangle);
  glEnableVertexAttribArray(0);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  // The test for exactly 3 makes the check run once, on the third frame.
  if (++g_frames != 3) return;
  GLubyte centre[4] = {}, corner[4] = {};
  glReadPixels(ctx->width / 2, ctx->height / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, centre);
  glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, corner);
  printf("es2-triangle: %dx%d, centre pixel %d %d %d, corner pixel %d %d %d\n", ctx->width, ctx->height, centre[0],
         centre[1], centre[2], corner[0], corner[1], corner[2]);
  fflush(stdout);
  if (centre[0] != 255 || centre[1] != 0 || centre[2] != 0 || corner[0] != 0 || corner[1] != 0 || corner[2] != 0) {
    exit(2);
  }
  eglDestroySurface(g_display, g_surface);  // ends the main loop
}
}  // namespace

int main() {
  g_display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  EGLint major = 0, minor = 0;
  eglInitialize(g_display, &major, &minor);
  printf("EGL %d.%d: %s\n", major, minor, eglQueryString(g_display, EGL_VERSION));
  EGLConfig config;
  EGLint count = 0;
  // Eight bits per colour let 1.0 read back as exactly 255.
  const EGLint want[] = {EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
  eglChooseConfig(g_display, want, &config, 1, &count);
  EGLint depth = 0;
  eglGetConfigAttrib(g_display, config, EGL_DEPTH_SIZE, &depth);
  const EGLint size[] = {EGL_WIDTH, 320, EGL_HEIGHT, 240, EGL_NONE};
  g_surface = eglCreatePbufferSurface(g_display, config, size);
  // Without this attribute EGL creates a version 1 context, which has no shaders.
  const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  EGLContext context = eglCreateContext(g_display, config, EGL_NO_CONTEXT, version);
  eglMakeCurrent(g_display, g_surface, g_surface, context);
  EGLint w = 0, h = 0;
  eglQuerySurface(g_display, g_surface, EGL_WIDTH, &w);
  eglQuerySurface(g_display, g_surface, EGL_HEIGHT, &h);
  // GL entry points come through the EGL layer too.
  if (!eglGetProcAddress("glDrawArrays")) return 1;
  g_program = esLoadProgram(kVertex, kFragment);
  if (!g_program) return 1;
  glBindAttribLocation(g_program, 0, "a_position");
  // An attribute binding takes effect only at a link, so the program is linked again to put
  // a_position at the index 0 Draw uses.
  glLinkProgram(g_program);
  ESContext es{};
  es.width = w;
  es.height = h;
  es.esDrawFunc = Draw;
  esMainLoop(&es);
}
