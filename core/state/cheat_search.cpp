// The cheat search, which narrows down the positions of work RAM, battery RAM
// and the SA-1 I-RAM that hold a game value, and the watch list of values
// for the information lines. Memory is read from its buffers directly, never
// through a register routine.
#include <cstdio>
#include <cstring>

#include "mem/memmap.h"
#include "state/cheat.h"

// QvlWatchListClear switches entries off through On alone; their other fields keep the old
// contents.
SWatchEntry WatchList[16];
uint8_t WatchCopy[0x32000];

namespace {

struct Region {
  uint32_t first;   // combined position of its position 0
  uint32_t length;  // positions compared
};
// The regions lie end to end in one combined numbering: 0x20000 + 0x10000 + 0x2000 = 0x32000
// positions. I-RAM position 5 is therefore combined position 0x30005.
const Region kRegions[3] = {{0, 0x20000}, {0x20000, 0x10000}, {0x30000, 0x2000}};

// Null stands for a region without a buffer; Narrow and the printer then pass over it.
const uint8_t *Live(int region) {
  const SCheatSearch &s = CheatData.Search;
  switch (region) {
    case 0:
      return s.WorkRam;
    case 1:
      return s.Sram;
    default:
      return s.RegisterArea ? s.RegisterArea + 0x3000 : nullptr;
  }
}

uint8_t *Copy(int region) {
  SCheatSearch &s = CheatData.Search;
  return region == 0 ? s.WorkRamCopy : region == 1 ? s.SramCopy : s.IramCopy;
}

// One bit per combined position: position 37 is bit 5 of word 1.
bool IsCandidate(uint32_t pos) { return (CheatData.Search.Candidates[pos >> 5] >> (pos & 31)) & 1; }
void Drop(uint32_t pos) { CheatData.Search.Candidates[pos >> 5] &= ~(1u << (pos & 31)); }

// size bytes (1-4) little-endian from p, sign-extended when asked.
uint32_t ValueAt(const uint8_t *p, int size, bool isSigned) {
  uint32_t v = 0;
  for (int b = 0; b < size; b++) v |= uint32_t(p[b]) << (8 * b);
  // Size 4 is left out because it already fills the word and a shift by 32 is undefined. The
  // single byte 0x80 becomes 0xFFFFFF80.
  if (isSigned && size < 4 && (v >> (8 * size - 1)) & 1) v |= ~0u << (8 * size);
  return v;
}

bool Compare(int comparison, uint32_t a, uint32_t b, bool isSigned) {
  if (isSigned) {
    const int32_t x = int32_t(a), y = int32_t(b);
    switch (comparison) {
      case 0: return x < y;
      case 1: return x > y;
      case 2: return x <= y;
      case 3: return x >= y;
      case 4: return x == y;
      default: return x != y;
    }
  }
  switch (comparison) {
    case 0: return a < b;
    case 1: return a > b;
    case 2: return a <= b;
    case 3: return a >= b;
    case 4: return a == b;
    default: return a != b;
  }
}

// The positions of every region that a value of `bytes` can start at; the
// last bytes - 1 of a region are left as they are.
template <typename Test>
void Narrow(int bytes, bool update, Test test) {
  for (int r = 0; r < 3; r++) {
    const uint8_t *live = Live(r);
    if (!live) continue;
    uint8_t *copy = Copy(r);
    const Region &reg = kRegions[r];
    // The bound keeps a value inside its region: with 4 bytes the last start in work RAM is
    // 0x1FFFC, so no value runs on into battery RAM.
    for (uint32_t p = 0; p + uint32_t(bytes) <= reg.length; p++) {
      const uint32_t pos = reg.first + p;
      if (!IsCandidate(pos)) continue;
      if (!test(live + p, copy + p, pos))
        Drop(pos);
      else if (update)
        copy[p] = live[p];
    }
  }
}

// Turns the size code 0-3 into 1-4 bytes and clamps others, so -2 gives 1 and 7 gives 4.
int Width(int size) { return size < 0 ? 1 : size > 3 ? 4 : size + 1; }

}  // namespace

// The search keeps these pointers, so this has to run before QvlCheatSearchBegin and again
// whenever Memory gets other buffers.
void QvlSetCheatMemoryPointers() {
  SCheatSearch &s = CheatData.Search;
  s.WorkRam = Memory.WorkRAM;
  s.RegisterArea = Memory.RegisterSpace;
  s.Sram = Memory.SRAM;
}

void QvlCheatSearchBegin() {
  SCheatSearch &s = CheatData.Search;
  if (s.WorkRam) memcpy(s.WorkRamCopy, s.WorkRam, sizeof s.WorkRamCopy);
  if (s.Sram) {
    const uint32_t n = Memory.SramStorageSize < sizeof s.SramCopy ? Memory.SramStorageSize : sizeof s.SramCopy;
    memcpy(s.SramCopy, s.Sram, n);
  }
  if (s.RegisterArea) memcpy(s.IramCopy, s.RegisterArea + 0x3000, sizeof s.IramCopy);
  memset(s.Candidates, 0xFF, sizeof s.Candidates);
}

// The live value is the left operand: comparison 0 keeps positions whose value is now below the
// saved one.
void QvlCheatSearchCompareSaved(int comparison, int size, bool isSigned, bool update) {
  const int bytes = Width(size);
  Narrow(bytes, update, [&](const uint8_t *live, const uint8_t *copy, uint32_t) {
    return Compare(comparison, ValueAt(live, bytes, isSigned), ValueAt(copy, bytes, isSigned), isSigned);
  });
}

// The number is compared as given, without cutting or extending it to the size. A signed byte 0xFF
// is read as -1, so it equals 0xFFFFFFFF but not 0xFF.
void QvlCheatSearchCompareValue(int comparison, int size, uint32_t number, bool isSigned, bool update) {
  const int bytes = Width(size);
  Narrow(bytes, update, [&](const uint8_t *live, const uint8_t *, uint32_t) {
    return Compare(comparison, ValueAt(live, bytes, isSigned), number, isSigned);
  });
}

// Compares the combined position, so battery RAM starts at 0x20000 here; size only sets how many
// last positions are left out.
void QvlCheatSearchCompareAddress(int comparison, int size, uint32_t number, bool update) {
  Narrow(Width(size), update,
         [&](const uint8_t *, const uint8_t *, uint32_t pos) { return Compare(comparison, pos, number, false); });
}

// The range test comes first because IsCandidate would index past the bit array.
bool QvlCheatSearchIsCandidate(uint32_t position) { return position < 0x32000 && IsCandidate(position); }

void QvlCheatSearchPrint() {
  static const char *const kFormats[3] = {"WRAM: %05x: %02x\n", "SRAM: %04x: %02x\n", "IRAM: %05x: %02x\n"};
  for (int r = 0; r < 3; r++) {
    const uint8_t *live = Live(r);
    if (!live) continue;
    for (uint32_t p = 0; p < kRegions[r].length; p++)
      if (IsCandidate(kRegions[r].first + p)) printf(kFormats[r], unsigned(p), live[p]);
  }
}

void QvlWatchListClear() {
  for (SWatchEntry &e : WatchList) e.On = false;
}
