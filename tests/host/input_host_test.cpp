// The host side of the controllers, headless: device names, the default map
// from the options file's values, and SDL events (keys, mouse, virtual
// joysticks) pushed through the event loop into joypad 1, the pointer
// devices and the hot keys.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend.h"
#include "frontend/input/host_input.h"
#include "input/controls.h"
#include "mem/memmap.h"
#include "ppu/ppu.h"
#include "rom_harness.h"
#include "settings.h"
#include "state/movie.h"
#include "state/snapshot.h"

namespace {

CommandRecord Cmd(const char *name) { return QvlParseCommandName(name); }

TEST(DeviceNames, IdsOfTheGrammar) {
  QvlUnmapAllControls();
  KeyNameTable["SDLK_q"] = 0x71;
  const struct {
    const char *name;
    const char *command;
    uint32_t id;
  } kGood[] = {
      {"J05:B12", "Joypad1 A", 0x85000000u | 12}, {"J00:Axis3", "Joypad1 Axis L/R T=50%", 0x80008003u},
      {"J00:B", "Joypad1 B", 0x80000000u},        {"M01:B3", "Joypad1 X", 0x40000003u},
      {"M00:Pointer", "Pointer Mouse1", 0x40008000u}, {"M00:Pointer2", "Pointer Mouse2", 0x40008002u},
      {"PseudoPointer1", "Pointer Superscope", 0xFFFFFFF7u}, {"PseudoPointer8", "Pointer MacsRifle", 0xFFFFFFFEu},
      {"PseudoButton0", "Joypad1 L", 0xFFFFFEF7u}, {"PseudoButton255", "Joypad1 R", 0xFFFFFFF6u},
      {"K00:SDLK_q", "Joypad1 Start", 0x71u},      {"J63:B0", "Joypad2 A", 0xBF000000u},
      // Every key SDL names, by its name or its key-code constant.
      {"K00:w", "Joypad1 Up", 0x77u},              {"K00:SDLK_F10", "Joypad1 Down", uint32_t(SDLK_F10)},
      {"K00:F11", "Joypad1 Left", uint32_t(SDLK_F11)}, {"K00:SDLK_KP_1", "Joypad1 Right", uint32_t(SDLK_KP_1)},
      {"K00:Keypad 2", "Joypad2 B", uint32_t(SDLK_KP_2)}, {"K00:SDLK_LSHIFT", "Joypad2 X", uint32_t(SDLK_LSHIFT)},
      {"K00:SDLK_PAGEUP", "Joypad2 Y", uint32_t(SDLK_PAGEUP)}, {"K00:SDLK_Return", "Joypad2 L", 0x0Du},
      {"J00:Hat0Up", "Joypad1 Up", 0x80004000u},   {"J02:Hat3Left", "Joypad1 Left", 0x82004000u | 3 << 2 | 3},
      {"J01:Hat255Down", "Joypad1 Down", 0x81004000u | 255 << 2 | 2},
  };
  for (const auto &g : kGood) {
    SCOPED_TRACE(g.name);
    ASSERT_TRUE(QvlMapDeviceName(g.name, Cmd(g.command)));
    EXPECT_EQ(QvlLookupBinding(g.id).type, Cmd(g.command).type);
  }
  EXPECT_TRUE(QvlIsPolled(8, 0x40008000u));  // the mouse pointer is polled
  testing::internal::CaptureStderr();
  for (const char *bad : {"J00:B16384", "J0:B1", "J00:X1", "J00:B1x", "M00:B32768", "PseudoPointer0",
                          "PseudoPointer9", "PseudoPointer1x", "PseudoButton256", "PseudoButtonx", "K00:a+b",
                          "j00:B1", "", "J64:B0", "J00:B-1", "K00:SDLK_unknown", "K00:", "K00:SDLK_",
                          "J00:Hat0", "J00:HatUp", "J00:Hat0up", "J00:Hat256Up", "J00:Hat0Upx"}) {
    EXPECT_FALSE(QvlMapDeviceName(bad, Cmd("Joypad1 Y"))) << "'" << bad << "'";
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Unrecognized input device name ''"), std::string::npos);
  EXPECT_NE(err.find("Unknown key name 'SDLK_unknown'"), std::string::npos);
  EXPECT_EQ(err.find("Success"), std::string::npos) << "an errno text where no call failed";
  // Unknown key names bind nothing, key 0 least of all.
  EXPECT_EQ(QvlLookupBinding(0).type, CmdNone);
  EXPECT_EQ(KeyNameTable.count("SDLK_unknown"), 0u);
  KeyNameTable.erase("SDLK_q");
  QvlUnmapAllControls();
}

TEST(DeviceNames, MapControlsReportsAndGoesOn) {
  ControlsPairs = {{"J00:B1", "Joypad1 A"}, {"J00:B2", "Nonsense"}, {"J00:Q", "Joypad1 B"}, {"J00:B3", "Joypad1 X"}};
  testing::internal::CaptureStderr();
  QvlMapControls();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Unrecognized command 'Nonsense'"), std::string::npos);
  EXPECT_NE(err.find("Could not map 'Joypad1 B' to 'J00:Q'\n"), std::string::npos);
  EXPECT_EQ(err.find("Success"), std::string::npos);
  EXPECT_EQ(QvlLookupBinding(0x80000001).type, CmdJoypadButton);
  EXPECT_EQ(QvlLookupBinding(0x80000003).type, CmdJoypadButton);
  EXPECT_TRUE(ControlsPairs.empty());
  QvlUnmapAllControls();
}

// An options-file key that names no key leaves its button without one, as
// the message says: the key its label is named after does not press it.
TEST(GuiOptionNames, AButtonWithoutAKeyHasNone) {
  char pattern[] = "/tmp/qvl-input-nokey-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(pattern), 0);
  FILE *f = fopen("quorvel.cfg", "w");
  ASSERT_NE(f, nullptr);
  fputs("k1buttona NOSUCHKEY\n", f);
  fclose(f);
  ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0);
  QvlLoadGuiOptions();
  testing::internal::CaptureStderr();
  QvlSetDefaultControls();
  QvlMapControls();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "Unknown key name 'NOSUCHKEY' for k1buttona in the options file: that button has no key\n");
  EXPECT_EQ(QvlLookupBinding(uint32_t(SDLK_d)).type, CmdNone);
  EXPECT_EQ(QvlLookupBinding(uint32_t(SDLK_c)).type, CmdJoypadButton);  // k1buttonb keeps its key
  EXPECT_EQ(KeyNameTable["SDLK_d"], 0u);
  QvlUnmapAllControls();
  unlink("quorvel.cfg");
  ASSERT_EQ(chdir(old), 0);
  rmdir(pattern);
}

