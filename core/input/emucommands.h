// The 64 emulator commands that a key or button can run.
#pragma once
#include <cstdint>

// Their numbers, in name order.
namespace EmuCommand {
enum : uint32_t {
  BeginRecordingMovie, ClipWindows, Debugger, DecEmuTurbo, DecFrameRate, DecFrameTime, DecTurboSpeed,
  EmuTurbo, EndRecordingMovie, ExitEmu, IncEmuTurbo, IncFrameRate, IncFrameTime, IncTurboSpeed,
  LoadFreezeFile, LoadMovie, LoadOopsFile, Pause, QuickLoad000, QuickLoad010 = QuickLoad000 + 10,
  QuickSave000, QuickSave010 = QuickSave000 + 10, Reset, SaveFreezeFile, SaveSPC, Screenshot, SeekToFrame,
  SoftReset, SoundChannel0, SoundChannel7 = SoundChannel0 + 7, SoundChannelsOn, SwapJoypads, ToggleBG0,
  ToggleBG3 = ToggleBG0 + 3, ToggleBackdrop, ToggleEmuTurbo, ToggleSprites, ToggleTransparency,
};
}  // namespace EmuCommand

// pressed: the report's state; fromServer: the network client applies a
// command that the server sent.
void QvlApplyEmulatorCommand(uint32_t number, bool pressed, bool fromServer);
