// What each gadget does when released, and the enabled states that follow
// the options.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "gui.h"
#include "options/lastrom.h"
#include "platform/paths.h"
#include "platform/proc.h"
#include "platform/requester.h"

// Turns a gadget release into a changed option, a sound and a new set of enabled gadgets.
// HandleGadget tries the SimpleGadgets table first, then the joystick and slot id ranges, then a
// switch for gadgets with side effects. The rule functions read their conditions from the shared
// Opt store, so a handler writes its own option before calling them. ApplyInitialGadgetStates
// derives similar states from the loaded options and needs a window that is already built. Slot
// state is shared through SlotExists, SlotSelected and the snapshot option.
void SetEnabled(int id, bool on) {
  // An id that is not found is skipped, so the rules below need not check which gadgets the window
  // holds.
  if (ra::Gadget *g = MainWindow.Find(id)) g->enabled = on;
}
static void SetItemEnabled(const char *item, bool on) {
  if (ra::Gadget *g = FindDisplayItem(item)) g->enabled = on;
}

void SetPicture(const char *item, const std::string &file) {
  ra::Gadget *g = FindDisplayItem(item);
  if (!g) return;
  // A picture that cannot be read leaves the button empty.
  g->image.file = platform::Readable(file) ? file : "";
  // The old width belonged to the previous picture, so it is cleared together with the file name.
  g->image.w = 0;
}

static void SkinGadgets(bool on) {
  SetEnabled(65, on);
  SetItemEnabled("skin", on);
}
static void HackGadgets(bool on) {
  for (int id : {6, 139, 140}) SetEnabled(id, on);
}

// Checking one of "rewinding", "emulated", "nooverscan" turns vsync off;
// unchecking turns it back on once none of them is set.
static void VsyncRule(const char *changed, bool checked) {
  const char *all[3] = {"rewinding", "emulated", "nooverscan"};
  bool othersOff = true;
  // The changed option is left out of the test, so the result does not depend on its stored value.
  // With rewinding at 1, unchecking "emulated" finds othersOff false and leaves vsync as it was.
  for (const char *o : all)
    if (strcmp(o, changed) != 0 && Opt(o) != 0) othersOff = false;
  if (checked) {
    if (strcmp(changed, "rewinding") == 0 || othersOff) SetEnabled(11, false);
  } else if (othersOff) {
    SetEnabled(11, true);
  }
}

// Renderer numbers follow gadget 31: 0 software, 1 opengl, 2 compositing, 3 ombril. Each line
// covers both on and off, so nothing is left over from the renderer chosen before.
static void RendererRule(int r) {
  SetEnabled(1, r != 3);
  HackGadgets(r == 1 || r == 2);
  SetEnabled(30, r == 0 || r == 2);
  SetEnabled(34, r != 0);
  SetEnabled(35, r == 3);
  // With compositing this depends on the video mode: effect 12 disables gadget 29 and 13 enables
  // it, the same limit VideoModeRule uses.
  SetEnabled(29, r == 1 || r == 3 || (r == 2 && Opt("effect") > 12));
  SetEnabled(32, r == 0 || (r == 1 && Opt("nooverscan") == 1));
  SkinGadgets((r == 0 && Opt("skinfx") == 1) || (r == 1 && Opt("skinfx") == 1 && Opt("nooverscan") == 1));
  // Vsync is touched only while "emulated" is 1; otherwise its state stays as it was.
  if (Opt("emulated") == 1) SetEnabled(11, r == 1 || r == 3);
}

// Runs when the video mode changes under the current renderer. For compositing, the hack gadgets
// and gadget 29 exclude each other: v = 12 enables the first, v = 13 the second. Renderer 1 falls
// to the default and changes nothing.
static void VideoModeRule(int v) {
  switch (Opt("renderer")) {
    case 0: HackGadgets(false); break;
    case 2:
      HackGadgets(v <= 12);
      SetEnabled(29, v > 12);
      SetEnabled(32, false);
      SkinGadgets(false);
      break;
    case 3:
      HackGadgets(false);
      SetEnabled(29, true);
      SetEnabled(32, false);
      SkinGadgets(false);
      break;
    default: break;
  }
}

// n runs from 1 to 9, the arrays from 0, and the buttons from id 66. Pressing slot 3 when it
// exists sets SlotSelected[2] and leaves only gadget 68 enabled. Releasing it resets snapshot to 0
// and enables every existing slot again.
static void SlotButton(int n, int code) {
  SlotSelected[n - 1] = code;
  Opt("snapshot") = n;
  LoadSlotFlag = 1;
  if (code && SlotExists[n - 1]) {
    for (int s = 1; s <= 9; s++) SetEnabled(65 + s, s == n);
  } else if (!code && SlotExists[n - 1]) {
    Opt("snapshot") = 0;
    RefreshSlotButtons();
  }
}

