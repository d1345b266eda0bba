// The emulator's argument vector for sets of options, against vectors
// written out by hand.
#include <gtest/gtest.h>

#include <functional>

#include "gui/gui.h"
#include "options/gui_options.h"

namespace {
// Checks the command line that the options window builds for the emulator, both as a list of
// arguments and as one text. Each table row changes a few settings through a lambda, partly in the
// inputs object and partly in globals reached through Opt, LoadSlotFlag and SnapshotBasePath, and
// gives the arguments expected, in order. The loop resets the options and the slot flag before a
// row's lambda runs, so a row states just its differences from the defaults. The later tests cover
// awkward file names and commands that must not start.
struct Case {
  const char *what;
  std::function<void(EmulatorCommandInputs &)> set;
  const char *expected;  // the arguments between the program and the ROM, joined by blanks
  const char *program = "quorvel-sdlCOMP";
};

// Joins v[from] up to but not including v[to] with single blanks; an empty range gives an empty
// string. For {prog, -v1, -novsync, rom} the range 1 to 3 gives "-v1 -novsync".
std::string Join(const std::vector<std::string> &v, size_t from, size_t to) {
  std::string s;
  for (size_t i = from; i < to; i++) s += (s.empty() ? "" : " ") + v[i];
  return s;
}

const char *const Tail = "-nomsu1 -inputrate 31850 -buffersize 210 -interpolationmethod 2 -port1 pad1 -port2 pad2";
}  // namespace

