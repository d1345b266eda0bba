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
  s.MouseMaster = s.SuperScopeMaster = s.JustifierMaster = s.MultiPlayer5Master = s.MacsRifleMaster = true;
  s.TurboFrameSkip = 15;
  s.SnapshotScreenshots = true;
  s.WrongMovieStateProtection = true;
  s.StretchScreenshots = 1;
  s.RewindGranularity = 1;
  s.SuperFXClockMultiplier = 80;
  s.MSU1 = 1;
}
