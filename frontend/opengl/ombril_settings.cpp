// The translation layer's settings step of the OpenGL build: run at start
// and undone at exit. It does nothing until the settings library exists.
#include "ombril_settings.h"

void QvlOmbrilApplySettings() {}
void QvlOmbrilRemoveSettings() {}
