// The whole start as a user makes it from the build's bin folder: the
// launcher, Regina on the start-up script the build wrote, WBRun on the
// icon, and the real options window, which plays an input script given
// through its environment and starts the chosen game.
#include "launcher_fixture.h"

using namespace launchertest;

namespace {

#ifdef QVL_GUI_BIN
std::string BinDir() {
  std::string bin = QVL_GUI_BIN;
  return bin.substr(0, bin.rfind('/'));
}

// The build's bin folder as an installation, copied as it stands, with an
// emulator build that only logs its arguments.
void CopyInstallation(Installed &in) {
  std::string copy = "cd '" + BinDir() +
                     "' && cp -a Datas Covers3D Roms-Universal Roms-French Roms-SuperFX Roms-Optical Roms-MSU1 "
                     "Start-Quorvel.info.txt quorvel.cfg runquorvel.arexx QuorvelGUI quorvel-sdl quorvel-sdlEGL '" +
                     in.dir + "' 2>&1";
  ASSERT_EQ(system(copy.c_str()), 0) << "the build's bin folder is not a whole installation";
  WriteText(in.dir + "/quorvel-sdlCOMP", "#!/bin/sh\nprintf '%s\\n' \"$@\" > emulator.log\n");
  chmod((in.dir + "/quorvel-sdlCOMP").c_str(), 0755);
}

TEST(LauncherChain, TheBuildFolderStartsTheOptionsWindowAndItsGame) {
  if (!Exists(BinDir() + "/Roms-Universal/Quorvel Demo.sfc")) GTEST_SKIP() << "no demo game (cc65 is not installed)";
  Installed in;
  CopyInstallation(in);
  // The launcher with its default tool types: "run >NIL: rx runquorvel.arexx".
  WriteText(in.dir + "/events.txt", "wait 50\ngadget 141 0\nkey RETURN\n");
  in.env["QVL_GUI_EVENTS"] = in.dir + "/events.txt";
  in.env["SDL_AUDIODRIVER"] = "dummy";
  EXPECT_EQ(in.Run(), 0);
  std::string log;
  for (int i = 0; i < 1500 && log.find("Quorvel Demo.sfc") == std::string::npos; i++) {
    usleep(20000);
    log = ReadText(in.dir + "/emulator.log");
  }
  EXPECT_NE(log.find("-compositing\n"), std::string::npos) << log;
  EXPECT_NE(log.find(in.dir + "/Roms-Universal/Quorvel Demo.sfc\n"), std::string::npos)
      << "the options window never started the game: " << log;
}

TEST(LauncherChain, TheWindowIgnoresTheIconItIsStartedWith) {
  if (!Exists(BinDir() + "/QuorvelGUI")) GTEST_SKIP();
  Installed in;
  CopyInstallation(in);
  WriteText(in.dir + "/events.txt", "dump\n");
  // As WBRun starts it, and with an option nobody gave it.
  std::string cmd = "cd '" + in.dir + "' && SDL_AUDIODRIVER=dummy QVL_NO_REQUESTER_WINDOW=1 QVL_GUI_EVENTS=events.txt "
                    "./QuorvelGUI Start-Quorvel --unknown > out.txt 2>&1";
  int status = system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadText(in.dir + "/out.txt");
  EXPECT_NE(ReadText(in.dir + "/out.txt").find("listbrowser id=141"), std::string::npos);
}
#endif

}  // namespace
