// Reading and writing "quorvel.cfg".
#include "gui_options.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

// Keeps the settings in one global record and carries them to and from a text file. The tables run
// parallel to that record, so the position at which a name is found also selects its field, its
// default and its comment. Reading sets the defaults first and then lays the file's lines over
// them; writing puts out the fields in table order. The choice between window and emulator
// behaviour has to come before a read, since it affects both the defaults and the length check on
// key names.
SGuiOptions GuiOptions;

// Inserting or moving an integer name needs the same change in IntDefaults and, for the first 49,
// in Comments; VsyncIndex must still land on "vsync".
const char *const GuiOptionKeys[GUI_INT_OPTIONS + GUI_KEY_OPTIONS] = {
    "frameskip", "fullscreen", "returnromnumber", "joystick", "effect", "nointerleave", "emulated",
    "filterhardware", "shaders", "renderer", "software", "snapshot", "compositing", "opengl", "ombril", "skinfx",
    "skinfxchoice", "hirom", "hackvideo", "height", "width", "superfxoverclock", "overclockcpu",
    "disablespritelimit", "displaytime", "displayrender", "ntsc", "region", "inputrate", "buffer", "sync",
    "interpol", "soundthread", "joynostartbuttonP1", "joynostartbuttonP2", "nosoundgui", "fps", "qwerty", "vsync",
    "turboframeskip", "turboframeskipframes", "nooverscan", "msu1", "rewinding", "rewindbuffer",
    "rewindgranularity", "player1joy", "player2joy", "nostereo", "j1buttonx", "j1buttona", "j1buttonb",
    "j1buttony", "j1buttonl", "j1buttonr", "j1buttonselect", "j1buttonstart", "j2buttonx", "j2buttona",
    "j2buttonb", "j2buttony", "j2buttonl", "j2buttonr", "j2buttonselect", "j2buttonstart", "k1left", "k1right",
    "k1up", "k1down", "k1buttona", "k1buttonb", "k1buttonx", "k1buttony", "k1buttonl", "k1buttonr",
    "k1buttonselect", "k1buttonstart", "k2left", "k2right", "k2up", "k2down", "k2buttona", "k2buttonb",
    "k2buttonx", "k2buttony", "k2buttonl", "k2buttonr", "k2buttonselect", "k2buttonstart"};

static const int32_t IntDefaults[GUI_INT_OPTIONS] = {
    1, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 1, 0, 0, 0, 0, 0, 0, 640, 480, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 2, 1,
    0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 2, 2, 1, 1, 0, 3, 2, 0, 1, 4, 6, 8, 9, 3, 2, 0, 1, 4, 6, 8, 9};

static const char *const KeyDefaults[GUI_KEY_OPTIONS] = {
    "CURSOR_LEFT", "CURSOR_RIGHT", "CURSOR_UP", "CURSOR_DOWN", "d", "c", "s", "x", "a", "z", "SPACE", "RETURN",
    "h", "k", "u", "j", "r", "t", "y", "i", "o", "m", "PAGE_UP", "PAGE_DOWN"};

// The last 16 integer keys, j1buttonx to j2buttonstart, have no text here; the writer repeats
// their key name instead.
static const char *const Comments[GUI_INT_OPTIONS - 16] = {
    "Enable auto frameskip", "enable Fullscreen", "enable return to the last rom selected",
    "enable joystick support", "use the specified effect", "disable interleave", "emulated machine",
    "filterhardware", "shaders", "renderer", "software renderer", "snapshot", "compositing renderer",
    "opengl renderer", "ombril renderer", "skinFX", "skinFX choice", "force HiROM", "enable hackvideo",
    "height for hackvideo", "width for hackvideo", "Overclocking SuperFX", "Overclock CPU",
    "Disable sprite limit", "Display Time", "Display Render", "force NTSC",
    "region roms, universel=0, french=1, SuperFX=2 etc..", "Sound inputrate", "Sound buffer", "sound sync",
    "sound interpolation", "sound thread", "joy P1 no have start button", "joy P2 no have start button",
    "no sound on GUI", "show fps", "Activate qwerty", "active vsync", "activate turboframeskip",
    "frames for turboframeskip", "no overscan", "enable msu1", "enable rewinding", "rewindbuffer",
    "rewindgranularity", "player1 joypad", "player2 joypad", "no stereo"};

static int FindKey(const char *key) {
  for (int i = 0; i < GUI_INT_OPTIONS + GUI_KEY_OPTIONS; i++)
    if (strcmp(key, GuiOptionKeys[i]) == 0) return i;
  return -1;
}

// A key-name option counts as unknown here: "k1left" is found at 65, past the integers, and yields
// def.
int32_t QvlGuiOption(const char *key, int32_t def) {
  int i = FindKey(key);
  return i >= 0 && i < GUI_INT_OPTIONS ? GuiOptions.Ints[i] : def;
}