static const char *const Player1Files[2] = {"PROGDIR:Datas/keyboard_snes.png", "PROGDIR:Datas/joynintendo1.png"};
static const char *const Player2Files[6] = {"PROGDIR:Datas/keyboard_snes.png",   "PROGDIR:Datas/joynintendo2.png",
                                            "PROGDIR:Datas/Super_nes_mouse.png", "PROGDIR:Datas/superscope.png",
                                            "PROGDIR:Datas/justifier.png",       "PROGDIR:Datas/macsrifle.png"};

// Only the paths are set here; the gadgets get them through SetPicture. A value outside the table
// leaves the earlier path in place.
void SetPortPictures() {
  int p1 = Opt("player1joy"), p2 = Opt("player2joy");
  if (p1 >= 0 && p1 < 2) PortPicturePath[0] = Player1Files[p1];
  if (p2 >= 0 && p2 < 6) PortPicturePath[1] = Player2Files[p2];
}

const char *const PlayerKeyOptions[2][12] = {
    {"k1left", "k1right", "k1up", "k1down", "k1buttona", "k1buttonb", "k1buttonx", "k1buttony", "k1buttonl",
     "k1buttonr", "k1buttonselect", "k1buttonstart"},
    {"k2left", "k2right", "k2up", "k2down", "k2buttona", "k2buttonb", "k2buttonx", "k2buttony", "k2buttonl",
     "k2buttonr", "k2buttonselect", "k2buttonstart"}};
// Player 2's ids come in two runs, 119 to 122 and 131 to 138, so they are listed rather than
// counted.
const int PlayerKeyIds[2][12] = {{115, 116, 117, 118, 123, 124, 125, 126, 127, 128, 129, 130},
                                 {119, 120, 121, 122, 131, 132, 133, 134, 135, 136, 137, 138}};

// Player 2's key fields and joystick choosers follow its device.
static void Player2Gadgets(bool on) {
  for (int id : PlayerKeyIds[1]) SetEnabled(id, on);
  for (int id = 105; id <= 112; id++) SetEnabled(id, on);
}

// button indexes names unchecked and must be 0 to 7.
std::string JoyButtonOption(int player, int button) {
  static const char *const names[8] = {"buttona", "buttonb", "buttonx", "buttony",
                                       "buttonl", "buttonr", "buttonselect", "buttonstart"};
  return std::string(player ? "j2" : "j1") + names[button];
}

// Compares player 1's keys with player 2's, not keys within one player. The result packs both
// positions: a = 1 and b = 3 give 15, so 15 / 12 and 15 % 12 recover them. 0 is a real clash, so
// callers must test for >= 0.
int FindKeyClash() {
  for (int a = 0; a < 12; a++)
    for (int b = 0; b < 12; b++)
      if (strcmp(KeyOpt(PlayerKeyOptions[0][a]), KeyOpt(PlayerKeyOptions[1][b])) == 0) return a * 12 + b;
  return -1;
}

bool SaveOptions() {
  if (QvlWriteGuiOptionsFile()) return true;
  // The reason is copied first, because the output calls that follow may change errno.
  std::string why = strerror(errno);
  fprintf(stderr, "ERROR saving 'quorvel.cfg' file.\n");
  platform::ShowRequester("QuorvelGUI", "ERROR saving 'quorvel.cfg' file: " + why + ".\nYour settings are not saved.",
                          "OK");
  return false;
}

// Options a gadget sets directly, with the sound effect it plays.
struct Simple {
  // An id in this table returns before the switch in HandleGadget, so a gadget that must also
  // update others cannot be listed here.
  int id;
  const char *option;
  int sound;
};
static const Simple SimpleGadgets[] = {
    {4, "frameskip", 4},     {5, "nointerleave", 26}, {8, "rewindbuffer", 23},      {9, "rewindgranularity", 23},
    {10, "overclockcpu", 8}, {11, "vsync", 9},        {12, "displaytime", 3},       {17, "sync", 30},
    {20, "fullscreen", 14},  {23, "buffer", 29},      {26, "fps", 2},               {27, "qwerty", 2},
    {28, "nostereo", 24},    {33, "displayrender", 3}, {34, "filterhardware", 10},  {35, "shaders", 10},
    {36, "msu1", 5},         {37, "disablespritelimit", 5}, {79, "hirom", 27},      {80, "superfxoverclock", 7},
    {81, "interpol", 29},    {82, "soundthread", 29}, {84, "turboframeskipframes", 8}, {85, "ntsc", 25},
    {139, "height", 22},     {140, "width", 22},
};

