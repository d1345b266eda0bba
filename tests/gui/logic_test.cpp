// Catalog texts and their block, label lists, image-strip geometry and the
// animation passes, freeze base names and the platform layers.
#include <gtest/gtest.h>

#include "gui/button_anim.h"
#include "gui/catalog_strings.h"
#include "gui/gui.h"
#include "gui_fixture.h"
#include "platform/paths.h"
#include "platform/proc.h"
#include "platform/reaction_imgui.h"

#include <SDL.h>
#include "platform/tooltypes.h"

using namespace guitest;

TEST(Catalog, BlockAndLookups) {
  const std::vector<unsigned char> &b = BuiltinStrings();
  // The first entry: number 1 big-endian, then its even length.
  ASSERT_GE(b.size(), 6u);
  // ORing the three high bytes checks them in one go: the result is 0 only if each of them is 0,
  // which leaves b[3] to carry the 1.
  EXPECT_EQ(b[0] | b[1] | b[2], 0);
  EXPECT_EQ(b[3], 1);
  EXPECT_EQ((b[4] << 8 | b[5]) % 2, 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&b[6])), "No roms found.");
  // 140 entries and the end entry.
  size_t entries = 0, at = 0;
  // Each entry is a four-byte number, a two-byte length and the text. The bound keeps the six
  // header bytes readable, and the break comes before the increment, so the end entry is not
  // counted.
  for (; at + 6 <= b.size(); entries++) {
    unsigned n = unsigned(b[at]) << 24 | unsigned(b[at + 1]) << 16 | unsigned(b[at + 2]) << 8 | b[at + 3];
    if (n == 0) break;
    // The length covers the text alone, so the six header bytes are added: a length of 16 at
    // offset 0 leads to offset 22.
    at += 6 + (unsigned(b[at + 4]) << 8 | b[at + 5]);
  }
  EXPECT_EQ(entries, 140u);
  // The walk stops on the end entry's number, so its six bytes must be the last of the block.
  // Trailing bytes or a wrong length on the way would show here.
  EXPECT_EQ(at + 6, b.size());

  CatalogRef none;
  // A default CatalogRef has no catalog opened, so these texts come from the built-in block.
  EXPECT_STREQ(GetCatalogString(none, 513), " %ld roms availables");
  for (int n : {501, 504, 523}) EXPECT_STREQ(GetCatalogString(none, n), "No");
  EXPECT_STREQ(GetCatalogString(none, 93), "Compositing  (Hardware)");
  EXPECT_STREQ(GetCatalogString(none, 7), "");   // not in the table: the walk ends
  EXPECT_STREQ(GetCatalogString(none, 9999), "");

  // A catalog for the preferred language translates what it holds.
  std::string dir = "/tmp/quorvel-cat-" + std::to_string(getpid());
  // The doubled backslash puts a backslash and an n into the file, and the lookup of 1 below
  // expects a real line feed for them. The last line has no number and must not make Open fail.
  WriteText(dir + "/fr/quorvelgui.catalog", "523 Non\n1 Aucune rom.\\nVraiment.\nbad line\n");
  setenv("QVL_LANGUAGE", "fr", 1);
  CatalogRef fr;
  fr.haveLocale = true;
  EXPECT_TRUE(fr.catalog.Open(dir, "quorvelgui.catalog", "english"));
  EXPECT_STREQ(GetCatalogString(fr, 523), "Non");
  // 501 is not in the French file, so the built-in text answers although a catalog is open.
  EXPECT_STREQ(GetCatalogString(fr, 501), "No");
  EXPECT_STREQ(GetCatalogString(fr, 1), "Aucune rom.\nVraiment.");
  setenv("QVL_LANGUAGE", "english", 1);
  // The preferred language now equals the language passed as the third argument, and the directory
  // has no folder for it either: Open reports false.
  EXPECT_FALSE(fr.catalog.Open(dir, "quorvelgui.catalog", "english"));
  unsetenv("QVL_LANGUAGE");
  EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0);
}

