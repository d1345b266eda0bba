// The build's bin folder is an installation: the data set written at build
// time, the window and the real compositing build. A copy of it runs one
// scripted session that starts the demo game; the emulator build runs on
// SDL's dummy video driver, bounded by an interrupt once its sound (through
// SDL's disk driver) shows the game running (its normal way out).
#include <gtest/gtest.h>

#include <string>

#include "gui_fixture.h"

using namespace guitest;

namespace {
std::string BinDir() {
  std::string bin = QVL_GUI_BIN;
  return bin.substr(0, bin.rfind('/'));
}

// A copy of the bin folder with the compositing build as installed, its
// arguments and exit code logged around it in args.log.
struct Copy {
  std::string dir;
  Copy() {
    char tmpl[] = "/tmp/quorvel-gui-install-XXXXXX";
    dir = mkdtemp(tmpl);
    std::string bin = BinDir();
    std::string copy = "cd '" + bin + "' && cp -a Datas Covers3D Roms-Universal Roms-French Roms-SuperFX Roms-Optical " +
                       "Roms-MSU1 Start-Quorvel.info.txt quorvel.cfg QuorvelGUI quorvel-sdl quorvel-sdlEGL '" + dir + "'";
    EXPECT_EQ(system(copy.c_str()), 0);
#ifdef QVL_CTRL_C
    WriteText(dir + "/quorvel-sdlCOMP",
              "#!/bin/sh\nprintf '%s\\n' \"$@\" > args.log\nrm -f sound.raw rc.txt\n"
              "SDL_VIDEODRIVER=dummy SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=sound.raw "
              "'" QVL_CTRL_C "' sound:sound.raw:4 INT sh -c 'trap : INT; \"$@\"; echo $? > rc.txt' sh '" + bin +
                  "/quorvel-sdlCOMP' \"$@\"\nrc=$(cat rc.txt 2>/dev/null || echo 1)\necho \"exit $rc\" >> args.log\n"
                  "exit $rc\n");
#endif
    chmod((dir + "/quorvel-sdlCOMP").c_str(), 0755);
  }
  ~Copy() {
    std::string rm = "rm -rf '" + dir + "'";
    EXPECT_EQ(system(rm.c_str()), 0);
  }
  // The window on an event script under a virtual display; its output.
  std::string Run(const std::string &events, int *code) const {
    WriteText(dir + "/events.txt", events);
    std::string cmd = "cd '" + dir + "' && SDL_AUDIODRIVER=dummy QVL_NO_REQUESTER_WINDOW=1 LIBGL_ALWAYS_SOFTWARE=1 " +
                      "timeout 120 " QVL_XVFB_RUN " -a -n " + std::to_string(3400 + getpid() % 500) +
                      " -s '-screen 0 1280x1024x24' ./QuorvelGUI --events events.txt --screenshot shot.png --dump-tree 2>&1";
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    int status = pclose(p);
    *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
  }
};

bool Ready() {
#ifdef QVL_CTRL_C
  return Exists(BinDir() + "/Roms-Universal/Quorvel Demo.sfc") &&
         system("command -v xvfb-run >/dev/null 2>&1 && command -v timeout >/dev/null 2>&1") == 0;
#else
  return false;  // nothing to stop the emulator build once it runs
#endif
}
}  // namespace

TEST(GuiInstallation, TheBuildFolderStartsTheDemoGame) {
  if (!Ready()) GTEST_SKIP() << "no demo game (cc65) or no xvfb-run";
  Copy c;
  std::string dir = c.dir;
  // The build wrote the launcher's start-up script beside the window.
  EXPECT_TRUE(Exists(BinDir() + "/runquorvel.arexx"));
  int code = -1;
  std::string out = c.Run("wait 100\nkey RETURN\n", &code);
  EXPECT_EQ(code, 0) << out;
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
}

// A saved state picked in the window is the one the real emulator build
// loads: slot 3 of the demo, written by the headless runner.
TEST(GuiInstallation, APickedSlotLoadsItsState) {
  if (!Ready()) GTEST_SKIP() << "no demo game (cc65) or no xvfb-run";
  Copy c;
  MakeDirs(c.dir + "/savestate");
  std::string freeze = "'" + BinDir() + "/quorvel-headless' '" + c.dir + "/Roms-Universal/Quorvel Demo.sfc' --frames 10 " +
                       "--freeze-at 10 '" + c.dir + "/savestate/Quorvel Demo003.frz' > /dev/null";
  ASSERT_EQ(system(freeze.c_str()), 0);
  int code = -1;
  std::string out = c.Run("wait 50\ngadget 68 1\nkey RETURN\n", &code);
  EXPECT_EQ(code, 0) << out;
  std::string args = ReadText(c.dir + "/args.log");
  EXPECT_NE(args.find("-loadsnapshot\nsavestate/Quorvel Demo003\n"), std::string::npos) << args;
  EXPECT_NE(args.find("\nexit 0\n"), std::string::npos) << args << out;
  EXPECT_NE(out.find("Loaded Quorvel Demo003.frz"), std::string::npos) << out;
}

namespace {
// The near-white pixels of a picture of the data set inside its 2-pixel
// frame: where its text is written.
std::vector<bool> Ink(const std::string &file, int *count) {
  png_image im{};
  im.version = PNG_IMAGE_VERSION;
  std::vector<unsigned char> px;
  std::vector<bool> ink;
  *count = 0;
  if (!png_image_begin_read_from_file(&im, file.c_str())) return ink;
  im.format = PNG_FORMAT_RGB;
  px.resize(PNG_IMAGE_SIZE(im));
  if (!png_image_finish_read(&im, nullptr, px.data(), 0, nullptr)) return ink;
  int w = int(im.width), h = int(im.height);
  for (int y = 2; y < h - 2; y++)
    for (int x = 2; x < w - 2; x++) {
      const unsigned char *p = &px[(size_t(y) * size_t(w) + size_t(x)) * 3];
      bool on = p[0] > 240 && p[1] > 240 && p[2] > 240;
      ink.push_back(on);
      *count += on;
    }
  return ink;
}
}  // namespace

// The data set's pictures carry what the user reads on them: the nine slot
// buttons their own numbers, the logo and the start button's every frame the
// program's name.
TEST(GuiInstallation, DataSetPicturesCarryTheirText) {
  std::string datas = BinDir() + "/Datas/";
  std::vector<std::vector<bool>> slots;
  for (int n = 1; n <= 9; n++) {
    int count = 0;
    slots.push_back(Ink(datas + "disk" + std::to_string(n) + ".png", &count));
    EXPECT_GT(count, 20) << "slot " << n << " shows no number";
    for (int m = 1; m < n; m++) EXPECT_NE(slots[size_t(m - 1)], slots[size_t(n - 1)]) << m << " and " << n;
  }
  int logo = 0, start = 0;
  Ink(datas + "quorvel-logo.png", &logo);
  EXPECT_GT(logo, 500);
  Ink(datas + "START_GAME", &start);
  EXPECT_GT(start, 8 * 100) << "every frame of the strip names the program";
}
