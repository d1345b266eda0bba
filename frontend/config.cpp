// The configuration files ("quorvel.conf" and "-conf" files) and the keys
// they set, after main's defaults and before the command line.
#include <zlib.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include <string>

#include "cart/stream.h"
#include "config_file.h"
#include "input/controls.h"
#include "qvl_frontend.h"
#include "settings.h"


// The emulator's further defaults on top of the core's.
static void SetFrontEndDefaults() {
  SEmulatorSettings &s = EmulatorSettings;
  // 200 stands for automatic skipping; QvlReadConfiguration stores the same value for "Auto".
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
  // Clearing comes first because it would wipe the defaults, and the front end's values come last
  // so that they win. The struct is cleared as raw bytes, so it cannot take members with
  // constructors, such as std::string.
  memset(&EmulatorSettings, 0, sizeof EmulatorSettings);
  QvlSetStartupDefaults();
  SetFrontEndDefaults();
}


// A value the key cannot take is named, with the file and line it stands
// on, and the key's default is used.
static void Warn(const CConfigFile &conf, const char *path, const std::string &what) {
  CConfigFile::Place at;
  // Locate does not mark the key as used. Without an entry there is no place to name, so nothing
  // is printed.
  if (!conf.Locate(path, at)) return;
  fprintf(stderr, "%s:%d: %s: %s\n", at.file.c_str(), at.line, path, what.c_str());
}

static bool Bool(const CConfigFile &conf, const char *path, bool def) {
  bool bad = false;
  // GetBool already returns the default for an unusable text; bad only decides whether a message
  // is printed. Asking also marks the key as used.
  const bool v = conf.GetBool(path, def, &bad);
  if (bad)
    Warn(conf, path, std::string("'") + conf.GetString(path, "") + "' is not true or false; the default " +
                         (def ? "true" : "false") + " stays");
  return v;
}

// base 0: decimal, "0x" hexadecimal, a leading "0" octal.
static int Int(const CConfigFile &conf, const char *path, int def, int base, int lo = INT_MIN, int hi = INT_MAX) {
  bool bad = false;
  const int v = conf.GetIntBase(path, def, base, &bad);
  if (bad) {
    Warn(conf, path, std::string("'") + conf.GetString(path, "") + "' is not a number; the default " +
                         std::to_string(def) + " stays");
    return def;
  }
  // The range applies only to a value that came from a file, so the default itself is not checked
  // against it. GetIntBase has already clamped numbers too large for an int, so 99999999999
  // arrives as INT_MAX and fails an upper bound such as 199, while the message still quotes the
  // original text.
  if (conf.HasValue(path) && (v < lo || v > hi)) {
    Warn(conf, path, std::string(conf.GetString(path, "")) + " is outside " + std::to_string(lo) + "-" +
                         std::to_string(hi) + "; the default " + std::to_string(def) + " stays");
    return def;
  }
  return v;
}

// Keys that one build reads and the other does not: a file both share
// holds them without a mistake.
static void TakeEitherBuildsKeys(const CConfigFile &conf) {
  // The results are dropped on purpose: asking marks the entries as used, which keeps them out of
  // the unknown-key messages. This has to run before conf.Unused().
  conf.HasValue("AmigaOS4/Ombril::VideoMode");
  conf.HasValue("AmigaOS4/P96 Compositing::VideoMode");
  conf.GetSectionPairs("Driver written by Velmoor for AmigaOS4/Ombril Controls");
  conf.GetSectionPairs("Driver written by Velmoor for AmigaOS4/P96 Compositing Controls");
  conf.HasValue("Unix::ClearAllControls");  // read by no path, known all the same
}

// The file-name fields may point at the command line's arguments or at a
// buffer of the program; the copies the reader makes are its own, and a
// later read frees the copy it replaces.
enum { OwnedRom, OwnedBase, OwnedSnapshot, OwnedPlayMovie, OwnedRecordMovie, OwnedCount };
// Holds only copies made by the reader. A field that points at an argument or a program buffer has
// no entry here, so that memory is never passed to free.
static char *OwnedCopies[OwnedCount];
static void SetOwned(const char *&field, int slot, char *copy) {
  // A slot that was never filled is null, which free accepts. The new copy must already exist at
  // this point, since its source may be the string being freed. A null copy empties the field too.
  free(OwnedCopies[slot]);
  OwnedCopies[slot] = copy;
  field = copy;
}

