// Display driver of the compositing build: the frame is scaled in software
// into one buffer and drawn through one streaming texture of the SDL2 2D
// renderer.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "config_file.h"
#include "display_readback.h"
#include "frame_scale.h"
#include "ppu/ppu.h"
#include "qvl_frontend.h"
#include "scalers/scalers.h"
#include "settings.h"

// Each frame is scaled in software into Output, the used part is uploaded to one streaming
// texture, and the SDL renderer stretches that over the window. QvlInitDisplay has to run first:
// it creates window, renderer, texture and buffer in that order and ends the program if one of
// them cannot be made. QvlPresentFrame then fills Output and records the scaled size in Shown,
// which drawing and both read-back functions use to know how much of the buffer holds picture.
static SDL_Window *Window;
static SDL_Renderer *Renderer;
static SDL_Texture *Texture;
static uint16_t *Output;  // QVL_MAX_SCALED_WIDTH × QVL_MAX_SCALED_HEIGHT
// In bytes, two per RGB565 pixel. It is the widest frame's pitch for frames of every size, so row
// y starts at the same offset whatever Shown says.
static const int32_t OutputPitch = QVL_MAX_SCALED_WIDTH * 2;
static QvlScaledSize Shown;

// The name is returned for every action, but the video mode is read only for action 1.
// QvlReadFrontEndKeys appends " Controls" to the name to find this driver's section, so a changed
// text no longer matches the sections in existing files.
const char *QvlParseDisplayConfig(CConfigFile &conf, int action) {
  static const char name[] = "Driver written by Velmoor for AmigaOS4/P96 Compositing";
  if (action == 1) {
    int mode = 1;
    if (conf.HasValue("AmigaOS4/P96 Compositing::VideoMode"))
      mode = conf.GetIntBase("AmigaOS4/P96 Compositing::VideoMode", 1, 0);
    DisplaySwitches.VideoMode = mode >= 1 && mode <= 17 ? mode : 1;
  }
  return name;
}

// The text is used as a printf format and needs exactly one %s, which takes SDL's error message.
[[noreturn]] static void Fatal(const char *what) {
  fprintf(stderr, what, SDL_GetError());
  QvlExitWithCode(1);
}

int QvlInitDisplay(int argc, char **argv) {
  (void)argc, (void)argv;
  const SEmulatorSettings &s = EmulatorSettings;
  const SDisplaySwitches &d = DisplaySwitches;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) Fatal("Could not start the video system: %s\n");
  SDL_ShowCursor(0);
  int w = 640, h = 480;
  // The configured size counts only under these switches, and each side is then raised to its
  // minimum: 500x700 becomes 640x700.
  if (s.HackVideo && !d.Mode320x240 && !s.NoOverscan) w = s.WindowWidth, h = s.WindowHeight;
  if (w < 640) w = 640;
  if (h < 480) h = 480;
  QvlSetUpScaling();
  SDL_SetHint("SDL_VIDEO_HIGHDPI_DISABLED", "1");
  // SDL consults these hints while it creates the renderer and the texture, so they have to be set
  // before those calls.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "compositing");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, d.Vsync ? "1" : "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, s.FilterHardware ? "linear" : "nearest");
  Uint32 flags;
  bool showCursor = false;
  if (d.FullScreen) {
    if (d.Mode320x240) w = 320, h = 240;
    flags = SDL_WINDOW_FULLSCREEN;
  } else if (d.Mode320x240 && d.FullScreen320x240) {
    w = 320, h = 240, flags = SDL_WINDOW_FULLSCREEN;
  } else if (d.Mode320x240) {
    w = 256, h = 224, flags = 0, showCursor = !d.HideCursor;
  } else {
    flags = SDL_WINDOW_RESIZABLE, showCursor = !d.HideCursor;
  }
  Window = SDL_CreateWindow("Quorvel-P96-compositing", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!Window) Fatal("Could not create window: %s\n");
  SDL_ShowCursor(showCursor ? 1 : 0);
  Renderer = SDL_CreateRenderer(Window, -1, SDL_RENDERER_ACCELERATED | (d.Vsync ? SDL_RENDERER_PRESENTVSYNC : 0));
  if (!Renderer) Renderer = SDL_CreateRenderer(Window, -1, 0);  // a host with no accelerated renderer
  if (!Renderer) Fatal("Could not create renderer: %s\n");
  // Sized for the largest scaled frame, so PAL and interlaced frames keep
  // every line.
  Texture = SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, QVL_MAX_SCALED_WIDTH,
                              QVL_MAX_SCALED_HEIGHT);
  if (!Texture) Fatal("Could not create texture: %s\n");
  Output = new (std::nothrow) uint16_t[size_t(QVL_MAX_SCALED_WIDTH) * QVL_MAX_SCALED_HEIGHT]();
  if (!Output) {
    fprintf(stderr, "Could not allocate pixel buffer.\n");
    QvlExitWithCode(1);
  }
  return QvlSetupGraphics() ? 1 : 0;
}

