// The six last-ROM files: per ROM category, the list row of the game last
// selected in the options window.
#pragma once
#include <cstdint>

// Categories by the options value "region": 0 all ROMs, 1 universal,
// 2 French, 3 Super FX, 4 optical, 5 MSU-1.
enum { LASTROM_CATEGORIES = 6 };

// The file name of a category ("romnumberFX.cf"), or nullptr outside 0..5.
const char *QvlLastRomFileName(int category);
// Writes "<dir>/<file>" (dir nullptr: the current directory) through a
// temporary file; false when it could not be written (the old file stays).
bool WriteLastRomFile(int category, int32_t position, const char *dir = nullptr);
// The remembered position: 0 when the file is missing or the category
// unknown; otherwise the number of the last line not starting with "#".
int32_t ReadLastRomFile(int category, const char *dir = nullptr);