// Reads one file through zlib, so a compressed file reads like a plain one.
// A missing standard file is normal; anything else that fails is reported.
static void ReadFile(CConfigFile &conf, const char *path, bool quietIfMissing) {
  struct stat st;
  // Checked before gzopen so that errno tells a missing file from other failures. Only ENOENT on
  // the standard file is silent; a missing "-conf" file is reported.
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
  // The entries are stored as strings of their own, so conf needs nothing from the file once it is
  // closed.
  conf.ReadStream(&stream, path);
  gzclose(f);
}

void QvlReadConfiguration(char **argv, int argc) {
  static CConfigFile conf;
  // The object is static and outlives the call, so entries and used marks from an earlier read
  // have to be dropped first.
  conf.Clear();
  bool skipStd = false;
  // The whole command line is searched before any file is read, so the option works wherever it
  // stands.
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
  // Files are read in command-line order after the standard one, and a later file replaces earlier
  // values key by key. Stopping at argc - 1 guarantees that a name follows "-conf", and the extra
  // i++ keeps that name from being taken for an option.
  for (int i = 0; i < argc - 1; i++)
    if (QvlStrCaseEq(argv[i], "-conf")) {
      ReadFile(conf, argv[i + 1], false);
      i++;
    }

  SEmulatorSettings &s = EmulatorSettings;
  // ROM
  s.ForceInterleaved2 = Bool(conf, "ROM::Interleaved2", false);
  s.ForceInterleaveGD24 = Bool(conf, "ROM::InterleaveGD24", false);
  s.ApplyCheats = Bool(conf, "ROM::Cheat", false);
  s.NoPatch = !Bool(conf, "ROM::Patch", true);
  s.IgnorePatchChecksum = Bool(conf, "ROM::IgnorePatchChecksum", false);
  s.ForceLoROM = Bool(conf, "ROM::LoROM", false);
  s.ForceHiROM = Bool(conf, "ROM::HiROM", false);
  // If both are set, LoROM wins; in the same way PAL wins over NTSC below.
  if (s.ForceLoROM) s.ForceHiROM = false;
  s.ForcePAL = Bool(conf, "ROM::PAL", false);
  s.ForceNTSC = Bool(conf, "ROM::NTSC", false);
  if (s.ForcePAL) s.ForceNTSC = false;
  // Without the key both flags keep their present values; with it, exactly one of them ends up
  // true. The interleave pair below works the same way.
  if (conf.HasValue("ROM::Header")) {
    s.ForceHeader = Bool(conf, "ROM::Header", false);
    s.ForceNoHeader = !s.ForceHeader;
  }
  if (conf.HasValue("ROM::Interleaved")) {
    s.ForceInterleaved = Bool(conf, "ROM::Interleaved", false);
    s.ForceNotInterleaved = !s.ForceInterleaved;
  }
  SetOwned(FrontEndState.RomFilename, OwnedRom, conf.GetStringCopy("ROM::Filename", nullptr));
  // Sound; rates are bounded as on the command line, so a rate of 0 never
  // reaches the resampler.
  s.SoundSync = Bool(conf, "Sound::Sync", false);
  s.Sound16Bit = Bool(conf, "Sound::16BitSound", true);
  s.SoundStereo = Bool(conf, "Sound::Stereo", true);
  // The result is not stored. The call still checks the value and marks the key as used, so it is
  // not reported as unknown; the other bare Bool and Int calls do the same.
  Bool(conf, "Sound::ReverseStereo", false);
  s.SoundRate = Int(conf, "Sound::Rate", 48000, 0, 8192, 192000);
  s.SoundInputRate = Int(conf, "Sound::InputRate", 31950, 0, 31700, 32300);
  s.SoundMute = Bool(conf, "Sound::Mute", false);
  s.SoundDynamicRateControl = Bool(conf, "Sound::DynamicRateControl", false);
  s.SoundDynamicRateLimit = Int(conf, "Sound::DynamicRateLimit", 5, 10);
  s.SoundInterpolationMethod = Int(conf, "Sound::InterpolationMethod", 2, 10, 0, 4);
  // 0 lies within the accepted range, so it passes without a message and is turned into 2 here.
  if (s.SoundInterpolationMethod <= 0 || s.SoundInterpolationMethod > 4) s.SoundInterpolationMethod = 2;
  // Display
  Bool(conf, "Display::HiRes", true);
  s.Transparency = Bool(conf, "Display::Transparency", true);
  s.DisableGraphicWindows = !Bool(conf, "Display::GraphicWindows", true);
  s.DisplayTime = Bool(conf, "Display::DisplayTime", false);
  s.DisplayRenderer = Bool(conf, "Display::Rendererer", false);
  s.DisplayFrameRate = Bool(conf, "Display::DisplayFrameRate", false);
  s.DisplayWatchedAddresses = Bool(conf, "Display::DisplayWatchedAddresses", false);
  s.DisplayInput = Bool(conf, "Display::DisplayInput", false);
  s.DisplayFrameCount = Bool(conf, "Display::DisplayFrameCount", false);
  s.MessagesInImage = Bool(conf, "Display::MessagesInImage", true);
  // The lower bound of 0 keeps a negative number from becoming a huge unsigned one in the cast: -1
  // is reported and 120 is used.
  s.MessageDisplayTime = uint32_t(Int(conf, "Display::MessageDisplayTime", 120, 10, 0, 100000));
  Bool(conf, "Display::BilinearFilter", false);
  s.FilterShader = Int(conf, "Display::FilterShader", 0, 10);
  // Settings
  s.BSXBootup = Bool(conf, "Settings::BSXBootup", false);
  s.TurboMode = Bool(conf, "Settings::TurboMode", false);
  s.TurboFrameSkip = uint32_t(Int(conf, "Settings::TurboFrameSkip", 15, 0, 1, 200));
  s.MovieTruncateAtEnd = Bool(conf, "Settings::MovieTruncateAtEnd", false);
  s.MovieNotifyIgnored = Bool(conf, "Settings::MovieNotifyIgnored", false);
  s.WrongMovieStateProtection = Bool(conf, "Settings::WrongMovieStateProtection", true);
  s.StretchScreenshots = uint8_t(Int(conf, "Settings::StretchScreenshots", 1, 10));
  s.SnapshotScreenshots = Bool(conf, "Settings::SnapshotScreenshots", true);
  s.DontSaveOopsSnapshot = Bool(conf, "Settings::DontSaveOopsSnapshot", false);
  s.AutoSaveDelay = Int(conf, "Settings::AutoSaveDelay", 0, 0, 0, 86400);
  // One key sets both frame times; without it both keep the values they had.
  if (conf.HasValue("Settings::FrameTime"))
    s.FrameTimePAL = s.FrameTimeNTSC = Int(conf, "Settings::FrameTime", 16667, 0);
  // A number is stored plus one, so a setting of 2 becomes 3. Text that is neither "Auto" nor a
  // number is reported and falls back to 0, which is stored as 1.
  const char *fs = conf.GetString("Settings::FrameSkip", "Auto");
  if (QvlStrCaseEq(fs, "Auto"))
    s.FrameSkip = 200;
  else
    s.FrameSkip = uint32_t(Int(conf, "Settings::FrameSkip", 0, 0, 0, 199) + 1);
  // Controls
  s.MouseMaster = Bool(conf, "Controls::MouseMaster", true);
  s.SuperScopeMaster = Bool(conf, "Controls::SuperscopeMaster", true);
  s.JustifierMaster = Bool(conf, "Controls::JustifierMaster", true);
  s.MacsRifleMaster = Bool(conf, "Controls::MacsRifleMaster", true);
  s.MultiPlayer5Master = Bool(conf, "Controls::MP5Master", true);
  s.UpAndDown = Bool(conf, "Controls::AllowLeftRight", false);
  if (conf.HasValue("Controls::Port1")) QvlParseControllerSpec(0, conf.GetString("Controls::Port1", ""));
  if (conf.HasValue("Controls::Port2")) QvlParseControllerSpec(1, conf.GetString("Controls::Port2", ""));
  // The position in this list is the index handed to QvlParseCrosshairSpec, which also derives the
  // image slot for a file from it (31 - index, so 26 for the last key). The order therefore cannot
  // be changed on its own.
  static const char *const crosshairKeys[6] = {
      "Controls::Mouse1Crosshair",      "Controls::Mouse2Crosshair",      "Controls::SuperscopeCrosshair",
      "Controls::Justifier1Crosshair", "Controls::Justifier2Crosshair", "Controls::MacsRifleCrosshair"};
  for (int i = 0; i < 6; i++)
    if (conf.HasValue(crosshairKeys[i])) QvlParseCrosshairSpec(i, conf.GetString(crosshairKeys[i], ""));
  // Hack
  int fx = Int(conf, "Hack::SuperFXClockMultiplier", 80, 0, 0, 1000);
  // Values from 0 to 9 become 20, while 10 to 1000 pass unchanged. Int has already replaced
  // anything outside 0-1000 with 80.
  s.SuperFXClockMultiplier = uint32_t(fx < 10 ? 20 : fx > 1000 ? 1000 : fx);
  Int(conf, "Hack::OverclockMode", 0, 0);
  s.NoOverscan = uint8_t(Int(conf, "Hack::NoOverscan", 0, 0)) != 0;
  s.Rewinding = uint8_t(Int(conf, "Hack::Rewinding", 0, 0)) != 0;
  s.RewindBufferSize = uint32_t(Int(conf, "Hack::rewindBufferSize", 0, 0, 0, 1024));
  s.RewindGranularity = uint32_t(Int(conf, "Hack::rewindGranularity", 0, 0, 0, 100000));
  s.SeparateEchoBuffer = Bool(conf, "Hack::SeparateEchoBuffer", false);
  // This key and the next are worded the opposite way to their fields, so the defaults flip as
  // well: with neither key present, the hacks stay enabled and invalid VRAM access is blocked.
  s.DisableGameSpecificHacks = !Bool(conf, "Hack::EnableGameSpecificHacks", true);
  s.BlockInvalidVRAMAccessSetting = !Bool(conf, "Hack::AllowInvalidVRAMAccess", false);
  Int(conf, "Hack::HDMATiming", 100, 10);
  s.MaxSpriteTilesPerLine = Int(conf, "Hack::MaxSpriteTilesPerLine", 34, 10, 1, 128);
  // Netplay
  s.NetPlay = Bool(conf, "Netplay::Enable", false);
  s.NetPlayPort = 6096;
  // A configured port is stored negated, 7000 as -7000, while the built-in 6096 stays positive.
  if (conf.HasValue("Netplay::Port")) s.NetPlayPort = -Int(conf, "Netplay::Port", 0, 0, 0, 65535);
  s.NetPlayServerName[0] = 0;
  // The size counts the terminator, so at most 127 characters are kept. Without the key the name
  // stays empty from the line above.
  if (conf.HasValue("Netplay::Server")) conf.GetStringBuffer("Netplay::Server", s.NetPlayServerName, 128);

  QvlReadFrontEndKeys(conf);
  QvlVerifyControllers();
  TakeEitherBuildsKeys(conf);
  // This has to stay last. An entry counts as unknown if no getter has asked for it, so a key
  // first read after this loop would be reported although it is supported.
  for (const auto &u : conf.Unused())
    fprintf(stderr, "%s:%d: %s: unknown key\n", u.second.file.c_str(), u.second.line, u.first.c_str());
}

