// The options file "quorvel.cfg" shared with the options window: one line of
// a key and its value per setting.
#pragma once
#include <cstdint>

enum { GUI_INT_OPTIONS = 65, GUI_KEY_OPTIONS = 24, GUI_KEY_NAME_SIZE = 32 };

struct SGuiOptions {
  int32_t Ints[GUI_INT_OPTIONS];                    // in the file's order
  char Keys[GUI_KEY_OPTIONS][GUI_KEY_NAME_SIZE];    // k1left .. k2buttonstart
};
extern SGuiOptions GuiOptions;

// The key names, integers first; index i < GUI_INT_OPTIONS names Ints[i],
// else Keys[i - GUI_INT_OPTIONS].
extern const char *const GuiOptionKeys[GUI_INT_OPTIONS + GUI_KEY_OPTIONS];
// The value of an integer key, or def when there is no such key.
int32_t QvlGuiOption(const char *key, int32_t def);
const char *QvlGuiKeyOption(const char *key);

// The options window's side: its default for "vsync" is 0 (the emulator's 1)
// and its key fields hold at most GUI_WINDOW_KEY_NAME_SIZE - 1 characters
// (a longer name in the file keeps the field as it was).
enum { GUI_WINDOW_KEY_NAME_SIZE = 30 };
void QvlUseWindowOptionDefaults(bool window);

void QvlSetGuiOptionDefaults();
// Reads the file in the current directory (or path); only a missing file is
// replaced by one holding the defaults.
void QvlReadGuiOptionsFile(const char *path = "quorvel.cfg");
// Writes every field; false when the file could not be written (the old one
// is kept).
bool QvlWriteGuiOptionsFile(const char *path = "quorvel.cfg");
