// The configuration file class and the keys the loader applies.
#include "cart/stream.h"
#include "config_file.h"
#include "fe_fixture.h"
#include "input/controls.h"
#include "input/pointers.h"

// Checks the configuration at two levels. Read passes text through a scratch file into a
// CConfigFile, whose parsing and getters are then tested directly. ConfigKeys::Load runs
// QvlReadConfiguration on such a file instead, and the tests look at the global settings and at
// what was said on standard error. Those globals outlive a load, so the table tests reset them
// before each row.
static CConfigFile Read(const std::string &text) {
  ScratchDir dir;
  dir.Write("c.conf", text);
  CFileStream *s = QvlOpenFileStream(dir.File("c.conf").c_str(), "rb");
  CConfigFile conf;
  conf.ReadStream(s);
  s->Close();
  return conf;
}

TEST(ConfigFile, ValuesCommentsQuotesAndSections) {
  // A doubled # stands for one and a single # starts a comment, so "a ## b # c" gives "a # b".
  // Comments are cut before quotes are removed, which leaves Cut with its opening quote. A
  // backslash at the line's end joins the next line without its leading blanks; of the two after
  // x, the last does this and the first stays.
  CConfigFile c = Read(
      "Rate = 48000\n[Sound]\nRate = 44100\n[ ROM ]\nKey = a ## b # c\nEmpty = #x\n"
      "Quoted = \"  a  \"\nCut = \"  a # b  \"\nCont = a \\\n   b\nTwo = x\\\\\ny\n[Sound]\nRate = 22050\n");
  EXPECT_STREQ(c.GetString("::Rate", nullptr), "48000");
  // A section may be opened again, and its later value replaces the earlier one.
  EXPECT_STREQ(c.GetString("Sound::Rate", nullptr), "22050");
  EXPECT_STREQ(c.GetString("ROM::Key", nullptr), "a # b");
  EXPECT_FALSE(c.HasValue("ROM::Empty"));
  // The key is there but its value is nothing but a comment, so it counts as missing and the
  // default 7 comes back.
  EXPECT_EQ(c.GetInt("ROM::Empty", 7), 7);
  EXPECT_STREQ(c.GetString("ROM::Quoted", nullptr), "  a  ");
  EXPECT_STREQ(c.GetString("ROM::Cut", nullptr), "\"  a");
  EXPECT_STREQ(c.GetString("ROM::Cont", nullptr), "a b");
  EXPECT_STREQ(c.GetString("ROM::Two", nullptr), "x\\y");
  // Keys above the first header are reached as "::Rate"; a bare name is looked up elsewhere.
  EXPECT_EQ(c.GetString("Rate", nullptr), nullptr);  // "Uncategorized"
}

TEST(ConfigFile, TypedGetters) {
  CConfigFile c = Read("[M]\nOct = 010\nHex = 0x10\nT = TRUE\nOn = On\nBad = enabled\nTwo = 2\n");
  bool bad = false;
  // Base 0 follows the C prefixes: 010 is octal 8 and 0x10 is 16. GetInt below refuses the same
  // 0x10 and returns its default.
  EXPECT_EQ(c.GetIntBase("M::Oct", 0, 0), 8);
  EXPECT_EQ(c.GetIntBase("M::Hex", 0, 0), 16);
  EXPECT_EQ(c.GetInt("M::Hex", 5, &bad), 5);
  EXPECT_TRUE(bad);
  EXPECT_TRUE(c.GetBool("M::T", false));
  EXPECT_TRUE(c.GetBool("M::On", false));
  EXPECT_FALSE(c.GetBool("M::Bad", false, &bad));
  EXPECT_TRUE(bad);
  // "2" is no truth value either; the default is true here and false for Bad, so both results come
  // from the default.
  EXPECT_TRUE(c.GetBool("M::Two", true, &bad));
  char buf[4];
  // Four bytes hold three characters and the terminator, so "0x10" is cut to "0x1".
  EXPECT_STREQ(c.GetStringBuffer("M::Hex", buf, sizeof buf), "0x1");
}

TEST(ConfigFile, MalformedLinesAndEndInsideContinuation) {
  testing::internal::CaptureStderr();
  // These messages count lines from 0, so the third line is [2]. The broken header does not end
  // section Ok, so B lands there. Key ends in a continuation with no next line and is dropped.
  CConfigFile c = Read("[Ok]\nA = 1\nno equals\n[Bad\nB = 2\nKey = abc\\");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[2]: Ignoring invalid entry"), std::string::npos);
  EXPECT_NE(err.find("[3]: Ignoring invalid section header"), std::string::npos);
  EXPECT_NE(err.find("Unexpected EOF reading config file"), std::string::npos);
  EXPECT_STREQ(c.GetString("Ok::B", nullptr), "2");
  EXPECT_FALSE(c.HasValue("Ok::Key"));
}