void QvlSetWindowTitle(const char *title) {
  if (Window) SDL_SetWindowTitle(Window, title);
}

// Uploads and draws only the Shown rectangle; the null destination stretches it over the whole
// target. Presenting is left to the caller, so QvlReadBackWindow can read the pixels first.
static void Draw() {
  SDL_Rect src = {0, 0, Shown.width, Shown.height};
  SDL_RenderClear(Renderer);
  SDL_UpdateTexture(Texture, &src, Output, OutputPitch);
  SDL_RenderCopy(Renderer, Texture, &src, nullptr);
}

void QvlPresentFrame(uint32_t width, uint32_t height) {
  if (!Renderer || !Output) return;
  const SEmulatorSettings &s = EmulatorSettings;
  const SDisplaySwitches &d = DisplaySwitches;
  const bool limit = !s.TurboMode && d.Vsync && s.IsPAL;
  // Taken before scaling, so the time measured for the frame floor includes scaling, drawing and
  // presenting.
  const Uint32 start = limit ? SDL_GetTicks() : 0;
  SFrameScale f = QvlChooseFrameScale(width, height);
  // Without a scaler, Output and Shown keep the previous frame, which is then drawn again.
  if (f.Scaler) {
    QvlApplyFrameScale(f, Output, OutputPitch);
    Shown = f.Size;
  }
  if (Shown.width > 0) {
    Draw();
    SDL_RenderPresent(Renderer);
  }
  if (limit) QvlHoldFrameFloor(start, s.HasSuperFX ? 124 : 86);
}

void QvlDeinitDisplay() {
  QvlReleaseScaling();
  SDL_ShowCursor(1);
  QvlReleaseGraphics();
  delete[] Output;
  Output = nullptr;
  // SDL frees a renderer's textures along with it, so the texture has to go first. The cleared
  // pointers make a later QvlPresentFrame or read-back return early.
  if (Texture) SDL_DestroyTexture(Texture), Texture = nullptr;
  if (Renderer) SDL_DestroyRenderer(Renderer), Renderer = nullptr;
  if (Window) SDL_DestroyWindow(Window), Window = nullptr;
}

bool QvlReadBackWindow(SReadBack &out) {
  if (!Renderer || Shown.width <= 0) return false;
  int w, h;
  if (SDL_GetRendererOutputSize(Renderer, &w, &h) != 0) return false;
  // After a present SDL leaves the back buffer's contents undefined, so the frame is drawn again
  // before its pixels are read.
  Draw();
  out.Width = w, out.Height = h;
  out.Pixels.assign(size_t(w) * size_t(h), 0);
  return SDL_RenderReadPixels(Renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, out.Pixels.data(), w * 4) == 0;
}

QvlScaledSize QvlShownFrameSize() { return Shown; }

bool QvlReadBackImage(SReadBack &out) {
  if (!Output || Shown.width <= 0) return false;
  out.Width = Shown.width, out.Height = Shown.height;
  out.Pixels.resize(size_t(out.Width) * size_t(out.Height));
  // Source rows are QVL_MAX_SCALED_WIDTH pixels apart, while the result is packed at the shown
  // width.
  for (int y = 0; y < out.Height; y++)
    for (int x = 0; x < out.Width; x++)
      out.Pixels[size_t(y) * size_t(out.Width) + size_t(x)] =
          QvlRgb565ToArgb(Output[size_t(y) * QVL_MAX_SCALED_WIDTH + size_t(x)]);
  return true;
}
