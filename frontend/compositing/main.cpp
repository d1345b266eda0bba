// quorvel-sdlCOMP: the emulator with the compositing display driver.
#include "qvl_frontend.h"

int main(int argc, char **argv) { QvlMain(argc, argv); }
