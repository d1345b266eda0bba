// A stand-in for the OpenGL translation layer of the home platform (it is
// not on this host): its configuration record, its message switch, and its
// initialisation and close, which run the bridge library's settings hooks
// in the order that layer runs them.
#pragma once
#include <cstdint>

namespace platform {

// The layer's configuration, filled from its LIBGL_* variables.
struct Gl4esConfig {
  int32_t alphahack, es, usefb, usefbo, blitfullscreen, forcenpot, showfps, gl, logshadererror, mipmap,
      nodownsampling, nolumalpha, novaocache, recyclefbo, silentstub, stacktrace, texcopy, fboforcetex, vabgra,
      vsync, blendcolor, blendhack, quiet, nohighp, nopsa, usevbo, noarbprogram, blitfb0, deepbind;
};
extern Gl4esConfig gl4es_config;
// While on, the layer prints its messages to standard output.
extern bool gl4es_messages;

// The layer's own values before it reads its variables.
Gl4esConfig Gl4esDefaults();
// Initialisation: at most once per process (a further call returns at
// once). Clears the configuration, takes the defaults and LIBGL_DEEPBIND,
// runs the first settings hook, deletes "PROGDIR:.gl4es.psa" when the
// settings ask for it, reads the LIBGL_* variables and runs the second hook.
void Gl4esInitialize();
// Close: the layer's clean-up, then the settings' exit hook.
void Gl4esClose();

}  // namespace platform
