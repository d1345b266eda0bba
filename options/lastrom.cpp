// Reading and writing the last-ROM files.
#include "lastrom.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {
// Remembers one list position per ROM category, each in a small text file of its own. The table
// supplies the file name, the comment text and the key for a category, and both directions build
// the path from it in the same way. Writing replaces the file as a whole, and reading falls back
// to 0.
struct LastRomFile {
  const char *file, *comment, *key;
};
// Indexed by the options value "region".
const LastRomFile Files[LASTROM_CATEGORIES] = {
    {"romnumberallroms.cf", "All Roms", "romnumberallroms"},
    {"romnumberuniversal.cf", "Universal", "romnumberuniversal"},
    {"romnumberfrench.cf", "French", "romnumberfrench"},
    {"romnumberFX.cf", "SuperFX", "romnumberFX"},
    {"romnumberOP.cf", "Optical", "romnumberOP"},
    {"romnumberMS.cf", "MSU1", "romnumberMS"},
};

// A null or empty dir gives the bare file name. The category is not checked here, so callers must
// do that first.
std::string PathOf(int category, const char *dir) {
  std::string p = dir && *dir ? std::string(dir) + "/" : std::string();
  return p + Files[category].file;
}
}  // namespace

const char *QvlLastRomFileName(int category) {
  return category >= 0 && category < LASTROM_CATEGORIES ? Files[category].file : nullptr;
}

bool WriteLastRomFile(int category, int32_t position, const char *dir) {
  if (category < 0 || category >= LASTROM_CATEGORIES) return false;
  std::string path = PathOf(category, dir), tmp = path + ".tmp";
  FILE *f = fopen(tmp.c_str(), "w");
  if (!f) {
    fprintf(stderr, "Cannot write %s: %s\n", path.c_str(), strerror(errno));
    return false;
  }
  // Category 3 at position 12 gives a comment line and then "romnumberFX 12". The space after "#"
  // matters, as the reader skips lines whose first word is exactly "#".
  fprintf(f, "# Config file generate by Quorvel for re-start menu on correct %s RomNumber \n%s %d\n\n",
          Files[category].comment, Files[category].key, int(position));
  bool ok = fflush(f) == 0 && !ferror(f);
  // fclose stands on the left so that it runs even after a failed flush.
  ok = fclose(f) == 0 && ok;
  if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
    fprintf(stderr, "Cannot write %s: %s\n", path.c_str(), strerror(errno));
    unlink(tmp.c_str());
    return false;
  }
  return true;
}

int32_t ReadLastRomFile(int category, const char *dir) {
  if (category < 0 || category >= LASTROM_CATEGORIES) return 0;
  FILE *f = fopen(PathOf(category, dir).c_str(), "r");
  if (!f) return 0;
  // Stays 0 when no line holds a word and a number.
  int32_t position = 0;
  char line[256];
  while (fgets(line, sizeof line, f)) {
    char word[128];
    int value;
    // The word itself is not compared with the key; a line without a
    // number is skipped.
    if (sscanf(line, "%127s %d", word, &value) == 2 && strcmp(word, "#") != 0) position = value;
  }
  fclose(f);
  return position;
}
