// The options file and the last-ROM files: the default file against a copy
// written by hand, round trips and damaged lines.
#include <gtest/gtest.h>

#include <cstring>

#include "gui_fixture.h"
#include "options/gui_options.h"
#include "options/lastrom.h"

using namespace guitest;

namespace {
// Gives each test a fresh directory and a path for an options file that does not exist yet. The
// options and the choice of defaults are global, so TearDown sets that choice back to false for
// whatever runs next.
struct OptionsDir : ::testing::Test {
  std::string dir, cfg;
  void SetUp() override {
    char tmpl[] = "/tmp/quorvel-opt-XXXXXX";
    dir = mkdtemp(tmpl);
    cfg = dir + "/quorvel.cfg";
    QvlUseWindowOptionDefaults(true);
  }
  void TearDown() override {
    QvlUseWindowOptionDefaults(false);
    std::string cmd = "rm -rf '" + dir + "'";
    EXPECT_EQ(system(cmd.c_str()), 0);
  }
  // The odd fallback makes a key the options do not know stand out from a real value such as 0.
  int32_t Int(const char *key) { return QvlGuiOption(key, -12345); }
};
}  // namespace

TEST_F(OptionsDir, MissingFileIsWrittenWithTheDefaultsExactly) {
  QvlReadGuiOptionsFile(cfg.c_str());
  EXPECT_EQ(ReadText(cfg), ReadText(QVL_TEST_DATA_DIR "/gui/quorvel_default.cfg"));
  EXPECT_EQ(Int("vsync"), 0);
  // No temporary file may be left beside the finished one.
  EXPECT_FALSE(Exists(cfg + ".tmp"));
}

TEST_F(OptionsDir, EmulatorSideDefaultsVsyncOn) {
  // Overrides the choice made in SetUp and must come before the read. The file names no vsync, so
  // the 1 can only be the default of this side; the window's side has 0.
  QvlUseWindowOptionDefaults(false);
  WriteText(cfg, "# GUI QUORVEL OPTIONS\n");
  QvlReadGuiOptionsFile(cfg.c_str());
  EXPECT_EQ(Int("vsync"), 1);
}

TEST_F(OptionsDir, HeaderOnlyGivesDefaultsAndIsNotRewritten) {
  WriteText(cfg, "# GUI QUORVEL OPTIONS\n");
  QvlReadGuiOptionsFile(cfg.c_str());
  // Only a missing file is written. One that exists stays as it is, even when it holds no option.
  EXPECT_EQ(ReadText(cfg), "# GUI QUORVEL OPTIONS\n");
  EXPECT_EQ(Int("renderer"), 2);
  EXPECT_EQ(Int("height"), 640);
  EXPECT_EQ(Int("hirom"), 0);
  EXPECT_STREQ(QvlGuiKeyOption("k2buttonstart"), "PAGE_DOWN");
}

TEST_F(OptionsDir, RoundTripKeepsEveryValue) {
  QvlSetGuiOptionDefaults();
  // Gives -3, 4, 11 and so on: each option gets its own value, so two swapped keys would show, and
  // the first also tests the minus sign.
  for (int i = 0; i < GUI_INT_OPTIONS; i++) GuiOptions.Ints[i] = i * 7 - 3;
  for (int i = 0; i < GUI_KEY_OPTIONS; i++) snprintf(GuiOptions.Keys[i], GUI_KEY_NAME_SIZE, "KEY_%d", i);
  // A copy is needed because the defaults and then the read overwrite the global options.
  SGuiOptions written = GuiOptions;
  ASSERT_TRUE(QvlWriteGuiOptionsFile(cfg.c_str()));
  // Puts other values in place, so that a line the reader skips cannot pass with what was already
  // in memory.
  QvlSetGuiOptionDefaults();
  QvlReadGuiOptionsFile(cfg.c_str());
  for (int i = 0; i < GUI_INT_OPTIONS; i++) EXPECT_EQ(GuiOptions.Ints[i], written.Ints[i]) << GuiOptionKeys[i];
  for (int i = 0; i < GUI_KEY_OPTIONS; i++) EXPECT_STREQ(GuiOptions.Keys[i], written.Keys[i]);
}

