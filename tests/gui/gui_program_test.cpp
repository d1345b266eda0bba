// QuorvelGUI end to end on installed fixtures: the start-up check, the ROM
// browser's rows, the enable/disable tables, the key-clash test, the slot
// buttons, starting stub emulator builds and the quitting actions.
#include <gtest/gtest.h>

#include <algorithm>

#include "gui_fixture.h"

using namespace guitest;

namespace {
const char *const Cfg = "# GUI QUORVEL OPTIONS\n";

std::string Enabled(const std::map<int, std::string> &g, int id) {
  auto it = g.find(id);
  return it == g.end() ? "missing" : Attr(it->second, "enabled");
}
}  // namespace

TEST(GuiStartup, MissingRequiredFilesAreReportedFirstOnly) {
  Install in("a");
  unlink(in.Path("quorvel-sdl").c_str());
  Install::Result r = in.Run("");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("Missing: PROGDIR:quorvel-sdl"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Alert!! Install Quorvel-GUI: Please install correctly your Datas for QuorvelGUI [Quit]"),
            std::string::npos);
  EXPECT_EQ(r.out.find("window title="), std::string::npos);

  unlink(in.Path("Datas/smw_pipe.wav").c_str());
  unlink(in.Path("Datas/coin.wav").c_str());
  r = in.Run("");
  // Every missing file is listed in the order of the check; one requester.
  size_t coin = r.out.find("Missing: PROGDIR:Datas/coin.wav\n"), pipe = r.out.find("Missing: PROGDIR:Datas/smw_pipe.wav\n"),
         sdl = r.out.find("Missing: PROGDIR:quorvel-sdl\n");
  ASSERT_NE(coin, std::string::npos) << r.out;
  EXPECT_LT(coin, pipe);
  EXPECT_LT(pipe, sdl);
  EXPECT_NE(sdl, std::string::npos);
  EXPECT_EQ(r.out.find("Alert!!", r.out.find("Alert!!") + 1), std::string::npos);
  EXPECT_EQ(r.code, 1);
}

TEST(GuiStartup, TheSdlStubSaysWhatItIs) {
  Install in("a");
  FILE *p = popen(("'" + in.Path("quorvel-sdl") + "' 2>&1").c_str(), "r");
  char buf[512] = "";
  size_t n = fread(buf, 1, sizeof buf - 1, p);
  buf[n] = 0;
  EXPECT_NE(WEXITSTATUS(pclose(p)), 0);
  EXPECT_NE(std::string(buf).find("not part of this set"), std::string::npos);
}

TEST(GuiBrowser, RowsOfTheFixtureFolders) {
  Install in("a");
  in.File("Roms-Universal/Game.SFC");
  in.File("Roms-Universal/Game.sfc.zip");
  in.File("Roms-Universal/notes.txt");
  guitest::MakeDirs(in.Path("Roms-Universal/folder.sfc"));
  symlink("Game.SFC", in.Path("Roms-Universal/link.smc").c_str());
  in.File("Roms-French/Jeu.smc");
  in.File("Roms-SuperFX/Star.FIG");
  in.File("Roms-Optical/Shot.swc");
  guitest::MakeDirs(in.Path("Roms-MSU1/Quest"));
  in.File("Roms-MSU1/Quest.sfc");
  in.File("quorvel.cfg", std::string(Cfg) + "region 0\n");
  Install::Result r = in.Run("");
  ASSERT_EQ(r.code, 0) << r.out;
  // All five folders in one list, sorted by name.
  EXPECT_EQ(Rows(r.out), (std::vector<std::string>{"Game|SFC| U ", "Game.sfc|ZIP| U ", "Jeu|SMC| F ",
                                                   "Quest|SFC| MS ", "Shot|SWC| OP ", "Star|FIG| FX "}))
      << r.out;
  EXPECT_NE(r.out.find("text=\" 6 roms availables\""), std::string::npos);
  EXPECT_NE(r.out.find("row 0 \"PROGDIR:Datas/Snes_cartbU.png\""), std::string::npos);

  // One category: its folder only, its remembered row, kept inside the list.
  in.File("quorvel.cfg", std::string(Cfg) + "region 3\n");
  in.File("romnumberFX.cf", "# x \nromnumberFX 0\n\n");
  r = in.Run("");
  EXPECT_EQ(Rows(r.out), (std::vector<std::string>{"Star|FIG| FX "}));
  EXPECT_EQ(Attr(Gadgets(r.out)[141], "value"), "0");
  in.File("romnumberFX.cf", "# x \nromnumberFX 40\n\n");
  r = in.Run("");
  EXPECT_EQ(Attr(Gadgets(r.out)[141], "value"), "0");
  in.File("quorvel.cfg", std::string(Cfg) + "region 4\n");
  in.File("Roms-Optical/Shot2.swc");
  in.File("romnumberOP.cf", "# x \nromnumberOP 1\n\n");
  EXPECT_EQ(Attr(Gadgets(in.Run("").out)[141], "value"), "1");
}

