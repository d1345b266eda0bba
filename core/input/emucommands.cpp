// The emulator commands: freeze states, movies, frame skip, turbo, frame
// time, layers, sound channels, resets, pause, joypad swap and exit.
#include "input/emucommands.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "apu/apu.h"
#include "cpu/cpu.h"
#include "frontend.h"
#include "input/mapping.h"
#include "input/ports.h"
#include "mem/memmap.h"
#include "ppu/ppu.h"
#include "settings.h"
#include "state/snapshot.h"

using namespace EmuCommand;
// ToggleTransparency is the last enumerator, so its value, 63, shows that the list has no number
// missing or extra. A new command must go into EmuCommand and raise EmulatorCommandCount together,
// and the literal 64 that bounds QvlApplyEmulatorCommand must follow.
static_assert(ToggleTransparency == EmulatorCommandCount - 1, "one number per name");

namespace {

// Static storage, because Show passes this pointer to QvlSetInfoMessage and it must stay valid
// after Show returns. The next Show overwrites the text.
char Message[256];


// Messages longer than the buffer are cut.
__attribute__((format(printf, 1, 2))) void Show(const char *format, ...) {
  va_list args;
  va_start(args, format);
  vsnprintf(Message, sizeof Message, format, args);
  va_end(args);
  QvlSetInfoMessage(Message);
}

// The ROM's base name (no directory, no extension).
const char *RomBaseName() {
  // Static so that the returned pointer outlives the call. Each call splits the current ROM name
  // again and overwrites the last result.
  static char drive[1025], dir[1025], base[1025], ext[1025];
  QvlSplitPath(Memory.RomFileName, drive, dir, base, ext);
  return base;
}

// d/b.nnn in the freeze-state directory; false when the path does not fit.
bool SlotPath(char *path, size_t size, int slot) {
  // snprintf returns the length the whole text needs, so a result of size or more means the path
  // was cut, and a negative one means an error. Slot 3 gives the extension .003.
  const int n = snprintf(path, size, "%s%s%s.%03d", QvlGetDirectory(6), "/", RomBaseName(), slot);
  return n > 0 && size_t(n) < size;
}

bool OopsPath(char *path, size_t size) {
  const int n = snprintf(path, size, "%s%s%s.%.*s", QvlGetDirectory(6), "/", RomBaseName(), 1023, "oops");
  return n > 0 && size_t(n) < size;
}

// 200 stands for automatic; other settings are stored one higher than they are shown, so a stored
// 1 reads "Frame skip: 0".
void ShowFrameSkip() {
  if (EmulatorSettings.FrameSkip == 200)
    Show("Auto frame skip");
  else
    Show("Frame skip: %d", int(EmulatorSettings.FrameSkip) - 1);
}

// The caller supplies the buffer because SwapPads needs two names alive in a single Show call.
// Codes 0-7 print as Joypad1 to Joypad8.
const char *PortName(char *buffer, size_t size, int32_t code) {
  if (code >= 0 && code <= 7)
    snprintf(buffer, size, "Joypad%d", int(code) + 1);
  else
    snprintf(buffer, size, "<none>");
  return buffer;
}

// Both ports are checked before anything changes, so a refusal leaves the configuration as it was.
// An empty port is accepted, which lets a lone joypad move to the other port.
void SwapPads(bool fromServer) {
  SControllerPorts &c = ControllerPorts;
  for (int port = 0; port < 2; port++) {
    const int32_t code = c.Active[port];
    if (code != PortNone && !(code >= 0 && code <= 7)) {
      Show("Cannot swap pads: port %d is not a joypad", port + 1);
      return;
    }
  }
  // In a net game a local request is refused on a client, while the server announces the swap
  // before doing it. A command that came from the server skips both steps.
  if (EmulatorSettings.NetPlay && !fromServer) {
    if (!EmulatorSettings.NetPlayServer) {
      Show("Netplay Client cannot swap pads.");
      return;
    }
    QvlNetPlayServerSwapJoypads();
  }
  // Reads Active and writes Configured, so the first assignment can't spoil the second and no
  // temporary is needed.
  c.Configured[0] = c.Active[1];
  c.Configured[1] = c.Active[0];
  char p1[16], p2[16];
  Show("Swap pads: P1=%s P2=%s", PortName(p1, sizeof p1, c.Configured[0]), PortName(p2, sizeof p2, c.Configured[1]));
}

void SeekFrame() {
  if (!QvlMovieActive()) return;
  const uint32_t current = QvlMovieGetFrame();
  char question[64];
  snprintf(question, sizeof question, "Select frame number (current: %d)", int(current));
  const char *answer = QvlPrompt(question);
  if (!answer) return;  // cancelled
  const long value = strtol(answer, nullptr, 10);
  // Seeking only goes forward, and what is stored is a distance: at frame 100, an answer of 250
  // stores 150. Text that isn't a number parses as 0 and is ignored.
  if (value > 0 && value > long(current)) EmulatorSettings.FramesToSeek = int32_t(value - long(current));
}

}  // namespace