static char *FileKey(CConfigFile &conf, const char *key) {
  // An empty value counts as no file name: a key with nothing after "=" gives null here, where
  // GetStringCopy alone would return an empty string.
  return conf.HasValue(key) ? conf.GetStringCopy(key, nullptr) : nullptr;
}

void QvlReadFrontEndKeys(CConfigFile &conf) {
  SFrontEndState &f = FrontEndState;
  // The copy is made before the one it may have been taken from is freed.
  SetOwned(f.BaseDirectory, OwnedBase, conf.GetStringCopy("Unix::BaseDir", f.BaseDirectory));
  // Without their keys these three fields become null, whatever they held before.
  SetOwned(f.SnapshotFilename, OwnedSnapshot, FileKey(conf, "Unix::SnapshotFilename"));
  SetOwned(f.PlayMovieFilename, OwnedPlayMovie, FileKey(conf, "Unix::PlayMovieFilename"));
  SetOwned(f.RecordMovieFilename, OwnedRecordMovie, FileKey(conf, "Unix::RecordMovieFilename"));
  SoundBufferSize = Int(conf, "Unix::SoundBufferSize", 210, 0, 1, 10000);
  char section[200];
  // This one call does two jobs: the driver reads its own display keys, and the returned name
  // gives the title of its controls section.
  snprintf(section, sizeof section, "%s Controls", QvlParseDisplayConfig(conf, 1));
  // Pairs are appended after whatever ControlsPairs already holds. GetSectionPairs also marks the
  // whole section as used, so no control name in it is reported as unknown.
  for (const auto &p : conf.GetSectionPairs(section)) ControlsPairs.emplace_back(p.first, p.second);
}
