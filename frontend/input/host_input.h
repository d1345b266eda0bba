// The host side of the controller layer: the control IDs of keyboard, mouse
// and joysticks and their device names, the controls configuration and its
// defaults, the options file's keys and buttons, joystick opening, and the
// event loop with its fixed hot keys.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "input/commands.h"

struct SDL_Window;

// Control IDs.
enum : uint32_t {
  MouseButtonBase = 0x40000000,
  MousePointerBase = 0x40008000,
  JoystickButtonBase = 0x80000000,
  JoystickAxisBase = 0x80008000,
  // Each hat direction is a button: base | hat << 2 | direction (0 up,
  // 1 right, 2 down, 3 left), above every "B" number a name can give.
  JoystickHatButtonBase = 0x80004000,
};
// Joysticks are numbered 0-63 in the order they were opened.
enum { MaxJoysticks = 64 };

// The controls configuration: (device name, command name) pairs, bound once
// by QvlMapControls. The configuration reader appends its pairs; the default
// map puts its own in front of them, so the user's pairs win.
extern std::vector<std::pair<std::string, std::string>> ControlsPairs;
// Key name to keyboard control ID (modifier bits 0).
extern std::map<std::string, uint32_t> KeyNameTable;

bool QvlMapDeviceName(const char *name, CommandRecord command);
// The key code of a key name of the configuration ("q", "F10", "SDLK_q",
// "SDLK_KP_1", "Keypad 1"), 0 for a name SDL does not know.
uint32_t QvlKeyCodeFromName(const char *name);
void QvlMapControls();

// The options file's joystick buttons as device names ("J00:B0" ...),
// joypad 1 then joypad 2 in the order X, A, B, Y, L, R, Select, Start.
extern char JoystickButtonSlots[16][12];
void QvlLoadGuiOptions();
uint32_t QvlKeyCodeFromGuiName(const char *name);
void QvlOpenJoysticks();
// The joystick number of an SDL instance ID, or -1 for one not opened here.
int QvlJoystickNumber(int32_t instance);

void QvlSetDefaultControls();

// What the event loop needs of the display: the window, where the picture
// lies in it (width 0: the window is the picture) and the full-screen state.
struct SInputHostDisplay {
  SDL_Window *Window;
  int32_t PictureX, PictureY, PictureWidth, PictureHeight;
  bool FullScreen;
  bool Mode320x240, FullScreen320x240;
  bool HideCursor;       // "-opticalgames"
  bool EmulatedMachine;  // "-emulatedmachine"
  bool Ombril;           // "-ombril"
};
extern SInputHostDisplay InputHostDisplay;
// The display driver names its window once it exists.
void QvlAttachInputWindow(SDL_Window *window);

// The host pointer in picture coordinates.
struct SHostPointer {
  int32_t X, Y;
  bool Placed;
};
extern SHostPointer HostPointer;

void QvlProcessEvents();
