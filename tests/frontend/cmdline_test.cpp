// The command line: each option's effect on the settings, the bounds, and
// the refusals that end in the usage text.
#include "fe_fixture.h"
#include "input/controls.h"

// Feeds option words to QvlParseCommandLine and checks the global settings, the returned ROM name
// or the exit of the process. The fixture resets the globals before a test, and the tables that
// check settings reset them again for each row, so that no row passes on a value left by the one
// before. Refusals end the process, so they are checked with EXPECT_EXIT, which runs the parse in
// a child process and leaves the test's own globals alone.
class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override { ResetFrontEnd(); }
  const char *Parse(std::vector<std::string> words) {
    words.insert(words.begin(), "quorvel");
    // Held in the fixture because the tests read the returned name after this call; the next Parse
    // replaces these words.
    args = std::make_unique<Args>(words);
    return QvlParseCommandLine(args->argc(), args->argv());
  }
  std::unique_ptr<Args> args;
};

TEST_F(CommandLine, NumbersAndTheirBounds) {
  struct Case {
    std::vector<std::string> words;
    // A pointer to member lets one loop check a different setting in each row.
    int32_t SEmulatorSettings::*field;
    int64_t expected;
  };
  // Rates outside their bounds are moved to a bound: for -inputrate, 40000 becomes 32300 and 0
  // becomes 31700. A negative rate ends at the upper bound, not the lower: -5 gives 32300 and
  // -playbackrate -1 gives 192000. A port is stored negated, 7000 as -7000.
  const Case cases[] = {
      {{"-inputrate", "40000"}, &SEmulatorSettings::SoundInputRate, 32300},
      {{"-inputrate", "0"}, &SEmulatorSettings::SoundInputRate, 31700},
      {{"-inputrate", "-5"}, &SEmulatorSettings::SoundInputRate, 32300},
      {{"-playbackrate", "100"}, &SEmulatorSettings::SoundRate, 8192},
      {{"-playbackrate", "44100"}, &SEmulatorSettings::SoundRate, 44100},
      {{"-playbackrate", "-1"}, &SEmulatorSettings::SoundRate, 192000},
      {{"-interpolationmethod", "0"}, &SEmulatorSettings::SoundInterpolationMethod, 2},
      {{"-filtershader", "-1"}, &SEmulatorSettings::FilterShader, 0},
      {{"-height", "100"}, &SEmulatorSettings::WindowWidth, 640},
      {{"-width", "100"}, &SEmulatorSettings::WindowHeight, 480},
      {{"-height", "1024"}, &SEmulatorSettings::WindowWidth, 1024},
      {{"-width", "768"}, &SEmulatorSettings::WindowHeight, 768},
      {{"-frametime", "20000"}, &SEmulatorSettings::FrameTimeNTSC, 20000},
      {{"-port", "7000"}, &SEmulatorSettings::NetPlayPort, -7000},
  };
  for (const Case &c : cases) {
    ResetFrontEnd();
    Parse(c.words);
    EXPECT_EQ(EmulatorSettings.*c.field, c.expected) << c.words[0] << " " << c.words[1];
  }
}

TEST_F(CommandLine, FrameSkipAndUnsignedFields) {
  struct Case {
    const char *arg;
    uint32_t frameSkip;
  };
  // The setting is the typed number plus one, so 3 gives 4. 200 is both the value for "auto" and
  // the cap: 199 reaches it exactly and 100000 is held there.
  for (const Case &c : {Case{"0", 1}, Case{"3", 4}, Case{"199", 200}, Case{"Auto", 200}, Case{"auto", 200},
                        Case{"100000", 200}}) {
    ResetFrontEnd();
    Parse({"-frameskip", c.arg});
    EXPECT_EQ(EmulatorSettings.FrameSkip, c.frameSkip) << c.arg;
  }
  Parse({"-overclocksuperfx", "5"});
  EXPECT_EQ(EmulatorSettings.SuperFXClockMultiplier, 20u);
  Parse({"-overclocksuperfx", "10"});
  EXPECT_EQ(EmulatorSettings.SuperFXClockMultiplier, 10u);
  // Unlike the rates, a negative size goes to the lower bound: -50 gives 1.
  Parse({"-buffersize", "-50"});
  EXPECT_EQ(SoundBufferSize, 1);
  Parse({"-buffersize", "99999999"});
  EXPECT_EQ(SoundBufferSize, 10000);
}

