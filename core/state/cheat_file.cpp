// The cheat file (".cht"): markup records read and written, the older
// fixed-size records read; and the cheat database, which holds the same
// records per cartridge.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "cart/cartridge.h"
#include "frontend.h"
#include "mem/memmap.h"
#include "state/cheat.h"
#include "state/directories.h"

namespace {

constexpr size_t kRecordSize = 28;
// Far beyond any list of cheats; a larger file is not read at all, so that
// it cannot take the memory a whole read of it would.
constexpr long long kMaxFileBytes = 16ll << 20;

// Messages stay on screen after the call: one buffer each.
char LoadMessage[256];
char SaveMessage[256];

void Report(char *buffer, const char *format, const char *path) {
  snprintf(buffer, 256, format, path);
  QvlShowMessage(MSG_ERROR, 0, buffer);
}

bool FileExists(const char *path) {
  FILE *f = fopen(path, "rb");
  if (f) fclose(f);
  return f != nullptr;
}

// False, with a message, for a file too large to be a cheat file.
bool WithinBound(const char *path) {
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= kMaxFileBytes) return true;
  Report(LoadMessage, "Cheat file %s is larger than 16 MB, so it is not read; it is left as it is.", path);
  return false;
}

// Bounded however the file grows meanwhile.
bool ReadWhole(const char *path, std::vector<uint8_t> &out) {
  FILE *f = fopen(path, "rb");
  if (!f) return false;
  uint8_t chunk[4096];
  size_t n;
  while (out.size() <= size_t(kMaxFileBytes) && (n = fread(chunk, 1, sizeof chunk, f)) > 0)
    out.insert(out.end(), chunk, chunk + n);
  const bool ok = !ferror(f) && out.size() <= size_t(kMaxFileBytes);
  fclose(f);
  return ok;
}

// A name field of an old record: printable up to its terminator.
bool NameLooksLikeText(const uint8_t *name) {
  for (size_t i = 0; i < 20 && name[i]; i++)
    if (name[i] < 0x20 || name[i] == 0x7F) return false;
  return true;
}

// Markup can carry neither line ends in a value nor its surrounding blanks.
std::string WritableName(const std::string &name) {
  std::string out = name;
  for (char &c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return QvlMarkupCopyTrimmed(out.c_str(), out.size());
}

// Loading restores the list as the file has it; that is no change to save.
struct QuietLoad {
  bool changed = CheatData.Changed;
  ~QuietLoad() { CheatData.Changed = changed; }
};

void MarkLoaded(const char *path) {
  CheatData.FileLoaded = true;
  CheatData.LoadedFile = path;
}

}  // namespace

void QvlImportCheatRecords(const MarkupNode *node) {
  if (!node) return;
  for (const MarkupNode *record : node->Children) {
    if (!QvlEqualsNoCase(record->Name.c_str(), "cheat")) continue;
    const MarkupNode *nameNode = QvlMarkupFindChild(record, "name");
    const MarkupNode *codeNode = QvlMarkupFindChild(record, "code");
    if (!codeNode || !codeNode->HasValue) continue;
    const std::string name = nameNode && nameNode->HasValue ? nameNode->Value : std::string();
    const bool enable = QvlMarkupFindChild(record, "enable") != nullptr;

    const std::string text = QvlNormalizeCheatText(codeNode->Value.c_str());
    bool duplicate = false;
    for (const CheatGroup &g : CheatData.Groups) {
      if (g.Name != name) continue;
      const std::string existing = QvlCheatGroupText(g);
      if (!existing.empty() && !text.empty() && existing == text) duplicate = true;
    }
    if (duplicate) continue;
    const int index = QvlAddCheatGroup(name.c_str(), codeNode->Value.c_str());
    if (enable && index >= 0) QvlEnableCheatGroup(index);
  }
}