class ConfigKeys : public ::testing::Test {
 protected:
  void SetUp() override { ResetFrontEnd(); }
  // Returns what the reading said on standard error.
  std::string Load(const std::string &text, std::vector<std::string> extra = {}) {
    dir.Write("my.conf", text);
    // -nostdconf keeps the standard files on the machine out of the result.
    std::vector<std::string> words = {"quorvel", "-nostdconf", "-conf", dir.File("my.conf")};
    words.insert(words.end(), extra.begin(), extra.end());
    Args a(words);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    QvlReadConfiguration(a.argv(), a.argc());
    // The capture must be ended before the next Load can start one; its text is not needed.
    testing::internal::GetCapturedStdout();
    return testing::internal::GetCapturedStderr();
  }
  ScratchDir dir;
};

TEST_F(ConfigKeys, DefaultsWithoutAFile) {
  Load("");
  EXPECT_EQ(EmulatorSettings.FrameSkip, 200u);
  EXPECT_EQ(SoundBufferSize, 210);
  // The message in MistakesAreNamed gives the key's default as 0, but the setting itself ends as
  // 6096.
  EXPECT_EQ(EmulatorSettings.NetPlayPort, 6096);
  EXPECT_EQ(FrontEndState.RomFilename, nullptr);
}

// Mistakes are named, each on one line with the file, the line and the key,
// and the default stays; both builds' display keys and controls are known.
TEST_F(ConfigKeys, MistakesAreNamed) {
  // The display and controls sections are here because they must cause no message: the whole
  // output is compared below.
  const std::string said = Load(
      "[Sound]\nRate = fast\nInputRate = 40000\nStereo = perhaps\n\n[Sound]\nNoSuchKey = 1\n[Foo]\nbar = 2\n"
      "[Netplay]\nPort = 70000\n[Unix]\nSoundBufferSize = 0x10\n"
      "[AmigaOS4/Ombril]\nVideoMode = 2\n[AmigaOS4/P96 Compositing]\nVideoMode = 3\n"
      "[Driver written by Velmoor for AmigaOS4/Ombril Controls]\nK00:q = Joypad1 A\n"
      "[Driver written by Velmoor for AmigaOS4/P96 Compositing Controls]\nK00:w = Joypad1 B\n");
  const std::string f = dir.File("my.conf");
  EXPECT_EQ(said, "Skipping standard config files.\n" + f + ":4: Sound::Stereo: 'perhaps' is not true or false; the default true stays\n" + f +
                      ":2: Sound::Rate: 'fast' is not a number; the default 48000 stays\n" + f +
                      ":3: Sound::InputRate: 40000 is outside 31700-32300; the default 31950 stays\n" + f +
                      ":11: Netplay::Port: 70000 is outside 0-65535; the default 0 stays\n" + f +
                      ":9: Foo::bar: unknown key\n" + f + ":7: Sound::NoSuchKey: unknown key\n");
  const SEmulatorSettings &s = EmulatorSettings;
  EXPECT_EQ(s.SoundRate, 48000);
  EXPECT_EQ(s.SoundInputRate, 31950);
  EXPECT_TRUE(s.SoundStereo);
  EXPECT_EQ(SoundBufferSize, 16);
  // No reset comes between the two loads; a file without mistakes leaves just the notice about the
  // standard files.
  EXPECT_EQ(Load("[Sound]\nRate = 44100\n"), "Skipping standard config files.\n");
}

TEST_F(ConfigKeys, TableOfKeys) {
  struct Case {
    std::string text;
    std::function<bool()> check;
  };
  // A reference, so the checks below see the settings as they are after Load and not when the
  // table is built.
  const SEmulatorSettings &s = EmulatorSettings;
  // Rates follow the C prefixes: 0x5622 is 22050, and 044100 is octal, 4 * 4096 + 4 * 512 + 64 =
  // 18496. When both of a pair are true, LoROM beats HiROM and PAL beats NTSC. An empty FrameSkip
  // acts like 0 and gives 1, and a server name of 200 characters is cut to 127.
  const Case cases[] = {
      {"[Settings]\nFrameSkip = auto\n", [&] { return s.FrameSkip == 200; }},
      {"[Settings]\nFrameSkip = 0\n", [&] { return s.FrameSkip == 1; }},
      {"[Settings]\nFrameSkip = 3\n", [&] { return s.FrameSkip == 4; }},
      {"[Settings]\nFrameSkip =\n", [&] { return s.FrameSkip == 1; }},
      {"[Settings]\nFrameTime = fast\n", [&] { return s.FrameTimePAL == 16667 && s.FrameTimeNTSC == 16667; }},
      {"[ROM]\nLoROM = true\nHiROM = true\nPAL = true\nNTSC = true\n",
       [&] { return s.ForceLoROM && !s.ForceHiROM && s.ForcePAL && !s.ForceNTSC; }},
      {"[ROM]\nHeader = maybe\n", [&] { return !s.ForceHeader && s.ForceNoHeader; }},
      {"[Netplay]\nPort = 7000\n", [&] { return s.NetPlayPort == -7000; }},
      {"[Sound]\nRate = 0x5622\n", [&] { return s.SoundRate == 22050; }},
      {"[Sound]\nRate = 044100\n", [&] { return s.SoundRate == 18496; }},
      // A rate of 0 would make an endless resampler step; it is held at the floor.
      // Out of range: the default stays.
      {"[Sound]\nRate = 0\nInputRate = 1\n", [&] { return s.SoundRate == 48000 && s.SoundInputRate == 31950; }},
      {"[Hack]\nNoOverscan = 256\n", [&] { return !s.NoOverscan; }},
      {"[Hack]\nSuperFXClockMultiplier = 0\nMaxSpriteTilesPerLine = 100000\n",
       [&] { return s.SuperFXClockMultiplier == 20 && s.MaxSpriteTilesPerLine == 34; }},
      {"[Settings]\nTurboFrameSkip = 0\n", [&] { return s.TurboFrameSkip == 15; }},
      {"[Unix]\nSoundBufferSize = -4\n", [&] { return SoundBufferSize == 210; }},
      {"[Netplay]\nServer = " + std::string(200, 'h') + "\n", [&] { return strlen(s.NetPlayServerName) == 127; }},
  };
  for (const Case &c : cases) {
    ResetFrontEnd();
    Load(c.text);
    EXPECT_TRUE(c.check()) << c.text;
  }
}