TEST(GuiOptionNames, KeyCodes) {
  ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0);
  EXPECT_EQ(QvlKeyCodeFromGuiName("CURSOR_UP"), uint32_t(SDLK_UP));
  EXPECT_EQ(QvlKeyCodeFromGuiName("SPACE"), 0x20u);
  EXPECT_EQ(QvlKeyCodeFromGuiName("RETURN"), 0x0Du);
  EXPECT_EQ(QvlKeyCodeFromGuiName("DEL"), 0x7Fu);
  EXPECT_EQ(QvlKeyCodeFromGuiName("BREAK"), uint32_t(SDLK_PAUSE));
  EXPECT_EQ(QvlKeyCodeFromGuiName("A"), 0x61u);
  EXPECT_EQ(QvlKeyCodeFromGuiName("a"), 0x61u);
  EXPECT_EQ(QvlKeyCodeFromGuiName("cursor_up"), 0u);
  EXPECT_EQ(QvlKeyCodeFromGuiName(""), 0u);
}

// The whole host: the default map bound as start-up binds it, a window from
// the dummy driver, two virtual joysticks.
class HostEvents : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The options reader may write a missing options file to the current
    // directory: give it a directory of its own.
    char pattern[] = "/tmp/qvl-input-host-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    WorkDir = pattern;
    ASSERT_EQ(chdir(pattern), 0);
    // The dummy window never has the focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    QvlSetStartupDefaults();
    ASSERT_TRUE(Memory.AllocateBuffers());
    ASSERT_TRUE(QvlSetupGraphics());
    ASSERT_TRUE(Memory.LoadRomFile(RomPath("demo").c_str()));
    QvlReset();
    for (int i = 0; i < 2; i++) {
      const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 12, 1);
      ASSERT_GE(index, 0) << SDL_GetError();
    }
    InputHostDisplay.Window = SDL_CreateWindow("test", 0, 0, 512, 448, 0);
    ASSERT_NE(InputHostDisplay.Window, nullptr) << SDL_GetError();
    QvlLoadGuiOptions();
    ControlsPairs.emplace_back("K00:SDLK_a", "Joypad1 Start");  // the user's own pair wins
    QvlSetDefaultControls();
    QvlOpenJoysticks();
    QvlMapControls();
  }
  static void TearDownTestSuite() {
    QvlUnmapAllControls();
    unlink((WorkDir + "/quorvel.cfg").c_str());
    if (chdir("/") == 0) rmdir(WorkDir.c_str());
  }
  static std::string WorkDir;
  void SetUp() override {
    QvlSetController(0, 1, 0, -1, -1, -1);
    QvlSetController(1, 1, 1, -1, -1, -1);
    QvlApplyConfiguredPorts();
    memset(Joypads, 0, sizeof Joypads);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  static void Key(SDL_Keycode sym, bool down, uint16_t mod = 0, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  }
  static void Tap(SDL_Keycode sym, uint16_t mod = 0) {
    Key(sym, true, mod);
    Key(sym, false, mod);
    QvlProcessEvents();
  }
  static uint16_t Held(int pad = 0) { return Joypads[pad].Held; }
  static SDL_Joystick *Stick(int number) { return SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(number)); }
};

