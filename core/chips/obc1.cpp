// The OBC1 object controller: the entry registers and their RAM cells.
#include "chips/obc1.h"

#include <cstring>

#include "mem/memmap.h"
#include "settings.h"
#include "chips/chip_freeze.h"

// Redirects a few register addresses to one sprite entry in the chip's 8 KB RAM, while other
// addresses reach their own cell. Writes to $7FF5 and $7FF6 choose the table and the entry, and
// later accesses to $7FF0-$7FF4 use that choice. Since each write also lands in its own cell, the
// RAM keeps the last selector values, and OBC1Reset derives the selection from those cells.
SOBC1State OBC1State;

namespace {

inline uint8_t *Ram() { return Memory.Obc1Ram; }
inline uint32_t Cell(uint16_t address) { return uint32_t(address - 0x6000) & 0x1FFF; }
// The state is 16-bit wide as saved; a loaded one may hold anything, so the
// offsets stay inside the RAM.
inline uint32_t Entry() { return (OBC1State.basePtr + uint32_t(OBC1State.address) * 4) & 0x1FFF; }
// One byte holds two bits for each of four entries. Entry 5 of the table at 0x1C00 has its four
// bytes at 0x1C14 and its two bits in 0x1E01 at shift 2.
inline uint32_t HighByte() { return (OBC1State.basePtr + OBC1State.address / 4u + 0x200) & 0x1FFF; }
// The subtraction wraps in 16 bits, so addresses below 0x7FF0 become large and fail the single
// comparison.
inline bool IsRegisterCell(uint16_t address) { return uint16_t(address - 0x7FF0) <= 6; }

void SelectTable(uint8_t v) { OBC1State.basePtr = (v & 1) ? 0x1800 : 0x1C00; }
void SelectEntry(uint8_t v) {
  OBC1State.address = v & 0x7F;
  OBC1State.shift = uint16_t((v & 3) << 1);
}

}  // namespace

uint8_t OBC1Read(uint16_t address) {
  switch (address) {
    case 0x7FF0: case 0x7FF1: case 0x7FF2: case 0x7FF3:
      return Ram()[(Entry() + (address - 0x7FF0)) & 0x1FFF];
    case 0x7FF4: return Ram()[HighByte()];
    default: return Ram()[Cell(address)];
  }
}

void OBC1Write(uint8_t value, uint16_t address) {
  switch (address) {
    case 0x7FF0: case 0x7FF1: case 0x7FF2: case 0x7FF3:
      Ram()[(Entry() + (address - 0x7FF0)) & 0x1FFF] = value;
      break;
    case 0x7FF4: {
      const uint32_t s = OBC1State.shift & 7;
      uint8_t &h = Ram()[HighByte()];
      // Only the selected entry's two bits change; with shift 2, value 3 turns 0x00 into 0x0C.
      h = uint8_t((h & ~(3u << s)) | ((value & 3u) << s));
      break;
    }
    case 0x7FF5: SelectTable(value); break;
    case 0x7FF6: SelectEntry(value); break;
    default: break;
  }
  Ram()[Cell(address)] = value;
}

uint8_t *OBC1GetBasePointer(uint16_t address) {
  if (IsRegisterCell(address)) return nullptr;
  // Biased so that adding the full bus address lands in the RAM: 0x6000 reaches its first byte.
  // Integer arithmetic avoids forming an out-of-range pointer by pointer subtraction.
  return reinterpret_cast<uint8_t *>(reinterpret_cast<uintptr_t>(Ram()) - 0x6000);
}

uint8_t *OBC1GetMemPointer(uint16_t address) {
  if (IsRegisterCell(address)) return nullptr;
  return Ram() + Cell(address);
}

void OBC1Reset() {
  memset(Ram(), 0xFF, 0x2000);
  // The fill must come first: the 0xFF cells select entry 127 with shift 6 and the table at
  // 0x1800.
  SelectEntry(Ram()[0x1FF6]);
  SelectTable(Ram()[0x1FF5]);
}

namespace {
const StateFieldSpec OBC1Fields[] = {
    QVL_INT(SOBC1State, address),
    QVL_INT(SOBC1State, basePtr),
    QVL_INT(SOBC1State, shift),
};
bool CheckOBC1(const void *copy, int) {
  const SOBC1State &s = *static_cast<const SOBC1State *>(copy);
  // Accepts just the ranges that SelectTable and SelectEntry can produce.
  return s.address < 128 && (s.basePtr == 0x1800 || s.basePtr == 0x1C00) && s.shift <= 6 && !(s.shift & 1);
}
bool HasOBC1() { return EmulatorSettings.HasOBC1; }
uint8_t *OBC1Memory() { return Memory.Obc1Ram; }
FreezeBlock StateBlock() {
  FreezeBlock b = QvlChipRecordBlock("OBC", OrderOBC, &OBC1State, sizeof OBC1State, OBC1Fields,
                                     QVL_FIELD_COUNT(OBC1Fields), HasOBC1);
  b.check = CheckOBC1;
  return b;
}
const QvlFreezeBlockRegistrar OBC1StateRegistrar(StateBlock());
const QvlFreezeBlockRegistrar OBC1RamRegistrar(QvlChipRawBlock("OBM", OrderOBM, OBC1Memory, 0x2000, HasOBC1));
}  // namespace
