// Ombril, the bridge library: an OpenGL ES 2 window with EGL 1.4 and
// GLUT-style layers, their main loops, timers, matrices and shader helpers.
// The EGL entry points carry their standard names and arguments (<EGL/egl.h>).
#pragma once
#include <GLES2/gl2.h>

#include <cstdint>

// Declares the interface an application builds on: one context record that holds its callbacks,
// and free functions for the window, timers, input, matrices and shaders. The record carries two
// sets of callback slots, the es-prefixed ones for esMainLoop and the others for glutMainLoop, so
// a handler has to sit in the set of the loop that is run. Both loops are declared noreturn, which
// means that setup comes before the call and nothing placed after it runs. The matrix functions
// work on an ESMatrix owned by the caller.
struct ESContext;
using ESDrawFn = void (*)(ESContext *);
using ESSizeFn = void (*)(ESContext *, int width, int height);
using ESKeyFn = void (*)(ESContext *, unsigned char key, int x, int y);
using ESUpdateFn = void (*)(ESContext *, float seconds);
using ESPointFn = void (*)(ESContext *, int x, int y);
using ESMouseFn = void (*)(ESContext *, int button, int state, int x, int y);
using ESFlagFn = void (*)(ESContext *, int value);

// The application's context record; callbacks are empty (null) unless set.
struct ESContext {
  void *esReserved;
  int32_t width, height;
  // EGL-style layer (esMainLoop)
  ESSizeFn esReshapeFunc;
  ESDrawFn esDrawFunc;
  ESKeyFn esKeyFunc;
  ESUpdateFn esUpdateFunc;
  ESKeyFn esJoystickFunc;  // (context, directions: up 8, down 4, left 2, right 1, 0, 0)
  ESPointFn esMotionFunc;
  ESPointFn esMotionFunc2;
  // GLUT-style layer (glutMainLoop)
  ESSizeFn reshapeFunc;
  ESDrawFn idleFunc;
  ESKeyFn keyboardFunc;
  // Receives no context, unlike keyboardFunc, so a handler has to reach its state by another way.
  void (*keyboardUpFunc)(unsigned char key);
  ESKeyFn rawKeyFuncA;
  ESKeyFn rawKeyFuncB;
  ESMouseFn mouseFunc;
  void (*spareFuncB)(void);
  ESPointFn motionFunc;
  ESPointFn passiveMotionFunc;
  ESDrawFn displayFunc;
  ESKeyFn spareFuncC;
  int32_t visibilityState;
  ESFlagFn visibilityFunc;
  ESFlagFn entryFunc;
  ESDrawFn closeFunc;
};

// 4 x 4, element (row, column) at 4 * row + column, translation in row 3.
struct ESMatrix {
  // Sixteen floats in one block, with the translation at indices 12 to 14. OpenGL reads columns
  // first, so passing the block with transpose set to GL_FALSE turns each row here into a column
  // there, and a shader can write matrix * vector.
  float m[4][4];
};

// Start-up and shutdown
int esInitWindow(ESContext *context, const char *title, int width, int height, unsigned flags);
void esOpenLibraries();
void esCloseLibraries();
void esResetContext(ESContext *context);
void esReshape(int width, int height);
void esSetRenderDepth(int value);
void esSetStencilDepth(int value);
void esSetVSync(int value);
void esSetFullScreen(int mode);
// The attribute lets the compiler check the arguments from the second on against the format
// string. In esDrawText the format is the fourth argument.
void esLogPrintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
void esDumpLibraryInfo();
void esSwapBuffers();
void esQuitLoops();
[[noreturn]] void esAbortLibrary();

// Timers, frame rates, controllers, keys, pointer and screen mode
void esTimerFunc(ESContext *context, unsigned millis, void (*callback)(int value), int value);
void esRedisplayTimer(unsigned millis);
void esPostRedisplay();
void esTimerWait();
void esRunTimers();
// Returns 64 bits where glutGet returns an int; storing the result in an int can cut it.
int64_t esGet(int query);
void esSetFrameRate(int fps);
void glutSetFrameRate(int fps);
void esFrameTimer(int value);
void glutFrameTimer(int value);
double esEClockSeconds();
double esTimeOfDaySeconds();
// Keep the result in 64 bits: a microsecond count in 32 bits wraps after about 71 minutes.
uint64_t esTimeOfDayMicros();
uint64_t esTimeOfDayMillis();
void esDrawText(ESContext *context, int x, int y, const char *format, ...) __attribute__((format(printf, 4, 5)));
void esPollControllers(ESContext *context);
unsigned char esKeyToChar(int rawkey);
int esKeyClass(int rawkey);
void esShowMouse(int show);
void esChooseScreenMode(ESContext *context, int requester, int width, int height);
void esSetFPSDisplay(int value);

