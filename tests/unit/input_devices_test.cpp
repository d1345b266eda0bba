// Ports and peripherals: selecting and checking ports, the description, the
// controller record of freeze states, the frame records, the emulator
// commands and the crosshair settings and files.
#include <gtest/gtest.h>

#include <png.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cpu/cpu.h"
#include "rom_harness.h"
#include "frontend.h"
#include "input/controls.h"
#include "mem/memmap.h"
#include "ppu/ppu.h"
#include "settings.h"
#include "state/snapshot.h"

namespace {

// Drives the emulator's port, peripheral, command and crosshair functions through their global
// state and checks the results in ControllerPorts, Mice, Joypads, Justifier, EmulatorSettings and
// the captured console output. The Devices fixture keeps a copy of the settings and puts both
// settings and ports back after a test, while crosshairs are not covered by it and are reset by
// the tests that change them. QvlSetController only fills in the configured port; a device becomes
// active through QvlApplyConfiguredPorts or a falling joypad latch, so tests that need a live
// device select first and apply afterwards. CrosshairFiles adds a temporary directory into which
// text and PNG images are written before being loaded into image slots.
class Devices : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = EmulatorSettings;
    SEmulatorSettings &e = EmulatorSettings;
    // With a Master switch off, selecting its device is refused, so all of them go on before a
    // test chooses ports.
    e.MouseMaster = e.SuperScopeMaster = e.JustifierMaster = e.MultiPlayer5Master = e.MacsRifleMaster = true;
    QvlUnmapAllControls();
  }
  // Selecting alone would leave the test's devices active, so the default of pad 0 in the first
  // port and nothing in the second is also applied. Tests in the same process share these globals.
  void TearDown() override {
    QvlUnmapAllControls();
    EmulatorSettings = saved;
    QvlSetController(0, 1, 0, -1, -1, -1);
    QvlSetController(1, 0, -1, -1, -1, -1);
    QvlApplyConfiguredPorts();
  }
  static void Set(int port, int kind, int8_t a = -1, int8_t b = -1, int8_t c = -1, int8_t d = -1) {
    QvlSetController(port, kind, a, b, c, d);
  }
  // Puts the kind and the four ids into one vector, so that a whole port can be compared in a
  // single expectation.
  static std::vector<int> Get(int port) {
    int kind;
    int8_t ids[4];
    QvlGetController(port, &kind, &ids[0], &ids[1], &ids[2], &ids[3]);
    return {kind, ids[0], ids[1], ids[2], ids[3]};
  }
  SEmulatorSettings saved;
};

// Each row gives the kind, the ids passed in, the code stored in Configured and what Get reads
// back. Pads store their id, and mice follow on from 8, so mouse 1 gives 9; Justifier 1 gives 12.
// An id past the end (pad 8, mouse 2, adapter pad 8) or an unknown kind such as 9 leaves the port
// empty. Superscope and rifle read back with id 1 even though 0 was passed.
TEST_F(Devices, SetAndGetEveryKind) {
  const struct {
    int kind;
    int8_t ids[4];
    int32_t code;
    std::vector<int> back;
  } kCases[] = {
      {0, {-1, -1, -1, -1}, PortNone, {0, -1, -1, -1, -1}},   {1, {7, -1, -1, -1}, 7, {1, 7, -1, -1, -1}},
      {1, {8, -1, -1, -1}, PortNone, {0, -1, -1, -1, -1}},    {2, {1, -1, -1, -1}, 9, {2, 1, -1, -1, -1}},
      {2, {2, -1, -1, -1}, PortNone, {0, -1, -1, -1, -1}},    {3, {0, -1, -1, -1}, 10, {3, 1, -1, -1, -1}},
      {4, {1, -1, -1, -1}, 12, {4, 1, -1, -1, -1}},           {5, {0, 1, -1, -1}, -1, {5, 0, 1, -1, -1}},
      {5, {0, 8, -1, -1}, PortNone, {0, -1, -1, -1, -1}},     {6, {0, -1, -1, -1}, 13, {6, 1, -1, -1, -1}},
      {9, {0, -1, -1, -1}, PortNone, {0, -1, -1, -1, -1}},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.kind);
    Set(0, c.kind, c.ids[0], c.ids[1], c.ids[2], c.ids[3]);
    EXPECT_EQ(ControllerPorts.Configured[0], c.code);
    EXPECT_EQ(Get(0), c.back);
  }
  // Only ports 0 and 1 exist; asking for port 2 reads as an empty port.
  EXPECT_EQ(Get(2), (std::vector<int>{0, -1, -1, -1, -1}));
  // The Master switches forbid the special devices.
  EmulatorSettings.MouseMaster = false;
  testing::internal::CaptureStdout();
  Set(1, 2, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Cannot select SNES Mouse: MouseMaster disabled\n");
  EXPECT_EQ(ControllerPorts.Configured[1], PortNone);
}

