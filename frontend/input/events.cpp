// The host event loop: SDL events become control reports under the control
// IDs of the device names, a fixed set of keys acts on the emulator directly,
// and the host callbacks answer the input layer's polls.
#include <SDL.h>

#include <cstdarg>
#include <cstdio>
#include <map>

#include "cpu/cpu.h"
#include "frontend.h"
#include "frontend/input/host_input.h"
#include "input/emucommands.h"
#include "input/mapping.h"
#include "mem/memmap.h"
#include "ppu/ppu.h"
#include "settings.h"
#include "state/snapshot.h"

SInputHostDisplay InputHostDisplay;
SHostPointer HostPointer;

namespace {

// The on-screen message keeps a pointer to its text.
char HotKeyMessage[256];
char SlotMessage[256];

// Only shift, control, alt and the system keys take part in key IDs: lock
// and mode keys must not change what a key does (Scroll Lock's bit would
// land in the joystick class bit).
const uint16_t kModifierMask = KMOD_SHIFT | KMOD_CTRL | KMOD_ALT | KMOD_GUI;

// The ID each held key was pressed under, so that its release matches it
// whatever the modifiers are by then.
std::map<SDL_Keycode, uint32_t> PressedKeys;

__attribute__((format(printf, 2, 3))) void ShowFrom(char *buffer, const char *format, ...) {
  va_list args;
  va_start(args, format);
  vsnprintf(buffer, 256, format, args);
  va_end(args);
  QvlSetInfoMessage(buffer);
}

uint32_t KeyID(const SDL_Keysym &key) {
  return (uint32_t(key.mod & kModifierMask) << 16) | uint32_t(key.sym);
}

// A joystick control ID, or InvalidControlID for a joystick not opened here.
uint32_t JoystickID(uint32_t base, SDL_JoystickID instance, uint32_t n) {
  const int number = QvlJoystickNumber(instance);
  if (number < 0) return InvalidControlID;
  return base | (uint32_t(number) << 24) | n;
}

void QuickSlot(int slot, bool save) {
  char drive[1025], dir[1025], base[1025], ext[1025];
  QvlSplitPath(Memory.RomFileName, drive, dir, base, ext);
  char path[1025];
  const int n = snprintf(path, sizeof path, "%s/%s%03d", QvlGetDirectory(6), base, slot);
  if (n < 0 || size_t(n) >= sizeof path) return;  // a cut name would be another file
  if (save) {
    if (QvlFreezeGame(path)) ShowFrom(SlotMessage, "%s saved", base);
    return;
  }
  if (QvlUnfreezeGame(path)) {
    ShowFrom(SlotMessage, "%s%03d loaded", base, slot);
  } else if (!QvlFreezeFileExists(path)) {  // one that is there said what is wrong with it
    char text[64];
    snprintf(text, sizeof text, "Snapshot%03d file not found", slot);
    QvlShowMessage(MSG_ERROR, 18, text);
  }
}

void ToggleFullScreen() {
  SInputHostDisplay &d = InputHostDisplay;
  if (!d.FullScreen) {
    if (d.Mode320x240) {
      d.FullScreen320x240 = true;
      d.PictureX = 32, d.PictureY = 7, d.PictureWidth = 256, d.PictureHeight = 224;
      SDL_SetWindowFullscreen(d.Window, SDL_WINDOW_FULLSCREEN);
    } else {
      SDL_SetWindowFullscreen(d.Window, d.EmulatedMachine || d.Ombril ? SDL_WINDOW_FULLSCREEN
                                                                      : SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    d.FullScreen = true;
    SDL_ShowCursor(SDL_DISABLE);
  } else {
    if (d.Mode320x240) {
      d.FullScreen320x240 = false;
      d.PictureX = 0, d.PictureY = 0, d.PictureWidth = 256, d.PictureHeight = 224;
    }
    SDL_SetWindowFullscreen(d.Window, 0);
    d.FullScreen = false;
    SDL_ShowCursor(d.HideCursor ? SDL_DISABLE : SDL_ENABLE);
  }
}

// The fixed hot keys; repeats of the keys that reset or save are ignored.
void HotKey(const SDL_KeyboardEvent &e) {
  SEmulatorSettings &s = EmulatorSettings;
  const uint16_t mod = e.keysym.mod & kModifierMask;
  const bool repeat = e.repeat != 0;
  switch (e.keysym.sym) {
    case SDLK_F1:
      if (repeat) break;
      QvlApplyEmulatorCommand(EmuCommand::Reset, true, false);  // recorded into a movie like the command
      ShowFrom(HotKeyMessage, "%s", "Reset your Snes game...");
      break;
    // These keys are the emulator commands of the same effect.
    case SDLK_F2:
      QvlApplyEmulatorCommand(EmuCommand::ToggleEmuTurbo, true, false);
      break;
    case SDLK_F3:
      QvlApplyEmulatorCommand(EmuCommand::IncEmuTurbo, true, false);
      break;
    case SDLK_F4:
      QvlApplyEmulatorCommand(EmuCommand::DecEmuTurbo, true, false);
      break;
    case SDLK_F5:
      QvlApplyEmulatorCommand(EmuCommand::IncFrameTime, true, false);
      break;
    case SDLK_F6:
      QvlApplyEmulatorCommand(EmuCommand::DecFrameTime, true, false);
      break;
    case SDLK_F7:
      if (const char *name = QvlGetDefaultFreezeFile()) QvlUnfreezeGame(name);
      break;
    case SDLK_F8:
      if (repeat) break;
      if (const char *name = QvlGetDefaultFreezeFile()) QvlFreezeGame(name);
      break;
    case SDLK_F9:
      s.TakeScreenshot = true;  // taken at the end of the frame, at the frame's own size
      break;
    case SDLK_F12:
      s.Rewinding = true;  // for as long as the key is held
      break;
    case SDLK_p:
      QvlApplyEmulatorCommand(EmuCommand::Pause, true, false);
      break;
    case SDLK_RETURN:
      if (mod == KMOD_LALT) ToggleFullScreen();
      break;
    default:
      break;
  }
}

void KeyDown(const SDL_KeyboardEvent &e, bool &quit) {
  const SDL_Keycode sym = e.keysym.sym;
  if (sym == SDLK_ESCAPE) {
    quit = true;
    return;
  }
  if (sym >= SDLK_1 && sym <= SDLK_9) {
    const bool save = (e.keysym.mod & kModifierMask) == KMOD_LSHIFT;
    if (!(save && e.repeat)) QuickSlot(int(sym - SDLK_0), save);
    return;
  }
  HotKey(e);
  const uint32_t id = KeyID(e.keysym);
  auto it = PressedKeys.find(sym);
  if (it != PressedKeys.end() && it->second != id) QvlReportButton(it->second, false);
  PressedKeys[sym] = id;
  QvlReportButton(id, true);
}

void KeyUp(const SDL_KeyboardEvent &e, bool &quit) {
  if (e.keysym.sym == SDLK_ESCAPE) {
    quit = true;
    return;
  }
  if (e.keysym.sym == SDLK_F12) EmulatorSettings.Rewinding = false;
  auto it = PressedKeys.find(e.keysym.sym);
  uint32_t id = KeyID(e.keysym);
  if (it != PressedKeys.end()) {
    id = it->second;
    PressedKeys.erase(it);
  }
  QvlReportButton(id, false);
}

// The directions each hat holds, by its first button ID.
std::map<uint32_t, uint8_t> HatDirections;

// A hat's directions are four buttons (up, right, down, left: SDL's bits
// 1, 2, 4, 8): the ones let go are released before the new ones press, so
// that a move from left to right never holds both.
void MoveHat(uint32_t id, uint8_t value) {
  uint8_t &held = HatDirections[id];
  const uint8_t now = value & 0x0F;
  for (uint32_t d = 0; d < 4; d++)
    if ((held & ~now) & (1u << d)) QvlReportButton(id | d, false);
  for (uint32_t d = 0; d < 4; d++)
    if ((now & ~held) & (1u << d)) QvlReportButton(id | d, true);
  held = now;
}

// Window coordinates to picture coordinates, through the picture's place in
// the window; positions past the right and bottom edges are held there.
// Without a rectangle from the display the picture fills the window.
void MovePointer(int32_t x, int32_t y) {
  const SInputHostDisplay &d = InputHostDisplay;
  int32_t px = d.PictureX, py = d.PictureY, pw = d.PictureWidth, ph = d.PictureHeight;
  if ((pw <= 0 || ph <= 0) && d.Window) {
    px = py = 0;
    SDL_GetWindowSize(d.Window, &pw, &ph);
  }
  if (pw > 0 && ph > 0) {
    const int32_t height = PpuState.ScreenHeight ? int32_t(PpuState.ScreenHeight) : 224;
    x = int32_t(int64_t(x - px) * 256 / pw);
    y = int32_t(int64_t(y - py) * height / ph);
  }
  HostPointer.X = x > 255 ? 255 : x;
  HostPointer.Y = y > 223 ? 223 : y;
}

}  // namespace

void QvlProcessEvents() {
  if (!HostPointer.Placed) {
    HostPointer.X = 128;
    HostPointer.Y = 110;
    if (InputHostDisplay.Window) SDL_WarpMouseInWindow(InputHostDisplay.Window, 128, 110);
    HostPointer.Placed = true;
  }
  bool quit = false;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        quit = true;
        break;
      case SDL_KEYDOWN:
        KeyDown(e.key, quit);
        break;
      case SDL_KEYUP:
        KeyUp(e.key, quit);
        break;
      case SDL_MOUSEMOTION:
        MovePointer(e.motion.x, e.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button >= 1 && e.button.button <= 3) QvlReportButton(MouseButtonBase + e.button.button - 1, true);
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.state == SDL_RELEASED)
          for (uint32_t b = 0; b < 3; b++) QvlReportButton(MouseButtonBase + b, false);
        break;
      case SDL_JOYAXISMOTION: {
        const uint32_t id = JoystickID(JoystickAxisBase, e.jaxis.which, e.jaxis.axis);
        if (id != InvalidControlID) QvlReportAxis(id, e.jaxis.value);
        break;
      }
      case SDL_JOYHATMOTION: {
        const uint32_t id = JoystickID(JoystickHatButtonBase, e.jhat.which, uint32_t(e.jhat.hat) << 2);
        if (id != InvalidControlID) MoveHat(id, e.jhat.value);
        break;
      }
      case SDL_JOYBUTTONDOWN:
      case SDL_JOYBUTTONUP: {
        const uint32_t id = JoystickID(JoystickButtonBase, e.jbutton.which, e.jbutton.button);
        if (id != InvalidControlID) QvlReportButton(id, e.type == SDL_JOYBUTTONDOWN);
        break;
      }
      default:
        break;
    }
  }
  if (quit) {
    printf("Quit Quorvel Events. Bye.\n");
    QvlExit();
  }
}

bool QvlQueryButton(uint32_t id, bool *pressed) {
  (void)id, (void)pressed;
  return false;
}

bool QvlQueryAxis(uint32_t id, int16_t *value) {
  (void)id, (void)value;
  return false;
}

bool QvlQueryPointer(uint32_t id, int16_t *x, int16_t *y) {
  if ((id & 0xC0000000) != 0x40000000 || !(id & 0x8000) || (id & 0x3F000000) || (id & 0x7FFF)) return false;
  *x = int16_t(HostPointer.X);
  *y = int16_t(HostPointer.Y);
  return true;
}

void QvlForwardPortCommand(CommandRecord command, int32_t data1, int32_t data2) {
  (void)command, (void)data1, (void)data2;
}