std::string HostEvents::WorkDir;

TEST_F(HostEvents, DefaultMapAfterStartUp) {
  EXPECT_TRUE(ControlsPairs.empty());
  for (const char *name : {"SDLK_s", "SDLK_d", "SDLK_x", "SDLK_c", "SDLK_a", "SDLK_z", "SDLK_UP", "SDLK_DOWN",
                           "SDLK_RIGHT", "SDLK_LEFT", "SDLK_RETURN", "SDLK_SPACE", "SDLK_r", "SDLK_t", "SDLK_y",
                           "SDLK_i", "SDLK_o", "SDLK_m", "SDLK_UP2", "SDLK_DOWN2", "SDLK_RIGHT2", "SDLK_LEFT2",
                           "SDLK_END", "SDLK_HOME"})
    EXPECT_NE(KeyNameTable.count(name), 0u) << name;
  EXPECT_EQ(KeyNameTable["SDLK_UP2"], uint32_t('u'));
  EXPECT_EQ(std::string(JoystickButtonSlots[7]), "J00:B9");
  EXPECT_EQ(std::string(JoystickButtonSlots[8]), "J01:B3");
}

TEST_F(HostEvents, KeyboardDrivesBothJoypads) {
  const struct {
    SDL_Keycode sym;
    int pad;
    uint16_t bit;
  } kKeys[] = {{SDLK_LEFT, 0, PadLeft}, {SDLK_RIGHT, 0, PadRight}, {SDLK_UP, 0, PadUp}, {SDLK_DOWN, 0, PadDown},
               {SDLK_RETURN, 0, PadStart}, {SDLK_SPACE, 0, PadSelect}, {SDLK_d, 0, PadA}, {SDLK_c, 0, PadB},
               {SDLK_s, 0, PadX}, {SDLK_x, 0, PadY}, {SDLK_z, 0, PadR}, {SDLK_h, 1, PadLeft},
               {SDLK_k, 1, PadRight}, {SDLK_u, 1, PadUp}, {SDLK_j, 1, PadDown}, {SDLK_r, 1, PadA},
               {SDLK_t, 1, PadB}, {SDLK_y, 1, PadX}, {SDLK_i, 1, PadY}, {SDLK_o, 1, PadL}, {SDLK_m, 1, PadR}};
  for (const auto &k : kKeys) {
    SCOPED_TRACE(SDL_GetKeyName(k.sym));
    Key(k.sym, true);
    QvlProcessEvents();
    EXPECT_EQ(Held(k.pad), k.bit);
    Key(k.sym, false);
    QvlProcessEvents();
    EXPECT_EQ(Held(k.pad), 0);
  }
  // The configuration's pair for "a" replaced the default L.
  Key(SDLK_a, true);
  QvlProcessEvents();
  EXPECT_EQ(Held(), PadStart);
  Key(SDLK_a, false);
  QvlProcessEvents();
}

