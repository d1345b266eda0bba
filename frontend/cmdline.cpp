// The command line: core options, the front end's own, then the display's;
// cheat codes get a second pass once the ROM is loaded.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "input/controls.h"
#include "qvl_frontend.h"
#include "settings.h"
#include "state/cheat.h"
#include "state/snapshot.h"

// Turns the argument list into EmulatorSettings, DisplaySwitches, FrontEndState and a few globals.
// Each argument is offered to QvlParseCommandLine first, then to QvlParseFrontEndOption and last
// to QvlParseDisplayOption, which rejects what nobody knows. The index i is passed by reference,
// so whichever parser reads a value also moves the main loop past it. Bad numbers end the program
// with a message, while many out-of-range ones are held to a limit. QvlApplyCheatOptions walks the
// same arguments again for cheat codes alone.
int32_t SoundBufferSize = 100;
uint8_t UseSoundThread;
uint8_t EmulatedMachine;
int32_t JoyNoStartButtonP1, JoyNoStartButtonP2;
uint8_t EventLoopFullScreen;
SDisplaySwitches DisplaySwitches = {1, 0, 0, 0, 0, 0, 0};
SFrontEndState FrontEndState;

// The option whose value was read last, for the messages about its value.
static const char *ValueOption = "";

// One line that names the option and what is wrong with its value, then
// the usage text.
[[noreturn]] static void BadValue(const char *what) {
  // ValueOption names the right option only if the value was fetched with Argument, so call this
  // after it and before the next option's value is read.
  fprintf(stderr, "Option '%s': %s\n", ValueOption, what);
  // QvlPrintUsage must not return, because this function is declared noreturn and its callers
  // carry on as if the value were good.
  QvlPrintUsage();
}

// The argument after option i, or the usage text when there is none.
static const char *Argument(char **argv, int &i, int argc) {
  if (i + 1 >= argc) {
    fprintf(stderr, "Option '%s' needs a value\n", argv[i]);
    QvlPrintUsage();
  }
  // The name is kept before i moves on to the value. The caller's loop then steps past that value,
  // so it is not taken for an option or a ROM name. A value may itself start with '-', as a
  // negative number does.
  ValueOption = argv[i];
  return argv[++i];
}

// The value of the option just read as a whole decimal number (leading
// blanks and a sign allowed); anything else ends with the usage text.
static int32_t Number(const char *s) {
  char *end;
  // strtoll sets errno on overflow but does not clear it on success, so a stale ERANGE would make
  // a good number look too large.
  errno = 0;
  const long long v = strtoll(s, &end, 10);
  char what[160];
  // The first test catches text without digits, such as "" or "abc"; the second catches trailing
  // characters, such as "12x".
  if (end == s || *end) {
    snprintf(what, sizeof what, "'%.100s' is not a number", s);
    BadValue(what);
  }
  // ERANGE covers what does not fit in 64 bits, the comparisons what does not fit in 32:
  // 3000000000 passes strtoll and is refused here. Numbers too far below zero get the same
  // message.
  if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) {
    snprintf(what, sizeof what, "%.100s is too large", s);
    BadValue(what);
  }
  return int32_t(v);
}

// The same, which must lie in lo..hi.
static int32_t NumberIn(char **argv, int &i, int argc, int32_t lo, int32_t hi) {
  const int32_t n = Number(Argument(argv, i, argc));
  // Unlike UnsignedArgument, this refuses an outside value instead of moving it to the nearest
  // limit.
  if (n < lo || n > hi) {
    char what[96];
    snprintf(what, sizeof what, "%d is outside %d-%d", int(n), int(lo), int(hi));
    BadValue(what);
  }
  return n;
}

// The option's number taken as unsigned (a negative one counts as huge) and
// held to lo..hi.
static int32_t UnsignedArgument(char **argv, int &i, int argc, uint32_t lo, uint32_t hi) {
  uint32_t n = uint32_t(Number(Argument(argv, i, argc)));
  // With -playbackrate, whose limits are 8192 and 192000, 100 becomes 8192, and -1 turns into
  // 4294967295 and so becomes 192000.
  return int32_t(n < lo ? lo : n > hi ? hi : n);
}

