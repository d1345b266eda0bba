// The translation layer's settings step of the OpenGL build: its
// initialisation runs the bridge library's settings hooks at start, and its
// close removes the settings again at exit.
#include "ombril_settings.h"

#include "platform/gl4es.h"

void QvlOmbrilApplySettings() { platform::Gl4esInitialize(); }
void QvlOmbrilRemoveSettings() { platform::Gl4esClose(); }
