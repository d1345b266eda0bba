// Header scoring, layout detection and identification on arbitrary images:
// the settled size stays inside the ROM area, the battery mask inside the
// battery store, every host entry of both block maps inside a memory of the
// map, and a rejected guess settles on the second pass.
// Input: flags (forcing bits), three size bytes (see below), four 0x50-byte
// header blocks (for 0x7FB0, 0xFFB0, 0x407FB0, 0x40FFB0), then bytes from
// offset 0.
#include <cstdio>
#include <cstring>

#include "fuzz_cart.h"
#include "fuzz_common.h"
#include "settings.h"

namespace {

bool Inside(const uint8_t *p, const uint8_t *base, size_t size) { return p >= base && p < base + size; }

bool HostBytesAreKnown(MapEntry e, uint32_t address) {
  const uint8_t *first = QvlEntryPointer(e, address);
  const uint8_t *last = QvlEntryPointer(e, address | 0xFFF);
  const CMemory &m = Memory;
  const struct {
    const uint8_t *base;
    size_t size;
  } areas[] = {{m.ROM, CMemory::MAX_ROM_SIZE + 0x200},
               {m.SRAM, m.SramStorageSize},
               {m.WorkRAM, sizeof m.WorkRAM},
               {m.RegisterSpace, 0x8000}};
  for (const auto &a : areas)
    if (Inside(first, a.base, a.size) && Inside(last, a.base, a.size)) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::QuietStdout quiet;
  if (!fuzz::MemoryReady()) return 0;
  const size_t blocks = 4 + 4 * 0x50;
  if (size < blocks) return 0;

  SEmulatorSettings &S = EmulatorSettings;
  const uint8_t f = data[0];
  S.ForceLoROM = f & 1;
  S.ForceHiROM = f & 2;
  S.ForceNoHeader = f & 4;
  S.ForceInterleaved = f & 8;
  S.ForceInterleaved2 = f & 16;
  S.ForceInterleaveGD24 = f & 32;
  S.ForceNotInterleaved = f & 64;
  S.PatchKind = 0;
  Memory.CopierHeaderCount = (f & 128) ? 1 : 0;
  // Mostly images of up to 64 KB, which hold both header places: the
  // checksums and the machine reset cost what the image size costs. A first
  // size byte of 0xFF chooses up to everything the reader may keep, where the
  // large layouts live.
  const bool large = data[1] == 0xFF;
  const uint32_t imageSize = large ? (uint32_t(data[2]) << 16 | uint32_t(data[3]) << 8) % (QVL_MAX_IMAGE_BYTES + 1)
                                   : (uint32_t(data[1]) << 16 | uint32_t(data[2]) << 8 | data[3]) % 0x10001;

  // Only what the last run could have touched is cleared again.
  static size_t dirty = QVL_MAX_IMAGE_BYTES;
  memset(Memory.ROM, 0, dirty);
  memset(&MultiCartInfo, 0, sizeof MultiCartInfo);
  // The headers at 4 MB are read only for larger images.
  static const uint32_t at[4] = {0x7FB0, 0xFFB0, 0x407FB0, 0x40FFB0};
  const int headers = imageSize > 0x400000 ? 4 : 2;
  for (int i = 0; i < headers; i++) memcpy(Memory.ROM + at[i], data + 4 + i * 0x50, 0x50);
  size_t rest = size - blocks;
  if (rest > 0x7FB0) rest = 0x7FB0;
  memcpy(Memory.ROM, data + blocks, rest);
  size_t touched = headers == 4 ? 0x410000 : 0x10000;
  const size_t rounded = (size_t(imageSize) + 0x1FFF) & ~size_t(0x1FFF);
  if (rounded > touched) touched = rounded;

  if (!Memory.DetectRomLayout(imageSize)) {
    FUZZ_CHECK(S.ForceNotInterleaved && !S.ForceInterleaved);
    FUZZ_CHECK(Memory.DetectRomLayout(imageSize));
  }
  FUZZ_CHECK(Memory.RomSize <= CMemory::MAX_ROM_SIZE);
  FUZZ_CHECK(Memory.SRAMMask < Memory.SramStorageSize);
  FUZZ_CHECK(Memory.LoROM + Memory.HiROM == 1);
  for (uint32_t block = 0; block < uint32_t(CMemory::NUM_BLOCKS); block++) {
    uint32_t address = block << 12;
    if (QvlIsHostEntry(Memory.ReadMap[block])) FUZZ_CHECK(HostBytesAreKnown(Memory.ReadMap[block], address));
    if (QvlIsHostEntry(Memory.WriteMap[block])) FUZZ_CHECK(HostBytesAreKnown(Memory.WriteMap[block], address));
    FUZZ_CHECK(!(Memory.BlockIsROM[block] && Memory.WriteMap[block] != BlockWriteProtected));
  }
  FUZZ_CHECK(strlen(Memory.RomName) < sizeof Memory.RomName);
  dirty = touched > Memory.RomSize ? touched : Memory.RomSize;
  return 0;
}