TEST_F(Devices, VerifyRemovesEveryRepeatedDevice) {
  Set(0, 2, 0);
  Set(1, 2, 0);
  testing::internal::CaptureStdout();
  // The result tells whether anything was removed: true here, with the second port losing its
  // mouse, and false on the next call because no repeat is left.
  EXPECT_TRUE(QvlVerifyControllers());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Mouse1 used more than once! Disabling extra instances\n");
  EXPECT_EQ(ControllerPorts.Configured[1], PortNone);
  EXPECT_FALSE(QvlVerifyControllers());
  // The two Justifier choices have different port codes but count as the same device, so choosing
  // one in each port is a repeat.
  Set(0, 4, 0);
  Set(1, 4, 1);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(QvlVerifyControllers());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Justifier used more than once! Disabling extra instances\n");
  // Joypads count across direct ports and adapter pads; every repeat goes.
  Set(0, 1, 1);
  // Port 0 already holds id 1, shown as Joypad2. Going through 1, 2, 1, 2 on the adapter, the
  // first 1 repeats port 0, the first 2 is new and stays, and the last two are repeats. That gives
  // three messages and leaves -1, 2, -1, -1.
  Set(1, 5, 1, 2, 1, 2);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(QvlVerifyControllers());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Joypad2 used more than once! Disabling extra instances\n"
            "Joypad2 used more than once! Disabling extra instances\n"
            "Joypad3 used more than once! Disabling extra instances\n");
  EXPECT_EQ(Get(1), (std::vector<int>{5, -1, 2, -1, -1}));
}

TEST_F(Devices, ReportDescribesBothPorts) {
  Set(0, 3);
  Set(1, 5, 0, -1, 6, -1);
  testing::internal::CaptureStdout();
  QvlReportControllers();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Port 1: Superscope (cannot fire). Port 2: MP5 with pads #1.  <none>.  #7.  <none>. \n");
  Set(0, 1, 0);
  Set(1, 4, 1);
  testing::internal::CaptureStdout();
  QvlReportControllers();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Port 1: Pad #1. Port 2: Blue and Pink Justifiers. \n");
}

TEST_F(Devices, ControllerRecordRoundTripAndOldVersions) {
  Set(0, 5, 0, 1, 2, 3);
  Set(1, 2, 1);
  QvlApplyConfiguredPorts();
  Joypads[3].Held = 0x1230;
  Mice[1].X = -3;
  Mice[1].Y = 300;
  // Bits 4 and 5 of the mouse status hold the speed: 0xD1 >> 4 is 0x0D, and its low two bits give
  // the 1 expected in mouse_speed.
  Mice[1].Status = 0xD1;
  SuperScope.Latched = 0x80;
  Justifier.Status = 0x08;
  MacsRifle.X = 77;
  MacsRifle.Trigger = 1;
  ControllerPorts.ReadPosition[1][0] = 16;
  ControllerPorts.PadRead = 1;
  ControllerReadState record;
  QvlControlPreSaveState(&record);
  // The record's layout is fixed at 91 bytes; a field added, or padding let in by the compiler,
  // would shift what the later checks index by byte.
  ASSERT_EQ(sizeof record, 91u);
  EXPECT_EQ(record.ver, 4);
  EXPECT_EQ(record.mouse_speed[1], 1);
  EXPECT_EQ(record.justifier_select, 1);
  // Held masks take two bytes per pad, so the fourth pad starts at 3 x 2 = 6.
  EXPECT_EQ(record.internal[6], 0x12);  // joypad 4, most significant byte first
  EXPECT_EQ(record.internal[7], 0x30);
  EXPECT_EQ(record.internal_macs[1], 77);

  QvlUnmapAllControls();
  // Overwrites the adapter pads with -2, which is neither a pad id nor the -1 of an empty socket,
  // so ids 0 to 3 seen after loading must have come from the record.
  memset(ControllerPorts.MultiPlayer5, -2, sizeof ControllerPorts.MultiPlayer5);
  QvlControlPostLoadState(&record);
  EXPECT_EQ(Joypads[3].Held, 0x1230);
  EXPECT_EQ(Mice[1].X, -3);
  EXPECT_EQ(Mice[1].Status, 0xD1);
  EXPECT_EQ(SuperScope.Latched, 0x80);
  EXPECT_EQ(MacsRifle.X, 77);
  EXPECT_EQ(ControllerPorts.ReadPosition[1][0], 16);
  EXPECT_EQ(ControllerPorts.PadRead, 1);
  for (int i = 0; i < 4; i++) EXPECT_EQ(ControllerPorts.MultiPlayer5[0][i], i) << i;  // all four pads kept

  // Out-of-range pad codes in a file are not taken.
  record.internal[56] = 0x40;
  // Despite its name, dummy3 carries adapter pad codes: its entry 3 belongs to the third pad of
  // the second port, as internal[56] belongs to the first pad of the first port. The latter held 0
  // after the previous load, so reading -2 now shows that a bad code does not leave the older id
  // standing.
  record.dummy3[3] = 0x99;
  QvlControlPostLoadState(&record);
  EXPECT_EQ(ControllerPorts.MultiPlayer5[0][0], -2);
  EXPECT_EQ(ControllerPorts.MultiPlayer5[1][2], -2);

  // Version 2: the peripherals, not the read flags nor the rifle.
  record.ver = 2;
  // The record now disagrees with the live state, 0 against 1 for PadRead and 5 against 77 for the
  // rifle, so a version 2 load that took either field would be noticed.
  record.pad_read = 0;
  record.internal_macs[1] = 5;
  ControllerPorts.PadRead = 1;
  QvlControlPostLoadState(&record);
  EXPECT_EQ(ControllerPorts.PadRead, 1);
  EXPECT_EQ(MacsRifle.X, 77);
  EXPECT_EQ(Joypads[3].Held, 0x1230);
}