TEST(Catalog, LabelLists) {
  LabelList l;
  static const char *const two[] = {"a", "b", nullptr};
  static const char *const empty[] = {nullptr};
  // A first argument of 1 starts the list afresh and 0 adds to it, so the two calls leave 2 + 2 =
  // 4 labels.
  EXPECT_EQ(BuildLabelListFromStrings(1, l, two), 1);
  EXPECT_EQ(BuildLabelListFromStrings(0, l, two), 1);  // appends
  EXPECT_EQ(l.size(), 4u);
  // An array holding only the terminator still succeeds, and with the flag at 1 it leaves the list
  // empty.
  EXPECT_EQ(BuildLabelListFromStrings(1, l, empty), 1);
  EXPECT_TRUE(l.empty());
  EXPECT_EQ(BuildLabelListFromCatalog(1, l, 100, 6), 1);
  EXPECT_EQ(l, (LabelList{"All Roms", "Universal", "French", "SuperFX", "Optical", "MSU1"}));
  // A count of 0 adds nothing and is no failure: the six labels stay.
  EXPECT_EQ(BuildLabelListFromCatalog(0, l, 100, 0), 1);
  EXPECT_EQ(l.size(), 6u);
  FreeLabelList(l);
  // Freeing a list that is already empty must do no harm.
  FreeLabelList(l);
  EXPECT_TRUE(l.empty());
}

TEST(ButtonAnim, StripGeometry) {
  ButtonAnim a;
  a.master.file = "strip";
  a.frames = 8, a.rows = 2;
  std::string error;
  ASSERT_TRUE(ButtonAnimGeometry(a, 200, 100, 4, &error));
  EXPECT_EQ(a.columns, 4);
  // The sizes fit twice the border taken off the strip before it is divided: (200 - 8) / 4 = 48
  // wide and (100 - 8) / 2 = 46 high.
  EXPECT_EQ(a.frameWidth, 48);
  EXPECT_EQ(a.frameHeight, 46);
  EXPECT_EQ(a.frameTicks, 10);
  ASSERT_EQ(a.frameList.size(), 8u);
  // With four columns, frame 5 is column 1 of row 1, one frame and one border along each way: 48 +
  // 4 = 52 and 46 + 4 = 50.
  EXPECT_EQ(a.frameList[5].x, 52);
  EXPECT_EQ(a.frameList[5].y, 50);

  ButtonAnim odd;
  odd.frames = 5, odd.rows = 2;
  ASSERT_TRUE(ButtonAnimGeometry(odd, 100, 100, 0, &error));
  // Five frames in two rows give 5 / 2 = 2 whole columns, so 2 * 2 = 4 frames are listed. The
  // fifth is dropped, and asking for index 4 gives null.
  EXPECT_EQ(odd.frameList.size(), 4u);
  EXPECT_EQ(GetButtonAnimFrame(&odd, 4), nullptr);

  // No FRAMES, or a border that leaves nothing (and must not wrap around).
  for (auto [frames, border] : {std::pair<int, int>{0, 0}, {8, 50}, {8, 60}, {8, -1}}) {
    ButtonAnim bad;
    bad.frames = frames, bad.rows = 2;
    // Cleared in each round, so that a message left by the round before cannot pass the
    // comparison.
    error.clear();
    EXPECT_FALSE(ButtonAnimGeometry(bad, 200, 100, border, &error)) << frames << " " << border;
    EXPECT_EQ(error, "CreateButtonAnim() Frame size calculation error\n");
  }
}