// Old binary records are taken only from a file that plainly is one: whole
// records with text names. They come in switched off, since a file of
// another kind that happened to pass would otherwise write into memory.
int QvlLoadCheatRecordFile(const char *path) {
  std::vector<uint8_t> data;
  if (!path || !WithinBound(path) || !ReadWhole(path, data)) return 0;
  if (data.size() % kRecordSize) {
    Report(LoadMessage, "Cheat file %s is not in a known format; it is left as it is.", path);
    return 0;
  }
  for (size_t at = 0; at < data.size(); at += kRecordSize)
    if (!NameLooksLikeText(&data[at + 8])) {
      Report(LoadMessage, "Cheat file %s is not in a known format; it is left as it is.", path);
      return 0;
    }
  QuietLoad quiet;
  for (size_t at = 0; at < data.size(); at += kRecordSize) {
    const uint8_t *r = &data[at];
    const uint32_t address = uint32_t(r[2]) | uint32_t(r[3]) << 8 | uint32_t(r[4]) << 16;
    char code[24];
    snprintf(code, sizeof code, "%x=%x", unsigned(address), unsigned(r[1]));
    char name[21];
    memcpy(name, r + 8, 20);
    name[20] = 0;
    QvlAddCheatGroup(name, code);
  }
  MarkLoaded(path);
  return 1;
}

bool QvlLoadCheatFile(const char *filename) {
  if (!filename || !filename[0] || !WithinBound(filename)) return false;
  MarkupNode *tree = QvlMarkupParseFile(filename);
  if (tree && QvlMarkupFindChild(tree, "cheat")) {
    {
      QuietLoad quiet;
      QvlImportCheatRecords(tree);
    }
    QvlMarkupRelease(tree);
    MarkLoaded(filename);
    return true;
  }
  QvlMarkupRelease(tree);
  return QvlLoadCheatRecordFile(filename) == 1;
}

bool QvlSaveCheatFile(const char *path) {
  if (!path || !path[0]) return false;
  // Nothing new: the file already holds what the list took from it.
  if (!CheatData.Changed) return true;
  const bool ours = CheatData.FileLoaded && CheatData.LoadedFile == path;
  if (!ours && FileExists(path)) {
    Report(SaveMessage, "Cheat file %s was not loaded, so the cheats are not saved into it.", path);
    return false;
  }
  if (CheatData.Groups.empty()) {
    remove(path);
  } else {
    std::string text;
    for (const CheatGroup &g : CheatData.Groups) {
      text += "cheat\n  name: " + WritableName(g.Name) + "\n  code: " + QvlCheatGroupText(g) + "\n";
      text += g.Enabled ? "  enable\n\n" : "\n";
    }
    QvlMakeParentDirectory(path);
    if (!QvlWriteFileAtomically(path, reinterpret_cast<const uint8_t *>(text.data()), uint32_t(text.size()))) {
      Report(SaveMessage, "Failed to save cheat file %s; the old file is kept.", path);
      return false;
    }
  }
  MarkLoaded(path);
  CheatData.Changed = false;
  return true;
}

int QvlLoadCheatDatabase(const char *path) {
  uint8_t digest[32];
  QvlRomSha256(digest);
  char hex[65];
  for (int i = 0; i < 32; i++) snprintf(hex + 2 * i, 3, "%02x", digest[i]);
  MarkupNode *tree = QvlMarkupParseFile(path);
  if (!tree) return -1;
  for (const MarkupNode *cart : tree->Children) {
    if (!QvlEqualsNoCase(cart->Name.c_str(), "cartridge")) continue;
    const MarkupNode *sha = QvlMarkupFindChild(cart, "sha256");
    if (!sha || !sha->HasValue || !QvlEqualsNoCase(sha->Value.c_str(), hex)) continue;
    QvlImportCheatRecords(cart);
    QvlMarkupRelease(tree);
    return 0;
  }
  QvlMarkupRelease(tree);
  return -2;
}

void QvlRomSha256(uint8_t digest[32]) {
  QvlSha256(Memory.ROM, Memory.ROM ? Memory.RomSize : 0, digest);
}
