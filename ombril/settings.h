// The bridge library's settings: the record `options`, the settings file
// "SYS:Prefs/Env-Archive/Ombril/ombril.cfg" with its two key sets, and the
// export of the translation layer's settings (one file per setting beside
// the settings file and one environment variable each) at start and their
// removal at exit.
#pragma once
#include <cstdint>

extern "C" {

// One signed 32-bit field per key; "sound" and "soundbuffer" use
// `inputrate` and `buffer`. The translation-layer fields hold the union of
// the layer's and the library's key sets.
struct OmbrilOptions {
  int32_t bpp, lister, fullscreen, joystick, vsync, inputrate, buffer, fps, nostereo, player1joy, player2joy;
  int32_t pngminifying, pngmagnification, jpegminifying, jpegmagnification, bmpminifying, bmpmagnification,
      tgaminifying, tgamagnification;
  int32_t pngbuffer, jpegbuffer, bmpbuffer, tgabuffer, pngdebug, jpegdebug, bmpdebug, tgadebug;
  int32_t egldebug, gludebug, keysdebug, benchmark, envyht, audiodebug, ahirequest;
  int32_t LIBGL_reserved;  // set by no key, stays 0
  int32_t LIBGL_ALPHAHACK, LIBGL_ES, LIBGL_FB, LIBGL_BLITFULLSCREEN, LIBGL_FORCENPOT, LIBGL_FPS, LIBGL_GL,
      LIBGL_LOGSHADERERROR, LIBGL_MIPMAP, LIBGL_NODOWNSAMPLING, LIBGL_NOLUMALPHA, LIBGL_NOVAOCACHE,
      LIBGL_RECYCLEFBO, LIBGL_SILENTSTUB, LIBGL_STACKTRACE, LIBGL_TEXCOPY, LIBGL_FBOFORCETEX, LIBGL_VABGRA,
      LIBGL_VSYNC, LIBGL_BLENDCOLOR, LIBGL_BLENDHACK, LIBGL_NOBANNER, LIBGL_NOHIGHP, LIBGL_NOPSA, LIBGL_USEVBO,
      LIBGL_NOARBPROGRAM, LIBGL_BLITFB0;
  int32_t LIBGL_COPY, LIBGL_FBOMAKECURRENT;  // the library's key set only
  int32_t j1buttonx, j1buttona, j1buttonb, j1buttony, j1buttonl, j1buttonr, j1buttonstart;
  int32_t j2buttonx, j2buttona, j2buttonb, j2buttony, j2buttonl, j2buttonr, j2buttonstart;
};

extern OmbrilOptions options;
// The library's debug switch: gates every trace line of the library.
extern int16_t egldebug;

// The settings file with the translation layer's key set (header year 2022).
void write_cfg_egl(void);
// Defaults, then the file; a missing file is written with the defaults and
// the first-start export runs.
void load_cfg_egl(void);
// The same with the library's key set (header year 2023), without export.
void write_lib_cfg_egl(void);
void load_lib_cfg_egl(void);
// The translation layer's start hook: the first call loads the settings,
// the second exports them and sets the layer's configuration.
void initialyzeENV_gl4es(void);
// The translation layer's exit hook: reloads the settings, rewrites the
// per-setting files and removes the variables. May run any number of times.
void shutdownENV_gl4es(void);

// The per-setting file writers, one per key and content:
// write_libgl_file_<key>_<content>, for instance write_libgl_file_LIBGL_FB_3.
#define OMBRIL_LIBGL_FILES(X)                                                                                  \
  X(LIBGL_ALPHAHACK, 1) X(LIBGL_ALPHAHACK, 0) X(LIBGL_BLITFB0, 1) X(LIBGL_BLITFB0, 0) X(LIBGL_ES, 2)            \
  X(LIBGL_ES, 1) X(LIBGL_FB, 3) X(LIBGL_FB, 2) X(LIBGL_BLITFULLSCREEN, 1) X(LIBGL_BLITFULLSCREEN, 0)            \
  X(LIBGL_FORCENPOT, 1) X(LIBGL_FORCENPOT, 0) X(LIBGL_FPS, 1) X(LIBGL_FPS, 0) X(LIBGL_GL, 21) X(LIBGL_GL, 20)   \
  X(LIBGL_LOGSHADERERROR, 1) X(LIBGL_LOGSHADERERROR, 0) X(LIBGL_MIPMAP, 3) X(LIBGL_MIPMAP, 1)                   \
  X(LIBGL_NODOWNSAMPLING, 1) X(LIBGL_NODOWNSAMPLING, 0) X(LIBGL_NOLUMALPHA, 1) X(LIBGL_NOLUMALPHA, 0)           \
  X(LIBGL_NOVAOCACHE, 1) X(LIBGL_NOVAOCACHE, 0) X(LIBGL_RECYCLEFBO, 1) X(LIBGL_RECYCLEFBO, 0)                   \
  X(LIBGL_SILENTSTUB, 1) X(LIBGL_SILENTSTUB, 0) X(LIBGL_STACKTRACE, 1) X(LIBGL_STACKTRACE, 0)                   \
  X(LIBGL_TEXCOPY, 1) X(LIBGL_TEXCOPY, 0) X(LIBGL_FBOFORCETEX, 1) X(LIBGL_FBOFORCETEX, 0) X(LIBGL_VABGRA, 1)   \
  X(LIBGL_VABGRA, 0) X(LIBGL_VSYNC, 1) X(LIBGL_VSYNC, 0) X(LIBGL_BLENDCOLOR, 1) X(LIBGL_BLENDCOLOR, 0)          \
  X(LIBGL_BLENDHACK, 1) X(LIBGL_BLENDHACK, 0) X(LIBGL_NOBANNER, 1) X(LIBGL_NOBANNER, 0) X(LIBGL_NOHIGHP, 1)     \
  X(LIBGL_NOHIGHP, 0) X(LIBGL_NOPSA, 1) X(LIBGL_NOPSA, 0) X(LIBGL_USEVBO, 1) X(LIBGL_USEVBO, 2)                 \
  X(LIBGL_USEVBO, 3) X(LIBGL_NOARBPROGRAM, 1) X(LIBGL_NOARBPROGRAM, 0)
#define OMBRIL_DECLARE_LIBGL_FILE(key, content) void write_libgl_file_##key##_##content(void);
OMBRIL_LIBGL_FILES(OMBRIL_DECLARE_LIBGL_FILE)
#undef OMBRIL_DECLARE_LIBGL_FILE

}  // extern "C"
