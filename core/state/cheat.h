// Cheats: code formats, groups and their application, the cheat file, the
// cheat database, the cheat search and the watch list.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "state/cheat_markup.h"
#include "state/snapshot.h"  // the watch list and the entry points the core calls

// One decoded code. Address is masked to 24 bits when parsed, so a code
// means the same bus address after it has been written and read back.
struct CheatCode {
  uint32_t Address;
  uint8_t Value;
  uint8_t Saved;       // the byte that was there when the code last wrote
  bool Conditional;    // writes only while Compare is present
  bool Armed;          // a conditional code fired and waits for Compare to go away
  uint8_t Compare;
  bool Applied;        // in force
};

struct CheatGroup {
  std::string Name;
  bool Enabled = false;  // wanted on; survives the global switch
  std::vector<CheatCode> Codes;
};

// The cheat search's copies and candidates (the watch copy is WatchCopy).
struct SCheatSearch {
  uint8_t WorkRamCopy[0x20000];
  uint8_t SramCopy[0x80000];
  uint8_t IramCopy[0x2000];
  uint8_t *WorkRam;
  uint8_t *RegisterArea;
  uint8_t *Sram;
  uint32_t Candidates[(0x20000 + 0x10000 + 0x2000) / 32];
};

struct SCheatData {
  std::vector<CheatGroup> Groups;
  bool Switch;  // cheats on
  // What the list holds of the cheat file: FileLoaded when it was read from
  // LoadedFile, Changed when groups were added, switched or removed since.
  // The exit save writes only then, so no run empties a file it never read.
  bool FileLoaded;
  std::string LoadedFile;
  bool Changed;
  SCheatSearch Search;
};
extern SCheatData CheatData;

// ---- Code formats
// The decoders return null on success, else the message.
const char *QvlDecodeProActionReplay(const char *text, uint32_t &address, uint8_t &value);
const char *QvlDecodeGameGenie(const char *text, uint32_t &address, uint8_t &value);
const char *QvlDecodeGoldFinger(const char *text, uint32_t &address, bool &sram, uint8_t &count, uint8_t bytes[3]);
// The inverse forms of the two cartridge-device formats (24-bit address).
std::string QvlEncodeProActionReplay(uint32_t address, uint8_t value);
std::string QvlEncodeGameGenie(uint32_t address, uint8_t value);
// Address 0 when the text is no valid code.
CheatCode QvlParseCheatCode(const char *text);
CheatGroup QvlBuildCheatGroup(const char *name, const char *codes);
// Texts of codes as "aaaaaa=vv" or "aaaaaa=cc?vv", joined by " + "; empty
// when the group holds no code.
std::string QvlCheatGroupText(const CheatGroup &group);
std::string QvlCheatCodeText(const CheatCode &code);
std::string QvlNormalizeCheatText(const char *codes);

// ---- Groups and their application
int QvlAddCheatGroup(const char *name, const char *codes);  // index or -1
// An index outside the list does nothing (the replacement gives -1).
void QvlEnableCheatGroup(int index);
void QvlDisableCheatGroup(int index);
void QvlDeleteCheatGroup(int index);
int QvlReplaceCheatGroup(int index, const char *name, const char *codes);
std::string QvlCheatGroupTextAt(int index);
void QvlEnableCheats();
void QvlDisableCheats();
void QvlApplyCheats();
void QvlEnableCheat(CheatCode &code);
void QvlDisableCheat(CheatCode &code);
void QvlRefreshCheat(CheatCode &code);
// The cheat byte access: through the read block map, no access time, no
// side effects (register and chip ports are peeked; their writes refused).
uint8_t QvlCheatReadByte(uint32_t address);
void QvlCheatWriteByte(uint32_t address, uint8_t value);

// ---- Cheat file
// QvlLoadCheatFile (snapshot.h) is true when the file was read, as markup
// or as the older fixed-size records.
int QvlLoadCheatRecordFile(const char *path);  // 1 read, 0 not opened or not such a file
void QvlImportCheatRecords(const MarkupNode *node);
// True when saved, removed or when there was nothing to save; false on a
// failure (the old file is kept and the failure reported).
bool QvlSaveCheatFile(const char *path);

// ---- Cheat database: 0 imported, -1 no markup, -2 no matching cartridge.
int QvlLoadCheatDatabase(const char *path);
// SHA-256 of the loaded ROM image.
void QvlRomSha256(uint8_t digest[32]);
void QvlSha256(const uint8_t *data, size_t size, uint8_t digest[32]);

// ---- Search and watch list
void QvlCheatSearchBegin();
void QvlCheatSearchCompareSaved(int comparison, int size, bool isSigned, bool update);
void QvlCheatSearchCompareValue(int comparison, int size, uint32_t number, bool isSigned, bool update);
void QvlCheatSearchCompareAddress(int comparison, int size, uint32_t number, bool update);
void QvlCheatSearchPrint();
bool QvlCheatSearchIsCandidate(uint32_t position);  // combined position
void QvlWatchListClear();