void QvlApplyEmulatorCommand(uint32_t number, bool pressed, bool fromServer) {
  SEmulatorSettings &s = EmulatorSettings;
  // Handled ahead of the press test below because turbo lasts only while the key is held: the
  // release has to reach this line to switch it off.
  if (number == EmuTurbo) {
    s.TurboMode = pressed ? 1 : 0;
    return;
  }
  // The remaining commands act once, on the press. Numbers past the table are dropped here.
  if (!pressed || number >= 64) return;
  char path[1025];
  // The ranges rely on consecutive enumerators: QuickLoad000 is 18, so command 21 loads slot 3.
  if (number >= QuickLoad000 && number <= QuickLoad010) {
    const int slot = int(number - QuickLoad000);
    const bool named = SlotPath(path, sizeof path, slot);
    if (named && QvlUnfreezeGame(path))
      Show("%s.%03d loaded", RomBaseName(), slot);
    else if (!named || !QvlFreezeFileExists(path))  // one that is there said what is wrong with it
      QvlShowMessage(MSG_ERROR, 18, "Freeze file not found");
    return;
  }
  if (number >= QuickSave000 && number <= QuickSave010) {
    // "saved" only once the state is written.
    const int slot = int(number - QuickSave000);
    if (SlotPath(path, sizeof path, slot) && QvlFreezeGame(path)) Show("%s.%03d saved", RomBaseName(), slot);
    return;
  }
  if (number >= SoundChannel0 && number <= SoundChannel7) {
    QvlToggleSoundChannel(int(number - SoundChannel0));
    Show("Sound channel %d toggled", int(number - SoundChannel0));
    return;
  }
  if (number >= ToggleBG0 && number <= ToggleBG3) {
    const int layer = int(number - ToggleBG0);
    // A set bit hides the layer, so the message reports the inverse. BG#2 flips bit value 4.
    s.HiddenLayers ^= uint8_t(1 << layer);
    static const char *const names[4] = {"BG#0", "BG#1", "BG#2", "BG#3"};
    QvlShowOnOff(names[layer], !(s.HiddenLayers & (1 << layer)));
    return;
  }
  switch (number) {
    case BeginRecordingMovie: {
      // The running movie ends before the file is chosen, so cancelling the choice still leaves it
      // stopped.
      if (QvlMovieActive()) QvlMovieStop(false);
      const char *name = QvlChooseMovieFile(0);
      if (name) QvlMovieCreate(name, 0xFF, 1, nullptr, 0);
      break;
    }
    case ClipWindows:
      s.DisableGraphicWindows = !s.DisableGraphicWindows;
      QvlShowOnOff("Graphic clip windows", !s.DisableGraphicWindows);
      break;
    case Debugger:
      break;
    case DecEmuTurbo:
      // Steps of 5 above 20 and of 1 below mirror IncEmuTurbo: 25, 20, 19, and down to 0.
      if (s.TurboFrameSkip > 20)
        s.TurboFrameSkip -= 5;
      else if (s.TurboFrameSkip > 0)
        s.TurboFrameSkip--;
      Show("Turbo frame skip: %d", int(s.TurboFrameSkip));
      break;
    case DecFrameRate:
      // Going below 1 wraps to automatic, which is the bottom of the scale: further decrements
      // stay there, and IncFrameRate leads from it back to 1.
      if (s.FrameSkip <= 1)
        s.FrameSkip = 200;
      else if (s.FrameSkip != 200)
        s.FrameSkip--;
      ShowFrameSkip();
      break;
    case DecFrameTime:
      // The value is kept in thousandths of the displayed millisecond; the test keeps the
      // unsigned-style subtraction from passing below zero.
      if (s.FrameTime > 999) s.FrameTime -= 1000;
      Show("Emulated frame time: %dms", int(s.FrameTime / 1000));
      break;
    case DecTurboSpeed:
      // The speed stays within 1 to 120, and at either limit nothing is shown.
      if (ControllerPorts.TurboSpeed > 1) {
        ControllerPorts.TurboSpeed--;
        Show("Turbo speed: %d", int(ControllerPorts.TurboSpeed));
      }
      break;
    case EndRecordingMovie:
      if (QvlMovieActive()) QvlMovieStop(false);
      break;
    case ExitEmu:
      QvlExit();
    case IncEmuTurbo:
      if (s.TurboFrameSkip < 20)
        s.TurboFrameSkip++;
      else if (s.TurboFrameSkip < 200)
        s.TurboFrameSkip += 5;
      Show("Turbo frame skip: %d", int(s.TurboFrameSkip));
      break;
    case IncFrameRate:
      if (s.FrameSkip == 200)
        s.FrameSkip = 1;
      else if (s.FrameSkip < 10)
        s.FrameSkip++;
      ShowFrameSkip();
      break;
    case IncFrameTime:
      s.FrameTime += 1000;
      Show("Emulated frame time: %dms", int(s.FrameTime / 1000));
      break;
    case IncTurboSpeed:
      if (ControllerPorts.TurboSpeed < 120) {
        ControllerPorts.TurboSpeed++;
        Show("Turbo speed: %d", int(ControllerPorts.TurboSpeed));
      }
      break;
    case LoadFreezeFile: {
      const char *name = QvlChooseFreezeFile(1);
      if (name) QvlUnfreezeGame(name);
      break;
    }
    case LoadMovie: {
      if (QvlMovieActive()) QvlMovieStop(false);
      const char *name = QvlChooseMovieFile(1);
      if (name) QvlMovieOpen(name, false);
      break;
    }
    case LoadOopsFile: {
      const bool named = OopsPath(path, sizeof path);
      if (named && QvlUnfreezeGame(path))
        Show("%s.%.*s loaded", RomBaseName(), 1023, "oops");
      else if (!named || !QvlFreezeFileExists(path))
        QvlShowMessage(MSG_ERROR, 18, "Oops file not found");
      break;
    }
    case Pause:
      s.Paused = !s.Paused;
      // Sent after the flip, so the other side receives the new state.
      QvlNetPlaySendPause(s.Paused);
      QvlShowOnOff("Pause", s.Paused);
      break;
    case Reset:
      // The reset is reported to the movie code first, then any playback is ended, and only then
      // is the machine reset. SoftReset keeps the same order.
      QvlMovieRecordHardReset();
      if (QvlMoviePlaying()) QvlMovieStop(true);
      QvlReset();
      break;
    case SaveFreezeFile: {
      const char *name = QvlChooseFreezeFile(0);
      if (name) QvlFreezeGame(name);
      break;
    }
    case SaveSPC:
      QvlRequestSpcDump();
      break;
    case Screenshot:
      s.TakeScreenshot = true;
      break;
    case SeekToFrame:
      SeekFrame();
      break;
    case SoftReset:
      QvlMovieRecordReset();
      if (QvlMoviePlaying()) QvlMovieStop(true);
      QvlSoftReset();
      break;
    case SoundChannelsOn:
      // 8 lies just past the channel numbers 0-7 and addresses them all.
      QvlToggleSoundChannel(8);
      Show("All sound channels on");
      break;
    case SwapJoypads:
      SwapPads(fromServer);
      break;
    case ToggleBackdrop:
      // Cycles 0, 0xF81F, 0x07E0, 0x07FF and back to 0; any other value also returns to 0.
      s.ForcedBackdropColour = s.ForcedBackdropColour == 0        ? 0xF81F
                               : s.ForcedBackdropColour == 0xF81F ? 0x07E0
                               : s.ForcedBackdropColour == 0x07E0 ? 0x07FF
                                                                  : 0;
      Show("Setting backdrop to 0x%04x", unsigned(s.ForcedBackdropColour));
      break;
    case ToggleEmuTurbo:
      // Shares TurboMode with the held EmuTurbo key, so releasing that key also ends a turbo
      // switched on here.
      s.TurboMode = s.TurboMode ? 0 : 1;
      QvlShowOnOff("Turbo mode", s.TurboMode != 0);
      break;
    case ToggleSprites:
      // Bit 4 follows the four background bits in the same mask, again with set meaning hidden.
      s.HiddenLayers ^= 0x10;
      QvlShowOnOff("Sprites", !(s.HiddenLayers & 0x10));
      break;
    case ToggleTransparency:
      s.Transparency = !s.Transparency;
      QvlShowOnOff("Transparency effects", s.Transparency);
      break;
    default:
      break;
  }
}