TEST_F(HostEvents, LockKeysAndModifiersOnKeys) {
  // Caps Lock or Num Lock on: the key still works.
  Key(SDLK_d, true, KMOD_CAPS | KMOD_NUM);
  QvlProcessEvents();
  EXPECT_EQ(Held(), PadA);
  // Released while Shift is held: still released.
  Key(SDLK_d, false, KMOD_LSHIFT);
  QvlProcessEvents();
  EXPECT_EQ(Held(), 0);
  // Scroll Lock and Tab press nothing (the joystick class bit stays clear).
  Key(SDLK_TAB, true, KMOD_SCROLL);
  QvlProcessEvents();
  EXPECT_EQ(Held(), 0);
  Key(SDLK_TAB, false, KMOD_SCROLL);
  // With a modifier held the key is another control.
  Key(SDLK_d, true, KMOD_LCTRL);
  QvlProcessEvents();
  EXPECT_EQ(Held(), 0);
  Key(SDLK_d, false, KMOD_LCTRL);
  QvlProcessEvents();
}

TEST_F(HostEvents, MouseDrivesThePointerDevicesThroughThePicture) {
  QvlSetController(0, 2, 0, -1, -1, -1);
  QvlSetController(1, 3, 0, -1, -1, -1);
  QvlApplyConfiguredPorts();
  QvlProcessEvents();  // the first call places the pointer
  InputHostDisplay.PictureX = 0, InputHostDisplay.PictureY = 0;
  InputHostDisplay.PictureWidth = 512, InputHostDisplay.PictureHeight = 448;  // a window scaled twice
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = 300;
  e.motion.y = 100;
  SDL_PushEvent(&e);
  e = SDL_Event{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = SDL_PRESSED;
  SDL_PushEvent(&e);
  QvlProcessEvents();
  EXPECT_EQ(HostPointer.X, 150);
  EXPECT_EQ(HostPointer.Y, 50);
  QvlPollSlot(8);  // as the latch polls the mouse
  QvlPollSlot(10);
  EXPECT_EQ(Mice[0].X, 150);
  EXPECT_EQ(SuperScope.Y, 50);
  EXPECT_EQ(Mice[0].Status & 0x40, 0x40);
  EXPECT_EQ(SuperScope.Held & ScopeFire, ScopeFire);
  EXPECT_EQ(MacsRifle.Trigger, 1);
  // Releasing any button releases all three; beyond the picture the pointer
  // stays on its last pixel.
  e = SDL_Event{};
  e.type = SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_RIGHT;
  e.button.state = SDL_RELEASED;
  SDL_PushEvent(&e);
  e = SDL_Event{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = 600;
  e.motion.y = 500;
  SDL_PushEvent(&e);
  QvlProcessEvents();
  EXPECT_EQ(Mice[0].Status & 0x40, 0);
  EXPECT_EQ(HostPointer.X, 255);
  EXPECT_EQ(HostPointer.Y, 223);
  int16_t x, y;
  EXPECT_FALSE(QvlQueryPointer(0x40008000 | 1, &x, &y));
  EXPECT_FALSE(QvlQueryPointer(0x40008000 | (1 << 24), &x, &y));
  EXPECT_TRUE(QvlQueryPointer(0x40008000, &x, &y));
  InputHostDisplay.PictureWidth = InputHostDisplay.PictureHeight = 0;
}

// The mouse through the host into a program: the probe ROM sets the fast
// speed and logs the horizontal steps it reads. Moves of 4 and -3 picture
// pixels (8 and 6 window pixels, the window scaled twice) reach it as 12 and
// 0x80 | 6, as the fast speed reports counts of 4 and 3.
TEST_F(HostEvents, MouseSpeedReachesTheProgram) {
  ASSERT_TRUE(Memory.LoadRomFile(RomPath("input_mouse").c_str()));
  QvlSetController(0, 2, 0, -1, -1, -1);
  QvlReset();
  InputHostDisplay.PictureX = 0, InputHostDisplay.PictureY = 0;
  InputHostDisplay.PictureWidth = 512, InputHostDisplay.PictureHeight = 448;
  auto frames = [](int n) {
    for (int f = 0; f < n; f++) QvlRunFrame(), QvlProcessEvents();
  };
  auto move = [&](int x) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = 200;
    SDL_PushEvent(&e);
    QvlProcessEvents();
    frames(2);
  };
  frames(3);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&Memory.WorkRAM[0xFFF0]), 4), "PASS");
  EXPECT_EQ(Memory.WorkRAM[0] & 0x3F, 0x21) << "fast, the mouse's signature";
  move(256);
  const uint8_t logged = Memory.WorkRAM[3];
  move(264);
  move(258);
  EXPECT_EQ(Memory.WorkRAM[3], uint8_t(logged + 2));
  EXPECT_EQ(Memory.WorkRAM[0x1E], 12);
  EXPECT_EQ(Memory.WorkRAM[0x1F], 0x80 | 6);
  InputHostDisplay.PictureWidth = InputHostDisplay.PictureHeight = 0;
}

