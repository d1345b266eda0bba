// The configuration files ("quorvel.conf" and "-conf" files) and the keys
// they set, after main's defaults and before the command line.
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "cart/stream.h"
#include "config_file.h"
#include "input/controls.h"
#include "qvl_frontend.h"
#include "settings.h"


// The emulator's further defaults on top of the core's.
static void SetFrontEndDefaults() {
  SEmulatorSettings &s = EmulatorSettings;
  s.FrameSkip = 200;
  s.TurboFrameSkip = 15;
  s.MSU1 = 1;
  s.MouseMaster = s.SuperScopeMaster = s.JustifierMaster = s.MultiPlayer5Master = s.MacsRifleMaster = true;
  s.Sound16Bit = 1;
  s.SoundStereo = true;
  s.WrongMovieStateProtection = true;
  s.StretchScreenshots = 1;
  s.SnapshotScreenshots = true;
  s.SoundInterpolationMethod = 2;
  s.SoundDynamicRateLimit = 5;
  s.SuperFXClockMultiplier = 80;
  s.NetPlayPort = 6096;
}

void QvlSetSettingsDefaults() {
  memset(&EmulatorSettings, 0, sizeof EmulatorSettings);
  QvlSetStartupDefaults();
  SetFrontEndDefaults();
}

static int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// The file-name fields may point at the command line's arguments or at a
// buffer of the program; the copies the reader makes are its own, and a
// later read frees the copy it replaces.
enum { OwnedRom, OwnedBase, OwnedSnapshot, OwnedPlayMovie, OwnedRecordMovie, OwnedCount };
static char *OwnedCopies[OwnedCount];
static void SetOwned(const char *&field, int slot, char *copy) {
  free(OwnedCopies[slot]);
  OwnedCopies[slot] = copy;
  field = copy;
}

// Reads one file through zlib, so a compressed file reads like a plain one.
// A missing standard file is normal; anything else that fails is reported.
static void ReadFile(CConfigFile &conf, const char *path, bool quietIfMissing) {
  struct stat st;
  if (stat(path, &st) != 0) {
    if (!(quietIfMissing && errno == ENOENT)) fprintf(stderr, "Cannot open config file %s: %s\n", path, strerror(errno));
    return;
  }
  gzFile f = gzopen(path, "r");
  if (!f) {
    fprintf(stderr, "Cannot open config file %s: %s\n", path, strerror(errno));
    return;
  }
  printf("Reading config file %s.\n", path);
  CFileStream stream(f);
  conf.ReadStream(&stream);
  gzclose(f);
}

