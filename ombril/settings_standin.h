// Stand-in for the library's settings part until it joins this library: the
// settings record `options` with its library fields and the library reader.
#pragma once
#include <cstdint>

struct OmbrilOptions {
  int32_t bpp, lister, fullscreen, joystick, vsync, inputrate, buffer, fps, nostereo, player1joy, player2joy;
  int32_t pngminifying, pngmagnification, jpegminifying, jpegmagnification, bmpminifying, bmpmagnification,
      tgaminifying, tgamagnification;
  int32_t pngbuffer, jpegbuffer, bmpbuffer, tgabuffer, pngdebug, jpegdebug, bmpdebug, tgadebug;
  int32_t egldebug, gludebug, keysdebug, benchmark, envyht, audiodebug, ahirequest;
  int32_t j1buttonx, j1buttona, j1buttonb, j1buttony, j1buttonl, j1buttonr, j1buttonstart;
  int32_t j2buttonx, j2buttona, j2buttonb, j2buttony, j2buttonl, j2buttonr, j2buttonstart;
};
extern OmbrilOptions options;

// Sets the library defaults (the settings file is the settings part's).
void load_lib_cfg_egl();