TEST_F(Devices, FrameRecords) {
  Set(0, 2, 0);
  Set(1, 4, 0);
  QvlApplyConfiguredPorts();
  Mice[0].X = -3;
  Mice[0].Y = 300;
  // The parts combine to 0xD1, the last byte of the record. The axes come before it as 16-bit
  // values, low byte first: -3 is 0xFFFD, giving FD FF, and 300 is 0x012C, giving 2C 01.
  Mice[0].Status = 0xC0 | 0x10 | 0x01;
  uint8_t r[11] = {};
  ASSERT_TRUE(QvlGetMouseFrameData(0, r));
  EXPECT_EQ(std::vector<uint8_t>(r, r + 5), (std::vector<uint8_t>{0xFD, 0xFF, 0x2C, 0x01, 0xD1}));
  // The filler shows that a refused call writes nothing. Port 0 holds a mouse and not a scope,
  // port 1 a Justifier and not a mouse, and port 2 does not exist.
  memset(r, 0xEE, sizeof r);
  EXPECT_FALSE(QvlGetSuperscopeFrameData(0, r));
  EXPECT_FALSE(QvlGetMouseFrameData(1, r));
  EXPECT_FALSE(QvlGetMouseFrameData(2, r));
  EXPECT_EQ(r[0], 0xEE);  // untouched
  // One Justifier in port 2 still takes both guns' fields.
  const uint8_t j[11] = {1, 0, 2, 0, 3, 0, 4, 0, 0x50, 0, 1};
  QvlSetJustifierFrameData(1, j);
  EXPECT_EQ(Justifier.X[1], 2);
  EXPECT_EQ(Justifier.Offscreen[1], 1);
  // Pad ids end at 7, so the write to pad 8 is dropped and reading it gives 0.
  QvlSetJoypadButtons(8, 0xFFFF);
  EXPECT_EQ(QvlGetJoypadButtons(8), 0);
}

TEST_F(Devices, SerialReadsWithTheLatchHeldAndEmptyPorts) {
  ASSERT_TRUE(Memory.AllocateBuffers());
  Set(0, 2, 0);
  Set(1, 0);
  QvlApplyConfiguredPorts();
  Mice[0].Status = 0x01;
  QvlSetJoypadLatch(1);
  std::vector<int> speeds;
  // While the latch is high, each read of the mouse's port steps its speed, wrapping after 2: from
  // 0 it goes 1, 2, 0, 1.
  for (int i = 0; i < 4; i++) {
    QvlReadJoypadSerial(0x4016);
    speeds.push_back((Mice[0].Status >> 4) & 3);
  }
  EXPECT_EQ(speeds, (std::vector<int>{1, 2, 0, 1}));
  QvlSetJoypadLatch(0);
  OpenBus = 0xA3;
  // The top three bits come from the open bus, 0xA3 & 0xE0 = 0xA0, and bits 2 to 4 read as ones,
  // adding 0x1C to make 0xBC. The two low data bits are clear for the empty port although they are
  // set on the bus.
  EXPECT_EQ(QvlReadJoypadSerial(0x4017), 0xBC);
  // A latched change of port waits for the falling edge.
  Set(1, 1, 1);
  EXPECT_EQ(ControllerPorts.Active[1], PortNone);
  QvlSetJoypadLatch(1);
  EXPECT_EQ(ControllerPorts.Active[1], PortNone);
  QvlSetJoypadLatch(0);
  EXPECT_EQ(ControllerPorts.Active[1], 1);
  // A mouse moved 300 to the right hands it over 127 at a time (at the
  // slow speed, which reports the counts as they are).
  Mice[0].Status = 0x01;
  Mice[0].X = 300;
  std::vector<int> steps;
  // Every high and low of the latch takes at most 127 of the distance still to go: 127 + 127 + 46
  // = 300. The mouse position itself is not touched in between.
  for (int i = 0; i < 3; i++) {
    QvlSetJoypadLatch(1);
    QvlSetJoypadLatch(0);
    steps.push_back(Mice[0].StepX);
  }
  EXPECT_EQ(steps, (std::vector<int>{127, 127, 46}));
#ifdef NDEBUG
  // Without the assertion a bad port number still reads one of the two ports.
  OpenBus = 0;
  QvlSetJoypadLatch(1);
  QvlSetJoypadLatch(0);
  EXPECT_EQ(QvlReadJoypadSerial(0x4018), QvlReadJoypadSerial(0x4016) & 0xFC);
#endif
}