TEST(CommandLine, OptionSetsGiveTheirArguments) {
  const Case cases[] = {
      {"defaults", [](EmulatorCommandInputs &) {},
       "-v1 -frameskip 0 -overclockcpu 0 -compositing -filterhardware -novsync -nomsu1 -inputrate 31850 "
       "-buffersize 210 -interpolationmethod 2 -port1 pad1 -port2 pad2"},
      {"full screen 320x240", [](EmulatorCommandInputs &in) { in.window = 1, in.video = 13; },
       "-v0 -frameskip 0 -overclockcpu 0 -compositing -filterhardware -novsync -nomsu1 -inputrate 31850 "
       "-buffersize 210 -interpolationmethod 2 -port1 pad1 -port2 pad2"},
      {"window 320x240 blend, full screen 2xBR", [](EmulatorCommandInputs &in) { in.video = 14; },
       "-vb -frameskip 0 -overclockcpu 0 -compositing -filterhardware -novsync -nomsu1 -inputrate 31850 "
       "-buffersize 210 -interpolationmethod 2 -port1 pad1 -port2 pad2"},
      {"full screen 2xBR, auto frame skip, Super FX +90%",
       [](EmulatorCommandInputs &in) { in.window = 1, in.video = 8, in.frameskip = 0, in.superfx = 5; },
       "-fullscreen -vx -frameskip Auto -overclocksuperfx 90 -overclockcpu 0 -compositing -filterhardware -novsync "
       "-nomsu1 -inputrate 31850 -buffersize 210 -interpolationmethod 2 -port1 pad1 -port2 pad2"},
      {"rewinding turns vsync off",
       [](EmulatorCommandInputs &in) {
         // Vsync is asked for here, yet -novsync is expected, because rewinding overrides it. The
         // frame-skip setting counts from Auto at 0, so 7 is expected as -frameskip 6.
         in.rewinding = true, in.vsync = true, in.frameskip = 7;
         Opt("rewinding") = 1, Opt("rewindbuffer") = 10, Opt("rewindgranularity") = 4;
       },
       "-v1 -frameskip 6 -rewinding -rewindbuffersize 10 -rewindgranularity 4 -overclockcpu 0 -compositing "
       "-filterhardware -novsync -nomsu1 -inputrate 31850 -buffersize 210 -interpolationmethod 2 -port1 pad1 "
       "-port2 pad2"},
      {"video hack: -height carries the width",
       [](EmulatorCommandInputs &in) {
         // Without rewinding the same vsync setting does come out as -vsync. Setting interleave
         // yields the negative switch, -nointerleave.
         in.hack = true, in.vsync = true, in.turbo = 3, in.interleave = true;
         Opt("height") = 1280, Opt("width") = 720, Opt("overclockcpu") = 2;
       },
       "-v1 -frameskip 0 -hackvideo -height 1280 -width 720 -turbomode -turboframeskipframe 3 -nointerleave "
       "-overclockcpu 2 -compositing -filterhardware -vsync -nomsu1 -inputrate 31850 -buffersize 210 "
       "-interpolationmethod 2 -port1 pad1 -port2 pad2"},
      {"Force Hi-ROM, PAL, mute, sound switches",
       [](EmulatorCommandInputs &in) {
         // Rate 10 means mute: -mute replaces -inputrate, -buffersize and -interpolationmethod,
         // which the other rows carry. Memory map 1 and standard 1 give -hirom and -pal; the next
         // row's 2 and 2 give -lorom and -ntsc.
         in.memoryMap = 1, in.standard = 1, in.rate = 10, in.soundSync = true, in.noStereo = true,
         in.soundThread = true, in.fps = true, in.qwerty = true, in.msu1 = true;
       },
       "-v1 -frameskip 0 -overclockcpu 0 -compositing -filterhardware -novsync -msu1 -hirom -pal -mute -soundsync "
       "-nostereo -soundthread -displayframerate -qwerty -port1 pad1 -port2 pad2"},
      {"Force Lo-ROM, NTSC, 8 kHz with 32 ms",
       [](EmulatorCommandInputs &in) { in.memoryMap = 2, in.standard = 2, in.rate = 9, in.buffer = 11; },
       "-v1 -frameskip 0 -overclockcpu 0 -compositing -filterhardware -novsync -nomsu1 -lorom -ntsc -inputrate 8000 "
       "-buffersize 32 -interpolationmethod 2 -port1 pad1 -port2 pad2"},
      {"Ombril with a shader",
       [](EmulatorCommandInputs &) {
         // The hardware filter is switched on too, but the chosen shader takes its place:
         // -filtershader 4 is expected and no -filterhardware.
         Opt("renderer") = 3, Opt("compositing") = 0, Opt("ombril") = 1, Opt("shaders") = 4, Opt("filterhardware") = 1;
       },
       "-v1 -frameskip 0 -overclockcpu 0 -ombril -filtershader 4 -novsync -nomsu1 -inputrate 31850 -buffersize 210 "
       "-interpolationmethod 2 -port1 pad1 -port2 pad2",
       "quorvel-sdlEGL"},
      {"software renderer with skin, overscan and emulated machine",
       [](EmulatorCommandInputs &in) {
         in.skinfx = true, in.nooverscan = true, in.emulated = true, in.spriteLimit = true, in.displayTime = true,
         in.displayRender = true;
         Opt("renderer") = 0, Opt("compositing") = 0, Opt("software") = 1, Opt("skinfx") = 1, Opt("skinfxchoice") = 3;
       },
       "-v1 -frameskip 0 -overclockcpu 0 -software -skinfx -skinnumber 3 -disablespritelimit 128 -novsync "
       "-nooverscan -emulatedmachine -nomsu1 -displaytime -displayrender -inputrate 31850 -buffersize 210 "
       "-interpolationmethod 2 -port1 pad1 -port2 pad2",
       "quorvel-sdl"},
      {"OpenGL with the nearest filter, keyboard players",
       [](EmulatorCommandInputs &in) {
         // Player value 0 gives no -port argument, so the expected line ends after the sound
         // arguments.
         in.player1 = 0, in.player2 = 0;
         Opt("renderer") = 1, Opt("compositing") = 0, Opt("opengl") = 1, Opt("filterhardware") = 1;
       },
       "-v1 -frameskip 0 -overclockcpu 0 -opengl -novsync -nomsu1 -inputrate 31850 -buffersize 210 "
       "-interpolationmethod 2",
       "quorvel-sdl"},
      {"pads without start buttons, a Super Scope, a freeze slot",
       [](EmulatorCommandInputs &in) {
         in.player2 = 3;
         Opt("joynostartbuttonP1") = 1, Opt("snapshot") = 5;
         // The loop clears this flag before the next row but leaves the path set, so that row
         // shows that without the flag neither path nor slot number brings in -loadsnapshot.
         LoadSlotFlag = 1;
         SnapshotBasePath = "savestate/Game005";
       },
       "-v1 -frameskip 0 -overclockcpu 0 -compositing -filterhardware -novsync -nomsu1 -inputrate 31850 "
       "-buffersize 210 -interpolationmethod 2 -joynostartbuttonp1 -port1 pad1 -loadsnapshot savestate/Game005 "
       "-opticalgames -port2 superscope"},
      {"a slot chosen without a slot button is not loaded",
       [](EmulatorCommandInputs &in) {
         in.player2 = 2;
         // Player 2 has a mouse in this row, so the no-start-button option for that pad adds
         // nothing.
         Opt("snapshot") = 5, Opt("joynostartbuttonP2") = 1;
       },
       "-v1 -frameskip 0 -overclockcpu 0 -compositing -filterhardware -novsync -nomsu1 -inputrate 31850 "
       "-buffersize 210 -interpolationmethod 2 -port1 pad1 -opticalgames -port2 mouse1"},
  };
  (void)Tail;
  for (const Case &c : cases) {
    // The lambdas write to the same globals, so the defaults must go in first. Otherwise a row
    // such as the software one would hand its renderer on to the next.
    QvlUseWindowOptionDefaults(true);
    QvlSetGuiOptionDefaults();
    LoadSlotFlag = 0;
    EmulatorCommandInputs in;
    c.set(in);
    std::vector<std::string> argv = BuildEmulatorCommand(in, "Roms-Universal/Game.SFC");
    // The checks below read argv[0], back() and size() - 1, which need a program and a ROM; on a
    // shorter vector the assertion leaves the test at once.
    ASSERT_GE(argv.size(), 2u) << c.what;
    EXPECT_EQ(argv[0], c.program) << c.what;
    EXPECT_EQ(Join(argv, 1, argv.size() - 1), c.expected) << c.what;
    EXPECT_EQ(argv.back(), "Roms-Universal/Game.SFC") << c.what;
  }
}

