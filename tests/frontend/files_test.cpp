// Directories, file names, freeze names and the options file.
#include <sys/stat.h>

#include "fe_fixture.h"
#include "options/gui_options.h"

// Checks how the front end builds paths from a base directory, the ROM's name and a directory
// number, completes freeze names, reads or creates its options file, and takes names from the
// console. The path functions work on globals, so SetUp resets them before each FileNames test;
// the options and console tests do not use this fixture.
class FileNames : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetFrontEnd();
    snprintf(Memory.RomFileName, sizeof Memory.RomFileName, "/games/Hero (1.1).sfc");
  }
  // ResetFrontEnd points FrontEndState.BaseDirectory at this same array, so rewriting the text is
  // enough to change the base in the middle of a test.
  void Base(const std::string &b) { snprintf(FrontendBaseDirectory, sizeof FrontendBaseDirectory, "%s", b.c_str()); }
};

TEST_F(FileNames, KindsJoinWithOneSeparator) {
  Base("/emu");
  EXPECT_STREQ(QvlGetDirectory(6), "/emu/savestate");
  Base("/emu/");
  EXPECT_STREQ(QvlGetDirectory(6), "/emu/savestate");
  EXPECT_STREQ(QvlGetSramFilename(), "/emu/sram/Hero (1.1).srm");
  EXPECT_STREQ(QvlGetFilename(".msu", 2), "/games/Hero (1.1).msu");  // beside the ROM
  EXPECT_STREQ(QvlGetFilename(".msu", 3), "/games/Hero (1.1).msu");
  EXPECT_STREQ(QvlGetDirectory(13), ".");  // never the filesystem root
  Base("PROGDIR:");
  EXPECT_EQ(std::string(QvlGetDirectory(5)), std::string(QvlProgramDirectory()) + "/sram");
}

TEST_F(FileNames, SecondBufferSurvivesAndSplitPath) {
  Base("/b");
  // Keeps the returned pointer, not a copy, across the next call: the check fails if both
  // functions write to one buffer.
  const char *second = QvlGetSecondFilename(".pcm", 3);
  QvlGetFilename(".srm", 5);
  EXPECT_STREQ(second, "/games/Hero (1.1).pcm");
  char d[1025], dir[1025], n[1025], e[1025];
  QvlSplitPath("a/b.c/d", d, dir, n, e);
  // The dot in b.c belongs to the directory, so d has no extension.
  EXPECT_STREQ(dir, "a/b.c");
  EXPECT_STREQ(n, "d");
  EXPECT_STREQ(e, "");
  QvlSplitPath(".frz", d, dir, n, e);
  EXPECT_STREQ(n, "");
  EXPECT_STREQ(e, "frz");
  std::string tooLong(1100, 'x');
  QvlSplitPath(tooLong.c_str(), d, dir, n, e);
  EXPECT_STREQ(n, "");  // refused, not overrun
  EXPECT_STREQ(QvlBasename("a\\b"), "b");
}

TEST_F(FileNames, UniqueNamesAndAllTaken) {
  ScratchDir dir;
  Base(dir.Path);
  // An ofstream creates files but no directories, so without this the writes below would fail
  // unnoticed.
  mkdir(dir.File("screenshot").c_str(), 0777);
  EXPECT_EQ(std::string(QvlGetUniqueFilename(".png", 7)), dir.File("screenshot/Hero (1.1).000.png"));
  // Takes every number from 000 to 999, which leaves no three-digit number to return.
  for (int i = 0; i < 1000; i++) {
    char name[64];
    snprintf(name, sizeof name, "screenshot/Hero (1.1).%03d.png", i);
    dir.Write(name, "");
  }
  testing::internal::CaptureStdout();
  EXPECT_EQ(QvlGetUniqueFilename(".png", 7), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("No free file name"), std::string::npos);
}

TEST_F(FileNames, FreezeNames) {
  Base("/b/");
  char out[1025];
  struct Case {
    const char *given, *expected;
  };
  // An extension is added only where there is none, so .oops stays. A name with a slash keeps its
  // own directory; bare names go under savestate.
  for (const Case &c : {Case{"Hero004", "/b/savestate/Hero004.frz"}, Case{"Hero.oops", "/b/savestate/Hero.oops"},
                        Case{"/a/Hero.frz", "/a/Hero.frz"}, Case{"./s/Hero", "./s/Hero.frz"},
                        Case{"states/Hero.frz", "states/Hero.frz"}}) {
    ASSERT_TRUE(QvlFreezeFilePath(c.given, out, sizeof out)) << c.given;
    EXPECT_STREQ(out, c.expected);
  }
  std::string tooLong(1100, 'x');
  testing::internal::CaptureStdout();
  EXPECT_FALSE(QvlFreezeFilePath(tooLong.c_str(), out, sizeof out));
  testing::internal::GetCapturedStdout();
  EXPECT_STREQ(QvlComposeDefaultFilename("Hero.frz", "/b/savestate", "frz"), "/b/savestate/Hero.frz");
}

