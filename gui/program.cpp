// The options window program's frame: its state, the start-up script, the
// ROM-list keys and the input loop's dispatch.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <algorithm>

#include "catalog_strings.h"
#include "gui.h"
#include "options/lastrom.h"
#include "platform/paths.h"

// Holds the window's shared state and turns queued input into actions. DrainInput takes messages
// from MainWindow and passes gadget events to HandleGadget, key names to the options, and key
// presses to the list functions, which look up list gadget 141 afresh. FillRomList builds RomList
// and recalls the saved row; ShowRomList must follow it, since it copies the rows into the gadget
// and brings the row into range. Opt, KeyOpt and FieldValue reach GuiOptions by option name.
// Quitting only raises a flag, for the caller to act on.
int FullLayout = 0, LargeLayout = 0;
uint32_t FadeTime = 0;
int32_t CurrentRomIndex = 0;
bool QuitFlag = false;
// BuildEmulatorCommand adds the snapshot argument when this is 1 and the snapshot option is 1 to
// 9.
int LoadSlotFlag = 0;
int SlotExists[9], SlotSelected[9];
std::string SnapshotBasePath, PortPicturePath[2], PreviewFile, SkinFile;
std::vector<ra::ListRow> RomList;
int LastStartResult = 0;
bool HeadlessWindow = false;

// The key table lists the integer options first and the key-text options after them, so one index
// serves both stores. An unknown key is a programming error and ends the program.
static int OptionIndex(const char *key) {
  for (int i = 0; i < GUI_INT_OPTIONS + GUI_KEY_OPTIONS; i++)
    if (strcmp(GuiOptionKeys[i], key) == 0) return i;
  fprintf(stderr, "internal: no option %s\n", key);
  abort();
}
// Returns a reference into GuiOptions, so an assignment to the result changes the option itself.
// Asking for a key-text option aborts.
int32_t &Opt(const char *key) {
  int i = OptionIndex(key);
  if (i >= GUI_INT_OPTIONS) abort();
  return GuiOptions.Ints[i];
}
// Returns the option's own buffer, which DrainInput writes within GUI_WINDOW_KEY_NAME_SIZE bytes.
// The subtraction turns the table index into one that starts at 0 for the first key option.
char *KeyOpt(const char *key) {
  int i = OptionIndex(key);
  if (i < GUI_INT_OPTIONS) abort();
  return GuiOptions.Keys[i - GUI_INT_OPTIONS];
}

// Integer finds its row by gadget id and FieldValue by option name, so the two must stay paired
// here. Both limits are inclusive.
const NumberField NumberFields[NUMBER_FIELD_COUNT] = {
    {139, "height", 640, 8192}, {140, "width", 480, 8192}, {8, "rewindbuffer", 2, 100}, {9, "rewindgranularity", 2, 100}};

// Clamps the stored option through the reference before returning it, so the window and the
// command line see the same number: a rewindbuffer of 150 becomes 100 for both. An option without
// a row in NumberFields comes back unchanged.
int32_t FieldValue(const char *option) {
  int32_t &v = Opt(option);
  for (const NumberField &f : NumberFields)
    if (strcmp(f.option, option) == 0) v = std::clamp(v, f.min, f.max);
  return v;
}