// The speed setting scales each count the mouse reports: slow passes it,
// medium and fast take it from the mouse's table (7 and more give 21). A
// movement (both axes alike) from position 100, with the serial bits of the
// horizontal step as the console reads them.
TEST_F(Devices, MouseSpeedScalesTheReportedSteps) {
  ASSERT_TRUE(Memory.AllocateBuffers());
  Set(0, 2, 0);
  QvlApplyConfiguredPorts();
  // Steps are sign and magnitude, not two's complement: bit 7 marks a move to the left or up, and
  // the rest is the scaled count. At speed 1 a move of -5 becomes 0x80 | 10, and at speed 2 a move
  // of -300 stops at 0x80 | 21.
  const struct {
    int speed, move;
    uint8_t step;
  } kCases[] = {
      {0, 40, 40},   {1, 40, 21},          {2, 40, 21},         {0, 4, 4},          {1, 4, 8},
      {2, 4, 12},    {1, 1, 1},            {2, 2, 3},           {1, 3, 3},          {2, 3, 6},
      {1, 6, 12},    {2, 6, 18},           {1, 7, 21},          {2, 5, 15},         {0, 127, 127},
      {1, 0, 0},     {0, -3, 0x80 | 3},    {1, -5, 0x80 | 10},  {2, -1, 0x80 | 1},  {2, -300, 0x80 | 21},
  };
  for (const auto &c : kCases) {
    MouseState &m = Mice[0];
    m.Status = uint8_t(c.speed << 4 | 1);
    m.LastX = m.LastY = 100;
    m.X = m.Y = int16_t(100 + c.move);
    QvlSetJoypadLatch(1);
    QvlSetJoypadLatch(0);
    EXPECT_EQ(m.StepX, c.step) << "speed " << c.speed << ", move " << c.move;
    EXPECT_EQ(m.StepY, c.step) << "speed " << c.speed << ", move " << c.move;
    uint8_t serial = 0;
    // Bits arrive most significant first. The 8-bit variable drops the first 24 of the 32 read,
    // leaving the last byte, which is the horizontal step.
    for (int i = 0; i < 32; i++) serial = uint8_t(serial << 1 | (QvlReadJoypadSerial(0x4016) & 1));
    EXPECT_EQ(serial, c.step) << "speed " << c.speed << ", move " << c.move;
  }
  // A movement beyond 127 still moves the last position on by 127 a latch.
  EXPECT_EQ(Mice[0].LastX, 100 - 127);
}

// Emulator commands through their names.
void Exec(const char *name, bool pressed = true, int32_t data2 = 0) {
  const CommandRecord c = QvlParseCommandName(name);
  // A failed ASSERT returns from this helper only; the calling test goes on, without the command
  // having been applied.
  ASSERT_EQ(c.type, CmdEmulator) << name;
  QvlApplyCommand(c, pressed, data2);
}

std::string Shown() { return GraphicsState.InfoMessage ? GraphicsState.InfoMessage : ""; }

