// Public objects of the host session: named message ports, kept as files in
// a per-user runtime directory so that other programs can find them, and the
// default public screen.
#pragma once
#include <string>

namespace platform {

// The per-user directory that holds the port files ($XDG_RUNTIME_DIR/
// quorvel-ports, else /tmp/quorvel-ports-<uid>). Created with mode 0700;
// empty when it cannot be made or belongs to someone else.
std::string PortDirectory();
// True while a public port of exactly this name exists (names are
// case-sensitive). A port whose owner has died counts as gone.
bool FindPort(const std::string &name);
// Makes a public port owned by this process; false when the name is taken
// or the directory cannot be used.
bool AddPort(const std::string &name);
// Removes a port that this process added.
void RemovePort(const std::string &name);
// True when the host has a display on which programs can open windows (an
// X or Wayland display, or an SDL video driver named in SDL_VIDEODRIVER,
// which is how headless runs ask for the dummy or offscreen driver).
bool DefaultPublicScreenAvailable();

}  // namespace platform
