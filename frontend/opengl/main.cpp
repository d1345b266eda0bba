// quorvel-sdlEGL: the emulator with the OpenGL display driver.
#include <cstdlib>

#include "ombril_settings.h"
#include "qvl_frontend.h"

int main(int argc, char **argv) {
  QvlOmbrilApplySettings();
  atexit(QvlOmbrilRemoveSettings);  // every way out, the usage text included
  QvlMain(argc, argv);
}