// GLUT-style layer
void glutInit(ESContext *context);
void glutInitWindowSize(int width, int height);
void glutInitWindowPosition(int x, int y);
void glutInitDisplayMode(unsigned mode);
void glutInitDisplayString(const char *text);
int glutCreateWindow(ESContext *context, const char *title);
void glutFullScreen();
void glutSwapBuffers();
// This setter and those down to glutVisibilityFunc return a context pointer, not the handler that
// was set before.
ESContext *glutReshapeFunc(ESContext *context, ESSizeFn fn);
ESContext *glutIdleFunc(ESContext *context, ESDrawFn fn);
ESContext *glutKeyboardFunc(ESContext *context, ESKeyFn fn);
ESContext *glutKeyboardUpFunc(ESContext *context, void (*fn)(unsigned char));
ESContext *glutRawKeyFuncA(ESContext *context, ESKeyFn fn);
ESContext *glutRawKeyFuncB(ESContext *context, ESKeyFn fn);
ESContext *glutMouseFunc(ESContext *context, ESMouseFn fn);
ESContext *glutSetSpareFuncB(ESContext *context, void (*fn)(void));
ESContext *glutMotionFunc(ESContext *context, ESPointFn fn);
ESContext *glutPassiveMotionFunc(ESContext *context, ESPointFn fn);
ESContext *glutEntryFunc(ESContext *context, ESFlagFn fn);
ESContext *glutDisplayFunc(ESContext *context, ESDrawFn fn);
ESContext *glutSetSpareFuncC(ESContext *context, ESKeyFn fn);
ESContext *glutSetVisibilityState(ESContext *context, int32_t state);
ESContext *glutVisibilityFunc(ESContext *context, ESFlagFn fn);
[[noreturn]] void glutMainLoop(ESContext *context);
[[noreturn]] void esMainLoop(ESContext *context);
void glutLeaveMainLoop();
void glutPostRedisplay();
void glutTimerFunc(ESContext *context, unsigned millis, void (*callback)(int value), int value);
void glutRedisplayTimer(unsigned millis);
void glutSetOption(int option, int value);
int glutGet(int query);
int glutDeviceGet(int query);
int glutExtensionSupported(const char *name);
void glutReportErrors();
void glutGameModeString(const char *text);
int glutEnterGameMode();
void glutLeaveGameMode();
int glutGameModeGet(int query);
void glutKeyStateDown(unsigned char key);
void glutKeyStateUp(unsigned char key);
int glutKeyStateGet(unsigned char key);
void glutKeyStateInit();

// Matrices, shaders, buffers and diagnostics
void esMatrixMultiply(ESMatrix *result, const ESMatrix *a, const ESMatrix *b);
void esMatrixLoadIdentity(ESMatrix *m);
void esScale(ESMatrix *m, float sx, float sy, float sz);
void esTranslate(ESMatrix *m, float tx, float ty, float tz);
// The angle is in degrees and the axis may have any length; a zero axis leaves the matrix
// unchanged.
void esRotate(ESMatrix *m, float angle, float x, float y, float z);
// Multiplies onto what the matrix already holds, as esPerspective and esOrtho do, so load the
// identity first for a plain projection.
void esFrustum(ESMatrix *m, float left, float right, float bottom, float top, float nearZ, float farZ);
void esPerspective(ESMatrix *m, float fovy, float aspect, float nearZ, float farZ);
void esOrtho(ESMatrix *m, float left, float right, float bottom, float top, float nearZ, float farZ);
// Overwrites the result, unlike the transforms above, so a view matrix comes first and further
// transforms are applied to it.
void esMatrixLookAt(ESMatrix *result, float eyeX, float eyeY, float eyeZ, float centerX, float centerY, float centerZ,
                    float upX, float upY, float upZ);
void gluLookAt(ESMatrix *result, float eyeX, float eyeY, float eyeZ, float centerX, float centerY, float centerZ,
               float upX, float upY, float upZ);
// Inverts only the upper 3 x 3 part and drops the translation. Followed by esMatrixTranspose into
// a second matrix, it gives the matrix for transforming normals.
void esMatrixInvert3x3(ESMatrix *result, const ESMatrix *source);
// The two arguments must be different matrices, because elements are written while others are
// still to be read.
void esMatrixTranspose(ESMatrix *result, const ESMatrix *source);
GLuint esLoadShader(GLenum type, const char *source);
GLuint esLoadProgram(const char *vertex, const char *fragment);
GLuint esBuildProgram(const char *vertex, const char *fragment, const char *vertexLabel, const char *fragmentLabel);
GLuint esLoadProgramFiles(const char *vertexPath, const char *fragmentPath);
GLuint esLoadProgramFiles2(const char *vertexPath, const char *fragmentPath);
char *esReadFile(const char *path);
void esPrintShaderLog(GLuint shader, const char *label);
void esPrintProgramLog(GLuint program, const char *vertexLabel, const char *fragmentLabel);
GLuint esCreateVertexBuffer(GLsizeiptr size, const void *data, GLenum usage);
void esCheckGLError(const char *label);
void dumpInfo();
const char *esPrintCPUInfo();
void esDebugPrint(const char *format, ...) __attribute__((format(printf, 1, 2)));
