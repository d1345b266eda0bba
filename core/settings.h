// The program-wide settings record. The core reads the cartridge facts that
// identification writes here and the user's forcing options.
#pragma once
#include <cstdint>

struct SEmulatorSettings {
  // Chip flags, written by ROM identification.
  bool HasSuperFX;
  uint8_t DspVersion;  // 0 none, 1-4 DSP-1 to DSP-4
  bool HasSA1;
  bool HasC4;
  bool HasSDD1;
  bool HasSPC7110;
  bool HasSPC7110Clock;
  bool HasOBC1;
  uint8_t SetaChip;  // 0 none, 1 ST010, 2 ST011, 3 ST018
  bool HasSRTC;
  bool HasMSU1;
  bool HasSatelliteCart;
  bool IsBSXBios;
  bool BSXBootup;  // start satellite cartridges through the BS-X BIOS

  bool IsPAL;
  int32_t FrameTime;  // microseconds
  int32_t FrameTimePAL;
  int32_t FrameTimeNTSC;

  // Load forcing; cleared by every identification.
  bool ForceLoROM, ForceHiROM, ForceHeader, ForceNoHeader, ForceInterleaved, ForceInterleaved2,
      ForceInterleaveGD24, ForceNotInterleaved, ForcePAL, ForceNTSC;

  bool NoPatch;
  bool IgnorePatchChecksum;
  uint8_t PatchKind;  // 0 none, 1 IPS, 2 BPS, 3 UPS

  bool DisableGameSpecificHacks;
  // Set: every turn of an idle loop (a branch or jump to itself, a WAI, a
  // polling loop of either CPU) is run one by one. Same results, slower.
  bool DisableIdleSkip;
  bool BlockInvalidVRAMAccessSetting;
  bool BlockInvalidVRAMAccess;
  bool TakeScreenshot;
  uint16_t FontColour;  // RGB 5-6-5

  int32_t AutoSaveDelay;  // seconds; 0 disables the battery auto-save

  // Sound unit. SoundMute is also read on the audio thread: a single byte,
  // accessed there as an atomic byte without ordering.
  uint8_t SoundMute;
  int32_t SoundRate;       // output rate in Hz
  int32_t SoundInputRate;  // rate the DSP's frames are taken to come at (31950)
  int32_t SoundInterpolationMethod;  // 0 none, 1 linear, 2 Gaussian, 3 cubic, 4 sinc
  bool SeparateEchoBuffer;

  // Picture and on-screen display (defaults are set by the front end).
  uint8_t HiddenLayers;             // bits 0-3 BG1-BG4, bit 4 sprites: removed from both screens
  uint16_t ForcedBackdropColour;    // RGB 5-6-5; 0: the palette's backdrop
  bool Transparency;                // off: no colour math in any draw slot
  uint8_t DisableGraphicWindows;    // non-zero: BG and sprite windows ignored
  int32_t MaxSpriteTilesPerLine;    // 34; 128 also lifts the 32-sprite limit
  bool DisplayTime;
  bool DisplayRenderer;
  bool DisplayFrameRate;
  bool DisplayWatchedAddresses;
  bool DisplayInput;
  bool DisplayFrameCount;
  bool MessagesInImage;             // on by default
  uint32_t MessageDisplayTime;      // frames; 120 by default
  bool Paused;
  bool RendererSoftware, RendererOpenGL, RendererCompositing, RendererOmbril;

  uint8_t OverclockMode;  // 0-3
  uint32_t SuperFXClockMultiplier;  // Super FX speed in percent (80 from the start-up defaults)
  int32_t OneClockCycle, OneSlowClockCycle, TwoClockCycles;

  // Front end: the user's choices from the configuration files and the
  // command line, and the run-time state the event loop and pacer share.
  uint8_t MSU1;  // the user's MSU-1 switch (identification keeps HasMSU1)
  bool Vsync;
  // The Master switches allow the special peripherals in the ports.
  bool MouseMaster, SuperScopeMaster, JustifierMaster, MultiPlayer5Master, MacsRifleMaster;
  int32_t FilterShader;
  uint8_t SoundSync;   // read on the audio thread
  uint8_t Sound16Bit;  // read on the audio thread
  bool SoundStereo;
  bool SoundDynamicRateControl;
  int32_t SoundDynamicRateLimit;
  bool NoOverscan;
  bool FilterHardware;
  bool MultiCart;
  char CartAName[1025];
  char CartBName[1025];
  uint32_t FrameSkip;       // frames per drawn frame; 200 = automatic
  uint32_t TurboFrameSkip;
  uint8_t TurboMode;        // read on the audio thread
  int32_t FramesToSeek;
  bool Rewinding;
  bool HackVideo;
  int32_t WindowWidth, WindowHeight;
  bool NetPlay;
  bool NetPlayServer;  // this program serves the session
  char NetPlayServerName[128];
  int32_t NetPlayPort;      // negative: given explicitly
  bool MovieTruncateAtEnd, MovieNotifyIgnored, WrongMovieStateProtection;
  bool DumpStreams;
  uint8_t StretchScreenshots;
  bool SnapshotScreenshots;
  bool ApplyCheats;
  bool DontSaveOopsSnapshot;
  bool UpAndDown;  // "Controls::AllowLeftRight": opposite directions may be held together
  uint32_t RewindBufferSize;   // megabytes
  uint32_t RewindGranularity;  // frames
  uint32_t DumpMaxFrames;
};

extern SEmulatorSettings EmulatorSettings;
