// Library defaults of the settings record, without the settings file.
#include "settings_standin.h"

// Holds the shared options record, which load_lib_cfg_egl replaces as a whole, so values set
// before that call are lost.
OmbrilOptions options;

void load_lib_cfg_egl() {
  // Starts as all zeros, so fields not assigned below, such as lister and vsync, end up 0.
  OmbrilOptions o{};
  o.bpp = 1;
  o.inputrate = 1;
  o.pngminifying = o.jpegminifying = o.bmpminifying = o.tgaminifying = 5;
  o.pngmagnification = o.jpegmagnification = o.bmpmagnification = o.tgamagnification = 1;
  o.pngbuffer = o.jpegbuffer = o.bmpbuffer = o.tgabuffer = 1;
  o.j1buttonx = o.j2buttonx = 2;
  o.j1buttona = o.j2buttona = 0;
  o.j1buttonb = o.j2buttonb = 1;
  o.j1buttony = o.j2buttony = 3;
  o.j1buttonl = o.j2buttonl = 5;
  o.j1buttonr = o.j2buttonr = 6;
  o.j1buttonstart = o.j2buttonstart = 4;
  options = o;
}