TEST(ButtonAnim, PassesAndAttributes) {
  ButtonAnim a;
  a.frames = 8, a.rows = 1;
  std::string error;
  ASSERT_TRUE(ButtonAnimGeometry(a, 80, 10, 0, &error));
  a.reverse = 1, a.minFrame = 2, a.maxFrame = 5;
  // Both ends belong to the pass, and reverse walks it from maxFrame down to minFrame.
  EXPECT_EQ(ButtonAnimPass(a), (std::vector<int>{5, 4, 3, 2}));
  a.reverse = 0, a.maxFrame = 0;
  // A maxFrame of 0 means no upper limit: the pass runs on to the last of the eight frames, number
  // 7.
  EXPECT_EQ(ButtonAnimPass(a), (std::vector<int>{2, 3, 4, 5, 6, 7}));
  a.minFrame = 6, a.maxFrame = 3;  // min above max: the one frame, never an empty pass
  EXPECT_EQ(ButtonAnimPass(a), (std::vector<int>{3}));

  intptr_t v = 0;
  // The frame width can be read but not set. The 0 says so, and the read below still finds 80 / 8
  // = 10.
  EXPECT_EQ(SetButtonAnimAttr(BAA_FrameWidth, &a, 3), 0);
  EXPECT_EQ(GetButtonAnimAttr(BAA_Priority + 1, &a, &v), 0);
  EXPECT_EQ(GetButtonAnimAttr(BAA_FrameWidth, &a, &v), 1);
  EXPECT_EQ(v, 10);
  EXPECT_EQ(SetButtonAnimAttr(BAA_Animate, &a, 0), 1);  // nothing running
  EXPECT_EQ(SetButtonAnimAttr(BAA_Animate, &a, 1), 1);  // no gadget: nothing starts
  EXPECT_EQ(GetButtonAnimAttr(BAA_Animate, &a, &v), 1);
  // The start without a gadget returned 1, yet the attribute reads 0: the return value alone does
  // not tell whether an animation runs.
  EXPECT_EQ(v, 0);
  ra::Window w;
  ra::Gadget g;
  // Pointers are passed as integers. The window and gadget are locals destroyed before the
  // animation object, so the animation is stopped before the test ends.
  SetButtonAnimAttr(BAA_Window, &a, reinterpret_cast<intptr_t>(&w));
  SetButtonAnimAttr(BAA_Gadget, &a, reinterpret_cast<intptr_t>(&g));
  SetButtonAnimAttr(BAA_FrameTicks, &a, 1);
  EXPECT_EQ(SetButtonAnimAttr(BAA_Animate, &a, 1), 1);
  EXPECT_EQ(SetButtonAnimAttr(BAA_Animate, &a, 1), 0);  // already running
  EXPECT_EQ(SetButtonAnimAttr(BAA_Animate, &a, 0), 1);
  EXPECT_EQ(a.animating, 0);
}

TEST(Browser, FreezeBaseNames) {
  EXPECT_EQ(FreezeBaseName("Game.sfc"), "Game");
  // The last dot has one letter after it, so nothing is cut. A check for a dot four places from
  // the end alone would wrongly give "Title".
  EXPECT_EQ(FreezeBaseName("Title.a.b"), "Title.a.b");
  // Shorter than an ending: counting back from the end must not run before the start of the name.
  EXPECT_EQ(FreezeBaseName("ab"), "ab");
  EXPECT_EQ(FreezeBaseName(".sfc"), "");
}