TEST(OptionsFile, MissingFileGetsDefaultsThenReadsBack) {
  ScratchDir dir;
  std::string path = dir.File("quorvel.cfg");
  QvlReadGuiOptionsFile(path.c_str());
  std::string text = dir.Read("quorvel.cfg");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 181);
  EXPECT_EQ(text.rfind("# GUI QUORVEL OPTIONS\n\n# Enable auto frameskip\nframeskip 1\n", 0), 0u);
  EXPECT_NE(text.find("# k2buttonstart\nk2buttonstart PAGE_DOWN\n\n"), std::string::npos);
  // Spoils the value in memory, so the 1 expected below has to come from the second read.
  GuiOptions.Ints[0] = 99;
  QvlReadGuiOptionsFile(path.c_str());
  EXPECT_EQ(QvlGuiOption("frameskip", -1), 1);
  EXPECT_EQ(QvlGuiOption("height", -1), 640);
}

TEST(OptionsFile, LinesAndValues) {
  ScratchDir dir;
  // Only the first line sets frameskip: names are case-sensitive and lines starting with # are
  // skipped, so 9, 4 and 5 are ignored. A key value ends at the first space, so CURSOR LEFT reads
  // as CURSOR.
  dir.Write("quorvel.cfg",
            "frameskip 3\nFRAMESKIP 9\n#frameskip 4\n# frameskip 5\nwidth 7\nheight\nheight x\nk1left CURSOR LEFT\n"
            "k2left " + std::string(40, 'L') + "\nj1buttona -2\n");
  testing::internal::CaptureStderr();
  QvlReadGuiOptionsFile(dir.File("quorvel.cfg").c_str());
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(QvlGuiOption("frameskip", -1), 3);
  EXPECT_EQ(QvlGuiOption("width", -1), 7);
  EXPECT_EQ(QvlGuiOption("height", -1), 640);  // lines without a number change nothing
  EXPECT_STREQ(QvlGuiKeyOption("k1left"), "CURSOR");
  EXPECT_STREQ(QvlGuiKeyOption("k2left"), "h");  // too long: refused, default kept
  EXPECT_NE(err.find("too long"), std::string::npos);
  EXPECT_EQ(QvlGuiOption("j1buttona", 0), -2);
  // A file that exists is never replaced.
  EXPECT_NE(dir.Read("quorvel.cfg").find("FRAMESKIP 9"), std::string::npos);
}

// The console prompt and the snapshot chooser read standard input.
TEST(Console, PromptAndChooser) {
  ResetFrontEnd();
  snprintf(Memory.RomFileName, sizeof Memory.RomFileName, "/games/Hero.sfc");
  snprintf(FrontendBaseDirectory, sizeof FrontendBaseDirectory, "/b/");
  ScratchDir dir;
  // Each call below takes one line; the one with two spaces counts as no answer and gives the
  // default name. The fifth call finds nothing left.
  dir.Write("in.txt", "\n  \nmygame\nRAM:t/x\n");
  ASSERT_TRUE(freopen(dir.File("in.txt").c_str(), "r", stdin));
  testing::internal::CaptureStdout();
  EXPECT_STREQ(QvlPrompt("Select frame number"), "\n");
  EXPECT_STREQ(QvlChooseFreezeFile(1), "/b/savestate/Hero.frz");
  EXPECT_STREQ(QvlChooseFreezeFile(0), "/b/savestate/mygame.frz");
  // The slash keeps the name out of /b/savestate, but .frz is still added.
  EXPECT_STREQ(QvlChooseFreezeFile(0), "RAM:t/x.frz");
  EXPECT_EQ(QvlChooseMovieFile(1), nullptr);  // end of input
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Select frame number: "), std::string::npos);
  EXPECT_NE(out.find("Choose save snapshot filename (default: Hero.frz): "), std::string::npos);
  EXPECT_NE(out.find("Choose movie playback filename"), std::string::npos);
}