TEST_F(Devices, FrameSkipTurboAndFrameTimeSteps) {
  SEmulatorSettings &s = EmulatorSettings;
  s.MessageDisplayTime = 120;
  s.FrameSkip = 200;
  std::vector<std::string> seen;
  // From 200, the automatic setting, the first press gives 0 and the tenth 9; the eleventh shows
  // that the count stops there. The comma keeps reading the message inside the loop, after each
  // press.
  for (int i = 0; i < 11; i++) Exec("IncFrameRate"), seen.push_back(Shown());
  EXPECT_EQ(seen.front(), "Frame skip: 0");
  EXPECT_EQ(seen[9], "Frame skip: 9");
  EXPECT_EQ(seen.back(), "Frame skip: 9");
  // The stored value is one above the one shown: 2 steps down to 1, shown as 0, and the next step
  // goes to automatic.
  s.FrameSkip = 2;
  Exec("DecFrameRate");
  EXPECT_EQ(Shown(), "Frame skip: 0");
  Exec("DecFrameRate");
  EXPECT_EQ(Shown(), "Auto frame skip");
  // Steps are 1 below 20 and 5 from there on, so 19 goes to 20 and then 25, and the way down goes
  // back through 20 to 19. Forty more steps would pass 200 but are held at it.
  s.TurboFrameSkip = 19;
  Exec("IncEmuTurbo");
  Exec("IncEmuTurbo");
  EXPECT_EQ(Shown(), "Turbo frame skip: 25");
  for (int i = 0; i < 40; i++) Exec("IncEmuTurbo");
  EXPECT_EQ(s.TurboFrameSkip, 200u);
  s.TurboFrameSkip = 25;
  Exec("DecEmuTurbo");
  Exec("DecEmuTurbo");
  EXPECT_EQ(Shown(), "Turbo frame skip: 19");
  // The value is in microseconds and shown in whole milliseconds, so 900 prints as 0ms. It is too
  // small to step down and must stay as it is.
  s.FrameTime = 900;
  Exec("DecFrameTime");
  EXPECT_EQ(s.FrameTime, 900);
  EXPECT_EQ(Shown(), "Emulated frame time: 0ms");
  // Only EmuTurbo acts on the release.
  Exec("EmuTurbo");
  EXPECT_TRUE(s.TurboMode);
  Exec("EmuTurbo", false);
  EXPECT_FALSE(s.TurboMode);
  Exec("ToggleBG2");
  EXPECT_EQ(Shown(), "BG#2: off");
  Exec("ToggleBackdrop");
  EXPECT_EQ(Shown(), "Setting backdrop to 0xf81f");
  Exec("Screenshot");
  EXPECT_TRUE(s.TakeScreenshot);
  s.TakeScreenshot = false;
}

// Files in dir, the "oops" state left out.
std::vector<std::string> StateFiles(const std::string &dir) {
  std::vector<std::string> names;
  // A directory that cannot be opened gives an empty list. Names come in the order of readdir,
  // which is unspecified, so comparing with a list of several files would need sorting first.
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != ".." && n.find(".oops") == std::string::npos) names.push_back(n);
    }
    closedir(d);
  }
  return names;
}

TEST_F(Devices, QuickSlotsAndSwap) {
  RomRun run = RunRom(RomPath("demo"), 1);
  ASSERT_TRUE(run.loaded);
  char pattern[] = "/tmp/qvl-slots-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  EmulatorSettings.MessageDisplayTime = 120;
  // Clears the message left by earlier commands, so that an old "saved" text cannot be mistaken
  // for the result of the failed save.
  GraphicsState.InfoMessage = nullptr;
  // A directory that cannot be made (under a file): the save fails and says nothing of saving.
  fclose(fopen((dir + "/file").c_str(), "w"));
  snprintf(FrontendBaseDirectory, sizeof FrontendBaseDirectory, "%s/file", dir.c_str());
  Exec("QuickSave003");
  EXPECT_EQ(Shown().find("saved"), std::string::npos) << Shown();
  unlink((dir + "/file").c_str());
  snprintf(FrontendBaseDirectory, sizeof FrontendBaseDirectory, "%s", dir.c_str());
  Exec("QuickSave003");
  EXPECT_EQ(Shown(), "demo.003 saved");
  EXPECT_EQ(StateFiles(dir), std::vector<std::string>{"demo.003"});
  Exec("QuickLoad003");
  EXPECT_EQ(Shown(), "demo.003 loaded");
  testing::internal::CaptureStdout();
  Exec("QuickLoad001");
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Freeze file not found"), std::string::npos);
  // A slot that is there but damaged says so, not that it is missing.
  FILE *cut = fopen((dir + "/demo.002").c_str(), "wb");
  ASSERT_NE(cut, nullptr);
  // The NAM block announces 4 bytes but only 3 follow, so the file has a proper heading and ends
  // too early.
  fputs("#!qvlsnp:0012\nNAM:000004:abc", cut);
  fclose(cut);
  testing::internal::CaptureStdout();
  Exec("QuickLoad002");
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("Snapshot demo.002 is damaged or cut short"), std::string::npos) << said;
  EXPECT_EQ(said.find("not found"), std::string::npos) << said;
  unlink((dir + "/demo.002").c_str());
  // A chooser that gives no name stops the command: nothing is loaded or saved.
  Exec("LoadFreezeFile");
  Exec("SaveFreezeFile");
  EXPECT_EQ(StateFiles(dir), std::vector<std::string>{"demo.003"});
  for (const std::string &n : StateFiles(dir)) unlink((dir + "/" + n).c_str());
  // rmdir needs an empty directory, and StateFiles leaves the "oops" state out of its list, so it
  // is removed separately.
  std::remove((dir + "/demo.oops").c_str());
  rmdir(dir.c_str());
  // The directory is gone by now; later tests must not go on using its path for their state files.
  FrontendBaseDirectory[0] = 0;

  Set(0, 1, 0);
  // An empty port can take part in a swap: the pad simply moves to the second port. A mouse
  // cannot, and the refusal leaves it configured where it was.
  Set(1, 0);
  QvlApplyConfiguredPorts();
  Exec("SwapJoypads");
  EXPECT_EQ(Shown(), "Swap pads: P1=<none> P2=Joypad1");
  Set(1, 2, 0);
  QvlApplyConfiguredPorts();
  Exec("SwapJoypads");
  EXPECT_EQ(Shown(), "Cannot swap pads: port 2 is not a joypad");
  EXPECT_EQ(ControllerPorts.Configured[1], PortMouse1);
}