TEST_F(HostEvents, VirtualJoysticksDriveTheirJoypads) {
  SDL_Joystick *first = Stick(0), *second = Stick(1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(SDL_JoystickSetVirtualButton(first, 2, SDL_PRESSED), 0);  // j1buttona 2
  ASSERT_EQ(SDL_JoystickSetVirtualAxis(first, 0, 20000), 0);
  ASSERT_EQ(SDL_JoystickSetVirtualButton(second, 9, SDL_PRESSED), 0);  // j2buttonstart 9
  SDL_PumpEvents();
  QvlProcessEvents();
  EXPECT_EQ(Held(0), PadA | PadRight);
  EXPECT_EQ(Held(1), PadStart);
  ASSERT_EQ(SDL_JoystickSetVirtualButton(first, 2, SDL_RELEASED), 0);
  ASSERT_EQ(SDL_JoystickSetVirtualAxis(first, 0, -20000), 0);
  SDL_PumpEvents();
  QvlProcessEvents();
  EXPECT_EQ(Held(0), PadLeft);
  // Events of a joystick that was never opened here are dropped.
  SDL_Event e{};
  e.type = SDL_JOYBUTTONDOWN;
  e.jbutton.which = 12345;
  e.jbutton.button = 2;
  SDL_PushEvent(&e);
  QvlProcessEvents();
  EXPECT_EQ(Held(0), PadLeft);
  ASSERT_EQ(SDL_JoystickSetVirtualAxis(first, 0, 0), 0);
  ASSERT_EQ(SDL_JoystickSetVirtualButton(second, 9, SDL_RELEASED), 0);
  SDL_PumpEvents();
  QvlProcessEvents();
}

// The first hat of each joystick is its joypad's D-pad: each direction a
// button, diagonals two, a move across the centre never both sides.
TEST_F(HostEvents, HatsDriveTheDPad) {
  SDL_Joystick *first = Stick(0), *second = Stick(1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  const struct {
    SDL_Joystick *stick;
    uint8_t value;
    uint16_t pad1, pad2;
  } kSteps[] = {
      {first, SDL_HAT_UP, PadUp, 0},
      {first, SDL_HAT_RIGHTUP, PadUp | PadRight, 0},
      {first, SDL_HAT_LEFT, PadLeft, 0},
      {second, SDL_HAT_LEFTDOWN, PadLeft, PadLeft | PadDown},
      {first, SDL_HAT_RIGHT, PadRight, PadLeft | PadDown},
      {first, SDL_HAT_CENTERED, 0, PadLeft | PadDown},
      {second, SDL_HAT_CENTERED, 0, 0},
  };
  for (const auto &step : kSteps) {
    SCOPED_TRACE(int(step.value));
    ASSERT_EQ(SDL_JoystickSetVirtualHat(step.stick, 0, step.value), 0);
    SDL_PumpEvents();
    QvlProcessEvents();
    EXPECT_EQ(Held(0), step.pad1);
    EXPECT_EQ(Held(1), step.pad2);
  }
}

TEST_F(HostEvents, HotKeys) {
  SEmulatorSettings &s = EmulatorSettings;
  s.MessageDisplayTime = 120;
  s.TurboMode = 0;
  Tap(SDLK_F2);
  EXPECT_EQ(s.TurboMode, 1);
  EXPECT_STREQ(GraphicsState.InfoMessage, "Turbo mode: on");
  s.TurboFrameSkip = 20;
  Tap(SDLK_F3);
  EXPECT_EQ(s.TurboFrameSkip, 25u);
  Tap(SDLK_F4);
  Tap(SDLK_F4);
  EXPECT_EQ(s.TurboFrameSkip, 19u);
  s.FrameTime = 500;
  Tap(SDLK_F6);
  EXPECT_EQ(s.FrameTime, 500);
  EXPECT_STREQ(GraphicsState.InfoMessage, "Emulated frame time: 0ms");
  s.TakeScreenshot = false;
  Tap(SDLK_F9);
  EXPECT_TRUE(s.TakeScreenshot);
  s.TakeScreenshot = false;
  s.Paused = false;
  Tap(SDLK_p);
  EXPECT_TRUE(s.Paused);
  Tap(SDLK_p);
  // Key repeat runs no reset; the first press does.
  GraphicsState.InfoMessage = nullptr;
  Key(SDLK_F1, true, 0, true);
  QvlProcessEvents();
  EXPECT_EQ(GraphicsState.InfoMessage, nullptr);
  Tap(SDLK_F1);
  EXPECT_STREQ(GraphicsState.InfoMessage, "Reset your Snes game...");
  // Alt+Return toggles full screen; Right Alt does not.
  Tap(SDLK_RETURN, KMOD_RALT);
  EXPECT_FALSE(InputHostDisplay.FullScreen);
  Tap(SDLK_RETURN, KMOD_LALT);
  EXPECT_TRUE(InputHostDisplay.FullScreen);
  Tap(SDLK_RETURN, KMOD_LALT | KMOD_NUM);
  EXPECT_FALSE(InputHostDisplay.FullScreen);
}

// Rewinding lasts as long as F12 is held: its repeats keep it on, its
// release ends it, with or without modifiers by then.
TEST_F(HostEvents, RewindLastsWhileTheKeyIsHeld) {
  SEmulatorSettings &s = EmulatorSettings;
  s.Rewinding = false;
  Key(SDLK_F12, true);
  QvlProcessEvents();
  EXPECT_TRUE(s.Rewinding);
  Key(SDLK_F12, true, 0, true);
  QvlProcessEvents();
  EXPECT_TRUE(s.Rewinding);
  Key(SDLK_F12, false, KMOD_LSHIFT);
  QvlProcessEvents();
  EXPECT_FALSE(s.Rewinding);
  // Pressed and let go between two frames: no rewinding left over.
  Tap(SDLK_F12);
  EXPECT_FALSE(s.Rewinding);
}

// F1 while recording: the movie ends with a full-reset sample (every byte 0xFE).
TEST_F(HostEvents, ResetKeyIsRecordedInAMovie) {
  ASSERT_TRUE(Memory.LoadRomFile(RomPath("demo").c_str()));
  const std::string movie = WorkDir + "/reset.qmv";
  ASSERT_EQ(QvlMovieCreate(movie.c_str(), 0x01, 1, nullptr, 0), 1);
  for (int f = 0; f < 3; f++) QvlRunFrame(), QvlProcessEvents();
  Tap(SDLK_F1);
  QvlMovieStop(1);
  FILE *f = fopen(movie.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  unsigned char tail[2] = {};
  ASSERT_EQ(fseek(f, -2, SEEK_END), 0);
  ASSERT_EQ(fread(tail, 1, 2, f), 2u);
  fclose(f);
  unlink(movie.c_str());
  EXPECT_EQ(tail[0], 0xFE);
  EXPECT_EQ(tail[1], 0xFE);
}

TEST_F(HostEvents, QuickSlotKeys) {
  EmulatorSettings.MessageDisplayTime = 120;
  GraphicsState.InfoMessage = nullptr;
  const std::string slots = WorkDir + "/slots";
  ASSERT_EQ(mkdir(slots.c_str(), 0755), 0);
  auto exists = [&](const char *name) { return access((slots + "/" + name).c_str(), F_OK) == 0; };
  // A directory that cannot be made (under a file): the save fails and "saved" is not shown.
  fclose(fopen((slots + "/file").c_str(), "w"));
  snprintf(FrontendBaseDirectory, sizeof FrontendBaseDirectory, "%s/file", slots.c_str());
  Tap(SDLK_3, KMOD_LSHIFT);
  EXPECT_TRUE(GraphicsState.InfoMessage == nullptr || std::string(GraphicsState.InfoMessage) != "demo saved");
  unlink((slots + "/file").c_str());
  snprintf(FrontendBaseDirectory, sizeof FrontendBaseDirectory, "%s", slots.c_str());
  Tap(SDLK_3, KMOD_LSHIFT | KMOD_CAPS);  // a lock key does not turn the save into a load
  EXPECT_TRUE(exists("demo003.frz"));
  EXPECT_STREQ(GraphicsState.InfoMessage, "demo saved");
  Key(SDLK_4, true, KMOD_LSHIFT, true);  // a repeat saves nothing
  QvlProcessEvents();
  EXPECT_FALSE(exists("demo004.frz"));
  Tap(SDLK_4, KMOD_LSHIFT);
  ASSERT_TRUE(exists("demo004.frz"));
  Tap(SDLK_4, KMOD_RSHIFT);
  EXPECT_STREQ(GraphicsState.InfoMessage, "demo004 loaded");
  testing::internal::CaptureStdout();
  Tap(SDLK_5);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Snapshot005 file not found\n"), std::string::npos);
  // A slot that is there but damaged says so, not that it is missing.
  FILE *cut = fopen((slots + "/demo006.frz").c_str(), "wb");
  ASSERT_NE(cut, nullptr);
  fputs("#!qvlsnp:0012\nNAM:000004:abc", cut);
  fclose(cut);
  testing::internal::CaptureStdout();
  Tap(SDLK_6);
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("Snapshot demo006.frz is damaged or cut short"), std::string::npos) << said;
  EXPECT_EQ(said.find("not found"), std::string::npos) << said;
  unlink((slots + "/demo006.frz").c_str());
  for (const char *name : {"demo003.frz", "demo004.frz", "demo.oops"}) unlink((slots + "/" + name).c_str());
  rmdir(slots.c_str());
  FrontendBaseDirectory[0] = 0;
}

// The default map plays the demo from the keyboard: the cursor keys move
// its view.
TEST_F(HostEvents, KeyboardPlaysTheDemo) {
  ASSERT_TRUE(Memory.LoadRomFile(RomPath("demo").c_str()));
  QvlReset();
  auto word = [](uint32_t offset) { return int16_t(Memory.WorkRAM[offset] | (Memory.WorkRAM[offset + 1] << 8)); };
  for (int f = 0; f < 5; f++) QvlRunFrame(), QvlProcessEvents();
  EXPECT_EQ(word(6), 0);
  Key(SDLK_RIGHT, true);
  Key(SDLK_UP, true);
  QvlProcessEvents();
  for (int f = 0; f < 10; f++) QvlRunFrame(), QvlProcessEvents();
  EXPECT_EQ(uint16_t(word(10)), PadRight | PadUp);
  Key(SDLK_RIGHT, false);
  Key(SDLK_UP, false);
  QvlProcessEvents();
  for (int f = 0; f < 5; f++) QvlRunFrame(), QvlProcessEvents();
  EXPECT_EQ(word(6), 10);
  EXPECT_EQ(word(8), -10);
  EXPECT_EQ(word(10), 0);
}

// ... and a hat plays it too.
TEST_F(HostEvents, HatPlaysTheDemo) {
  ASSERT_TRUE(Memory.LoadRomFile(RomPath("demo").c_str()));
  QvlReset();
  auto word = [](uint32_t offset) { return int16_t(Memory.WorkRAM[offset] | (Memory.WorkRAM[offset + 1] << 8)); };
  for (int f = 0; f < 5; f++) QvlRunFrame(), QvlProcessEvents();
  ASSERT_EQ(SDL_JoystickSetVirtualHat(Stick(0), 0, SDL_HAT_LEFTDOWN), 0);
  SDL_PumpEvents();
  QvlProcessEvents();
  for (int f = 0; f < 10; f++) QvlRunFrame(), QvlProcessEvents();
  EXPECT_EQ(uint16_t(word(10)), PadLeft | PadDown);
  ASSERT_EQ(SDL_JoystickSetVirtualHat(Stick(0), 0, SDL_HAT_CENTERED), 0);
  SDL_PumpEvents();
  QvlProcessEvents();
  for (int f = 0; f < 5; f++) QvlRunFrame(), QvlProcessEvents();
  EXPECT_EQ(word(6), -10);
  EXPECT_EQ(word(8), 10);
  EXPECT_EQ(word(10), 0);
}

TEST_F(HostEvents, QuitEndsTheProgramAfterTheQueue) {
  EXPECT_EXIT(
      {
        Key(SDLK_d, true);
        SDL_Event e{};
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
        Key(SDLK_c, true);
        QvlProcessEvents();
        if (Joypads[0].Held != (PadA | PadB)) fprintf(stderr, "keys after the quit were not handled\n");
        fprintf(stderr, "no exit\n");
      },
      ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