TEST_F(OptionsDir, DamagedLinesChangeOnlyWhatTheyCanSay) {
  std::string longWord(300, 'q');
  std::string longName(40, 'N');
  WriteText(cfg, "# GUI QUORVEL OPTIONS\n"
                 "frameskip 3\n"
                 "frameskip 5\n"
                 "Frameskip 7\n"           // case matters: ignored
                 "effect\n"                // no number: skipped
                 "effect abc\n"
                 "width 1024 trailing words\n" +
                     longWord + " 9\n" +   // a key past the word limit matches nothing
                     "k1left " + longName + "\n"  // too long for the window's field
                     "k1right\n"
                     "k2up " + std::string(29, 'u') + "\n"
                     "\n   \n"
                     "unknownkey 4\n"
                     "region 3");          // last line without a line feed
  QvlReadGuiOptionsFile(cfg.c_str());
  // The later of two lines for the same key wins, 5 over 3, and the 7 under the capitalised key
  // does not count.
  EXPECT_EQ(Int("frameskip"), 5);
  EXPECT_EQ(Int("effect"), 0);
  // The number is taken and the words after it are ignored.
  EXPECT_EQ(Int("width"), 1024);
  EXPECT_EQ(Int("region"), 3);
  // A name of 40 characters is refused whole, not cut: the default stays, as it does for k1right,
  // which has no name at all.
  EXPECT_STREQ(QvlGuiKeyOption("k1left"), "CURSOR_LEFT");
  EXPECT_STREQ(QvlGuiKeyOption("k1right"), "CURSOR_RIGHT");
  // 29 characters still fit and must come back uncut, so the field needs at least 30 bytes with
  // the terminator.
  EXPECT_EQ(std::string(QvlGuiKeyOption("k2up")), std::string(29, 'u'));
}

TEST_F(OptionsDir, LastRomFilesPerCategory) {
  const char *names[6] = {"romnumberallroms.cf", "romnumberuniversal.cf", "romnumberfrench.cf",
                          "romnumberFX.cf",      "romnumberOP.cf",        "romnumberMS.cf"};
  for (int c = 0; c < 6; c++) {
    EXPECT_STREQ(QvlLastRomFileName(c), names[c]);
    // A missing file reads as 0, which a caller cannot tell from a stored 0.
    EXPECT_EQ(ReadLastRomFile(c, dir.c_str()), 0);  // missing
    // Each category stores its own number, 10 to 15, so a file shared by two would show. Category
    // 3 gives the 13 expected in the FX file below.
    ASSERT_TRUE(WriteLastRomFile(c, 10 + c, dir.c_str()));
    EXPECT_EQ(ReadLastRomFile(c, dir.c_str()), 10 + c);
  }
  EXPECT_EQ(ReadText(dir + "/romnumberFX.cf"),
            "# Config file generate by Quorvel for re-start menu on correct SuperFX RomNumber \nromnumberFX 13\n\n");
  EXPECT_EQ(ReadText(dir + "/romnumberallroms.cf"),
            "# Config file generate by Quorvel for re-start menu on correct All Roms RomNumber \n"
            "romnumberallroms 10\n\n");
  // The word before the number is not compared; a line without a number is
  // skipped; the last numbered line wins.
  WriteText(dir + "/romnumberOP.cf", "# comment 99\nsomething 7\nromnumberOP\nother 12\n\n");
  // The comment's 99 is passed over, 7 is read, the line without a number changes nothing, and 12
  // replaces the 7.
  EXPECT_EQ(ReadLastRomFile(4, dir.c_str()), 12);
  // Categories run from 0 to 5. Outside them a read gives 0, as for a missing file, and a write
  // reports false.
  EXPECT_EQ(ReadLastRomFile(6, dir.c_str()), 0);
  EXPECT_FALSE(WriteLastRomFile(-1, 1, dir.c_str()));
}