// Crosshairs: colour names, explicit values surviving unmapping, and files.
TEST_F(Devices, CrosshairSettings) {
  // An image of -1 and a null colour name mean "keep what is there", so only the foreground
  // changes here.
  QvlSetControllerCrosshair(CrosshairJustifier1, -1, "tRed", nullptr);
  EXPECT_EQ(Justifier.Crosshair[0].Foreground, 22);
  EXPECT_EQ(Justifier.Crosshair[0].Image, 4);
  // A full stop after the colour name is tolerated, whereas the digit in "Blue2" below makes the
  // name invalid.
  QvlSetControllerCrosshair(CrosshairMouse1, 9, "Blue.", "Blue");
  EXPECT_EQ(Mice[0].Crosshair.Foreground, 12);
  EXPECT_EQ(Mice[0].Crosshair.Background, 12);
  testing::internal::CaptureStderr();
  // The first two calls pass a valid image 3 next to a bad colour. The image staying at 9 shows
  // that arguments are all checked before any is stored.
  QvlSetControllerCrosshair(CrosshairMouse1, 3, "Blue2", nullptr);
  QvlSetControllerCrosshair(CrosshairMouse1, 3, nullptr, "tTrans");
  QvlSetControllerCrosshair(CrosshairMouse1, 32, nullptr, nullptr);
  QvlSetControllerCrosshair(6, 3, nullptr, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "QvlSetControllerCrosshair() called with invalid fgcolor\n"
            "QvlSetControllerCrosshair() called with invalid bgcolor\n"
            "QvlSetControllerCrosshair() called with invalid index\n"
            "QvlSetControllerCrosshair() called with an invalid controller ID 6\n");
  EXPECT_EQ(Mice[0].Crosshair.Image, 9);  // nothing changed by the refusals
  QvlUnmapAllControls();
  EXPECT_EQ(Mice[0].Crosshair.Image, 9);
  EXPECT_EQ(Justifier.Crosshair[0].Foreground, 22);
  int8_t image;
  const char *fg, *bg;
  QvlGetControllerCrosshair(CrosshairJustifier1, &image, &fg, &bg);
  EXPECT_EQ(std::string(fg), "tRed");
  EXPECT_EQ(std::string(bg), "Black");
  // Unmapping keeps explicit crosshairs, as just checked, so they are cleared by hand and the
  // defaults set again for the tests that follow.
  Mice[0].Crosshair = CrosshairSetting{};
  Justifier.Crosshair[0] = CrosshairSetting{};
  QvlSetDefaultCrosshairs();
  // Images 0-16 are built in, 17-31 absent until loaded.
  for (int i = 0; i < 32; i++) {
    const char *img = QvlCrosshairImage(i);
    if (i < 17) {
      ASSERT_NE(img, nullptr) << i;
      EXPECT_EQ(strlen(img), 225u) << i;
      EXPECT_EQ(img[0], '`');
    } else {
      EXPECT_EQ(img, nullptr) << i;
    }
  }
  // Images are 15 rows of 15 characters without line ends, 225 in all, so row 7, the middle one,
  // starts at 7 x 15 = 105.
  EXPECT_EQ(std::string(QvlCrosshairImage(2) + 7 * 15, 15), "    #######    ");
}