void HandleGadget(int id, uint16_t code) {
  int v = code;
  // A number field's value may not fit the 16-bit code.
  if (ra::Gadget *g = MainWindow.Find(id); g && g->cls == ra::INTEGER) v = g->value;
  for (const Simple &s : SimpleGadgets)
    if (s.id == id) {
      Opt(s.option) = v;
      PlaySoundEffect(s.sound);
      return;
    }
  // The joystick-button choosers save the file at once.
  if ((id >= 95 && id <= 102) || (id >= 105 && id <= 112)) {
    // The modulo maps both id ranges to 0 to 7: gadget 97 gives 2 for player 1, "j1buttonx", and
    // gadget 107 gives 12 % 10 = 2 for player 2, "j2buttonx".
    Opt(JoyButtonOption(id >= 105, (id - 95) % 10).c_str()) = v;
    SaveOptions();
    return;
  }
  if (id >= 66 && id <= 74) {
    SlotButton(id - 65, v);
    PlaySoundEffect(5);
    return;
  }
  switch (id) {
    case 1:
      Opt("effect") = v;
      VideoModeRule(v);
      PlaySoundEffect(12);
      break;
    case 6:
      Opt("hackvideo") = v;
      SetEnabled(139, v);
      SetEnabled(140, v);
      PlaySoundEffect(1);
      break;
    case 7:
      Opt("rewinding") = v;
      VsyncRule("rewinding", v);
      SetEnabled(8, v);
      SetEnabled(9, v);
      PlaySoundEffect(13);
      break;
    case 21:
      // The new category's games are listed at once, so the one picked next
      // is the one that starts.
      Opt("region") = v;
      // The result is not used: a failed save shows its requester and the new list is still built.
      SaveOptions();
      FillRomList();
      ShowRomList();
      for (int &slot : SlotExists) slot = 0;  // an empty list has no game's slots
      SelectRom(false);
      // Must follow the reset of SlotExists, since the buttons are enabled from that array.
      RefreshSlotButtons();
      PlaySoundEffect(16);
      break;
    case 22: {
      Opt("inputrate") = v;
      ra::Gadget *rate = MainWindow.Find(22);
      // The test reads the gadget's own value, as ApplyInitialGadgetStates does at start-up. Value
      // 10 disables the buffer, sync and nostereo gadgets.
      bool mute = rate && rate->value == 10;
      for (int d : {23, 17, 28}) SetEnabled(d, !mute);
      PlaySoundEffect(28);
      break;
    }
    case 29:
      Opt("nooverscan") = v;
      SetEnabled(32, v == 1 && (Opt("renderer") == 0 || Opt("renderer") == 1));
      SkinGadgets(v == 1 && (Opt("renderer") == 0 || Opt("renderer") == 1) && Opt("skinfx") == 1);
      VsyncRule("nooverscan", v);
      PlaySoundEffect(10);
      break;
    case 30:
      Opt("emulated") = v;
      VsyncRule("emulated", v);
      PlaySoundEffect(10);
      break;
    case 31:
      Opt("renderer") = v;
      // For v from 0 to 3 exactly one of these four flags becomes 1, so they must change together
      // with "renderer".
      Opt("software") = v == 0;
      Opt("opengl") = v == 1;
      Opt("compositing") = v == 2;
      Opt("ombril") = v == 3;
      RendererRule(v);
      PlaySoundEffect(19);
      break;
    case 32:
      Opt("skinfx") = v;
      SkinGadgets(v);
      PlaySoundEffect(10);
      break;
    case 38: Opt("nosoundgui") = v; break;
    case 39: StartSelectedGame(); break;
    case 65:
      Opt("skinfxchoice") = v;
      // A choice outside 0 to 8 keeps the previous SkinFile, which is then shown again.
      if (v >= 0 && v <= 8) SkinFile = "PROGDIR:Datas/skin" + std::to_string(v) + ".png";
      SetPicture("skin", SkinFile);
      PlaySoundEffect(5);
      break;
    case 77: {
      // The address goes to the desktop's browser as one argument, no shell.
      static const char *const url = "https://quorvel.example.org/donate";
      if (platform::RunSync({"xdg-open", url}) != 0) fprintf(stdout, "[ %s ]\n", "Unable to start your default web browser");
      break;
    }
    case 91:
      Opt("player1joy") = v;
      if (v >= 0 && v < 2) PortPicturePath[0] = Player1Files[v];
      SetPicture("player1 device", PortPicturePath[0]);
      PlaySoundEffect(19);
      break;
    case 93:
      Opt("player2joy") = v;
      // Only devices 0 and 1, the keyboard and the joypad picture, leave player 2's key fields and
      // joystick choosers enabled.
      Player2Gadgets(v == 0 || v == 1);
      if (v >= 0 && v < 6) PortPicturePath[1] = Player2Files[v];
      SetPicture("player2 device", PortPicturePath[1]);
      PlaySoundEffect(19);
      break;
    case 141: {
      // The row is stored before the event is examined, so a double click records it before the
      // game starts.
      SaveCurrentRomIndex(v);
      ra::Gadget *list = MainWindow.Find(141);
      if (list && list->relEvent == ra::LBRE_DOUBLECLICK)
        StartSelectedGame();
      else
        SelectRom(false);
      break;
    }
    case 157: {
      // A clash disables the status item and skips the save, so the options file keeps its earlier
      // contents.
      bool clash = FindKeyClash() >= 0;
      SetItemEnabled("input status", !clash);
      // The "saved" sound only for a save that worked.
      if (clash)
        PlaySoundEffect(6);
      else if (SaveOptions())
        PlaySoundEffect(11);
      break;
    }
    case 158:
      for (const char *f : {"quorvel.cfg", "romnumberfrench.cf", "romnumberuniversal.cf", "romnumberFX.cf",
                            "romnumberMS.cf", "romnumberOP.cf"})
        platform::DeleteFile(f);
      WriteStartupScript();
      PlaySoundEffect(18);
      // The flag ends the event loop in main, which then does the clean-up.
      QuitFlag = true;
      break;
    case 159:
      platform::DeleteFile("runquorvel.arexx");
      PlaySoundEffect(17);
      QuitFlag = true;
      break;
    default: break;
  }
}

