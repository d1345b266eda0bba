// The options file's controls (joystick buttons and key names of the two
// joypads) and the opening of the joysticks.
#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "frontend/input/host_input.h"
#include "options/gui_options.h"

// Turns option-file settings into control names and gives opened joysticks numbers.
// QvlLoadGuiOptions reads the file first, then fills the button slots from it; key names go
// through a small alias table to SDL. QvlOpenJoysticks fills Instances and JoystickCount, which
// QvlJoystickNumber then searches, so until joysticks are opened each lookup gives -1.
char JoystickButtonSlots[16][12];

namespace {

// The order matters: indexes 0 to 7 belong to joystick 0 and 8 to 15 to joystick 1.
const char *const kButtonKeys[16] = {
    "j1buttonx", "j1buttona", "j1buttonb", "j1buttony", "j1buttonl", "j1buttonr", "j1buttonselect", "j1buttonstart",
    "j2buttonx", "j2buttona", "j2buttonb", "j2buttony", "j2buttonl", "j2buttonr", "j2buttonselect", "j2buttonstart"};

const char *const kGuiKeyNames[21][2] = {
    {"CURSOR_UP", "UP"},          {"CURSOR_DOWN", "DOWN"},       {"CURSOR_LEFT", "LEFT"},
    {"CURSOR_RIGHT", "RIGHT"},    {"CONTROL", "Left Ctrl"},      {"LALT", "Left Alt"},
    {"RALT", "Right Alt"},        {"LSHIFT", "Left Shift"},      {"RSHIFT", "Right Shift"},
    {"LCOMMAND", "Left GUI"},     {"RCOMMAND", "Right GUI"},     {"CAPSLOCK", "CapsLock"},
    {"TAB", "Tab"},               {"BACKSPACE", "Backspace"},    {"BREAK", "Pause"},
    {"PAGE_UP", "PageUp"},        {"PAGE_DOWN", "PageDown"},     {"HOME", "Home"},
    {"END", "End"},               {"INSERT", "Insert"},          {"DEL", "Delete"}};

// SDL instance IDs of the opened joysticks, by joystick number.
int32_t Instances[MaxJoysticks];
int JoystickCount;

}  // namespace

void QvlLoadGuiOptions() {
  QvlReadGuiOptionsFile();
  for (int i = 0; i < 16; i++) {
    const int32_t button = QvlGuiOption(kButtonKeys[i], -1);
    // An absent key or a number outside 0 to 9 leaves the slot as it was. For example "j2buttona"
    // is index 9, so the value 3 gives "J01:B3".
    if (button >= 0 && button <= 9) snprintf(JoystickButtonSlots[i], sizeof JoystickButtonSlots[i], "J0%d:B%d",
                                             i < 8 ? 0 : 1, int(button));
  }
}

uint32_t QvlKeyCodeFromGuiName(const char *name) {
  if (!name) return 0;
  // Aliases match with exact case, so "CONTROL" becomes "Left Ctrl"; a name not in the table goes
  // to SDL unchanged, and one SDL does not know gives 0.
  for (const auto &k : kGuiKeyNames)
    if (!strcmp(name, k[0])) {
      name = k[1];
      break;
    }
  return uint32_t(SDL_GetKeyFromName(name));
}

void QvlOpenJoysticks() {
  SDL_InitSubSystem(SDL_INIT_JOYSTICK);
  const int n = SDL_NumJoysticks();
  if (n == 0) return;
  SDL_JoystickEventState(SDL_ENABLE);
  JoystickCount = 0;
  for (int index = 0; index < n; index++) {
    SDL_Joystick *joystick = SDL_JoystickOpen(index);
    // A joystick that fails to open takes no number, so the numbers stay without gaps and can
    // differ from SDL's device index.
    if (!joystick || JoystickCount >= MaxJoysticks) continue;
    // SDL's instance IDs grow with every opening; events name joysticks by
    // their number here instead.
    Instances[JoystickCount++] = SDL_JoystickInstanceID(joystick);
  }
}

int QvlJoystickNumber(int32_t instance) {
  for (int i = 0; i < JoystickCount; i++)
    if (Instances[i] == instance) return i;
  return -1;
}
