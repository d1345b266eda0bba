// The default control map: two joypads on the first two joysticks (stick,
// first hat and buttons) and on the keyboard, and the mouse driving every pointer peripheral at once.
#include <cstdio>
#include <cstring>

#include "frontend/input/host_input.h"
#include "options/gui_options.h"

namespace {

const char *const kDefaultPairs[][2] = {
    {"J00:Axis0", "Joypad1 Axis Left/Right T=50%"},
    {"J00:Axis1", "Joypad1 Axis Up/Down T=50%"},
    {"J00:Hat0Up", "Joypad1 Up"}, {"J00:Hat0Right", "Joypad1 Right"},
    {"J00:Hat0Down", "Joypad1 Down"}, {"J00:Hat0Left", "Joypad1 Left"},
    {nullptr, "Joypad1 X"}, {nullptr, "Joypad1 A"}, {nullptr, "Joypad1 B"}, {nullptr, "Joypad1 Y"},
    {nullptr, "Joypad1 L"}, {nullptr, "Joypad1 R"}, {nullptr, "Joypad1 Select"}, {nullptr, "Joypad1 Start"},
    {"J01:Axis0", "Joypad2 Axis Left/Right T=50%"},
    {"J01:Axis1", "Joypad2 Axis Up/Down T=50%"},
    {"J01:Hat0Up", "Joypad2 Up"}, {"J01:Hat0Right", "Joypad2 Right"},
    {"J01:Hat0Down", "Joypad2 Down"}, {"J01:Hat0Left", "Joypad2 Left"},
    {nullptr, "Joypad2 X"}, {nullptr, "Joypad2 A"}, {nullptr, "Joypad2 B"}, {nullptr, "Joypad2 Y"},
    {nullptr, "Joypad2 L"}, {nullptr, "Joypad2 R"}, {nullptr, "Joypad2 Select"}, {nullptr, "Joypad2 Start"},
    {"K00:SDLK_RIGHT", "Joypad1 Right"},
    {"K00:SDLK_LEFT", "Joypad1 Left"},
    {"K00:SDLK_DOWN", "Joypad1 Down"},
    {"K00:SDLK_UP", "Joypad1 Up"},
    {"K00:SDLK_RETURN", "Joypad1 Start"},
    {"K00:SDLK_SPACE", "Joypad1 Select"},
    {"K00:SDLK_d", "Joypad1 A"},
    {"K00:SDLK_c", "Joypad1 B"},
    {"K00:SDLK_s", "Joypad1 X"},
    {"K00:SDLK_x", "Joypad1 Y"},
    {"K00:SDLK_a", "Joypad1 L"},
    {"K00:SDLK_z", "Joypad1 R"},
    {"K01:SDLK_RIGHT2", "Joypad2 Right"},
    {"K01:SDLK_LEFT2", "Joypad2 Left"},
    {"K01:SDLK_DOWN2", "Joypad2 Down"},
    {"K01:SDLK_UP2", "Joypad2 Up"},
    {"K01:SDLK_r", "Joypad2 A"},
    {"K01:SDLK_t", "Joypad2 B"},
    {"K01:SDLK_y", "Joypad2 X"},
    {"K01:SDLK_i", "Joypad2 Y"},
    {"K01:SDLK_o", "Joypad2 L"},
    {"K01:SDLK_m", "Joypad2 R"},
    {"M00:B0", "{Mouse1 L,Superscope Fire,Justifier1 Trigger,MacsRifle Trigger}"},
    {"M00:B1", "{Superscope ToggleTurbo,Justifier1 AimOffscreen Trigger}"},
    {"M00:B2", "{Mouse1 R,Superscope Cursor,Justifier1 Start}"},
    {"M00:Pointer", "Pointer Mouse1+Superscope+Justifier1+MacsRifle"},
    {"K00:SDLK_END", "Superscope AimOffscreen"},
    {"K00:SDLK_HOME", "Superscope Pause"},
};

// Key-name labels and the options-file keys whose keys they receive.
const char *const kKeyLabels[22][2] = {
    {"SDLK_s", "k1buttonx"},     {"SDLK_d", "k1buttona"},       {"SDLK_x", "k1buttony"},
    {"SDLK_c", "k1buttonb"},     {"SDLK_a", "k1buttonl"},       {"SDLK_z", "k1buttonr"},
    {"SDLK_UP", "k1up"},         {"SDLK_DOWN", "k1down"},       {"SDLK_RIGHT", "k1right"},
    {"SDLK_LEFT", "k1left"},     {"SDLK_RETURN", "k1buttonstart"}, {"SDLK_SPACE", "k1buttonselect"},
    {"SDLK_r", "k2buttona"},     {"SDLK_t", "k2buttonb"},       {"SDLK_y", "k2buttonx"},
    {"SDLK_i", "k2buttony"},     {"SDLK_o", "k2buttonl"},       {"SDLK_m", "k2buttonr"},
    {"SDLK_UP2", "k2up"},        {"SDLK_DOWN2", "k2down"},      {"SDLK_RIGHT2", "k2right"},
    {"SDLK_LEFT2", "k2left"}};

}  // namespace

void QvlSetDefaultControls() {
  // A label whose options-file key names no key keeps ID 0: its button has
  // no key, and its default pair is left out (looked up by its own name, the
  // label would fall back to the key SDL calls so and press the button still).
  for (const auto &k : kKeyLabels) {
    const char *keyName = QvlGuiKeyOption(k[1]);
    const uint32_t id = QvlKeyCodeFromGuiName(keyName ? keyName : "");
    if (id == 0)
      fprintf(stderr, "Unknown key name '%s' for %s in the options file: that button has no key\n",
              keyName ? keyName : "", k[1]);
    KeyNameTable[k[0]] = id;
  }
  KeyNameTable["SDLK_END"] = 0x4000004D;
  KeyNameTable["SDLK_HOME"] = 0x4000004A;

  // Pairs read from the configuration file come after the defaults, so that
  // they replace them.
  std::vector<std::pair<std::string, std::string>> user;
  user.swap(ControlsPairs);
  int slot = 0;
  for (const auto &p : kDefaultPairs) {
    const char *device = p[0] ? p[0] : JoystickButtonSlots[slot++];
    if (device[0] == 'K' && strlen(device) > 4) {
      auto label = KeyNameTable.find(device + 4);
      if (label != KeyNameTable.end() && label->second == 0) continue;
    }
    // A button the options file gives no valid number for has an empty
    // name, which the binding reports.
    ControlsPairs.emplace_back(device, p[1]);
  }
  ControlsPairs.insert(ControlsPairs.end(), user.begin(), user.end());
}
