// Control mapping scripts: bindings and reports give the expected held
// masks, turbo and sticky sequences, multis, pseudo-pointers and the
// refusals of the bind functions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cpu/cpu.h"
#include "input/controls.h"
#include "mem/memmap.h"
#include "ppu/ppu.h"
#include "rom_harness.h"
#include "settings.h"

namespace {

const uint32_t kKey = 0x61, kKey2 = 0x62;

CommandRecord Cmd(const char *name) {
  const CommandRecord c = QvlParseCommandName(name);
  EXPECT_NE(c.type, CmdInvalid) << name;
  return c;
}

class Mapping : public ::testing::Test {
 protected:
  void SetUp() override {
    QvlUnmapAllControls();
    memset(Joypads, 0, sizeof Joypads);  // the toggled modes survive unmapping
    saved = EmulatorSettings;
    EmulatorSettings.UpAndDown = false;
    QvlSetController(0, 1, 0, -1, -1, -1);
    QvlSetController(1, 0, -1, -1, -1, -1);
    QvlApplyConfiguredPorts();
    PpuState.ScreenHeight = 224;
  }
  void TearDown() override {
    QvlUnmapAllControls();
    EmulatorSettings = saved;
  }
  static uint16_t Held(int pad = 0) { return Joypads[pad].Held; }
  // The end-of-frame work without drawing.
  static void EndFrame() {
    PpuInternalState.RenderThisFrame = 0;
    QvlControlsEndOfFrame();
  }
  SEmulatorSettings saved;
};

TEST_F(Mapping, EmulatorCommandsRunOncePerPress) {
  ASSERT_TRUE(QvlBindButton(kKey, Cmd("Pause"), false));
  EmulatorSettings.Paused = false;
  QvlReportButton(kKey, true);
  QvlReportButton(kKey, true);  // held: dropped
  EXPECT_TRUE(EmulatorSettings.Paused);
  QvlReportButton(kKey, false);
  QvlReportButton(kKey, false);
  QvlReportButton(kKey, true);
  EXPECT_FALSE(EmulatorSettings.Paused);
  // A release without a press does nothing.
  ASSERT_TRUE(QvlBindButton(kKey2, Cmd("ToggleEmuTurbo"), false));
  EmulatorSettings.TurboMode = false;
  QvlReportButton(kKey2, false);
  EXPECT_FALSE(EmulatorSettings.TurboMode);
}

TEST_F(Mapping, PlainStickyAndTurboButtons) {
  ASSERT_TRUE(QvlBindButton(kKey, Cmd("Joypad1 Sticky A"), false));
  const bool presses[] = {true, false, true, false};
  const uint16_t sticky[] = {PadA, PadA, 0, 0};
  for (int i = 0; i < 4; i++) {
    QvlReportButton(kKey, presses[i]);
    EXPECT_EQ(Held(), sticky[i]) << i;
  }
  // Turbo with speed 1: flips every frame from the press on, clear after the release.
  ASSERT_TRUE(QvlBindButton(kKey2, Cmd("Joypad1 Turbo B"), false));
  QvlReportButton(kKey2, true);
  std::vector<uint16_t> seen;
  for (int f = 0; f < 4; f++) {
    seen.push_back(Held() & PadB);
    EndFrame();
  }
  EXPECT_EQ(seen, (std::vector<uint16_t>{0, PadB, 0, PadB}));
  QvlReportButton(kKey2, false);
  EndFrame();
  EXPECT_EQ(Held() & PadB, 0);
  EXPECT_EQ(Joypads[0].Repeating, 0);
  // Turbo speed 3 flips every third frame.
  ControllerPorts.TurboSpeed = 3;
  Joypads[0].RepeatCounter = 0;
  QvlReportButton(kKey2, true);
  seen.clear();
  for (int f = 0; f < 6; f++) {
    EndFrame();
    seen.push_back(Held() & PadB);
  }
  EXPECT_EQ(seen, (std::vector<uint16_t>{0, 0, PadB, PadB, PadB, 0}));
}

TEST_F(Mapping, ToggleCommandsSwitchButtonModes) {
  ASSERT_TRUE(QvlBindButton(1, Cmd("Joypad1 ToggleSticky X"), false));
  ASSERT_TRUE(QvlBindButton(2, Cmd("Joypad1 X"), false));
  QvlReportButton(1, true);
  QvlReportButton(1, false);  // releases of toggles do nothing
  EXPECT_EQ(Joypads[0].HoldToggled, PadX);
  // X now latches on a plain binding; the Sticky modifier swaps it back.
  QvlReportButton(2, true);
  QvlReportButton(2, false);
  EXPECT_EQ(Held(), PadX);
  QvlReportButton(2, true);
  QvlReportButton(2, false);
  EXPECT_EQ(Held(), 0);
  ASSERT_TRUE(QvlBindButton(3, Cmd("Joypad1 Sticky X"), false));
  QvlReportButton(3, true);
  EXPECT_EQ(Held(), PadX);
  QvlReportButton(3, false);
  EXPECT_EQ(Held(), 0);
  // Sticky and turbo both toggled: each press switches repeating on or off.
  ASSERT_TRUE(QvlBindButton(4, Cmd("Joypad1 ToggleTurbo X"), false));
  QvlReportButton(4, true);
  QvlReportButton(2, true);
  QvlReportButton(2, false);
  EXPECT_EQ(Joypads[0].Repeating, PadX);
  QvlReportButton(2, true);
  QvlReportButton(2, false);
  EXPECT_EQ(Joypads[0].Repeating, 0);
  EXPECT_EQ(Held(), 0);
}

TEST_F(Mapping, OppositeDirectionsReleaseEachOtherUnlessAllowed) {
  ASSERT_TRUE(QvlBindButton(1, Cmd("Joypad1 Left"), false));
  ASSERT_TRUE(QvlBindButton(2, Cmd("Joypad1 Right"), false));
  ASSERT_TRUE(QvlBindButton(3, Cmd("Joypad1 Up"), false));
  QvlReportButton(1, true);
  QvlReportButton(3, true);
  QvlReportButton(2, true);
  EXPECT_EQ(Held(), PadRight | PadUp);
  QvlReportButton(2, false);
  EmulatorSettings.UpAndDown = true;
  QvlReportButton(1, true);
  QvlReportButton(2, true);
  EXPECT_EQ(Held(), PadLeft | PadRight | PadUp);
}

TEST_F(Mapping, AxisThresholds) {
  ASSERT_TRUE(QvlBindAxis(0x80008000, Cmd("Joypad1 Axis Left/Right T=50%"), false));
  const struct {
    int16_t value;
    uint16_t held;
  } kSteps[] = {{16256, 0}, {16257, PadRight}, {0, 0}, {-16255, 0}, {-16256, PadLeft}, {32767, PadRight}};
  for (const auto &s : kSteps) {
    QvlReportAxis(0x80008000, s.value);
    EXPECT_EQ(Held(), s.held) << s.value;
  }
  // Inverted, on pad 2.
  ASSERT_TRUE(QvlBindAxis(0x80008001, Cmd("Joypad2 Axis A/Y T=100%"), false));
  QvlReportAxis(0x80008001, -32767);  // T = 256 x 127 = 32512
  EXPECT_EQ(Held(1), PadA);
  QvlReportAxis(0x80008001, 32512);
  EXPECT_EQ(Held(1), PadY);
}

TEST_F(Mapping, MultisRunOverFrames) {
  ASSERT_TRUE(QvlBindButton(1, Cmd("{Joypad1 A;Joypad1 B}"), false));
  QvlReportButton(1, true);
  EXPECT_EQ(Held(), PadA);
  EndFrame();
  EXPECT_EQ(Held(), PadA | PadB);
  QvlReportButton(1, false);
  EXPECT_EQ(Held(), PadB);
  EndFrame();
  EXPECT_EQ(Held(), 0);
  // A press/release multi: press, a frame later release; a release does nothing.
  ASSERT_TRUE(QvlBindButton(2, Cmd("+{+Joypad1 X;-Joypad1 X}"), false));
  QvlReportButton(2, true);
  EXPECT_EQ(Held(), PadX);
  QvlReportButton(2, false);
  EXPECT_EQ(Held(), PadX);
  EndFrame();
  EXPECT_EQ(Held(), 0);
  // Two delays wait two frames.
  ASSERT_TRUE(QvlBindButton(3, Cmd("+{+Joypad1 Y;;-Joypad1 Y}"), false));
  QvlReportButton(3, true);
  EndFrame();
  EXPECT_EQ(Held(), PadY);
  EndFrame();
  EXPECT_EQ(Held(), 0);
}

// A reset run by a multi drops the running multis while they are walked; a
// nested multi started from one waits for the next frame.
TEST_F(Mapping, ResetAndNestedMultisInsideARunningMulti) {
  ASSERT_TRUE(Memory.AllocateBuffers());
  ASSERT_TRUE(Memory.LoadRomFile(RomPath("demo").c_str()));
  ASSERT_TRUE(QvlBindButton(1, Cmd("+{+Joypad1 A;+SoftReset;+Joypad1 B}"), false));
  ASSERT_TRUE(QvlBindButton(2, Cmd("+{;+Joypad1 X;-Joypad1 X}"), false));
  QvlReportButton(2, true);
  QvlReportButton(1, true);
  EndFrame();  // X is pressed, then the reset discards both multis
  EndFrame();
  EndFrame();
  EXPECT_EQ(Held(), PadA | PadX);  // neither B nor the release of X ever came
  // Nested: a running multi starts another, which runs from the next frame.
  ASSERT_TRUE(QvlBindButton(3, Cmd("+{+Joypad1 L;-Joypad1 L}"), false));  // MULTI#2
  ASSERT_TRUE(QvlBindButton(4, Cmd("+{;+MULTI#2;+Joypad1 R}"), false));
  Joypads[0].Held = 0;
  QvlReportButton(4, true);
  EndFrame();
  EXPECT_EQ(Held(), PadL);
  EndFrame();
  EXPECT_EQ(Held(), PadR);
}

TEST_F(Mapping, ButtonToPseudoPointerAccelerates) {
  ASSERT_TRUE(QvlBindPointer(PseudoPointerBase, Cmd("Pointer Mouse1"), false));
  ASSERT_TRUE(QvlBindButton(1, Cmd("ButtonToPointer 1r Var"), false));
  QvlReportButton(1, true);
  std::vector<int> x;
  for (int f = 0; f < 10; f++) {
    EndFrame();
    x.push_back(PseudoPointers[0].X);
  }
  EXPECT_EQ(x, (std::vector<int>{1, 3, 6, 10, 15, 21, 28, 36, 44, 52}));
  EXPECT_EQ(Mice[0].X, 52);  // the pointer binding moves the mouse
  for (int f = 0; f < 40; f++) EndFrame();
  EXPECT_EQ(PseudoPointers[0].X, 255);
  QvlReportButton(1, false);
  EXPECT_EQ(PseudoPointers[0].StepX, 0);
  // A fast axis moves by value x 8 / 32767 and stops at the bottom line.
  ASSERT_TRUE(QvlBindAxis(5, Cmd("AxisToPointer 1v Fast"), false));
  QvlReportAxis(5, 32767);
  for (int f = 0; f < 40; f++) EndFrame();
  EXPECT_EQ(PseudoPointers[0].Y, 223);
  QvlReportAxis(5, 0);
  EXPECT_EQ(PseudoPointers[0].StepY, 0);
}

TEST_F(Mapping, AxisToPseudoButtonsReportsOnlyChanges) {
  ASSERT_TRUE(QvlBindAxis(7, Cmd("AxisToButtons 3/4 T=50%"), false));
  ASSERT_TRUE(QvlBindButton(PseudoButtonBase + 3, Cmd("Joypad1 Left"), false));
  ASSERT_TRUE(QvlBindButton(PseudoButtonBase + 4, Cmd("Joypad1 Sticky A"), false));
  QvlReportAxis(7, 20000);
  QvlReportAxis(7, 30000);  // still pressed: the sticky A is not pressed again
  EXPECT_EQ(Held(), PadA);
  QvlReportAxis(7, -20000);
  EXPECT_EQ(Held(), PadA | PadLeft);
  QvlReportAxis(7, 0);
  EXPECT_EQ(Held(), PadA);
}

TEST_F(Mapping, BindingRules) {
  EXPECT_FALSE(QvlBindButton(InvalidControlID, Cmd("Joypad1 A"), false));
  EXPECT_FALSE(QvlBindButton(1, Cmd("Pointer Mouse1"), false));  // wrong class
  EXPECT_FALSE(QvlBindButton(PseudoPointerBase + 2, Cmd("Joypad1 A"), false));
  EXPECT_FALSE(QvlBindPointer(PseudoButtonBase, Cmd("Pointer Mouse1"), false));
  EXPECT_FALSE(QvlBindAxis(PseudoPointerBase, Cmd("Joypad1 Axis L/R T=50%"), false));
  // One pointer per peripheral; the refusal keeps the old binding.
  ASSERT_TRUE(QvlBindPointer(0x40008000, Cmd("Pointer Mouse1+Superscope"), true));
  ASSERT_TRUE(QvlBindButton(0x40008001, Cmd("Joypad1 B"), false));
  EXPECT_FALSE(QvlBindPointer(0x40008001, Cmd("Pointer Mouse1"), false));
  EXPECT_EQ(QvlLookupBinding(0x40008001).type, CmdJoypadButton);
  EXPECT_EQ(Mice[0].Owner, 0x40008000u);
  EXPECT_TRUE(QvlIsPolled(8, 0x40008000) && QvlIsPolled(10, 0x40008000));
  // Rebinding as a button frees the peripherals and the poll slots.
  ASSERT_TRUE(QvlBindButton(0x40008000, Cmd("Joypad1 A"), true));
  EXPECT_EQ(Mice[0].Owner, InvalidControlID);
  EXPECT_FALSE(QvlIsPolled(8, 0x40008000));
  EXPECT_TRUE(QvlIsPolled(0, 0x40008000));
  EXPECT_TRUE(QvlBindPointer(0x40008001, Cmd("Pointer Mouse1"), false));
  // Type 0 removes; reports of the wrong class do nothing.
  EXPECT_TRUE(QvlBindButton(0x40008000, QvlMakeCommand(CmdNone), false));
  EXPECT_EQ(QvlLookupBinding(0x40008000).type, CmdNone);
  QvlReportAxis(0x40008001, 100);
  EXPECT_EQ(Mice[0].X, 0);
  QvlReportPointer(0x40008001, 12, 34);
  EXPECT_EQ(Mice[0].X, 12);
  EXPECT_EQ(Mice[0].Y, 34);
  // Unmapping empties everything and resets the peripherals.
  QvlUnmapAllControls();
  EXPECT_EQ(QvlLookupBinding(0x40008001).type, CmdNone);
  EXPECT_EQ(Mice[0].Owner, InvalidControlID);
  EXPECT_EQ(Mice[0].Status, 1);
  EXPECT_EQ(ControllerPorts.TurboSpeed, 1);
}

// Guns: the scope fires only from port 2 and only on screen; the latch is
// held in the picture.
TEST_F(Mapping, GunLatchesAndCrosshairDefaults) {
  EmulatorSettings.SuperScopeMaster = EmulatorSettings.JustifierMaster = EmulatorSettings.MacsRifleMaster = true;
  QvlSetController(0, 3, 0, -1, -1, -1);
  QvlApplyConfiguredPorts();
  QvlApplyCommand(Cmd("Superscope Fire"), 1, 0);
  EndFrame();
  EXPECT_EQ(PpuState.GunVLatch, 1000);  // port 1 latches nothing
  QvlApplyCommand(Cmd("Superscope Fire"), 0, 0);
  QvlSetController(0, 1, 0, -1, -1, -1);
  QvlSetController(1, 3, 0, -1, -1, -1);
  QvlApplyConfiguredPorts();
  const struct {
    int x, y, h, v;
  } kAims[] = {{-10, 5, 40, 6}, {300, 300, 295, 224}, {100, 100, 140, 101}};
  for (const auto &a : kAims) {
    QvlApplyCommand(Cmd("Pointer Superscope"), a.x, a.y);
    QvlApplyCommand(Cmd("Superscope Fire"), 1, 0);
    EXPECT_EQ(PpuState.GunHLatch, a.h) << a.x;
    EXPECT_EQ(PpuState.GunVLatch, a.v) << a.y;
    QvlApplyCommand(Cmd("Superscope Fire"), 0, 0);
  }
  // Off screen: no latch.
  QvlApplyCommand(Cmd("Superscope AimOffscreen"), 1, 0);
  QvlApplyCommand(Cmd("Superscope Fire"), 1, 0);
  EndFrame();
  EXPECT_EQ(PpuState.GunVLatch, 1000);
  // The M.A.C.S. Rifle's latch is offset, not held.
  QvlSetController(1, 6, 0, -1, -1, -1);
  QvlApplyConfiguredPorts();
  QvlApplyCommand(Cmd("Pointer MacsRifle"), 300, -50);
  EndFrame();
  EXPECT_EQ(PpuState.GunHLatch, 376);
  EXPECT_EQ(PpuState.GunVLatch, uint16_t(-8));
  EXPECT_EQ(SuperScope.Crosshair.Image, 2);
  EXPECT_EQ(Justifier.Crosshair[1].Foreground, 14);
}

}  // namespace