// An absent image is never painted: a mouse whose crosshair names image 20
// draws nothing.
TEST_F(Devices, AbsentCrosshairImagesAreSkipped) {
  ASSERT_TRUE(QvlSetupGraphics());
  Set(0, 2, 0);
  QvlApplyConfiguredPorts();
  QvlSetControllerCrosshair(CrosshairMouse1, 20, "White", "Black");
  Mice[0].X = 100, Mice[0].Y = 100;
  // Crosshairs are drawn at the end of a frame only if that frame is rendered; with 0 here the
  // first check would pass for the wrong reason.
  PpuInternalState.RenderThisFrame = 1;
  PpuState.ScreenHeight = 224;
  std::fill(GraphicsState.FrameStore.begin(), GraphicsState.FrameStore.end(), 0x1234);
  QvlControlsEndOfFrame();
  for (uint16_t p : GraphicsState.FrameStore) ASSERT_EQ(p, 0x1234);
  // Keeps mouse, position and colours and changes only the image, so the pixels painted now show
  // that the absent image was what prevented drawing before.
  QvlSetControllerCrosshair(CrosshairMouse1, 2, nullptr, nullptr);
  QvlControlsEndOfFrame();
  EXPECT_TRUE(std::any_of(GraphicsState.FrameStore.begin(), GraphicsState.FrameStore.end(),
                          [](uint16_t p) { return p != 0x1234; }));
  Mice[0].Crosshair = CrosshairSetting{};
  QvlSetDefaultCrosshairs();
}

class CrosshairFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so the pattern has to be a writable
    // array and not a string literal.
    char pattern[] = "/tmp/qvl-crosshair-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    // The directory can be removed only once it is empty. A name written more than once is listed
    // more than once, and the extra unlink calls fail harmlessly.
    for (const std::string &f : files) unlink(f.c_str());
    rmdir(dir.c_str());
  }
  std::string Write(const char *name, const std::string &bytes) {
    const std::string path = dir + "/" + name;
    FILE *f = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    files.push_back(path);
    return path;
  }
  // A palette PNG: size, palette colours, tRNS alphas, pixel indexes.
  std::string WritePng(const char *name, int w, int h, std::vector<png_color> palette, std::vector<png_byte> alphas,
                       int depth = 8, int colourType = PNG_COLOR_TYPE_PALETTE) {
    const std::string path = dir + "/" + name;
    FILE *f = fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), depth, colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
      png_set_PLTE(png, info, palette.data(), int(palette.size()));
      // With no alphas the tRNS chunk is left out altogether. A chunk shorter than the palette is
      // allowed by PNG, and the remaining colours then count as opaque.
      if (!alphas.empty()) png_set_tRNS(png, info, alphas.data(), int(alphas.size()), nullptr);
    }
    png_write_info(png, info);
    const int channels = colourType == PNG_COLOR_TYPE_RGB ? 3 : 1;
    std::vector<png_byte> row(size_t(w * channels), 0);
    for (int y = 0; y < h; y++) {
      for (int x = 0; x < w * channels; x++) row[size_t(x)] = png_byte((x + y) % 3);  // 0, 1, 2 in diagonals
      if (depth == 2) {
        std::vector<png_byte> packed(size_t((w + 3) / 4), 0);
        // Four 2-bit pixels share a byte, the leftmost in the top bits: the shifts are 6, 4, 2 and
        // 0. A row of 15 pixels needs (15 + 3) / 4 = 4 bytes.
        for (int x = 0; x < w; x++) packed[size_t(x / 4)] |= png_byte(row[size_t(x)] << (6 - 2 * (x % 4)));
        png_write_row(png, packed.data());
      } else {
        png_write_row(png, row.data());
      }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    fclose(f);
    files.push_back(path);
    return path;
  }
  std::string dir;
  std::vector<std::string> files;
};

std::string ValidText() {
  std::string t;
  for (int y = 0; y < 15; y++) {
    std::string line(15, ' ');
    line[7] = '#';
    // Written after the '#', so in row 7, where the diagonal crosses the column, the '.' replaces
    // it.
    line[y] = '.';
    t += line + "\n";
  }
  return t;
}

