// Ombril's shader, program and buffer helpers, the GL error check, the GL
// information dump, the processor description and the debug print.
#include <sys/utsname.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "es_state.h"

// Builds GL programs from strings or files, uploads vertex data and prints GL and machine
// information. There are two build paths: esLoadProgram compiles through esLoadShader and returns
// 0 when a shader or the link fails, while esLoadProgramFiles reads both sources and hands them to
// esBuildProgram, which reports on stderr, makes the program current and returns its id whatever
// the logs say. The GL calls need a current context. esCheckGLError remembers between calls the
// last error and label it printed.
#define OMBRIL_CHECK(expr)                                                \
  do {                                                                    \
    if (!(expr)) {                                                        \
      fprintf(stderr, "ombril: Assertion `%s' failed.\n", #expr);         \
      abort();                                                            \
    }                                                                     \
  } while (0)

namespace {
void Dbg2(const char *label, long value) {
  if (egldebug) printf("%s%ld\n", label, value);
  if (esLib.gludebug) printf("%s%ld\n", label, value);
}

// Prints a shader's or program's information log when it is longer than
// the least length given.
void PrintLog(GLuint object, void (*getiv)(GLuint, GLenum, GLint *),
              void (*getlog)(GLuint, GLsizei, GLsizei *, GLchar *), GLint least, FILE *out, const char *format) {
  GLint len = 0;
  getiv(object, GL_INFO_LOG_LENGTH, &len);
  // GL counts the terminating zero in this length, so a least of 1 skips an empty log and 2 also
  // skips a log of one character, such as a lone newline.
  if (len <= least) return;
  char *log = static_cast<char *>(malloc(size_t(len)));
  getlog(object, len, nullptr, log);
  fprintf(out, format, log);
  free(log);
}
}  // namespace

// Returns a compiled shader that the caller must delete, or 0 when creation or compilation fails.
GLuint esLoadShader(GLenum type, const char *source) {
  const GLuint shader = glCreateShader(type);
  if (!shader) return 0;
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint compiled = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (compiled) {
    Dbg2(" compiled=", compiled);
    return shader;
  }
  PrintLog(shader, glGetShaderiv, glGetShaderInfoLog, 1, stdout, "Error compiling shader:\n%s\n");
  fflush(stdout);
  glDeleteShader(shader);
  return 0;
}

GLuint esLoadProgram(const char *vertex, const char *fragment) {
  if (!esLib.running) esAbortLibrary();
  const GLuint vs = esLoadShader(GL_VERTEX_SHADER, vertex);
  if (!vs) return 0;
  const GLuint fs = esLoadShader(GL_FRAGMENT_SHADER, fragment);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  const GLuint program = glCreateProgram();
  if (!program) return 0;
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) {
    PrintLog(program, glGetProgramiv, glGetProgramInfoLog, 1, stdout, "Error linking program:\n%s\n");
    glDeleteProgram(program);
    printf("Shit linked shader error\n");
    return 0;
  }
  // Both stay attached, so GL only marks them for deletion and frees them together with the
  // program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  Dbg2(" linked=", linked);
  return program;
}

void esPrintShaderLog(GLuint shader, const char *label) {
  GLint len = 0;
  // The length is tested here first so that the label is not printed without a log under it;
  // PrintLog then asks again with the same limit.
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &len);
  if (len <= 2) return;
  fprintf(stderr, "[From %s:]\n", label);
  PrintLog(shader, glGetShaderiv, glGetShaderInfoLog, 2, stderr, "%s\n");
}

void esPrintProgramLog(GLuint program, const char *vertexLabel, const char *fragmentLabel) {
  GLint len = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &len);
  if (len <= 2) return;
  fprintf(stderr, "[From %s+%s:]\n", vertexLabel, fragmentLabel);
  PrintLog(program, glGetProgramiv, glGetProgramInfoLog, 2, stderr, "%s\n");
}

// Compiles, links and activates without testing any status; the labels only name the sources in
// the printed logs. A caller that must know the outcome has to query GL_LINK_STATUS itself.
GLuint esBuildProgram(const char *vertex, const char *fragment, const char *vertexLabel, const char *fragmentLabel) {
  const GLuint vs = glCreateShader(GL_VERTEX_SHADER), fs = glCreateShader(GL_FRAGMENT_SHADER);
  glShaderSource(vs, 1, &vertex, nullptr);
  glShaderSource(fs, 1, &fragment, nullptr);
  glCompileShader(vs);
  glCompileShader(fs);
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glUseProgram(program);
  esPrintShaderLog(vs, vertexLabel);
  esPrintShaderLog(fs, fragmentLabel);
  esPrintProgramLog(program, vertexLabel, fragmentLabel);
  return program;
}