// A code the cheat list already holds (read from the cheat file) is applied
// as it is, not added again: only a new code is saved with the list.
static void AddCheatCode(const char *code) {
  const CheatGroup wanted = QvlBuildCheatGroup("Unknown", code);
  // A code that cannot be read is reported and skipped; unlike a bad number, it does not end the
  // program.
  if (wanted.Codes.empty()) {
    QvlShowMessage(MSG_ERROR, 9, "Code format invalid");
    return;
  }
  const std::string text = QvlCheatGroupText(wanted);
  for (size_t i = 0; i < CheatData.Groups.size(); i++) {
    if (QvlCheatGroupText(CheatData.Groups[i]) != text) continue;
    // Kept because enabling a group may mark the list as changed, and switching on a known code
    // from the command line should not cause the cheat file to be rewritten.
    const bool changed = CheatData.Changed;
    QvlEnableCheatGroup(int(i));
    CheatData.Changed = changed;  // on for this run; the file keeps its own switch
    return;
  }
  QvlEnableCheatGroup(QvlAddCheatGroup("Unknown", code));
}

// Both passes over the arguments use this test, so a new spelling added here is picked up by each
// of them.
static bool IsCheatOption(const char *a) {
  return QvlStrCaseEq(a, "-gamegenie") || QvlStrCaseEq(a, "-actionreplay") || QvlStrCaseEq(a, "-cheatcode");
}