TEST_F(CrosshairFiles, TextFiles) {
  ASSERT_TRUE(QvlLoadCrosshairFile(17, Write("ok.txt", ValidText()).c_str()));
  // Copies the image, because the failed loads below are compared with it and the slot's own text
  // would change along with any damage.
  const std::string loaded = QvlCrosshairImage(17);
  EXPECT_EQ(loaded.substr(0, 15), ".      #       ");
  EXPECT_EQ(loaded.size(), 225u);
  // Failures keep the loaded image.
  std::string shortLine = ValidText();
  shortLine.erase(4 * 16 + 3, 1);  // the fifth line has 14 characters
  std::string badChar = ValidText();
  // Lines take 16 bytes with their line end, so offset 20 is column 4 of the second line.
  badChar[20] = 'x';
  const struct {
    const char *name;
    std::string bytes;
    const char *message;
  } kBad[] = {
      {"tiny.txt", "#####", "QvlLoadCrosshairFile: File is too short!\n"},
      {"short.txt", ValidText().substr(0, 100),
       "QvlLoadCrosshairFile: File is too short! (note: PNG support is not available)\n"},
      {"line.txt", shortLine, "QvlLoadCrosshairFile: File is too short! (note: PNG support is not available)\n"},
      {"char.txt", badChar, "QvlLoadCrosshairFile: Invalid file format! (note: PNG support is not available)\n"},
  };
  for (const auto &b : kBad) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(QvlLoadCrosshairFile(17, Write(b.name, b.bytes).c_str())) << b.name;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), b.message) << b.name;
    EXPECT_EQ(std::string(QvlCrosshairImage(17)), loaded);
  }
  // Slots 0 and 32 are refused whatever the file; slot 3 further down shows that this does not
  // extend to the other built-in images.
  EXPECT_FALSE(QvlLoadCrosshairFile(0, "ok.txt"));
  EXPECT_FALSE(QvlLoadCrosshairFile(32, "ok.txt"));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(QvlLoadCrosshairFile(18, (dir + "/missing").c_str()));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Couldn't open"), std::string::npos);
  // A built-in image can be replaced too.
  ASSERT_TRUE(QvlLoadCrosshairFile(3, Write("ok3.txt", ValidText()).c_str()));
  EXPECT_EQ(std::string(QvlCrosshairImage(3)), loaded);
}

TEST_F(CrosshairFiles, PngFiles) {
  const png_color white{255, 255, 255}, black{0, 0, 0}, red{255, 0, 0};
  // Transparent index 2, white 0, black 1: the alpha of every index is given.
  ASSERT_TRUE(QvlLoadCrosshairFile(20, WritePng("ok.png", 15, 15, {white, black, red}, {255, 255, 0}).c_str()));
  const std::string img = QvlCrosshairImage(20);
  // White becomes '#', black '.' and transparent a space. The indexes run 0, 1, 2 in the first row
  // and 1, 2, 0 in the second, hence "#. " and ". #".
  EXPECT_EQ(img.substr(0, 6), "#. #. ");
  EXPECT_EQ(img.substr(15, 6), ". #. #");
  // Packed pixels and a transparent first index with a one-entry chunk.
  ASSERT_TRUE(QvlLoadCrosshairFile(21, WritePng("packed.png", 15, 15, {red, white, black}, {0}, 2).c_str()));
  EXPECT_EQ(std::string(QvlCrosshairImage(21)).substr(0, 6), " #. #.");
  // The last two rows do have a transparent colour but fail on the others: the first hides white
  // and leaves two blacks, the second hides white and black and leaves only red.
  const struct {
    const char *name;
    std::string path;
    const char *message;
  } kBad[] = {
      {"rgb", WritePng("rgb.png", 15, 15, {}, {}, 8, PNG_COLOR_TYPE_RGB),
       "QvlLoadCrosshairFile: Input PNG is not a palettized image!\n"},
      {"size", WritePng("size.png", 16, 15, {white, black, red}, {255, 255, 0}),
       "QvlLoadCrosshairFile: Expecting a 15x15 PNG\n"},
      {"no tRNS", WritePng("opaque.png", 15, 15, {white, black, red}, {}),
       "QvlLoadCrosshairFile: Expecting a 3-color PNG with 1 trasnparent color\n"},
      {"palette", WritePng("palette.png", 15, 15, {white, black, black}, {0}),
       "QvlLoadCrosshairFile: PNG must have 3 colors: white (fg), black (bg), and transparent.\n"},
      {"two clear", WritePng("clear2.png", 15, 15, {white, black, red}, {0, 0}),
       "QvlLoadCrosshairFile: PNG must have 3 colors: white (fg), black (bg), and transparent.\n"},
  };
  for (const auto &b : kBad) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(QvlLoadCrosshairFile(20, b.path.c_str())) << b.name;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), b.message) << b.name;
    EXPECT_EQ(std::string(QvlCrosshairImage(20)), img) << b.name;
  }
  // A truncated file fails inside the library and leaves the entry alone.
  FILE *f = fopen((dir + "/ok.png").c_str(), "rb");
  std::string bytes(4096, 0);
  bytes.resize(fread(&bytes[0], 1, bytes.size(), f));
  fclose(f);
  // The cuts fall at different stages: 12 is just past the 8-byte signature, 40 is past the image
  // header, which ends at 33, and the last removes the 12-byte end chunk, the 4-byte checksum
  // before it and 4 bytes of pixel data.
  for (size_t cut : {size_t(12), size_t(40), bytes.size() - 20}) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(QvlLoadCrosshairFile(20, Write("cut.png", bytes.substr(0, cut)).c_str())) << cut;
    // The text is not compared, but each capture must be collected before the next begins, as
    // GoogleTest allows only one at a time.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::string(QvlCrosshairImage(20)), img) << cut;
  }
}

}  // namespace
