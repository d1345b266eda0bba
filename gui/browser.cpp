// The ROM list: folder scans, previews of the selected game, its start.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

#include "gui.h"
#include "platform/paths.h"
#include "platform/requester.h"

// Turns ROM folders into list rows and acts on the selected row, either previewing it or running
// it. Folder, row tag, picture and fallback cover sit together in one table: a scan finds the
// entry by folder and writes its tag into the row, and selection finds the same entry again by
// that tag. A preview records which save slots have files, and a later start relies on those flags
// when it picks a snapshot. Both paths end by refreshing the slot buttons.
const RomCategory RomCategories[5] = {
    {"Roms-Universal", " U ", "PROGDIR:Datas/Snes_cartbU.png", "Covers3D/availablecover3d.png"},
    {"Roms-French", " F ", "PROGDIR:Datas/Snes_cartbFr.png", "Covers3D/availablecover3d.png"},
    {"Roms-SuperFX", " FX ", "PROGDIR:Datas/Snes_cartbFX.png", "Covers3D/availablecover3dSUPERFX.png"},
    {"Roms-Optical", " OP ", "PROGDIR:Datas/Snes_cartbOptical.png", "Covers3D/availablecover3dOPTICAL.png"},
    {"Roms-MSU1", " MS ", "PROGDIR:Datas/Snes_cartbMsu1.png", "Covers3D/availablecover3dMSU1.png"},
};

static const RomCategory *CategoryByTag(const std::string &tag) {
  for (const RomCategory &c : RomCategories)
    if (platform::SameNameNoCase(tag, c.tag)) return &c;
  return nullptr;
}

static const char *TypeText(const std::string &name) {
  static const char *const kinds[5][2] = {{".zip", "ZIP"}, {".smc", "SMC"}, {".sfc", "SFC"}, {".fig", "FIG"},
                                          {".swc", "SWC"}};
  // At least one character must precede the four-character ending: "a.zip" passes, a file named
  // just ".zip" does not.
  if (name.size() < 5) return nullptr;
  for (const auto &k : kinds)
    if (platform::SameNameNoCase(name.substr(name.size() - 4), k[0])) return k[1];
  return nullptr;
}