// Unknown keys (-1) and integer keys both fall below 65 and give nullptr. Otherwise the pointer
// leads into GuiOptions itself, so a later read can change the text behind it.
const char *QvlGuiKeyOption(const char *key) {
  int i = FindKey(key);
  return i >= GUI_INT_OPTIONS ? GuiOptions.Keys[i - GUI_INT_OPTIONS] : nullptr;
}

static bool WindowSide = false;
static const int VsyncIndex = 38;

// Changes no field by itself; the next setting of defaults or read picks it up.
void QvlUseWindowOptionDefaults(bool window) { WindowSide = window; }

void QvlSetGuiOptionDefaults() {
  for (int i = 0; i < GUI_INT_OPTIONS; i++) GuiOptions.Ints[i] = IntDefaults[i];
  if (WindowSide) GuiOptions.Ints[VsyncIndex] = 0;
  for (int i = 0; i < GUI_KEY_OPTIONS; i++) snprintf(GuiOptions.Keys[i], GUI_KEY_NAME_SIZE, "%s", KeyDefaults[i]);
}

void QvlReadGuiOptionsFile(const char *path) {
  // Done before the file is opened, so a key that the file lacks, or a file that cannot be read,
  // still leaves a usable value.
  QvlSetGuiOptionDefaults();
  FILE *f = fopen(path, "r");
  if (!f) {
    // Any other error, such as missing permission, may mean that a file with the user's settings
    // exists, so it is not overwritten.
    if (errno == ENOENT)
      QvlWriteGuiOptionsFile(path);
    else
      fprintf(stderr, "Cannot read %s: %s; using the default options.\n", path, strerror(errno));
    return;
  }
  char line[256];
  while (fgets(line, sizeof line, f)) {
    char key[256], value[256];
    // A line holds at most 255 characters, so neither word can overflow its buffer. Text after the
    // second word is ignored, and when a key occurs twice the later line wins.
    int words = sscanf(line, "%255s %255s", key, value);
    // Comments, blank lines and lines without a value change nothing.
    if (words < 2 || strcmp(key, "#") == 0) continue;
    int i = FindKey(key);
    if (i < 0) continue;
    if (i < GUI_INT_OPTIONS) {
      char *end;
      // Leading digits are enough: "12abc" gives 12.
      long n = strtol(value, &end, 10);
      if (end == value) continue;  // not a number: the field keeps its value
      // A number past 32 bits keeps to the nearest end rather than wrapping
      // round to an unrelated value.
      GuiOptions.Ints[i] = int32_t(std::clamp<long>(n, INT32_MIN, INT32_MAX));
    } else if (strlen(value) >= (WindowSide ? size_t(GUI_WINDOW_KEY_NAME_SIZE) : size_t(GUI_KEY_NAME_SIZE))) {
      // A name of 30 characters fits the emulator's limit of 31 but not the window's 29, so the
      // same file can load differently on the two sides.
      fprintf(stderr, "%s: key name for %s too long, keeping %s\n", path, key, GuiOptions.Keys[i - GUI_INT_OPTIONS]);
    } else {
      snprintf(GuiOptions.Keys[i - GUI_INT_OPTIONS], GUI_KEY_NAME_SIZE, "%s", value);
    }
  }
  fclose(f);
}

bool QvlWriteGuiOptionsFile(const char *path) {
  // The temporary file lies beside the target, so the rename stays within one directory.
  std::string tmp = std::string(path) + ".tmp";
  FILE *f = fopen(tmp.c_str(), "w");
  if (!f) {
    fprintf(stderr, "Cannot write %s: %s\n", path, strerror(errno));
    return false;
  }
  fprintf(f, "# GUI QUORVEL OPTIONS\n\n");
  for (int i = 0; i < GUI_INT_OPTIONS + GUI_KEY_OPTIONS; i++) {
    if (i < GUI_INT_OPTIONS - 16)
      fprintf(f, "# %s\n", Comments[i]);
    else
      fprintf(f, "# %s\n", GuiOptionKeys[i]);
    if (i < GUI_INT_OPTIONS)
      fprintf(f, "%s %d\n", GuiOptionKeys[i], int(GuiOptions.Ints[i]));
    else
      fprintf(f, "%s %s\n", GuiOptionKeys[i], GuiOptions.Keys[i - GUI_INT_OPTIONS]);
  }
  fprintf(f, "\n");
  // Flushing first brings out errors of text still in the buffer, such as a full disk, before the
  // old file is replaced.
  bool ok = fflush(f) == 0 && !ferror(f);
  ok = fclose(f) == 0 && ok;
  // The rename comes last, so the old file stays whole until the new one is complete.
  if (!ok || rename(tmp.c_str(), path) != 0) {
    fprintf(stderr, "Cannot write %s: %s\n", path, strerror(errno));
    unlink(tmp.c_str());
    return false;
  }
  return true;
}
