// Sample: a spinning triangle through Ombril's GLUT-style layer and its main
// loop. After 120 frames it prints its benchmark line and leaves the loop;
// Escape leaves it at once.
#include <cstdio>

#include "ombril_es.h"

namespace {
// Opens a window, registers callbacks and lets the main loop drive a rotating triangle. Display
// does the work: it derives the angle from the frame count, draws, and times the run from its
// first call to frame 120. The program and its matrix location are globals, set in main before the
// loop starts, because the callbacks receive only the context.
GLuint g_program;
GLint g_mvp;
int g_frames, g_idles;
int g_start;  // milliseconds since the library's timer start

const char kVertex[] =
    "uniform mat4 u_mvp;\n"
    "attribute vec4 a_position;\n"
    "void main() { gl_Position = a_position * u_mvp; }\n";
const char kFragment[] =
    "precision mediump float;\n"
    "void main() { gl_FragColor = vec4(0.2, 0.8, 0.3, 1.0); }\n";

void Display(ESContext *ctx) {
  static const GLfloat kTriangle[] = {0.0f, 0.6f, 0.0f, -0.6f, -0.6f, 0.0f, 0.6f, -0.6f, 0.0f};
  // Taken at the first frame, so window creation and shader building stay out of the measured
  // time.
  if (g_frames == 0) g_start = glutGet(700);
  ESMatrix m;
  esMatrixLoadIdentity(&m);
  // Three degrees a frame, whatever the frame rate: frame 119, the last one, stands at 357
  // degrees.
  esRotate(&m, float(g_frames) * 3.0f, 0.0f, 0.0f, 1.0f);
  glClearColor(0.1f, 0.1f, 0.2f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glUseProgram(g_program);
  glUniformMatrix4fv(g_mvp, 1, GL_FALSE, &m.m[0][0]);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, kTriangle);
  glEnableVertexAttribArray(0);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  esCheckGLError("Display");
  glutReportErrors();
  if (++g_frames == 120) {
    // 120 frames in 2000 ms print as 60.0 fps; a time of 0 prints 0.0 instead of dividing by it.
    const double seconds = double(glutGet(700) - g_start) / 1000.0;
    printf("glut-demo: %d frames in %.3f s: %.1f fps\n", g_frames, seconds, seconds > 0 ? g_frames / seconds : 0.0);
    fflush(stdout);
    glutLeaveMainLoop();
  }
}

void Reshape(ESContext *, int width, int height) { glViewport(0, 0, width, height); }

void Idle(ESContext *) { ++g_idles; }

void Mouse(ESContext *, int button, int state, int x, int y) {
  printf("glut-demo: button %d %s at %d,%d\n", button, state == 0 ? "down" : "up", x, y);
}

void Entry(ESContext *, int entered) { printf("glut-demo: pointer %s\n", entered ? "in" : "out"); }

void Keyboard(ESContext *, unsigned char key, int, int) {
  if (key == 27) glutLeaveMainLoop();
}
}  // namespace

int main() {
  // Static storage zeroes the context and keeps it off the stack.
  static ESContext ctx;
  glutInit(&ctx);
  glutInitWindowSize(320, 240);
  glutInitDisplayMode(7);
  if (!glutCreateWindow(&ctx, "Ombril GLUT demo")) {
    fprintf(stderr, "glut-demo: no OpenGL ES 2 window\n");
    return 1;
  }
  g_program = esLoadProgram(kVertex, kFragment);
  if (!g_program) return 1;
  glBindAttribLocation(g_program, 0, "a_position");
  glLinkProgram(g_program);
  // The location is asked for after the second link, since linking again may change it.
  g_mvp = glGetUniformLocation(g_program, "u_mvp");
  printf("glut-demo: %s, npot textures %s\n", reinterpret_cast<const char *>(glGetString(GL_RENDERER)),
         glutExtensionSupported("GL_OES_texture_npot") ? "yes" : "no");
  esSetFPSDisplay(1);  // frame times in the window title
  glutIdleFunc(&ctx, Idle);
  glutMouseFunc(&ctx, Mouse);
  glutEntryFunc(&ctx, Entry);
  glutDisplayFunc(&ctx, Display);
  glutReshapeFunc(&ctx, Reshape);
  glutKeyboardFunc(&ctx, Keyboard);
  glutMainLoop(&ctx);
}
