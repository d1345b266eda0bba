// The translation layer stand-in: the start-up order around the bridge
// library's hooks, and its configuration read from the environment.
#include "gl4es.h"

#include "ombril/settings.h"
#include "paths.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

// Fills one shared configuration record in steps and runs the settings hook both before and after
// the LIBGL_* variables are read. A variable that is unset, empty or without a number leaves the
// earlier value standing, so the defaults hold until something replaces them. Closing only passes
// on to the shutdown hook.
Gl4esConfig gl4es_config;
bool gl4es_messages;

Gl4esConfig Gl4esDefaults() {
  // The braces zero every field that is not set below.
  Gl4esConfig c{};
  c.es = 2;
  c.gl = 21;
  c.silentstub = 1;
  c.forcenpot = 1;
  return c;
}

static void ReadVariable(const char *name, int32_t *field) {
  const char *v = getenv(name);
  if (!v || !*v) return;
  char *end;
  long n = strtol(v, &end, 10);
  // Text after the digits is ignored: "2x" gives 2, while "on" has no digits and leaves the field
  // alone.
  if (end != v) *field = int32_t(n);
}

static void ReadSwitch(const char *name, int32_t *field) {
  // -1 stands for "not given", so a negative number also keeps the field; 0 stays 0 and 5 becomes
  // 1.
  int32_t v = -1;
  ReadVariable(name, &v);
  if (v >= 0) *field = v != 0;
}

static void ReadEnvironment() {
  Gl4esConfig &c = gl4es_config;
  int32_t fb = -1;
  ReadVariable("LIBGL_FB", &fb);
  // 1 sets usefb alone, 2 sets usefb and usefbo, and other values change neither.
  if (fb == 1 || fb == 2) c.usefb = 1;
  if (fb == 2) c.usefbo = 1;
  ReadVariable("LIBGL_ES", &c.es);
  ReadVariable("LIBGL_GL", &c.gl);
  ReadVariable("LIBGL_MIPMAP", &c.mipmap);
  ReadVariable("LIBGL_USEVBO", &c.usevbo);
  int32_t silent = -1;
  ReadVariable("LIBGL_SILENTSTUB", &silent);
  if (silent >= 0) c.silentstub = silent != 0;
  // The member pointers let one loop handle the on/off variables, so a further switch needs just a
  // row here.
  const struct {
    const char *name;
    int32_t Gl4esConfig::*field;
  } switches[] = {{"LIBGL_ALPHAHACK", &Gl4esConfig::alphahack},
                  {"LIBGL_BLITFULLSCREEN", &Gl4esConfig::blitfullscreen},
                  {"LIBGL_FORCENPOT", &Gl4esConfig::forcenpot},
                  {"LIBGL_FPS", &Gl4esConfig::showfps},
                  {"LIBGL_LOGSHADERERROR", &Gl4esConfig::logshadererror},
                  {"LIBGL_NODOWNSAMPLING", &Gl4esConfig::nodownsampling},
                  {"LIBGL_NOLUMALPHA", &Gl4esConfig::nolumalpha},
                  {"LIBGL_NOVAOCACHE", &Gl4esConfig::novaocache},
                  {"LIBGL_RECYCLEFBO", &Gl4esConfig::recyclefbo},
                  {"LIBGL_STACKTRACE", &Gl4esConfig::stacktrace},
                  {"LIBGL_TEXCOPY", &Gl4esConfig::texcopy},
                  {"LIBGL_FBOFORCETEX", &Gl4esConfig::fboforcetex},
                  {"LIBGL_VABGRA", &Gl4esConfig::vabgra},
                  {"LIBGL_BLENDCOLOR", &Gl4esConfig::blendcolor},
                  {"LIBGL_BLENDHACK", &Gl4esConfig::blendhack},
                  {"LIBGL_NOBANNER", &Gl4esConfig::quiet},
                  {"LIBGL_NOHIGHP", &Gl4esConfig::nohighp},
                  {"LIBGL_NOPSA", &Gl4esConfig::nopsa},
                  {"LIBGL_NOARBPROGRAM", &Gl4esConfig::noarbprogram},
                  {"LIBGL_BLITFB0", &Gl4esConfig::blitfb0}};
  // LIBGL_VSYNC is not read: the settings' export sets it directly.
  for (const auto &s : switches) ReadSwitch(s.name, &(c.*s.field));
}

void Gl4esInitialize() {
  static bool done;
  if (done) return;
  // Set before the work starts, so a call made from within a hook would return at once too.
  done = true;
  gl4es_config = Gl4esDefaults();
  // Read ahead of the first hook; ReadEnvironment does not read it again.
  ReadVariable("LIBGL_DEEPBIND", &gl4es_config.deepbind);
  initialyzeENV_gl4es();
  if (options.LIBGL_NOPSA == 1) {
    // The precompiled shader archive goes when it is there to open.
    if (FILE *psa = fopen(HostPath("PROGDIR:.gl4es.psa").c_str(), "rb")) {
      fclose(psa);
      DeleteFile("PROGDIR:.gl4es.psa");
    }
  }
  if (options.LIBGL_NOBANNER == 0) gl4es_messages = true;
  ReadEnvironment();
  // Comes after ReadEnvironment so that the line shows the values the variables led to.
  if (gl4es_messages)
    printf("LIBGL: translation layer stand-in, ES %d, GL %d, framebuffer %d\n", int(gl4es_config.es),
           int(gl4es_config.gl), int(gl4es_config.usefb));
  initialyzeENV_gl4es();
}

void Gl4esClose() { shutdownENV_gl4es(); }

}  // namespace platform