// Enabled states after an options file and a few events, as data.
TEST(GuiHandlers, EnableDisableTables) {
  struct Row {
    const char *what, *cfg, *events;
    std::vector<std::pair<int, const char *>> expect;
  };
  const Row rows[] = {
      {"start-up, compositing", "", "", {{139, "1"}, {6, "1"}, {34, "1"}, {35, "0"}, {29, "0"}, {32, "0"}, {8, "0"}}},
      {"start-up, Ombril", "renderer 3\n", "", {{1, "0"}, {35, "1"}, {29, "1"}, {6, "0"}, {30, "0"}}},
      {"start-up, rewinding and mute", "rewinding 1\ninputrate 10\n", "",
       {{8, "1"}, {9, "1"}, {11, "0"}, {23, "0"}, {17, "0"}, {28, "0"}}},
      {"start-up, player 2 Justifier", "player2joy 4\n", "", {{131, "0"}, {119, "0"}, {112, "0"}, {115, "1"}}},
      {"start-up, software with skins", "renderer 0\nskinfx 1\n", "", {{32, "1"}, {65, "1"}, {34, "0"}, {139, "0"}}},
      {"choose Ombril", "", "gadget 31 3\n",
       {{1, "0"}, {6, "0"}, {139, "0"}, {140, "0"}, {35, "1"}, {34, "1"}, {29, "1"}}},
      {"choose Software", "", "gadget 31 0\n", {{34, "0"}, {35, "0"}, {29, "0"}, {32, "1"}, {30, "1"}}},
      {"compositing, 320x240", "", "gadget 1 13\n", {{29, "1"}, {139, "0"}, {6, "0"}}},
      {"compositing, Dot Matrix", "", "gadget 1 13\ngadget 1 12\n", {{29, "0"}, {139, "1"}, {6, "1"}}},
      {"rewinding on", "", "gadget 7 1\n", {{11, "0"}, {8, "1"}, {9, "1"}}},
      {"rewinding off with no overscan", "nooverscan 1\nrenderer 1\n", "gadget 7 1\ngadget 7 0\n",
       {{11, "0"}, {8, "0"}}},
      {"rewinding off alone", "", "gadget 7 1\ngadget 7 0\n", {{11, "1"}}},
      {"mute and back", "", "gadget 22 10\n", {{23, "0"}, {17, "0"}, {28, "0"}}},
      {"rate again", "", "gadget 22 10\ngadget 22 3\n", {{23, "1"}, {17, "1"}, {28, "1"}}},
      {"player 2 mouse", "", "gadget 93 2\n", {{119, "0"}, {138, "0"}, {105, "0"}, {112, "0"}, {115, "1"}}},
      {"player 2 keyboard", "player2joy 2\n", "gadget 93 0\n", {{119, "1"}, {138, "1"}, {105, "1"}}},
      {"video hack checkbox", "", "gadget 6 0\n", {{139, "0"}, {140, "0"}}},
      {"disabled gadgets take no input", "renderer 3\n", "gadget 1 5\n", {{1, "0"}}},
  };
  Install in("a");
  for (const Row &row : rows) {
    in.File("quorvel.cfg", std::string(Cfg) + row.cfg);
    Install::Result r = in.Run(row.events);
    ASSERT_EQ(r.code, 0) << row.what << "\n" << r.out;
    std::map<int, std::string> g = Gadgets(r.out);
    for (auto [id, state] : row.expect) EXPECT_EQ(Enabled(g, id), state) << row.what << ": gadget " << id;
  }
  in.File("quorvel.cfg", std::string(Cfg) + "renderer 3\n");
  EXPECT_EQ(Attr(Gadgets(in.Run("gadget 1 5\n").out)[1], "value"), "0");
}