// The size comes from RequiredFileCount: too many entries fail to compile, but too few leave null
// pointers at the end.
const char *const RequiredFiles[RequiredFileCount] = {
    "PROGDIR:Datas/bar.png", "PROGDIR:Datas/coin.wav", "PROGDIR:Datas/connect.png", "PROGDIR:Datas/dkpass.wav",
    "PROGDIR:Datas/joynintendo.png", "PROGDIR:Datas/joynintendo1.png", "PROGDIR:Datas/joynintendo2.png",
    "PROGDIR:Datas/justifier.png", "PROGDIR:Datas/keyboard_snes.png", "PROGDIR:Datas/macsrifle.png",
    "PROGDIR:Datas/mariopass.wav", "PROGDIR:Datas/mario_lets_go.wav", "PROGDIR:Datas/mario_yippeeee.wav",
    "PROGDIR:Datas/noconnect.png", "PROGDIR:Datas/sfc_Logo.png", "PROGDIR:Datas/smw_1-up.wav",
    "PROGDIR:Datas/smw_vesk_no_echo.wav", "PROGDIR:Datas/smw_cape_rise.wav", "PROGDIR:Datas/smw_coin.wav",
    "PROGDIR:Datas/smw_dragon_coin.wav", "PROGDIR:Datas/smw_egg_hatching.wav", "PROGDIR:Datas/smw_feather_get.wav",
    "PROGDIR:Datas/smw_goal_iris-out.wav", "PROGDIR:Datas/smw_hit_while_flying.wav", "PROGDIR:Datas/smw_jump.wav",
    "PROGDIR:Datas/smw_lemmy_wendy_correct.wav", "PROGDIR:Datas/smw_lost_a_life.wav",
    "PROGDIR:Datas/smw_message_block.wav", "PROGDIR:Datas/smw_pause.wav", "PROGDIR:Datas/smw_pipe.wav",
    "PROGDIR:Datas/smw_power-up.wav", "PROGDIR:Datas/smw_save_menu.wav", "PROGDIR:Datas/smw_spin_jump.wav",
    "PROGDIR:Datas/smw_switch_timer_ending.wav", "PROGDIR:Datas/smw_vine.wav", "PROGDIR:Datas/smw_yoshi_stomp.wav",
    "PROGDIR:Datas/smw_yoshi_tongue.wav", "PROGDIR:Datas/quorvel-logo.png", "PROGDIR:Datas/Snes_cartbFr.png",
    "PROGDIR:Datas/Snes_cartbFX.png", "PROGDIR:Datas/Snes_cartbMsu1.png", "PROGDIR:Datas/Snes_cartbOptical.png",
    "PROGDIR:Datas/Snes_cartbU.png", "PROGDIR:Datas/snes_logo.png", "PROGDIR:Datas/START_GAME",
    "PROGDIR:Datas/superscope.png", "PROGDIR:Datas/Super_nes_mouse.png", "PROGDIR:Datas/yoshipass.wav",
    "Covers3D/availablecover3d.png", "Covers3D/availablecover3dMSU1.png", "Covers3D/availablecover3dOPTICAL.png",
    "Covers3D/availablecover3dSUPERFX.png", "PROGDIR:quorvel-sdl", "PROGDIR:quorvel-sdlEGL",
    "PROGDIR:quorvel-sdlCOMP", "PROGDIR:Datas/smw_kick.wav", "PROGDIR:Datas/disk1.png", "PROGDIR:Datas/disk2.png",
    "PROGDIR:Datas/disk3.png", "PROGDIR:Datas/disk4.png", "PROGDIR:Datas/disk5.png", "PROGDIR:Datas/disk6.png",
    "PROGDIR:Datas/disk7.png", "PROGDIR:Datas/disk8.png", "PROGDIR:Datas/disk9.png", "PROGDIR:Datas/skin0.png",
    "PROGDIR:Datas/skin1.png", "PROGDIR:Datas/skin2.png", "PROGDIR:Datas/skin3.png", "PROGDIR:Datas/skin4.png",
    "PROGDIR:Datas/skin5.png", "PROGDIR:Datas/skin6.png", "PROGDIR:Datas/skin7.png", "PROGDIR:Datas/skin8.png",
    "PROGDIR:Datas/info.png", "PROGDIR:Datas/donate_banner.png"};

// Quit deletes this file by the same name, so the two names must change together.
void WriteStartupScript() {
  platform::WriteFileAtomically("runquorvel.arexx",
                                "/* arexx script for run Quorvel on live for GUI-Quorvel*/\n"
                                "/*run Quorvel on live for GUI-Quorvel*/\n"
                                "ADDRESS COMMAND 'WBRun Start-Quorvel'\n\n");
}

// Region 0 scans every category folder, 1 to 5 scan the one at region - 1, and other values leave
// the list empty with row 0.
void FillRomList() {
  RomList.clear();
  int region = Opt("region");
  if (region == 0)
    for (const RomCategory &c : RomCategories) ScanRomFolder(c.folder);
  else if (region >= 1 && region <= 5)
    ScanRomFolder(RomCategories[region - 1].folder);
  // By name, as a user looks for a game; folders give no order of their own.
  std::stable_sort(RomList.begin(), RomList.end(), [](const ra::ListRow &a, const ra::ListRow &b) {
    return strcasecmp(a.columns[0].c_str(), b.columns[0].c_str()) < 0;
  });
  // The saved row counts in the sorted list and may be out of range here; ShowRomList corrects it.
  CurrentRomIndex = region >= 0 && region <= 5 ? ReadLastRomFile(region) : 0;
}

void ShowRomList() {
  ra::Gadget *list = MainWindow.Find(141);
  if (!list) return;
  list->rows = RomList;
  // The remembered row is kept inside the list (a file from another ROM set
  // may name a row past its end).
  int rows = int(list->rows.size());
  // With no rows this gives -1, which the next line raises to 0. The gadget then gets -1, meaning
  // no selection, while CurrentRomIndex stays at 0.
  if (CurrentRomIndex >= rows) CurrentRomIndex = rows - 1;
  if (CurrentRomIndex < 0) CurrentRomIndex = 0;
  list->value = rows ? CurrentRomIndex : -1;
  if (ra::Gadget *count = FindDisplayItem("count")) {
    std::string fmt = GetCatalogString(Catalog, 513);
    size_t at = fmt.find("%ld");
    if (at != std::string::npos) fmt.replace(at, 3, std::to_string(rows));
    count->text = fmt;
  }
}

