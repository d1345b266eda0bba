// Hands the event loop the display driver's window and switches (full
// screen, 320x240 modes, cursor), so that the full-screen key and the
// pointer work on the window the driver made.
#include <SDL.h>

#include "frontend/input/host_input.h"
#include "qvl_frontend.h"
#include "settings.h"

void QvlAttachInputWindow(SDL_Window *window) {
  SInputHostDisplay &h = InputHostDisplay;
  const SDisplaySwitches &d = DisplaySwitches;
  h.Window = window;
  h.FullScreen = d.FullScreen != 0;
  h.Mode320x240 = d.Mode320x240 != 0;
  h.FullScreen320x240 = d.FullScreen320x240 != 0;
  h.HideCursor = d.HideCursor != 0;
  h.EmulatedMachine = EmulatedMachine != 0;
  h.Ombril = EmulatorSettings.RendererOmbril;
}