TEST(GuiHandlers, KeyClashAndSaving) {
  Install in("a", {"NORMAL_WINSIZE"}, true);
  in.File("quorvel.cfg", std::string(Cfg) + "k1buttona h\n");
  // A clash: the status picture goes off and the file stays as it was.
  Install::Result r = in.Run("gadget 5 0\ngadget 157\n");
  EXPECT_NE(r.out.find("label=\"input status\" enabled=0"), std::string::npos) << r.out;
  EXPECT_EQ(ReadText(in.Path("quorvel.cfg")), std::string(Cfg) + "k1buttona h\n");
  // Mended in place: the file is written with the change.
  r = in.Run("text 123 q\ngadget 5 0\ngadget 157\n");
  EXPECT_NE(r.out.find("label=\"input status\" enabled=1"), std::string::npos);
  std::string saved = ReadText(in.Path("quorvel.cfg"));
  EXPECT_NE(saved.find("\nk1buttona q\n"), std::string::npos);
  EXPECT_NE(saved.find("\nnointerleave 0\n"), std::string::npos);
  // The same name twice for one player is no clash; a key field keeps 29
  // characters at most.
  in.File("quorvel.cfg", std::string(Cfg) + "k1buttona d\nk1buttonb d\n");
  r = in.Run("text 124 " + std::string(40, 'w') + "\ngadget 157\n");
  EXPECT_NE(ReadText(in.Path("quorvel.cfg")).find("\nk1buttonb " + std::string(29, 'w') + "\n"), std::string::npos);
  // A joystick chooser saves at once; other changes are lost on Quit.
  in.File("quorvel.cfg", std::string(Cfg));
  in.Run("gadget 95 7\ngadget 12 1\ngadget 159\n");
  saved = ReadText(in.Path("quorvel.cfg"));
  EXPECT_NE(saved.find("\nj1buttona 7\n"), std::string::npos);
  EXPECT_NE(saved.find("\ndisplaytime 0\n"), std::string::npos);
}

TEST(GuiBrowser, SlotButtonsAndFreezeStarts) {
  Install in("a");
  in.File("Roms-Universal/Game.SFC");
  in.File("quorvel.cfg", std::string(Cfg) + "region 1\n");
  in.File("savestate/Game003.frz");
  Install::Result r = in.Run("");
  std::map<int, std::string> g = Gadgets(r.out);
  for (int id = 66; id <= 74; id++) EXPECT_EQ(Enabled(g, id), id == 68 ? "1" : "0") << id;

  // Pressing slot 3 keeps the others off; releasing it brings back what exists.
  in.File("savestate/Game007.frz");
  g = Gadgets(in.Run("gadget 68 1\n").out);
  EXPECT_EQ(Enabled(g, 72), "0");
  EXPECT_EQ(Attr(g[68], "selected"), "1");
  g = Gadgets(in.Run("gadget 68 1\ngadget 68 0\n").out);
  EXPECT_EQ(Enabled(g, 72), "1");
  EXPECT_EQ(Enabled(g, 69), "0");

  // A chosen slot that exists is loaded, though another slot is missing.
  r = in.Run("gadget 72 1\nrawkey 0x44\n");
  EXPECT_NE(ReadText(in.Path("quorvel-sdlCOMP.log")).find("-loadsnapshot\nsavestate/Game007\n"), std::string::npos)
      << ReadText(in.Path("quorvel-sdlCOMP.log"));
  // Released again: no freeze.
  in.Run("gadget 72 1\ngadget 72 0\nrawkey 0x44\n");
  EXPECT_EQ(ReadText(in.Path("quorvel-sdlCOMP.log")).find("-loadsnapshot"), std::string::npos);
}