// Every key of the [Controls] section, each under the name the file format
// gives it, set away from its default.
TEST_F(ConfigKeys, EveryControlsKey) {
  const SEmulatorSettings &s = EmulatorSettings;
  auto crosshair = [](int index) {
    // The image starts at -1, which no row expects; the two colours are fetched because the call
    // takes them.
    int8_t image = -1;
    const char *fg, *bg;
    QvlGetControllerCrosshair(index, &image, &fg, &bg);
    return image;
  };
  const struct {
    const char *line;
    std::function<bool()> check;
  } cases[] = {
      {"MouseMaster = false", [&] { return !s.MouseMaster; }},
      {"SuperscopeMaster = false", [&] { return !s.SuperScopeMaster; }},
      {"JustifierMaster = false", [&] { return !s.JustifierMaster; }},
      {"MacsRifleMaster = false", [&] { return !s.MacsRifleMaster; }},
      {"MP5Master = false", [&] { return !s.MultiPlayer5Master; }},
      {"AllowLeftRight = true", [&] { return s.UpAndDown; }},
      {"Port1 = mouse1", [] { return ControllerPorts.Configured[0] == PortMouse1; }},
      {"Port2 = superscope", [] { return ControllerPorts.Configured[1] == PortSuperScope; }},
      {"Mouse1Crosshair = 7", [&] { return crosshair(CrosshairMouse1) == 7; }},
      {"Mouse2Crosshair = 8", [&] { return crosshair(CrosshairMouse2) == 8; }},
      {"SuperscopeCrosshair = 9", [&] { return crosshair(CrosshairSuperScope) == 9; }},
      {"Justifier1Crosshair = 10", [&] { return crosshair(CrosshairJustifier1) == 10; }},
      {"Justifier2Crosshair = 11", [&] { return crosshair(CrosshairJustifier2) == 11; }},
      {"MacsRifleCrosshair = 12", [&] { return crosshair(CrosshairMacsRifle) == 12; }},
  };
  for (const auto &c : cases) {
    ResetFrontEnd();
    // Pads on both ports and the default crosshairs are put back for each row, so a device or
    // image set by the row before cannot satisfy the check.
    QvlSetController(0, 1, 0, -1, -1, -1);
    QvlSetController(1, 1, 1, -1, -1, -1);
    QvlSetDefaultCrosshairs();
    Load(std::string("[Controls]\n") + c.line + "\n");
    EXPECT_TRUE(c.check()) << c.line;
  }
  // Repeated after the loop so that the last row's changes do not reach later tests.
  QvlSetDefaultCrosshairs();
  QvlSetController(0, 1, 0, -1, -1, -1);
  QvlSetController(1, 1, 1, -1, -1, -1);
}

TEST_F(ConfigKeys, LaterFileWinsAndControlsSectionIsCollected) {
  dir.Write("second.conf", "[Sound]\nRate = 32000\n");
  Load("[Sound]\nRate = 44100\n[Driver written by Velmoor for AmigaOS4/P96 Compositing Controls]\nK:a = Joypad1 A\n"
       "[AmigaOS4/P96 Compositing]\nVideoMode = 18\n",
       {"-conf", dir.File("second.conf")});
  // second.conf comes after my.conf on the command line, so its 32000 replaces 44100.
  EXPECT_EQ(EmulatorSettings.SoundRate, 32000);
  ASSERT_GE(ControlsPairs.size(), 1u);
  // The section name is gone, but the "K:" before the key stays.
  EXPECT_EQ(ControlsPairs.back().first, "K:a");
  EXPECT_EQ(ControlsPairs.back().second, "Joypad1 A");
  // VideoMode = 18 does not reach the switches, which end at mode 1.
  EXPECT_EQ(DisplaySwitches.VideoMode, 1);
}
