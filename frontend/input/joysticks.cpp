// The options file's controls (joystick buttons and key names of the two
// joypads) and the opening of the joysticks.
#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "frontend/input/host_input.h"

#if __has_include("options/gui_options.h")
#include "options/gui_options.h"
#else
// Until the options-file reader is in the tree: its interface, and the
// values it gives for a missing file.
int32_t QvlGuiOption(const char *key, int32_t def);
const char *QvlGuiKeyOption(const char *key);
void QvlReadGuiOptionsFile(const char *path = "quorvel.cfg");

__attribute__((weak)) void QvlReadGuiOptionsFile(const char *path) { (void)path; }
__attribute__((weak)) int32_t QvlGuiOption(const char *key, int32_t def) {
  static const char *const keys[8] = {"buttonx", "buttona", "buttonb", "buttony",
                                      "buttonl", "buttonr", "buttonselect", "buttonstart"};
  static const int32_t values[8] = {3, 2, 0, 1, 4, 6, 8, 9};
  if ((key[0] == 'j') && (key[1] == '1' || key[1] == '2'))
    for (int i = 0; i < 8; i++)
      if (!strcmp(key + 2, keys[i])) return values[i];
  return def;
}
__attribute__((weak)) const char *QvlGuiKeyOption(const char *key) {
  static const char *const table[24][2] = {
      {"k1left", "CURSOR_LEFT"}, {"k1right", "CURSOR_RIGHT"}, {"k1up", "CURSOR_UP"}, {"k1down", "CURSOR_DOWN"},
      {"k1buttona", "d"}, {"k1buttonb", "c"}, {"k1buttonx", "s"}, {"k1buttony", "x"}, {"k1buttonl", "a"},
      {"k1buttonr", "z"}, {"k1buttonselect", "SPACE"}, {"k1buttonstart", "RETURN"}, {"k2left", "h"},
      {"k2right", "k"}, {"k2up", "u"}, {"k2down", "j"}, {"k2buttona", "r"}, {"k2buttonb", "t"}, {"k2buttonx", "y"},
      {"k2buttony", "i"}, {"k2buttonl", "o"}, {"k2buttonr", "m"}, {"k2buttonselect", "PAGE_UP"},
      {"k2buttonstart", "PAGE_DOWN"}};
  for (const auto &t : table)
    if (!strcmp(key, t[0])) return t[1];
  return nullptr;
}
#endif

char JoystickButtonSlots[16][12];

namespace {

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
    if (button >= 0 && button <= 9) snprintf(JoystickButtonSlots[i], sizeof JoystickButtonSlots[i], "J0%d:B%d",
                                             i < 8 ? 0 : 1, int(button));
  }
}

uint32_t QvlKeyCodeFromGuiName(const char *name) {
  if (!name) return 0;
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