TEST(GuiStart, StubBuildsAreStartedAndTheirFailureReported) {
  Install in("a");
  in.File("Roms-Universal/Game.SFC");
  in.File("Roms-MSU1/Quest/quest.sfc");
  in.File("Roms-MSU1/Quest.sfc");
  in.File("quorvel.cfg", std::string(Cfg) + "region 1\n");
  Install::Result r = in.Run("key RETURN\n");
  ASSERT_EQ(r.code, 0);
  std::string log = ReadText(in.Path("quorvel-sdlCOMP.log"));
  EXPECT_NE(log.find("-v1\n-frameskip\n0\n"), std::string::npos) << log;
  EXPECT_NE(log.find(in.dir + "/Roms-Universal/Game.SFC\n"), std::string::npos) << log;
  EXPECT_NE(r.out.find("quorvel-sdlCOMP -v1 -frameskip 0"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Can't start Rom!!"), std::string::npos);
  EXPECT_NE(r.out.find("window title=\"QuorvelGUI"), std::string::npos);
  EXPECT_NE(r.out.find(" open=1 iconified=0"), std::string::npos);  // back after the run

  r = in.Run("doubleclick 0\n", "--dump-tree", "QVL_STUB_EXIT=3");
  EXPECT_NE(r.out.find("Can't start Rom!!, be sure to have installed minimal newlib.library 53.80"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.code, 0);

  // Ombril starts the EGL build; the MSU-1 game lives in a folder of its name.
  in.File("quorvel.cfg", std::string(Cfg) + "region 5\nrenderer 3\n");
  in.Run("rawkey 0x4F\n");
  log = ReadText(in.Path("quorvel-sdlEGL.log"));
  EXPECT_NE(log.find(in.dir + "/Roms-MSU1/Quest/quest.sfc\n"), std::string::npos) << log;
  // The software renderer runs the build outside this set, which fails.
  in.File("quorvel.cfg", std::string(Cfg) + "region 1\nrenderer 0\n");
  r = in.Run("gadget 141 0\nrawkey 0x43\n");
  EXPECT_NE(r.out.find("not part of this set"), std::string::npos);
  EXPECT_NE(r.out.find("Can't start Rom!!"), std::string::npos);
}

TEST(GuiKeys, SelectionMovesAndLetters) {
  Install in("a");
  // Created out of order: the list is sorted by name whatever the folder says.
  for (const char *n : {"Bravo", "Charlie", "Alpha", "bingo", "Baker"}) in.File(std::string("Roms-French/") + n + ".sfc");
  in.File("quorvel.cfg", std::string(Cfg) + "region 2\n");
  std::vector<std::string> rows = Rows(in.Run("").out);
  ASSERT_EQ(rows, (std::vector<std::string>{"Alpha|SFC| F ", "Baker|SFC| F ", "bingo|SFC| F ", "Bravo|SFC| F ",
                                            "Charlie|SFC| F "}));
  // Up on the first row writes nothing.
  in.Run("rawkey 0x4C\n");
  EXPECT_FALSE(Exists(in.Path("romnumberfrench.cf")));
  in.Run("rawkey 0x4D\n");
  EXPECT_NE(ReadText(in.Path("romnumberfrench.cf")).find("romnumberfrench 1\n"), std::string::npos);
  unlink(in.Path("romnumberfrench.cf").c_str());
  // Each press of a letter (either case) goes on to the next game with it,
  // from the selected row, and wraps; a letter no game has changes nothing.
  struct Case {
    const char *script;
    const char *row;
  } cases[] = {
      {"key b\n", "1"},
      {"key b\nkey B\n", "2"},
      {"key b\nkey B\nkey b\n", "3"},
      {"key b\nkey b\nkey b\nkey b\n", "1"},
      {"rawkey 0x4D\nrawkey 0x4D\nrawkey 0x4D\nkey b\n", "1"},
      {"key c\nkey z\n", "4"},
      {"key b\nkey a\nkey b\n", "1"},
  };
  for (const Case &c : cases) {
    unlink(in.Path("romnumberfrench.cf").c_str());  // each from the first row
    EXPECT_EQ(Attr(Gadgets(in.Run(c.script).out)[141], "value"), c.row) << c.script;
  }
  EXPECT_NE(ReadText(in.Path("romnumberfrench.cf")).find("romnumberfrench 1\n"), std::string::npos);
}

TEST(GuiQuit, ScriptAndFilesByQuittingAction) {
  Install in("a");
  in.File("quorvel.cfg", std::string(Cfg));
  in.File("runquorvel.arexx");
  in.Run("break\n");
  EXPECT_TRUE(Exists(in.Path("runquorvel.arexx")));
  in.Run("close\n");
  EXPECT_FALSE(Exists(in.Path("runquorvel.arexx")));
  in.File("runquorvel.arexx");
  in.Run("key ESC\n");
  EXPECT_FALSE(Exists(in.Path("runquorvel.arexx")));
  // Default settings: the options and five last-ROM files go, "all roms" stays.
  for (const char *f : {"romnumberfrench.cf", "romnumberuniversal.cf", "romnumberFX.cf", "romnumberMS.cf",
                        "romnumberOP.cf", "romnumberallroms.cf"})
    in.File(f, "# x \nk 1\n");
  unlink(in.Path("runquorvel.arexx").c_str());
  in.Run("gadget 158\n");
  EXPECT_TRUE(Exists(in.Path("romnumberallroms.cf")));
  EXPECT_FALSE(Exists(in.Path("romnumberOP.cf")));
  EXPECT_TRUE(Exists(in.Path("runquorvel.arexx")));
  // The next start writes the defaults afresh.
  EXPECT_FALSE(Exists(in.Path("quorvel.cfg")));
  in.Run("");
  EXPECT_EQ(ReadText(in.Path("quorvel.cfg")), ReadText(QVL_TEST_DATA_DIR "/gui/quorvel_default.cfg"));
}

// A category picked in the chooser lists its games at once; the game then
// picked is the one that starts, whichever category it is.
TEST(GuiBrowser, APickedCategoryListsAndStartsItsGames) {
  Install in("a");
  in.File("Roms-Universal/Demo.sfc");
  in.File("Roms-French/Jeu.smc");
  in.File("Roms-French/Autre.smc");
  in.File("quorvel.cfg", std::string(Cfg) + "region 0\n");
  in.File("romnumberfrench.cf", "# x \nromnumberfrench 1\n");
  Install::Result r = in.Run("gadget 21 1\ngadget 141 0\nkey RETURN\n");
  EXPECT_EQ(Rows(r.out), (std::vector<std::string>{"Demo|SFC| U "})) << r.out;
  EXPECT_NE(r.out.find("text=\" 1 roms availables\""), std::string::npos);
  EXPECT_NE(ReadText(in.Path("quorvel-sdlCOMP.log")).find(in.dir + "/Roms-Universal/Demo.sfc\n"), std::string::npos)
      << r.out;
  EXPECT_NE(ReadText(in.Path("quorvel.cfg")).find("\nregion 1\n"), std::string::npos);
  EXPECT_FALSE(Exists(in.Path("runquorvel.arexx"))) << "the window stays; nothing to start again";
  // Another category, its remembered row, a double click; inputs after the
  // change are handled as usual.
  r = in.Run("gadget 21 2\ngadget 12 1\n");
  EXPECT_EQ(Rows(r.out), (std::vector<std::string>{"Autre|SMC| F ", "Jeu|SMC| F "}));
  EXPECT_EQ(Attr(Gadgets(r.out)[141], "value"), "1");
  EXPECT_EQ(Attr(Gadgets(r.out)[12], "selected"), "1");
  in.Run("doubleclick 0\n");
  EXPECT_NE(ReadText(in.Path("quorvel-sdlCOMP.log")).find(in.dir + "/Roms-French/Autre.smc\n"), std::string::npos);
  // Back to all: the list grows again. An empty category keeps no slots of
  // the game shown before.
  EXPECT_EQ(Rows(in.Run("gadget 21 0\n").out).size(), 3u);
  in.File("savestate/Demo003.frz");
  in.File("quorvel.cfg", std::string(Cfg) + "region 1\n");
  std::map<int, std::string> g = Gadgets(in.Run("gadget 21 4\n").out);
  EXPECT_EQ(Rows(in.Run("").out).size(), 0u);
  EXPECT_EQ(Enabled(g, 68), "0");
}

TEST(GuiLayouts, FullAndCompactTrees) {
  Install compact("a");
  std::map<int, std::string> g = Gadgets(compact.Run("").out);
  EXPECT_EQ(g.count(39), 0u);
  EXPECT_EQ(g.size(), 93u);
  EXPECT_NE(compact.Run("").out.find(" size=280x160 fade=0\n"), std::string::npos);
  Install full("b", {"NORMAL_WINSIZE", "GUI_FADE_EFFECT=NO"}, true);
  full.File("Roms-Universal/Game.SFC");
  std::string dump = full.Run("").out;
  g = Gadgets(dump);
  EXPECT_EQ(g.size(), 94u);
  EXPECT_NE(dump.find(" size=1x1 fade=500000\n"), std::string::npos);  // the tool type counts whatever its value
  EXPECT_NE(g[39].find("image=\"Datas/START_GAME\""), std::string::npos) << g[39];
  EXPECT_NE(dump.find("image=\"Covers3D/availablecover3d.png\""), std::string::npos);
  EXPECT_NE(dump.find("image=\"PROGDIR:Datas/joynintendo2.png\""), std::string::npos);
  EXPECT_EQ(Attr(g[1], "entries"), "15");
  EXPECT_NE(dump.find("entry 14 \"video mode: 320x240Blend\""), std::string::npos);
  EXPECT_NE(dump.find("entry 3 \"Ombril  (Hardware)\""), std::string::npos);
  EXPECT_NE(dump.find("entry 7 \"frameskip: 6\""), std::string::npos);
  EXPECT_NE(dump.find("entry 10 \"10 frame(s)\""), std::string::npos);
  EXPECT_NE(g[139].find("Window width"), std::string::npos);
  EXPECT_NE(g[141].find("hint=\"Select rom game please!!\""), std::string::npos);
}

TEST(GuiSounds, EffectsFollowTheSwitch) {
  Install in("a");
  in.File("quorvel.cfg", std::string(Cfg) + "nosoundgui 1\n");
  std::string log = in.Path("sounds.log");
  Install::Result r = in.Run("gadget 4 2\ngadget 38 0\ngadget 4 3\n", "--dump-tree", "QVL_SOUND_LOG=" + log);
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(ReadText(log), "20 Datas/mario_yippeeee.wav\n4 Datas/smw_kick.wav\n");
  unlink(log.c_str());
  in.File("quorvel.cfg", std::string(Cfg));
  in.Run("gadget 38 1\ngadget 31 0\ngadget 159\n", "--dump-tree", "QVL_SOUND_LOG=" + log);
  EXPECT_EQ(ReadText(log), "19 Datas/yoshipass.wav\n17 Datas/dkpass.wav\n");
}

TEST(GuiLayouts, CatalogOfThePreferredLanguage) {
  Install in("a");
  in.File("Catalogs/fr/quorvelgui.catalog", "88 Quitter\n100 Toutes les roms\n513  %ld roms disponibles\n");
  std::string dump = in.Run("", "--dump-tree", "QVL_LANGUAGE=fr").out;
  std::map<int, std::string> g = Gadgets(dump);
  EXPECT_EQ(Attr(g[159], "label"), "Quitter");
  EXPECT_EQ(Attr(g[157], "label"), "Save settings");  // not translated: built in
  EXPECT_NE(dump.find("entry 0 \"Toutes les roms\""), std::string::npos);
  EXPECT_NE(dump.find("text=\" 0 roms disponibles\""), std::string::npos);
  EXPECT_EQ(Attr(Gadgets(in.Run("", "--dump-tree", "QVL_LANGUAGE=de").out)[159], "label"), "Quit");
}

// The start button runs through its strip's frames while the window is open;
// scripted waits move the animation's clock, so the frames are the same on
// every run. The fixture's strip is 200 by 50 in 2 rows of 4 frames of 50 by 25.
TEST(GuiLayouts, StartButtonAnimation) {
  struct Case {
    const char *toolTypes, *script;
    std::vector<std::string> frames;  // the button's picture rectangle at each dump
  } cases[] = {
      // Reverse from MAXFRAME to MINFRAME, then again: 5 4 3 2 5.
      {"FRAMES=8\nROWS=2\nMINFRAME=2\nMAXFRAME=5\nREVERSE=1\nFRAMETICKS=5\n",
       "dump\nwait 100\ndump\nwait 40\ndump\nwait 60\ndump\nwait 100\ndump\nwait 100\ndump\n",
       {"50,25,50,25", "0,25,50,25", "0,25,50,25", "150,0,50,25", "100,0,50,25", "50,25,50,25"}},
      // FRAMETICKS missing: 10 ticks (200 ms) a frame; MAXFRAME 0 runs to the last frame.
      {"FRAMES=8\nROWS=2\nSTARTFRAME=3\nMINFRAME=6\n", "dump\nwait 180\ndump\nwait 20\ndump\nwait 200\ndump\n",
       {"100,25,50,25", "100,25,50,25", "150,25,50,25", "100,25,50,25"}},
      // A min above the max shows the one frame and still stops.
      {"FRAMES=8\nROWS=2\nMINFRAME=6\nMAXFRAME=3\nFRAMETICKS=1\n", "dump\nwait 100\ndump\n",
       {"150,0,50,25", "150,0,50,25"}},
  };
  for (const Case &c : cases) {
    Install in("a", {"NORMAL_WINSIZE"}, true);
    in.File("Roms-Universal/Game.SFC");
    in.File("Datas/START_GAME.info.txt", c.toolTypes);
    Install::Result r = in.Run(c.script, "");
    EXPECT_EQ(r.code, 0) << r.out;
    std::vector<std::string> seen;
    std::stringstream s(r.out);
    for (std::string line; std::getline(s, line);)
      if (line.find(" id=39 ") != std::string::npos) seen.push_back(Attr(line, "imagerect"));
    EXPECT_EQ(seen, c.frames) << c.toolTypes;
  }
}

// Failures the user must see come as requesters (echoed on standard error
// here), and the "saved" sound plays only for a save that worked.
TEST(GuiFailures, FailedStartsAndSavesAreShown) {
  Install in("a");
  in.File("Roms-Universal/Game.SFC");
  in.File("quorvel.cfg", std::string(Cfg) + "region 1\nnosoundgui 1\n");
  std::string log = in.Path("sounds.log");
  Install::Result r = in.Run("gadget 157\n", "--dump-tree", "QVL_SOUND_LOG=" + log);
  EXPECT_NE(ReadText(log).find("11 Datas/smw_power-up.wav\n"), std::string::npos) << ReadText(log);
  EXPECT_EQ(r.out.find("QuorvelGUI: "), std::string::npos) << r.out;
  // The options file cannot be written: no "saved" sound, a requester, and
  // the same for the choosers that save at once.
  unlink(log.c_str());
  MakeDirs(in.Path("quorvel.cfg.tmp"));
  r = in.Run("gadget 157\ngadget 95 3\n", "--dump-tree", "QVL_SOUND_LOG=" + log);
  EXPECT_EQ(ReadText(log).find("11 "), std::string::npos) << ReadText(log);
  size_t first = r.out.find("QuorvelGUI: ERROR saving 'quorvel.cfg' file: Is a directory.");
  EXPECT_NE(first, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("QuorvelGUI: ERROR saving", first + 1), std::string::npos) << r.out;
  // A missing options file that cannot be written at start-up.
  unlink(in.Path("quorvel.cfg").c_str());
  EXPECT_NE(in.Run("").out.find("QuorvelGUI: ERROR saving 'quorvel.cfg' file."), std::string::npos);
  rmdir(in.Path("quorvel.cfg.tmp").c_str());
  // A game that does not start, and one whose emulator fails.
  in.File("quorvel.cfg", std::string(Cfg) + "region 1\n");
  r = in.Run("key RETURN\n", "--dump-tree", "QVL_STUB_EXIT=3");
  EXPECT_NE(r.out.find("QuorvelGUI: Can't start Rom!! Game.SFC: the emulator ended with code 3. [OK]"),
            std::string::npos)
      << r.out;
  chmod(in.Path("quorvel-sdlCOMP").c_str(), 0644);
  r = in.Run("key RETURN\n");
  EXPECT_NE(r.out.find("QuorvelGUI: Can't start Rom!! Game.SFC: the emulator could not be started. [OK]"),
            std::string::npos)
      << r.out;
}

#ifdef QVL_SDLCOMP_BIN
// The real emulator, started the way the window starts it, on a file that
// holds no game: it ends its start with its reason and code 1, and the
// window shows its requester.
TEST(GuiFailures, TheEmulatorsRefusalIsShown) {
  Install in("a");
  in.File("Roms-Universal/Game.SFC", "no game in here");
  in.File("quorvel.cfg", std::string(Cfg) + "region 1\n");
  CopyFile(QVL_SDLCOMP_BIN, in.Path("quorvel-sdlCOMP"));
  chmod(in.Path("quorvel-sdlCOMP").c_str(), 0755);
  Install::Result r = in.Run("key RETURN\n", "--dump-tree", "SDL_VIDEODRIVER=dummy");
  EXPECT_NE(r.out.find("it is too small to be a ROM image (15 bytes)."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("QuorvelGUI: Can't start Rom!! Game.SFC: the emulator ended with code 1. [OK]"),
            std::string::npos)
      << r.out;
}
#endif

// Values a chooser has no entry for fall back to their defaults, shown and
// used: the list of all categories, the compositing build, the first video
// mode, the joystick button's own default.
TEST(GuiFailures, OutOfRangeOptionsFallBackToTheirDefaults) {
  Install in("a");
  in.File("Roms-Universal/Game.SFC");
  in.File("Roms-French/Jeu.smc");
  in.File("quorvel.cfg", std::string(Cfg) + "region 9\nrenderer 7\neffect -2\nj1buttona 40\ninputrate 11\n");
  Install::Result r = in.Run("key RETURN\n");
  std::map<int, std::string> g = Gadgets(r.out);
  EXPECT_EQ(Attr(g[21], "value"), "0");
  EXPECT_EQ(Attr(g[31], "value"), "2");
  EXPECT_EQ(Attr(g[1], "value"), "0");
  EXPECT_EQ(Attr(g[95], "value"), "2");
  EXPECT_EQ(Attr(g[22], "value"), "4");
  EXPECT_EQ(Rows(r.out).size(), 2u);
  EXPECT_NE(ReadText(in.Path("quorvel-sdlCOMP.log")).find("-v1\n"), std::string::npos) << r.out;
}