// Returns the file as zero-terminated text that the caller releases with free, or nullptr when it
// cannot be opened, measured or allocated. An empty file gives an empty string, not nullptr.
char *esReadFile(const char *path) {
  FILE *f = fopen(path, "rb");
  if (!f) return nullptr;
  long size = -1;
  if (fseek(f, 0, SEEK_END) == 0) size = ftell(f);
  if (size < 0 || fseek(f, 0, SEEK_SET) != 0) {
    fclose(f);
    return nullptr;
  }
  char *text = static_cast<char *>(malloc(size_t(size) + 1));
  // Fewer bytes than measured may arrive, so the terminator goes after the bytes read, not at
  // size.
  const size_t got = text ? fread(text, 1, size_t(size), f) : 0;
  fclose(f);
  if (!text) return nullptr;
  text[got] = '\0';
  return text;
}

GLuint esLoadProgramFiles(const char *vertexPath, const char *fragmentPath) {
  char *vs = esReadFile(vertexPath);
  char *fs = esReadFile(fragmentPath);
  GLuint program = 0;
  if (vs && fs) {
    program = esBuildProgram(vs, fs, vertexPath, fragmentPath);
  } else if (vs) {
    fprintf(stderr, "Failed to read %s from disk.\n", fragmentPath);
  } else {
    fprintf(stderr, "Failed to read %s from disk.\n", vertexPath);
    if (!fs) fprintf(stderr, "Failed to read %s from disk.\n", fragmentPath);
  }
  // GL has its own copy of the sources after glShaderSource, and free accepts the nullptr of an
  // unread file.
  free(vs);
  free(fs);
  return program;
}

GLuint esLoadProgramFiles2(const char *vertexPath, const char *fragmentPath) {
  return esLoadProgramFiles(vertexPath, fragmentPath);
}

GLuint esCreateVertexBuffer(GLsizeiptr size, const void *data, GLenum usage) {
  // Null data ends the process, so this cannot reserve storage to be filled later.
  OMBRIL_CHECK(data != NULL);
  GLuint vbo_object = 0;
  glGenBuffers(1, &vbo_object);
  OMBRIL_CHECK(vbo_object != 0);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_object);
  glBufferData(GL_ARRAY_BUFFER, size, data, usage);
  // Leaves no array buffer bound, even when the caller had one bound before the call.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  return vbo_object;
}

namespace {
GLenum g_lastError;
char g_lastLabel[1024];
}  // namespace

void esCheckGLError(const char *label) {
  // GL may hold several error flags and returns one per call, hence the loop until none is left.
  for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
    // Just the latest printed pair is remembered: the same error under the same label prints once
    // in a row, while 0x500, 0x501, 0x500 under one label prints three lines.
    if (e == g_lastError && strcmp(label, g_lastLabel) == 0) continue;
    fprintf(stderr, "GL error 0x%X detected in %s\n", unsigned(e), label);
    snprintf(g_lastLabel, sizeof g_lastLabel, "%s", label);
    g_lastError = e;
  }
}

void esPrintGLStrings(bool extensions) {
  auto str = [](GLenum name) {
    const GLubyte *s = esLib.ogles_context ? glGetString(name) : nullptr;
    return s ? reinterpret_cast<const char *>(s) : "";
  };
  printf("Vendor: %s\n", str(GL_VENDOR));
  printf("Renderer: %s\n", str(GL_RENDERER));
  printf("Version: %s\n", str(GL_VERSION));
  printf("GLSL: %s\n", str(GL_SHADING_LANGUAGE_VERSION));
  if (extensions) printf("Extensions: %s\n", str(GL_EXTENSIONS));
}

void dumpInfo() {
  esPrintGLStrings(false);
  esCheckGLError("dumpInfo");
}

// The host has no PowerPC family or model numbers: both print "unknown", and
// the model text is the machine's name.
const char *esPrintCPUInfo() {
  // Static because the pointer is returned; the next call writes over the same text.
  static char model[65];
  struct utsname u;
  snprintf(model, sizeof model, "%s", uname(&u) == 0 ? u.machine : "unknown");
  printf("CPU Family: unknown\n");
  printf("CPU Model: unknown\n");
  printf("CPU Vector Unit: none\n");
  printf("CPU Speed: %lld Mhz\n", 0LL);
  printf("CPU:\xA0%s V%s\n", model, uname(&u) == 0 ? u.release : "");
  return model;
}

void esDebugPrint(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  esPrintCut(format, ap, "\n");
  va_end(ap);
}
