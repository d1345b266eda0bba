// The build's bin folder is an installation: the data set written at build
// time, the window and the real compositing build. A copy of it runs one
// scripted session that starts the demo game; the emulator build runs on
// SDL's dummy drivers, bounded by an interrupt after a few seconds (its
// normal way out).
#include <gtest/gtest.h>

#include <string>

#include "gui_fixture.h"

using namespace guitest;

TEST(GuiInstallation, TheBuildFolderStartsTheDemoGame) {
  std::string bin = QVL_GUI_BIN;
  bin = bin.substr(0, bin.rfind('/'));
  if (!Exists(bin + "/Roms-Universal/Quorvel Demo.sfc")) GTEST_SKIP() << "no demo game (cc65 is not installed)";
  if (system("command -v xvfb-run >/dev/null 2>&1 && command -v timeout >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "xvfb-run is not installed";
  char tmpl[] = "/tmp/quorvel-gui-install-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  std::string copy = "cd '" + bin + "' && cp -a Datas Covers3D Roms-Universal Roms-French Roms-SuperFX Roms-Optical " +
                     "Roms-MSU1 Start-Quorvel.info.txt quorvel.cfg QuorvelGUI quorvel-sdl quorvel-sdlEGL '" + dir + "'";
  ASSERT_EQ(system(copy.c_str()), 0);
  // The compositing build as installed, with its arguments logged around it.
  WriteText(dir + "/quorvel-sdlCOMP",
            "#!/bin/sh\nprintf '%s\\n' \"$@\" > args.log\n"
            "SDL_VIDEODRIVER=dummy SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy timeout -s INT -k 10 "
            "--preserve-status 3 '" + bin + "/quorvel-sdlCOMP' \"$@\"\nrc=$?\necho \"exit $rc\" >> args.log\nexit $rc\n");
  chmod((dir + "/quorvel-sdlCOMP").c_str(), 0755);
  WriteText(dir + "/events.txt", "wait 100\nkey RETURN\n");
  std::string cmd = "cd '" + dir + "' && SDL_AUDIODRIVER=dummy QVL_NO_REQUESTER_WINDOW=1 LIBGL_ALWAYS_SOFTWARE=1 " +
                    "timeout 120 xvfb-run -a -n " + std::to_string(3400 + getpid() % 500) +
                    " -s '-screen 0 1280x1024x24' ./QuorvelGUI --events events.txt --screenshot shot.png --dump-tree 2>&1";
  std::string out;
  FILE *p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  int status = pclose(p);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  // The full layout from the icon's tool types, listing the demo game.
  EXPECT_NE(out.find("row 0 \"PROGDIR:Datas/Snes_cartbU.png\" \"Quorvel Demo\" \"SFC\" \" U \""), std::string::npos)
      << out;
  EXPECT_NE(out.find("button id=39 "), std::string::npos);
  // The compositing build ran the game and ended normally.
  std::string args = ReadText(dir + "/args.log");
  EXPECT_NE(args.find("-compositing\n"), std::string::npos) << args;
  EXPECT_NE(args.find("/Roms-Universal/Quorvel Demo.sfc\nexit 0\n"), std::string::npos) << args;
  EXPECT_NE(out.find("\"QUORVEL DEMO\" [checksum ok]"), std::string::npos) << out;
  EXPECT_TRUE(Exists(dir + "/shot.png"));
  std::string rm = "rm -rf '" + dir + "'";
  EXPECT_EQ(system(rm.c_str()), 0);
}
