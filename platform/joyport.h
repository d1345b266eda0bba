// Joy-port state of lowlevel.library's ReadJoyPort over SDL joysticks: one
// 32-bit word per game port with the device type in the top four bits.
#pragma once
#include <cstdint>

enum : uint32_t {
  JP_TYPE_MASK = 0xF0000000u,
  JP_TYPE_NOTAVAIL = 0x00000000u,
  JP_TYPE_GAMECTLR = 0x10000000u,
  JP_TYPE_MOUSE = 0x20000000u,
  JP_TYPE_JOYSTK = 0x30000000u,
  JP_TYPE_UNKNOWN = 0x40000000u,
  JPF_JOY_UP = 0x00000008u,
  JPF_JOY_DOWN = 0x00000004u,
  JPF_JOY_LEFT = 0x00000002u,
  JPF_JOY_RIGHT = 0x00000001u,
  JPF_BUTTON_PLAY = 0x00020000u,
  JPF_BUTTON_REVERSE = 0x00040000u,
  JPF_BUTTON_FORWARD = 0x00080000u,
  JPF_BUTTON_GREEN = 0x00100000u,
  JPF_BUTTON_YELLOW = 0x00200000u,
  JPF_BUTTON_RED = 0x00400000u,
  JPF_BUTTON_BLUE = 0x00800000u,
};

// Opens the joystick subsystem; false when SDL has none.
bool QvlJoyPortOpen();
void QvlJoyPortClose();
// State of game port 0-3: the SDL joystick of that index, or "none".
uint32_t QvlReadJoyPort(int port);

// State from raw readings, the mapping on its own (for tests): axes beyond a
// quarter of their range and the hat give directions; buttons 0-6 are red,
// blue, green, yellow, play, reverse, forward.
uint32_t QvlJoyPortState(bool game_controller, int axis_x, int axis_y, uint8_t hat, uint32_t buttons);