const char *QvlParseCommandLine(int argc, char **argv) {
  SEmulatorSettings &s = EmulatorSettings;
  // The result when no ROM is named. Otherwise the last argument without a leading '-' wins, since
  // each one replaces the one before.
  const char *rom = FrontEndState.RomFilename;
  for (int i = 1; i < argc; i++) {
    const char *a = argv[i];
    if (a[0] != '-') {
      rom = a;
      continue;
    }
    auto is = [a](const char *o) { return QvlStrCaseEq(a, o); };
    if (is("-help")) QvlPrintUsage();
    else if (is("-soundsync")) s.SoundSync = 1;
    else if (is("-dynamicratecontrol")) s.SoundDynamicRateControl = true, s.SoundDynamicRateLimit = 5;
    // A huge (or negative) playback rate is held to the highest a device offers.
    else if (is("-playbackrate")) s.SoundRate = UnsignedArgument(argv, i, argc, 8192, 192000);
    else if (is("-inputrate")) s.SoundInputRate = UnsignedArgument(argv, i, argc, 31700, 32300);
    else if (is("-overclocksuperfx")) {
      // Below 10 the multiplier becomes 20 rather than 10, and above 1000 it becomes 1000: 5 gives
      // 20, 50 stays 50. A negative number counts as huge and gives 1000.
      uint32_t n = uint32_t(Number(Argument(argv, i, argc)));
      s.SuperFXClockMultiplier = n < 10 ? 20 : n > 1000 ? 1000 : n;
    } else if (is("-hackvideo")) s.HackVideo = true;
    else if (is("-height")) s.WindowWidth = UnsignedArgument(argv, i, argc, 640, 8192);
    else if (is("-width")) s.WindowHeight = UnsignedArgument(argv, i, argc, 480, 8192);
    else if (is("-filtershader")) {
      int32_t n = Number(Argument(argv, i, argc));
      s.FilterShader = n < 0 ? 0 : n;
    } else if (is("-turbomode")) s.TurboMode = 1;
    else if (is("-software")) s.RendererSoftware = true;
    else if (is("-opengl")) s.RendererOpenGL = true;
    else if (is("-compositing")) s.RendererCompositing = true;
    else if (is("-ombril")) s.RendererOmbril = true;
    else if (is("-filterhardware")) s.FilterHardware = true;
    else if (is("-skinfx")) {
    } else if (is("-disablespritelimit")) s.MaxSpriteTilesPerLine = 128;
    else if (is("-turboframeskipframe")) {
      // Held to 1..200, so 0 and negative numbers give 1.
      int32_t n = Number(Argument(argv, i, argc));
      s.TurboFrameSkip = uint32_t(n < 1 ? 1 : n > 200 ? 200 : n);
    } else if (is("-rewinding")) s.Rewinding = true;
    else if (is("-rewindbuffersize")) s.RewindBufferSize = uint32_t(Number(Argument(argv, i, argc)));
    else if (is("-rewindgranularity")) s.RewindGranularity = uint32_t(Number(Argument(argv, i, argc)));
    else if (is("-nooverscan")) s.NoOverscan = true;
    else if (is("-opticalgames")) DisplaySwitches.HideCursor = 1;
    else if (is("-overclockcpu")) NumberIn(argv, i, argc, 0, 3);
    else if (is("-reversestereo")) {
    } else if (is("-nostereo")) s.SoundStereo = false;
    else if (is("-eightbit")) s.Sound16Bit = 0;
    else if (is("-mute")) s.SoundMute = 1;
    else if (is("-interpolationmethod")) {
      int32_t n = NumberIn(argv, i, argc, 0, 4);
      // 0 selects method 2; 1 to 4 are stored as given.
      s.SoundInterpolationMethod = n <= 0 ? 2 : n;
    } else if (is("-displaytime")) s.DisplayTime = true;
    else if (is("-qwerty")) {
    } else if (is("-displayrender")) s.DisplayRenderer = true;
    else if (is("-displayframerate")) s.DisplayFrameRate = true;
    else if (is("-displaykeypress")) s.DisplayInput = true;
    else if (is("-nohires")) {
    } else if (is("-notransparency")) s.Transparency = false;
    else if (is("-nowindows")) s.DisableGraphicWindows = 1;
    else if (is("-nomp5")) s.MultiPlayer5Master = false;
    else if (is("-nomouse")) s.MouseMaster = false;
    else if (is("-nosuperscope")) s.SuperScopeMaster = false;
    else if (is("-nojustifier")) s.JustifierMaster = false;
    else if (is("-nomacsrifle")) s.MacsRifleMaster = false;
    else if (is("-port1") || is("-port2")) {
      // Options count the ports from 1, the code from 0.
      int port = is("-port1") ? 0 : 1;
      const char *spec = Argument(argv, i, argc);
      if (!QvlParseControllerSpec(port, spec)) {
        char what[160];
        snprintf(what, sizeof what, "'%.100s' is no controller", spec);
        BadValue(what);
      }
    } else if (is("-hirom")) s.ForceHiROM = true;
    else if (is("-lorom")) s.ForceLoROM = true;
    else if (is("-ntsc")) s.ForceNTSC = true;
    else if (is("-pal")) s.ForcePAL = true;
    else if (is("-nointerleave")) s.ForceNotInterleaved = true;
    else if (is("-interleaved")) s.ForceInterleaved = true;
    else if (is("-interleaved2")) s.ForceInterleaved2 = true;
    else if (is("-interleavedgd24")) s.ForceInterleaveGD24 = true;
    else if (is("-noheader")) s.ForceNoHeader = true;
    else if (is("-header")) s.ForceHeader = true;
    else if (is("-msu1")) s.MSU1 = 1;
    else if (is("-nomsu1")) s.MSU1 = 0;
    else if (is("-vsync")) s.Vsync = true;
    else if (is("-novsync")) s.Vsync = false;
    else if (is("-bsxbootup")) s.BSXBootup = true;
    else if (is("-snapshot")) Argument(argv, i, argc);
    else if (is("-nopatch")) s.NoPatch = true;
    else if (is("-cheat")) s.ApplyCheats = true;
    else if (IsCheatOption(a)) AddCheatCode(Argument(argv, i, argc));
    else if (is("-net")) s.NetPlay = true;
    else if (is("-port")) s.NetPlayPort = -Number(Argument(argv, i, argc));
    else if (is("-server")) {
      // A server name longer than the buffer is cut short, and the result is still terminated.
      snprintf(s.NetPlayServerName, sizeof s.NetPlayServerName, "%s", Argument(argv, i, argc));
    } else if (is("-hdmatiming")) NumberIn(argv, i, argc, 1, 199);
    else if (is("-invalidvramaccess")) s.BlockInvalidVRAMAccessSetting = false;
    else if (is("-frameskip")) {
      const char *v = Argument(argv, i, argc);
      if (QvlStrCaseEq(v, "Auto"))
        s.FrameSkip = 200;
      else {
        int32_t n = Number(v);
        // The number is held to 0..199 and stored one higher: 0 is kept as 1 and 5 as 6.
        s.FrameSkip = uint32_t(n < 0 ? 0 : n > 199 ? 199 : n) + 1;
      }
    } else if (is("-frametime")) s.FrameTimePAL = s.FrameTimeNTSC = Number(Argument(argv, i, argc));
    else if (is("-upanddown")) s.UpAndDown = true;
    else if (is("-conf")) Argument(argv, i, argc);
    else if (is("-nostdconf")) {
    } else QvlParseFrontEndOption(argv, i, argc);
  }
  // Done once after the loop because -port1 and switches such as -nomouse may come in any order,
  // and the check needs the final state of them all.
  QvlVerifyControllers();
  return rom;
}

