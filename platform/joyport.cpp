// Joy-port words from SDL joysticks, read on demand.
#include "joyport.h"

#include <SDL.h>

namespace {
// Turns SDL joysticks into 32-bit port words when asked. Until QvlJoyPortOpen has succeeded, ports
// read as not available. A stick is opened at its first read and its handle kept until
// QvlJoyPortClose. QvlReadJoyPort gathers axes, hat and buttons, and QvlJoyPortState maps them
// without touching shared state.
SDL_Joystick *g_sticks[4];
bool g_open;
}  // namespace

bool QvlJoyPortOpen() {
  if (g_open) return true;
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return false;
  g_open = true;
  return true;
}

void QvlJoyPortClose() {
  if (!g_open) return;
  for (SDL_Joystick *&s : g_sticks) {
    if (s) SDL_JoystickClose(s);
    s = nullptr;
  }
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  g_open = false;
}

uint32_t QvlJoyPortState(bool game_controller, int axis_x, int axis_y, uint8_t hat, uint32_t buttons) {
  uint32_t state = game_controller ? JP_TYPE_GAMECTLR : JP_TYPE_JOYSTK;
  // The limits themselves count as centred: -8192 gives nothing, -8193 gives up. Stick and hat add
  // together, so opposite directions can both be set.
  if (axis_y < -8192 || (hat & SDL_HAT_UP)) state |= JPF_JOY_UP;
  if (axis_y > 8192 || (hat & SDL_HAT_DOWN)) state |= JPF_JOY_DOWN;
  if (axis_x < -8192 || (hat & SDL_HAT_LEFT)) state |= JPF_JOY_LEFT;
  if (axis_x > 8192 || (hat & SDL_HAT_RIGHT)) state |= JPF_JOY_RIGHT;
  static const uint32_t kButtons[7] = {JPF_BUTTON_RED,  JPF_BUTTON_BLUE,    JPF_BUTTON_GREEN,  JPF_BUTTON_YELLOW,
                                       JPF_BUTTON_PLAY, JPF_BUTTON_REVERSE, JPF_BUTTON_FORWARD};
  for (int i = 0; i < 7; ++i) {
    // Buttons 0 and 2 alone on a plain joystick give red and green, 0x30500000.
    if (buttons & (1u << i)) state |= kButtons[i];
  }
  return state;
}

uint32_t QvlReadJoyPort(int port) {
  if (!g_open || port < 0 || port > 3) return JP_TYPE_NOTAVAIL;
  // Fetches fresh readings, so no event loop has to run for this.
  SDL_JoystickUpdate();
  if (port >= SDL_NumJoysticks()) return JP_TYPE_NOTAVAIL;
  if (!g_sticks[port]) g_sticks[port] = SDL_JoystickOpen(port);
  SDL_Joystick *s = g_sticks[port];
  // The slot stays null when opening fails, so the next read tries again.
  if (!s) return JP_TYPE_UNKNOWN;
  const int axes = SDL_JoystickNumAxes(s);
  const int x = axes > 0 ? SDL_JoystickGetAxis(s, 0) : 0;
  const int y = axes > 1 ? SDL_JoystickGetAxis(s, 1) : 0;
  const uint8_t hat = SDL_JoystickNumHats(s) > 0 ? SDL_JoystickGetHat(s, 0) : 0;
  uint32_t buttons = 0;
  const int n = SDL_JoystickNumButtons(s);
  for (int i = 0; i < n && i < 7; ++i) {
    if (SDL_JoystickGetButton(s, i)) buttons |= 1u << i;
  }
  return QvlJoyPortState(SDL_IsGameController(port) == SDL_TRUE, x, y, hat, buttons);
}