void QvlReadConfiguration(char **argv, int argc) {
  static CConfigFile conf;
  conf.Clear();
  bool skipStd = false;
  for (int i = 0; i < argc; i++)
    if (QvlStrCaseEq(argv[i], "-nostdconf")) {
      fprintf(stderr, "Skipping standard config files.\n");
      skipStd = true;
      break;
    }
  if (!skipStd) {
    char path[1100];
    snprintf(path, sizeof path, "%s/quorvel.conf", QvlGetDirectory(DirBase));
    ReadFile(conf, path, true);
  }
  for (int i = 0; i < argc - 1; i++)
    if (QvlStrCaseEq(argv[i], "-conf")) {
      ReadFile(conf, argv[i + 1], false);
      i++;
    }

  SEmulatorSettings &s = EmulatorSettings;
  // ROM
  s.ForceInterleaved2 = conf.GetBool("ROM::Interleaved2", false);
  s.ForceInterleaveGD24 = conf.GetBool("ROM::InterleaveGD24", false);
  s.ApplyCheats = conf.GetBool("ROM::Cheat", false);
  s.NoPatch = !conf.GetBool("ROM::Patch", true);
  s.IgnorePatchChecksum = conf.GetBool("ROM::IgnorePatchChecksum", false);
  s.ForceLoROM = conf.GetBool("ROM::LoROM", false);
  s.ForceHiROM = conf.GetBool("ROM::HiROM", false);
  if (s.ForceLoROM) s.ForceHiROM = false;
  s.ForcePAL = conf.GetBool("ROM::PAL", false);
  s.ForceNTSC = conf.GetBool("ROM::NTSC", false);
  if (s.ForcePAL) s.ForceNTSC = false;
  if (conf.HasValue("ROM::Header")) {
    s.ForceHeader = conf.GetBool("ROM::Header", false);
    s.ForceNoHeader = !s.ForceHeader;
  }
  if (conf.HasValue("ROM::Interleaved")) {
    s.ForceInterleaved = conf.GetBool("ROM::Interleaved", false);
    s.ForceNotInterleaved = !s.ForceInterleaved;
  }
  SetOwned(FrontEndState.RomFilename, OwnedRom, conf.GetStringCopy("ROM::Filename", nullptr));
  // Sound; rates are bounded as on the command line, so a rate of 0 never
  // reaches the resampler.
  s.SoundSync = conf.GetBool("Sound::Sync", false);
  s.Sound16Bit = conf.GetBool("Sound::16BitSound", true);
  s.SoundStereo = conf.GetBool("Sound::Stereo", true);
  conf.GetBool("Sound::ReverseStereo", false);
  s.SoundRate = Clamp(conf.GetIntBase("Sound::Rate", 48000, 0), 8192, 192000);
  s.SoundInputRate = Clamp(conf.GetIntBase("Sound::InputRate", 31950, 0), 31700, 32300);
  s.SoundMute = conf.GetBool("Sound::Mute", false);
  s.SoundDynamicRateControl = conf.GetBool("Sound::DynamicRateControl", false);
  s.SoundDynamicRateLimit = conf.GetInt("Sound::DynamicRateLimit", 5);
  s.SoundInterpolationMethod = conf.GetInt("Sound::InterpolationMethod", 2);
  if (s.SoundInterpolationMethod <= 0 || s.SoundInterpolationMethod > 4) s.SoundInterpolationMethod = 2;
  // Display
  conf.GetBool("Display::HiRes", true);
  s.Transparency = conf.GetBool("Display::Transparency", true);
  s.DisableGraphicWindows = !conf.GetBool("Display::GraphicWindows", true);
  s.DisplayTime = conf.GetBool("Display::DisplayTime", false);
  s.DisplayRenderer = conf.GetBool("Display::Rendererer", false);
  s.DisplayFrameRate = conf.GetBool("Display::DisplayFrameRate", false);
  s.DisplayWatchedAddresses = conf.GetBool("Display::DisplayWatchedAddresses", false);
  s.DisplayInput = conf.GetBool("Display::DisplayInput", false);
  s.DisplayFrameCount = conf.GetBool("Display::DisplayFrameCount", false);
  s.MessagesInImage = conf.GetBool("Display::MessagesInImage", true);
  s.MessageDisplayTime = uint32_t(Clamp(conf.GetInt("Display::MessageDisplayTime", 120), 0, 100000));
  conf.GetBool("Display::BilinearFilter", false);
  s.FilterShader = conf.GetInt("Display::FilterShader", 0);
  // Settings
  s.BSXBootup = conf.GetBool("Settings::BSXBootup", false);
  s.TurboMode = conf.GetBool("Settings::TurboMode", false);
  s.TurboFrameSkip = uint32_t(Clamp(conf.GetIntBase("Settings::TurboFrameSkip", 15, 0), 1, 200));
  s.MovieTruncateAtEnd = conf.GetBool("Settings::MovieTruncateAtEnd", false);
  s.MovieNotifyIgnored = conf.GetBool("Settings::MovieNotifyIgnored", false);
  s.WrongMovieStateProtection = conf.GetBool("Settings::WrongMovieStateProtection", true);
  s.StretchScreenshots = uint8_t(conf.GetInt("Settings::StretchScreenshots", 1));
  s.SnapshotScreenshots = conf.GetBool("Settings::SnapshotScreenshots", true);
  s.DontSaveOopsSnapshot = conf.GetBool("Settings::DontSaveOopsSnapshot", false);
  s.AutoSaveDelay = Clamp(conf.GetIntBase("Settings::AutoSaveDelay", 0, 0), 0, 86400);
  if (conf.HasValue("Settings::FrameTime"))
    s.FrameTimePAL = s.FrameTimeNTSC = conf.GetIntBase("Settings::FrameTime", 16667, 0);
  const char *fs = conf.GetString("Settings::FrameSkip", "Auto");
  if (QvlStrCaseEq(fs, "Auto"))
    s.FrameSkip = 200;
  else
    s.FrameSkip = uint32_t(Clamp(conf.GetIntBase("Settings::FrameSkip", 0, 0), 0, 199) + 1);
  // Controls
  s.MouseMaster = conf.GetBool("Controls::MouseMaster", true);
  s.SuperScopeMaster = conf.GetBool("Controls::SuperscopeMaster", true);
  s.JustifierMaster = conf.GetBool("Controls::JustifierMaster", true);
  s.MacsRifleMaster = conf.GetBool("Controls::MacsRifleMaster", true);
  s.MultiPlayer5Master = conf.GetBool("Controls::MP5Master", true);
  s.UpAndDown = conf.GetBool("Controls::AllowLeftRight", false);
  if (conf.HasValue("Controls::Port1")) QvlParseControllerSpec(0, conf.GetString("Controls::Port1", ""));
  if (conf.HasValue("Controls::Port2")) QvlParseControllerSpec(1, conf.GetString("Controls::Port2", ""));
  static const char *const crosshairKeys[6] = {
      "Controls::Mouse1Crosshair",      "Controls::Mouse2Crosshair",      "Controls::SuperscopeCrosshair",
      "Controls::Justifier1Crosshair", "Controls::Justifier2Crosshair", "Controls::MacsRifleCrosshair"};
  for (int i = 0; i < 6; i++)
    if (conf.HasValue(crosshairKeys[i])) QvlParseCrosshairSpec(i, conf.GetString(crosshairKeys[i], ""));
  // Hack
  int fx = conf.GetIntBase("Hack::SuperFXClockMultiplier", 80, 0);
  s.SuperFXClockMultiplier = uint32_t(fx < 10 ? 20 : fx > 1000 ? 1000 : fx);
  conf.GetIntBase("Hack::OverclockMode", 0, 0);
  s.NoOverscan = uint8_t(conf.GetIntBase("Hack::NoOverscan", 0, 0)) != 0;
  s.Rewinding = uint8_t(conf.GetIntBase("Hack::Rewinding", 0, 0)) != 0;
  s.RewindBufferSize = uint32_t(Clamp(conf.GetIntBase("Hack::rewindBufferSize", 0, 0), 0, 1024));
  s.RewindGranularity = uint32_t(Clamp(conf.GetIntBase("Hack::rewindGranularity", 0, 0), 0, 100000));
  s.SeparateEchoBuffer = conf.GetBool("Hack::SeparateEchoBuffer", false);
  s.DisableGameSpecificHacks = !conf.GetBool("Hack::EnableGameSpecificHacks", true);
  s.BlockInvalidVRAMAccessSetting = !conf.GetBool("Hack::AllowInvalidVRAMAccess", false);
  conf.GetInt("Hack::HDMATiming", 100);
  s.MaxSpriteTilesPerLine = Clamp(conf.GetInt("Hack::MaxSpriteTilesPerLine", 34), 1, 128);
  // Netplay
  s.NetPlay = conf.GetBool("Netplay::Enable", false);
  s.NetPlayPort = 6096;
  if (conf.HasValue("Netplay::Port")) s.NetPlayPort = -conf.GetIntBase("Netplay::Port", 0, 0);
  s.NetPlayServerName[0] = 0;
  if (conf.HasValue("Netplay::Server")) conf.GetStringBuffer("Netplay::Server", s.NetPlayServerName, 128);

  QvlReadFrontEndKeys(conf);
  QvlVerifyControllers();
}

static char *FileKey(CConfigFile &conf, const char *key) {
  return conf.HasValue(key) ? conf.GetStringCopy(key, nullptr) : nullptr;
}

void QvlReadFrontEndKeys(CConfigFile &conf) {
  SFrontEndState &f = FrontEndState;
  // The copy is made before the one it may have been taken from is freed.
  SetOwned(f.BaseDirectory, OwnedBase, conf.GetStringCopy("Unix::BaseDir", f.BaseDirectory));
  SetOwned(f.SnapshotFilename, OwnedSnapshot, FileKey(conf, "Unix::SnapshotFilename"));
  SetOwned(f.PlayMovieFilename, OwnedPlayMovie, FileKey(conf, "Unix::PlayMovieFilename"));
  SetOwned(f.RecordMovieFilename, OwnedRecordMovie, FileKey(conf, "Unix::RecordMovieFilename"));
  SoundBufferSize = Clamp(conf.GetIntBase("Unix::SoundBufferSize", 210, 0), 1, 10000);
  char section[200];
  snprintf(section, sizeof section, "%s Controls", QvlParseDisplayConfig(conf, 1));
  for (const auto &p : conf.GetSectionPairs(section)) ControlsPairs.emplace_back(p.first, p.second);
}