// Appends to RomList without clearing or sorting it, so several folders can be scanned in turn.
// Every path returns 0, so the added rows are the only sign of success.
int ScanRomFolder(const char *folder) {
  const RomCategory *cat = nullptr;
  for (const RomCategory &c : RomCategories)
    if (platform::SameNameNoCase(folder, c.folder)) cat = &c;
  SetPortPictures();
  if (!cat) return 0;
  std::string path = platform::FindPath(platform::JoinPath("PROGDIR:", folder));
  DIR *d = opendir(path.c_str());
  if (!d) {
    printf("%s: %s\n", path.c_str(), strerror(errno));
    return 0;
  }
  while (dirent *e = readdir(d)) {
    std::string name = e->d_name;
    struct stat st;
    // Only plain files: directories, links, pipes and sockets are skipped.
    if (lstat(platform::JoinPath(path, name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const char *type = TypeText(name);
    if (!type || name.size() > 255) continue;
    ra::ListRow row;
    row.picture.file = cat->picture;
    // SelectRom reads these columns back by position: "Game.smc" in Roms-French gives "Game",
    // "SMC" and " F ".
    row.columns = {name.substr(0, name.size() - 4), type, cat->tag};
    RomList.push_back(row);
  }
  closedir(d);
  return 0;
}

// Removes a last dot with exactly three characters after it: "Game.smc" becomes "Game", while
// "Game.7z" stays whole. List names have already lost their ROM ending, so a title like "Game.abc"
// is shortened once more.
std::string FreezeBaseName(const std::string &rom) {
  size_t n = rom.size();
  if (n >= 4 && rom[n - 4] == '.' && rom[n - 3] != '.' && rom[n - 2] != '.' && rom[n - 1] != '.')
    return rom.substr(0, n - 4);
  return rom;
}

static std::string SlotFile(const std::string &base, int n) {
  char buf[300];
  // SelectRom cuts the base to 255 characters, so number and ending fit the buffer. Base "Game"
  // and slot 3 give "Game003.frz".
  snprintf(buf, sizeof buf, "%s%03d.frz", base.c_str(), n);
  return buf;
}

static void UpdateSlotButtons() {
  // Slots 1 to 9 are gadgets 66 to 74.
  for (int n = 1; n <= 9; n++)
    if (ra::Gadget *g = MainWindow.Find(65 + n)) g->selected = false;
  RefreshSlotButtons();
}

void SelectRom(bool start) {
  ra::Gadget *list = MainWindow.Find(141);
  if (!list || list->value < 0 || list->value >= int(list->rows.size())) return;
  const ra::ListRow &row = list->rows[size_t(list->value)];
  const std::string &name = row.columns[0], &type = row.columns[1], &tag = row.columns[2];
  std::string base = platform::JoinPath("savestate", FreezeBaseName(name)).substr(0, 255);
  const RomCategory *cat = CategoryByTag(tag);
  auto checkSlots = [&] {
    for (int n = 1; n <= 9; n++) SlotExists[n - 1] = platform::Readable(SlotFile(base, n));
  };
  if (!start) {
    checkSlots();
    if (FullLayout) {
      PreviewFile = platform::JoinPath("Covers3D", FreezeBaseName(name)) + ".png";
      if (!platform::Readable(PreviewFile)) PreviewFile = cat ? cat->cover : RomCategories[0].cover;
      SetPicture("preview", PreviewFile);
      int skin = Opt("skinfxchoice");
      // A choice outside 0 to 8 keeps the skin file set before.
      if (skin >= 0 && skin <= 8) SkinFile = "PROGDIR:Datas/skin" + std::to_string(skin) + ".png";
      SetPicture("skin", SkinFile);
      SetPortPictures();
      SetPicture("player2 device", PortPicturePath[1]);
      SetPicture("player1 device", PortPicturePath[0]);
    }
    UpdateSlotButtons();
    return;
  }
  std::string rom;
  if (cat && strcmp(cat->tag, " MS ") == 0)
    rom = "PROGDIR:Roms-MSU1/" + name + "/" + name;
  else
    rom = platform::JoinPath(platform::JoinPath("PROGDIR:", cat ? cat->folder : RomCategories[0].folder), name);
  rom = (rom + "." + type).substr(0, 1023);
  int n = Opt("snapshot");
  // The flags date from the last slot check, so the row must have been previewed before it is
  // started. The stored path carries the slot number but not the ".frz" ending.
  if (n >= 1 && n <= 9 && SlotExists[n - 1]) {
    char buf[300];
    snprintf(buf, sizeof buf, "%s%03d", base.c_str(), n);
    SnapshotBasePath = buf;
  }
  bool blocked = MainWindow.open;
  if (blocked) MainWindow.busy = true;
  // This blocks until the emulator ends, which is why an open window is marked busy around it.
  LastStartResult = StartEmulator(rom);
  if (LastStartResult != 0)
    printf("Can't start Rom!!, be sure to have installed minimal newlib.library 53.80 or if you use a MSU1 Rom, "
           "check a name please!!\n");
  fflush(stdout);
  if (blocked) MainWindow.busy = false;
  MainWindow.Open();
  // The user is told in the window too, not only on a console they may not see.
  if (LastStartResult != 0)
    platform::ShowRequester("QuorvelGUI",
                            "Can't start Rom!! " + name + "." + type + ": " +
                                (LastStartResult < 0 ? std::string("the emulator could not be started.")
                                                     : "the emulator ended with code " +
                                                           std::to_string(LastStartResult) + "."),
                            "OK");
  // The run may have written new save files, so the slots are looked up again.
  checkSlots();
  UpdateSlotButtons();
}