void QvlParseFrontEndOption(char **argv, int &i, int argc) {
  SEmulatorSettings &s = EmulatorSettings;
  const char *a = argv[i];
  auto is = [a](const char *o) { return QvlStrCaseEq(a, o); };
  auto cart = [&](char *dst) {
    const char *v = Argument(argv, i, argc);
    // The destination must have room for 1025 bytes. A longer name ends the program instead of
    // being cut, as a shortened path would name another file.
    if (!QvlCopyText(dst, 1025, v)) {
      fprintf(stderr, "Cartridge file name too long: %.64s...\n", v);
      exit(1);
    }
  };
  if (is("-multi")) s.MultiCart = true;
  else if (is("-joynostartbuttonp1")) JoyNoStartButtonP1 = 1;
  else if (is("-joynostartbuttonP2")) JoyNoStartButtonP2 = 1;
  else if (is("-emulatedmachine")) EmulatedMachine = 1;
  else if (is("-skinnumber")) Number(Argument(argv, i, argc));
  else if (is("-soundthread")) UseSoundThread = 1;
  else if (is("-carta")) cart(s.CartAName);
  else if (is("-cartb")) cart(s.CartBName);
  else if (is("-buffersize")) {
    int32_t n = Number(Argument(argv, i, argc));
    // Held to 1..10000, so a zero or negative size becomes 1.
    SoundBufferSize = n < 1 ? 1 : n > 10000 ? 10000 : n;
  } else if (is("-loadsnapshot")) FrontEndState.SnapshotFilename = Argument(argv, i, argc);
  else if (is("-playmovie")) FrontEndState.PlayMovieFilename = Argument(argv, i, argc);
  else if (is("-recordmovie")) FrontEndState.RecordMovieFilename = Argument(argv, i, argc);
  else if (is("-dumpstreams")) s.DumpStreams = true;
  else if (is("-dumpmaxframes")) {
    // A negative count becomes 0 before the conversion to unsigned, which would otherwise make it
    // huge.
    const int32_t n = Number(Argument(argv, i, argc));
    s.DumpMaxFrames = n < 0 ? 0 : uint32_t(n);
  }
  else QvlParseDisplayOption(argv, i);
}

void QvlParseDisplayOption(char **argv, int &i) {
  const char *a = argv[i];
  SDisplaySwitches &d = DisplaySwitches;
  // Only the first 11 characters are compared, so anything that begins with -fullscreen is
  // accepted.
  if (strncasecmp(a, "-fullscreen", 11) == 0) {
    d.FullScreen = 1;
    EventLoopFullScreen = 1;
    return;
  }
  // Whatever no parser took is unknown: say which it was, then the usage.
  if (strncasecmp(a, "-v", 2) != 0) {
    fprintf(stderr, "Unknown option '%s'\n", a);
    QvlPrintUsage();
  }
  // The text starts with "-v" here, so a[2] is at worst the terminator, which matches no mode. An
  // unmatched letter changes nothing and gives no message. -vsync never gets this far, because the
  // main parser takes it; otherwise its 's' would select mode 12.
  char c = a[2];
  // The digit is the mode number itself: -v3 gives 3.
  if (c >= '1' && c <= '8') d.VideoMode = c - '0';
  else if (c == 'x') d.VideoMode = 9;
  else if (c == 'r') d.VideoMode = 10;
  else if (c == 't') d.VideoMode = 11;
  else if (c == 's') d.VideoMode = 12;
  else if (c == 'g') d.VideoMode = 13;
  else if (c == 'p') d.Mode320x240 = 1;
  else if (c == '0') d.Mode320x240 = d.FullScreen320x240 = 1;
  else if (c == 'b') d.Mode320x240 = d.Blend = 1;
  else if (c == 'f') d.Mode320x240 = d.FullScreen320x240 = d.Blend = 1;
}

void QvlApplyCheatOptions(int argc, char **argv) {
  for (int i = 1; i < argc; i++) {
    // Everything else was dealt with in the first pass and must not be applied twice.
    if (!IsCheatOption(argv[i])) continue;
    // A code from the first pass that is still in the list is found by its text and only switched
    // on, so running both passes does not add it a second time.
    AddCheatCode(Argument(argv, i, argc));
  }
}