// Conditions with no matching line keep the state the window was built with: for renderer 1,
// gadget 29 is not touched.
void ApplyInitialGadgetStates() {
  int r = Opt("renderer");
  SetEnabled(8, Opt("rewinding") == 1);
  SetEnabled(9, Opt("rewinding") == 1);
  // Any one of the three is enough to disable vsync; nothing here enables it.
  if (Opt("rewinding") == 1 || Opt("emulated") == 1 || Opt("nooverscan") == 1) SetEnabled(11, false);
  HackGadgets(r == 1 || r == 2);
  SetEnabled(30, r == 0 || r == 2);
  SetEnabled(34, r != 0);
  SetEnabled(35, r == 3);
  if (r == 3) SetEnabled(1, false);
  if (r == 0) SetEnabled(29, false);
  if (r == 2) SetEnabled(29, Opt("effect") > 12);
  if (r == 3) SetEnabled(29, true);
  int nooverscan = Opt("nooverscan"), skinfx = Opt("skinfx");
  if (r == 0) SetEnabled(32, true);
  if (r == 1 && nooverscan == 1) SetEnabled(32, true);
  if (r == 1 && nooverscan == 0 && skinfx == 0) SetEnabled(32, false);
  if (r == 2 || r == 3) SetEnabled(32, false);
  if (r == 0) SkinGadgets(skinfx == 1);
  if (r == 1 && skinfx == 1 && nooverscan == 1) SkinGadgets(true);
  if (r == 1 && skinfx == 0) SkinGadgets(false);
  if (r == 2 || r == 3) SkinGadgets(false);
  ra::Gadget *rate = MainWindow.Find(22);
  if (rate && rate->value == 10)
    for (int d : {23, 17, 28}) SetEnabled(d, false);
  Player2Gadgets(Opt("player2joy") == 0 || Opt("player2joy") == 1);
  SetPortPictures();
}

// Brings the buttons in line with SlotExists, so it has to run after that array changes. With
// snapshot at 4 and slot 4 missing, snapshot becomes 0; if only slot 5 is missing, it stays 4.
void RefreshSlotButtons() {
  for (int n = 1; n <= 9; n++) {
    if (SlotExists[n - 1]) {
      SetEnabled(65 + n, true);
    } else {
      SetEnabled(65 + n, false);
      // Only the chosen slot is forgotten when it is the missing one, so an
      // existing freeze that was chosen is still loaded.
      if (Opt("snapshot") == n) Opt("snapshot") = 0;
      // A missing slot must not stay marked as pressed behind its disabled button.
      SlotSelected[n - 1] = 0;
    }
  }
}