TEST_F(CommandLine, FlagsRomNameAndOrder) {
  // -disablespritelimit takes no value, so the "128" after it is an ordinary word and the tile
  // limit of 128 comes from the switch itself. Of -msu1 and -nomsu1 the later one holds, and
  // -NOSTEREO shows that case is ignored.
  const char *rom = Parse({"-disablespritelimit", "128", "-msu1", "-nomsu1", "-NOSTEREO", "-eightbit", "-mute",
                           "-nomouse", "-lorom", "-pal", "-vsync", "-turbomode", "-dumpstreams", "-soundthread",
                           "-loadsnapshot", "/x/state.frz", "Game.sfc"});
  EXPECT_STREQ(rom, "Game.sfc");  // "128" was the ROM until the later name
  const SEmulatorSettings &s = EmulatorSettings;
  EXPECT_EQ(s.MaxSpriteTilesPerLine, 128);
  EXPECT_EQ(s.MSU1, 0);
  EXPECT_FALSE(s.SoundStereo);
  EXPECT_EQ(s.Sound16Bit, 0);
  EXPECT_EQ(s.SoundMute, 1);
  EXPECT_FALSE(s.MouseMaster);
  EXPECT_TRUE(s.ForceLoROM && s.ForcePAL && s.Vsync && s.TurboMode && s.DumpStreams);
  EXPECT_EQ(UseSoundThread, 1);
  EXPECT_STREQ(FrontEndState.SnapshotFilename, "/x/state.frz");
}

TEST_F(CommandLine, VideoModesAndFullScreen) {
  struct Case {
    const char *arg;
    int mode;
    uint8_t m320, fs320, blend;
  };
  // Digits 1 to 8 name the mode directly. The letters p, 0, b and f keep mode 1 with 320x240 on
  // and cover the four combinations of full screen and blend. The V may be a capital, but the
  // letter after it may not: -vB changes nothing, and neither does -video.
  const Case cases[] = {{"-v1", 1, 0, 0, 0}, {"-V3", 3, 0, 0, 0}, {"-v8", 8, 0, 0, 0}, {"-vx", 9, 0, 0, 0},
                        {"-vr", 10, 0, 0, 0}, {"-vt", 11, 0, 0, 0}, {"-vs", 12, 0, 0, 0}, {"-vg", 13, 0, 0, 0},
                        {"-vp", 1, 1, 0, 0}, {"-v0", 1, 1, 1, 0}, {"-vb", 1, 1, 0, 1}, {"-vf", 1, 1, 1, 1},
                        {"-video", 1, 0, 0, 0}, {"-vB", 1, 0, 0, 0}};
  for (const Case &c : cases) {
    ResetFrontEnd();
    Parse({c.arg});
    EXPECT_EQ(DisplaySwitches.VideoMode, c.mode) << c.arg;
    EXPECT_EQ(DisplaySwitches.Mode320x240, c.m320) << c.arg;
    EXPECT_EQ(DisplaySwitches.FullScreen320x240, c.fs320) << c.arg;
    EXPECT_EQ(DisplaySwitches.Blend, c.blend) << c.arg;
  }
  // Accepted in capitals and with a trailing X, so the option is matched by its beginning.
  Parse({"-FULLSCREENX"});
  EXPECT_EQ(DisplaySwitches.FullScreen, 1);
}

// The configured device of a port: kind, then the four ids.
std::vector<int> Port(int port) {
  int kind;
  int8_t ids[4];
  QvlGetController(port, &kind, &ids[0], &ids[1], &ids[2], &ids[3]);
  return {kind, ids[0], ids[1], ids[2], ids[3]};
}

TEST_F(CommandLine, ControllerPorts) {
  Parse({"-port1", "PAD3", "-port2", "mp5:12nn"});
  // Pads count from 1 in the text and from 0 in the ids: PAD3 is id 2, and mp5:12nn is 0, 1 and
  // two empty places, -1.
  EXPECT_EQ(Port(0), (std::vector<int>{1, 2, -1, -1, -1}));
  EXPECT_EQ(Port(1), (std::vector<int>{5, 0, 1, -1, -1}));
  // Pads run from 1 to 8, and text after a complete spec is refused, as in pad12 and mp5:1234x.
  // The n for an empty place must be lower case, although PAD3 is accepted in capitals.
  for (const char *bad : {"pad0", "pad9", "pad12", "mouse3", "mp5:1234x", "mp5:N234", "mp5:12NN", "joystick"})
    EXPECT_EQ(QvlParseControllerSpec(0, bad), 0) << bad;
  for (const char *good : {"none", "mouse2", "superscope", "justifier", "two-justifiers", "macsrifle"})
    EXPECT_EQ(QvlParseControllerSpec(0, good), 1) << good;
}

using CommandLineDeath = CommandLine;

TEST_F(CommandLineDeath, RefusalsPrintTheUsageAndExitOne) {
  // The first row spells out its type because the element type of the list cannot be deduced from
  // bare braces.
  for (std::vector<std::string> words :
       {std::vector<std::string>{"-conf"}, {"-fragmentsize", "10"}, {"-help"}, {"-port1", "pad9"}, {"-buffersize"},
        {"-dumpmaxframes"}, {"-nosuchoption"}}) {
    EXPECT_EXIT(Parse(words), ::testing::ExitedWithCode(1), "") << words[0];
  }
  // The pattern is tied to the start only, so more text may follow the message.
  for (const char *unknown : {"-nosuchoption", "-x"})
    EXPECT_EXIT(Parse({unknown}), ::testing::ExitedWithCode(1), std::string("^Unknown option '") + unknown + "'\n")
        << unknown;
}