void SaveCurrentRomIndex(int32_t row) {
  CurrentRomIndex = row;
  WriteLastRomFile(Opt("region"), row);
}

void StartSelectedGame() {
  // Without a selected game nothing starts, and the window stays as it is.
  ra::Gadget *list = MainWindow.Find(141);
  if (!list || list->value < 0 || list->value >= int(list->rows.size())) return;
  MainWindow.Iconify();
  PlaySoundEffect(21);
  SelectRom(true);
}

static void ShowRow(int row) {
  if (ra::Gadget *list = MainWindow.Find(141)) list->value = row;
}

// Stops at both ends instead of wrapping: with 10 rows, down from row 9 does nothing. Without a
// selected row neither direction moves.
void MoveSelection(int direction) {
  ra::Gadget *list = MainWindow.Find(141);
  if (!list) return;
  int rows = int(list->rows.size()), sel = list->value;
  if (sel < 0 || (direction < 0 && sel == 0) || (direction > 0 && sel >= rows - 1)) return;
  ShowRow(sel + direction);
  SaveCurrentRomIndex(CurrentRomIndex + direction);
  SelectRom(false);
}

// Each press of a letter goes on to the next game whose name starts with it,
// after the selected one and round to the top; in a list sorted by name that
// walks through the games of the letter.
void JumpToLetter(int key) {
  ra::Gadget *list = MainWindow.Find(141);
  if (!list || list->rows.empty()) return;
  int rows = int(list->rows.size());
  // Clearing bit 0x20 makes 'm' and 'M' equal, and DrainInput masks the typed key the same way.
  // The unsigned cast keeps bytes above 127 from turning negative.
  auto first = [&](int r) {
    const std::string &name = list->rows[size_t(r)].columns[0];
    return name.empty() ? 0 : ((unsigned char)name[0] & 0xDF);
  };
  int from = list->value >= 0 && list->value < rows ? list->value : -1;
  for (int step = 1; step <= rows; step++) {
    // With 5 rows and row 3 selected the order is 4, 0, 1, 2, 3; with none selected, from is -1
    // and the search begins at row 0.
    int r = (from + step) % rows;
    if (first(r) != key) continue;
    // The last step comes back to the selected row, so a letter's only game is not selected a
    // second time.
    if (r != list->value) {
      ShowRow(r);
      SelectRom(false);
      SaveCurrentRomIndex(list->value);
    }
    return;
  }
}

static void Quit() {
  platform::DeleteFile("runquorvel.arexx");
  QuitFlag = true;
}

static void HandleRawKey(uint16_t code) {
  switch (code) {
    case 0x4C: MoveSelection(-1); break;
    case 0x4D: MoveSelection(+1); break;
    case 0x43:
    case 0x44:
    case 0x4E:
    case 0x4F: StartSelectedGame(); break;
    default: break;
  }
}

// Handles every queued input; the quit flag takes effect afterwards.
void DrainInput() {
  uint16_t code = 0;
  for (uint32_t result; (result = MainWindow.HandleInput(&code)) != ra::WMHI_LASTMSG;) {
    switch (result & ra::WMHI_CLASSMASK) {
      case ra::WMHI_CLOSEWINDOW: Quit(); break;
      case ra::WMHI_GADGETUP: {
        int id = int(result & ra::WMHI_GADGETMASK);
        // Key fields edit their option's text in place.
        if (ra::Gadget *g = MainWindow.Find(id); g && g->cls == ra::STRING) {
          // Text gadgets end here and never reach HandleGadget; snprintf cuts a long name to the
          // option's room.
          for (int p = 0; p < 2; p++)
            for (int k = 0; k < 12; k++)
              if (PlayerKeyIds[p][k] == id)
                snprintf(KeyOpt(PlayerKeyOptions[p][k]), GUI_WINDOW_KEY_NAME_SIZE, "%s", g->text.c_str());
        } else if (id >= 1 && id <= 159) {
          HandleGadget(id, code);
        }
        break;
      }
      case ra::WMHI_ICONIFY: MainWindow.Iconify(); break;
      case ra::WMHI_UNICONIFY: MainWindow.Open(); break;
      case ra::WMHI_RAWKEY: HandleRawKey(code); break;
      case ra::WMHI_VANILLAKEY:
        JumpToLetter(code & 0xDF);
        if (code == 0x1B)
          Quit();
        else if ((code & 0xDF) == 0x0D)
          StartSelectedGame();
        break;
      default: break;
    }
  }
}

