#include "settings.h"

#include "frontend.h"

SEmulatorSettings EmulatorSettings;

// The values every program stores before any configuration is read.
void QvlSetStartupDefaults() {
  SEmulatorSettings &s = EmulatorSettings;
  s.FrameTimePAL = 20000;
  s.FrameTimeNTSC = 16667;
  s.SoundRate = 48000;
  s.SoundInputRate = 31950;
  s.MessageDisplayTime = 120;
  s.Transparency = true;
  s.MessagesInImage = true;
  s.BlockInvalidVRAMAccessSetting = true;
  s.MaxSpriteTilesPerLine = 34;
}