TEST(Platform, PathsToolTypesAndPrograms) {
  std::string dir = "/tmp/quorvel-plat-" + std::to_string(getpid());
  WriteText(dir + "/Datas/Sfc_Logo.PNG", "x");
  // The path is asked for in lower case and comes back in the spelling found on disk.
  EXPECT_EQ(platform::FindPath(dir + "/datas/sfc_logo.png"), dir + "/Datas/Sfc_Logo.PNG");
  EXPECT_EQ(platform::HostPath("NIL:"), "/dev/null");
  // No slash is added after a colon, nor after a slash that is already there.
  EXPECT_EQ(platform::JoinPath("PROGDIR:", "Roms-MSU1"), "PROGDIR:Roms-MSU1");
  EXPECT_EQ(platform::JoinPath("a/", "b"), "a/b");
  setenv("OMBRIL_ROOT", "/x/y", 1);
  EXPECT_EQ(platform::HostPath("SYS:Prefs/a"), "/x/y/Prefs/a");
  unsetenv("OMBRIL_ROOT");
  EXPECT_EQ(platform::HostPath("PROGDIR:x"), platform::ProgDir() + "/x");

  WriteText(dir + "/Icon.info.txt", "DEFAULTTOOL=QuorvelGUI\n; comment\nGUI_FADE_EFFECT=NO\n  MAX_WINSIZE\nTIMEOUT=12\n");
  platform::ToolTypes tt;
  // Load gets the name without ".info.txt" and adds the ending itself.
  ASSERT_TRUE(tt.Load(dir + "/Icon"));
  EXPECT_EQ(tt.defaultTool, "QuorvelGUI");
  // Has asks only whether the key is present, so a key set to NO still counts. The value has to be
  // read separately.
  EXPECT_TRUE(tt.Has("GUI_FADE_EFFECT"));
  EXPECT_TRUE(tt.Has("max_winsize"));
  EXPECT_FALSE(tt.Has("NORMAL_WINSIZE"));
  EXPECT_EQ(tt.Value("GUI_FADE_EFFECT"), "NO");
  EXPECT_EQ(tt.Number("TIMEOUT", 5), 12);
  EXPECT_EQ(tt.Number("STACKSIZE", 5), 5);
  EXPECT_FALSE(tt.Load(dir + "/None"));

  WriteStub(dir + "/stub", "stub");
  char *here = getcwd(nullptr, 0);
  std::string cwd = here ? here : ".";
  free(here);
  // The stub, its log and the file that must not appear are named relative to the current
  // directory.
  ASSERT_EQ(chdir(dir.c_str()), 0);
  setenv("QVL_STUB_EXIT", "3", 1);
  // The arguments reach the program as they are, with no shell between: the blank does not split
  // the first and the second is not executed.
  EXPECT_EQ(platform::RunSync({"stub", "a b", "$(touch pwned)"}), 3);
  unsetenv("QVL_STUB_EXIT");
  EXPECT_EQ(ReadText("stub.log"), "a b\n$(touch pwned)\n");
  EXPECT_FALSE(Exists("pwned"));
  // -1 marks a program that could not be started, apart from the 3 that a program returned itself.
  EXPECT_EQ(platform::RunSync({"no-such-program-here"}), -1);
  pid_t pid = platform::RunAsync({"stub"});
  EXPECT_EQ(platform::WaitProcess(pid), 0);
  ASSERT_EQ(chdir(cwd.c_str()), 0);
  EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0);
}

TEST(Sounds, TableAndSilentCases) {
  EXPECT_EQ(SoundEffectFile(0), nullptr);
  EXPECT_STREQ(SoundEffectFile(15), "Datas/smw_yellow_yoshi_stomp.wav");
  EXPECT_STREQ(SoundEffectFile(30), "Datas/smw_yoshi_tongue.wav");
  EXPECT_EQ(SoundEffectFile(31), nullptr);
  // A file that is not there plays nothing and returns at once. The names
  // are relative: from a directory without "Datas" (bin has one).
  std::string log = "/tmp/quorvel-snd-" + std::to_string(getpid());
  // mkdtemp writes the final name over the X's, so this has to be a writable array.
  char empty[] = "/tmp/quorvel-snd-dir-XXXXXX";
  ASSERT_NE(mkdtemp(empty), nullptr);
  char *here = getcwd(nullptr, 0);
  std::string cwd = here ? here : ".";
  free(here);
  ASSERT_EQ(chdir(empty), 0);
  setenv("QVL_SOUND_LOG", log.c_str(), 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  QvlSetGuiOptionDefaults();
  Opt("nosoundgui") = 1;
  PlaySoundEffect(10);
  PlaySoundEffect(0);
  EXPECT_FALSE(Exists(log));
  unsetenv("QVL_SOUND_LOG");
  remove(log.c_str());
  EXPECT_EQ(chdir(cwd.c_str()), 0);
  rmdir(empty);
}

TEST(Platform, HotKeyNamesAreOneWordTheEmulatorReads) {
  EXPECT_EQ(platform::KeyNameOf(SDLK_LEFT), "CURSOR_LEFT");
  EXPECT_EQ(platform::KeyNameOf(SDLK_PAGEDOWN), "PAGE_DOWN");
  EXPECT_EQ(platform::KeyNameOf(SDLK_RETURN), "RETURN");
  // SDL's own name for this key is the capital "Q"; the options file gets the small letter.
  EXPECT_EQ(platform::KeyNameOf('q'), "q");
  EXPECT_EQ(platform::KeyNameOf(SDLK_F1), "F1");
  EXPECT_EQ(platform::KeyNameOf(SDLK_KP_ENTER), "");  // "Keypad Enter" would not survive the file
}