// A value that is no number, outside its option's range, an unknown device
// or a missing value: one line naming the option and what is wrong, then
// the usage text, exit 1.
TEST_F(CommandLineDeath, BadValuesAreNamed) {
  // Numbers fail in three ways with different words: 32000Hz is not a number because of its tail,
  // 99999999999 is beyond 32 bits and so too large, and 9 is outside 0-4. In the last row -conf is
  // the final word and has nothing after it.
  struct Case {
    std::vector<std::string> words;
    const char *line;
  } cases[] = {
      {{"-playbackrate", "abc"}, "Option '-playbackrate': 'abc' is not a number"},
      {{"-inputrate", "32000Hz"}, "Option '-inputrate': '32000Hz' is not a number"},
      {{"-frameskip", "fast"}, "Option '-frameskip': 'fast' is not a number"},
      {{"-port", ""}, "Option '-port': '' is not a number"},
      {{"-buffersize", "99999999999"}, "Option '-buffersize': 99999999999 is too large"},
      {{"-interpolationmethod", "9"}, "Option '-interpolationmethod': 9 is outside 0-4"},
      {{"-interpolationmethod", "-1"}, "Option '-interpolationmethod': -1 is outside 0-4"},
      {{"-hdmatiming", "200"}, "Option '-hdmatiming': 200 is outside 1-199"},
      {{"-overclockcpu", "4"}, "Option '-overclockcpu': 4 is outside 0-3"},
      {{"-port1", "banana"}, "Option '-port1': 'banana' is no controller"},
      {{"-port2", "pad9"}, "Option '-port2': 'pad9' is no controller"},
      {{"-rewindbuffersize"}, "Option '-rewindbuffersize' needs a value"},
      {{"Game.sfc", "-conf"}, "Option '-conf' needs a value"},
  };
  for (const Case &c : cases) {
    // The line becomes a regular expression tied to both ends, with special characters escaped, so
    // any further output on standard error fails the test.
    std::string expect = "^";
    for (const char *p = c.line; *p; p++) {
      if (strchr("()[]{}.*+?^$|\\", *p)) expect += '\\';
      expect += *p;
    }
    // Standard output is captured inside the statement because the child process does the
    // printing.
    EXPECT_EXIT(
        {
          testing::internal::CaptureStdout();
          Parse(c.words);
        },
        ::testing::ExitedWithCode(1), expect + "\n$")
        << c.line;
  }
  // Values in range, "Auto" and blanks before a number still pass.
  Parse({"-interpolationmethod", "4", "-hdmatiming", "1", "-overclockcpu", "3", "-frameskip", "auto", "-frametime",
         " 20000", "-skinnumber", "8"});
  EXPECT_EQ(EmulatorSettings.SoundInterpolationMethod, 4);
  EXPECT_EQ(EmulatorSettings.FrameSkip, 200u);
  // -frametime sets the PAL time as well as the NTSC time checked in NumbersAndTheirBounds.
  EXPECT_EQ(EmulatorSettings.FrameTimePAL, 20000);
}

TEST_F(CommandLine, OverLongCartridgeNameIsRefused) {
  std::string longName(1100, 'a');
  EXPECT_EXIT(Parse({"-carta", longName}), ::testing::ExitedWithCode(1), "too long");
}

TEST_F(CommandLine, InvalidCheatCodeIsReportedAndParsingGoesOn) {
  testing::internal::CaptureStdout();
  const char *rom = Parse({"-cheatcode", "nonsense", "Game.sfc"});
  std::string out = testing::internal::GetCapturedStdout();
  // The ROM name comes after the bad code, so finding it proves that parsing went on.
  EXPECT_STREQ(rom, "Game.sfc");
  EXPECT_NE(out.find("Code format invalid"), std::string::npos);
}

TEST_F(CommandLine, ControllersFromTheNsrtHeader) {
  struct Case {
    uint8_t code;
    int kind0, kind1;
    int8_t id1;
  };
  // 0x20 changes port 0 alone and 0x01 port 1 alone, while 0x77 leaves pads on both. With 0x66
  // both ports are kind 5 and the first id on port 1 is 4.
  for (const Case &c : {Case{0x20, 2, 1, 1}, Case{0x01, 1, 2, 1}, Case{0x22, 2, 2, 1}, Case{0x66, 5, 5, 4},
                        Case{0x05, 1, 4, 1}, Case{0x77, 1, 1, 1}}) {
    ResetFrontEnd();
    EmulatorSettings.MouseMaster = false;
    // The record is global, so it is cleared before the marker goes in at offset 24 and the code
    // at 29.
    memset(Memory.NsrtRecord, 0, sizeof Memory.NsrtRecord);
    memcpy(Memory.NsrtRecord + 24, "NSRT", 4);
    Memory.NsrtRecord[29] = c.code;
    QvlControllersFromNsrt();
    EXPECT_EQ(Port(0)[0], c.kind0) << int(c.code);
    EXPECT_EQ(Port(1)[0], c.kind1) << int(c.code);
    EXPECT_EQ(Port(1)[1], c.id1) << int(c.code);
  }
}