// A name with quotes, blanks, a dollar sign or semicolons must stay one unchanged element of the
// vector. The text form is checked for double quotes around each path instead.
TEST(CommandLine, FileNamesStaySingleArguments) {
  QvlSetGuiOptionDefaults();
  LoadSlotFlag = 1;
  Opt("snapshot") = 2;
  SnapshotBasePath = "savestate/it's $(x)002";
  std::string text;
  std::vector<std::string> argv = BuildEmulatorCommand({}, "Roms-French/a\"; touch pwned; \".sfc", &text);
  ASSERT_GE(argv.size(), 3u);
  EXPECT_EQ(argv.back(), "Roms-French/a\"; touch pwned; \".sfc");
  // With ordinary pads the slot path stands directly before the ROM; in the Super Scope row above,
  // port arguments follow it.
  EXPECT_EQ(argv[argv.size() - 2], "savestate/it's $(x)002");
  EXPECT_NE(text.find(" \"savestate/it's $(x)002\" \"Roms-French/"), std::string::npos) << text;
  // The flag is global and would otherwise still ask for a slot in a test that runs later.
  LoadSlotFlag = 0;
}

// The two refusals happen at different stages: an unknown renderer already yields an empty vector,
// while an overlong command is still built and is turned down by StartEmulator. Both end in -1.
TEST(CommandLine, UnknownRendererAndOverlongCommandsStartNothing) {
  QvlSetGuiOptionDefaults();
  Opt("renderer") = 7;
  EXPECT_TRUE(BuildEmulatorCommand({}, "x.sfc").empty());
  EXPECT_EQ(StartEmulator("x.sfc"), -1);
  Opt("renderer") = 2;
  std::string text;
  // The name has 15 + 2100 + 4 = 2119 characters; the size check below confirms that the text
  // reaches COMMAND_LIMIT.
  std::string rom = "Roms-Universal/" + std::string(2100, 'g') + ".SFC";
  EXPECT_FALSE(BuildEmulatorCommand({}, rom, &text).empty());
  EXPECT_GE(text.size(), size_t(COMMAND_LIMIT));
  EXPECT_EQ(StartEmulator(rom), -1);  // refused, not cut
}
