// Device names: the textual names of host controls (J00:B3, J00:Hat0Up,
// K00:SDLK_a, M00:Pointer, PseudoButton12 ...), the key-name table and the
// binding of the controls configuration.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/input/host_input.h"
#include "input/mapping.h"

std::vector<std::pair<std::string, std::string>> ControlsPairs;
std::map<std::string, uint32_t> KeyNameTable;

namespace {

// A base-10 number that must end the text; false otherwise.
bool ReadNumber(const char *s, long &value) {
  char *end = nullptr;
  errno = 0;
  value = strtol(s, &end, 10);
  return errno == 0 && end && *end == 0;
}

// No system call fails while the controls are bound: errno would only be
// some earlier call's leftover.
void ReportMappingError(const std::string &text) { fprintf(stderr, "%s\n", text.c_str()); }

}  // namespace

bool QvlMapDeviceName(const char *name, CommandRecord command) {
  const char *rest;
  long n;
  if (!strncmp(name, "PseudoPointer", 13)) {
    rest = name + 13;
    if (rest[0] >= '1' && rest[0] <= '8' && rest[1] == 0)
      return QvlBindPointer(PseudoPointerBase + uint32_t(rest[0] - '1'), command, false);
  } else if (!strncmp(name, "PseudoButton", 12)) {
    rest = name + 12;
    if (rest[0] >= '0' && rest[0] <= '9' && ReadNumber(rest, n) && n <= 255)
      return QvlBindButton(PseudoButtonBase + uint32_t(n), command, false);
  } else if (strlen(name) >= 4 && name[1] >= '0' && name[1] <= '9' && name[2] >= '0' && name[2] <= '9' &&
             name[3] == ':') {
    const uint32_t dd = uint32_t((name[1] - '0') * 10 + (name[2] - '0'));
    rest = name + 4;
    switch (name[0]) {
      case 'J':
        // Joysticks past the 64th would reach the class bits.
        if (dd >= MaxJoysticks) break;
        if (!strncmp(rest, "Hat", 3)) {
          // "Hat" N and a direction: J00:Hat0Up, J01:Hat1Left.
          static const char *const kDirections[4] = {"Up", "Right", "Down", "Left"};
          const char *p = rest + 3;
          long hat = 0;
          int digits = 0;
          for (; *p >= '0' && *p <= '9' && digits < 4; p++, digits++) hat = hat * 10 + (*p - '0');
          if (digits == 0 || hat > 255) break;
          for (uint32_t d = 0; d < 4; d++)
            if (!strcmp(p, kDirections[d]))
              return QvlBindButton(JoystickHatButtonBase | (dd << 24) | uint32_t(hat) << 2 | d, command, false);
        } else if (!strncmp(rest, "Axis", 4)) {
          if (ReadNumber(rest + 4, n) && n >= 0 && n <= 16383)
            return QvlBindAxis(JoystickAxisBase | (dd << 24) | uint32_t(n), command, false);
        } else if (rest[0] == 'B') {
          if (ReadNumber(rest + 1, n) && n >= 0 && n <= 16383)
            return QvlBindButton(JoystickButtonBase | (dd << 24) | uint32_t(n), command, false);
        }
        break;
      case 'M':
        if (!strncmp(rest, "Pointer", 7)) {
          if (rest[7] == 0) return QvlBindPointer(MousePointerBase, command, true);
          if (ReadNumber(rest + 7, n) && n >= 0 && n <= 32767)
            return QvlBindPointer(MousePointerBase | uint32_t(n), command, true);
        } else if (rest[0] == 'B') {
          if (ReadNumber(rest + 1, n) && n >= 0 && n <= 32767)
            return QvlBindButton(MouseButtonBase | uint32_t(n), command, false);
        }
        break;
      case 'K': {
        if (rest[0] && strchr(rest + 1, '+')) break;
        // The default map's labels first (they carry the options file's
        // keys), then every key SDL names. An unknown name is no key at all:
        // it would bind key code 0.
        auto it = KeyNameTable.find(rest);
        const uint32_t code = it != KeyNameTable.end() ? it->second : QvlKeyCodeFromName(rest);
        if (code == 0) {
          fprintf(stderr, "Unknown key name '%s' in '%s'\n", rest, name);
          return false;
        }
        return QvlBindButton(code, command, false);
      }
      default:
        break;
    }
  }
  ReportMappingError(std::string("Unrecognized input device name '") + name + "'");
  return false;
}

void QvlMapControls() {
  QvlUnmapAllControls();
  for (const auto &pair : ControlsPairs) {
    const CommandRecord command = QvlParseCommandName(pair.second.c_str());
    if (command.type == CmdInvalid) {
      ReportMappingError("Unrecognized command '" + pair.second + "'");
      continue;
    }
    if (!QvlMapDeviceName(pair.first.c_str(), command))
      ReportMappingError("Could not map '" + pair.second + "' to '" + pair.first + "'");
  }
  ControlsPairs.clear();
}
