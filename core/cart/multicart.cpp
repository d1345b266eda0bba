// Two-cartridge sets: the Sufami Turbo adapter and satellite slot cartridges.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "cart/cartridge.h"
#include "frontend.h"
#include "settings.h"
#include "cart/stream.h"

// Cartridge B lives at 0x400000, so each slot gets at most 4 MB; a single
// cartridge A without B may use the whole ROM area.
static constexpr uint32_t SLOT_B_OFFSET = 0x400000;
static constexpr uint32_t SLOT_LIMIT = 0x400000;
static constexpr uint32_t BIOS_SIZE = 0x40000;

// The BIOS begins with the same 14 bytes as a game, so the second signature, which the BIOS
// carries, must be absent. The size is tested first.
static bool IsSufamiGame(const uint8_t *data, uint32_t size) {
  return size >= 0x80000 && size <= 0x100000 && memcmp(data, "BANDAI SFC-ADX", 14) == 0 &&
         memcmp(data + 16, "SFC-ADX BACKUP", 14) != 0;
}

// Turns a size code into an address mask: code 3 gives shift 6, 0x80 << 6 = 0x2000 bytes and mask
// 0x1FFF. Code 0 means no SRAM. From shift 25 on the size would overflow 32 bits, and like a size
// above the storage it falls back to the whole storage.
static uint32_t MaskFromCode(uint32_t code) {
  if (code == 0) return 0;
  uint32_t shift = (code + 3) & 63;
  uint32_t bytes = shift >= 25 ? 0 : (0x80u << shift);
  if (bytes == 0 || bytes > Memory.SramStorageSize) return Memory.SramStorageSize - 1;
  return bytes - 1;
}

// Uses the size of FileNameA for either slot, so both name fields must be equally large.
static bool CopyName(char *dst, const char *src) { return QvlCopyText(dst, sizeof MultiCartInfo.FileNameA, src); }

// Reads B first, with the ROM area as scratch space, then A, so the state that ReadImageFiles
// leaves behind is that of A when both are given. A cartridge that cannot be read just leaves its
// slot at size 0, and SetUpMultiCart decides whether the rest can start.
bool CMemory::LoadMultiCartFiles(const char *filenameA, const char *filenameB) {
  if (!ROM) return false;
  SMultiCartInfo &M = MultiCartInfo;
  QvlAutoSaveOops(0);
  // The old cheats give their bytes back while the old image is still mapped.
  QvlDeleteAllCheatGroups();
  memset(ROM, 0, MAX_ROM_SIZE);
  memset(&M, 0, sizeof M);
  EmulatorSettings.FontColour = 0xFFFF;

  bool hasA = filenameA && filenameA[0];
  bool hasB = filenameB && filenameB[0];
  std::vector<uint8_t> cartB;
  if (hasB) {
    uint32_t size = ReadImageFiles(ROM, filenameB, SLOT_LIMIT);
    if (size && CopyName(M.FileNameB, filenameB)) {
      ApplyRomPatches(filenameB, CopierHeaderCount != 0, size);
      if (size > SLOT_LIMIT) size = SLOT_LIMIT;
      M.SizeB = int32_t(size);
      M.OffsetB = SLOT_B_OFFSET;
      // Held aside so that reading A (which may write past its own size) cannot touch it.
      cartB.assign(ROM, ROM + size);
    }
  }
  if (hasA) {
    memset(ROM, 0, MAX_ROM_SIZE);
    uint32_t limit = M.SizeB ? SLOT_LIMIT : MAX_ROM_SIZE;
    uint32_t size = ReadImageFiles(ROM, filenameA, limit);
    if (size && CopyName(M.FileNameA, filenameA)) {
      ApplyRomPatches(filenameA, CopierHeaderCount != 0, size);
      // ReadImageFiles may return up to 512 bytes more than the limit, which would reach into slot
      // B.
      if (size > limit) size = limit;
      M.SizeA = int32_t(size);
    }
    // Clears what the read left between the end of A and the start of B.
    if (M.SizeB) memset(ROM + M.SizeA, 0, SLOT_B_OFFSET - uint32_t(M.SizeA));
  }
  if (M.SizeB) {
    // Without A, the area below slot B may still hold the copy of B that was read to offset 0.
    memset(ROM, 0, M.SizeA ? 0 : SLOT_B_OFFSET);
    memcpy(ROM + SLOT_B_OFFSET, cartB.data(), uint32_t(M.SizeB));
  }
  return SetUpMultiCart();
}

static bool SatelliteHeaderAt(const uint8_t *rom, uint32_t h) {
  return rom[h + 2] == 'Z' && rom[h + 5] != ' ' && rom[h + 0x2A] == 0x33;
}

// Works out the kind of set from the sizes and offsets in MultiCartInfo, then fills in SRAM,
// mapping, RomSize and RomFileName before starting the image. A, if present, decides the kind, and
// B is consulted for it only when A is missing.
bool CMemory::SetUpMultiCart() {
  SMultiCartInfo &M = MultiCartInfo;
  RomSize = 0;
  LargeImageKind = 0;
  const bool hasA = M.SizeA != 0, hasB = M.SizeB != 0;

  if (hasA && IsSufamiGame(ROM + M.OffsetA, uint32_t(M.SizeA))) {
    M.Kind = MULTICART_SUFAMI_TURBO;
  } else if (hasA) {
    if (SatelliteHeaderAt(ROM + M.OffsetA, 0x7FB0)) {
      LoROM = 1;
      HiROM = 0;
    } else if (SatelliteHeaderAt(ROM + M.OffsetA, 0xFFB0)) {
      LoROM = 0;
      HiROM = 1;
    } else {
      memset(&M, 0, sizeof M);
      QvlSetRomLoadReason("it is neither a Sufami Turbo game nor a cartridge with a satellite slot");
      return false;
    }
    const uint8_t *code = ROM + M.OffsetA + 0x7FB2;
    M.Kind = (memcmp(code, "ZBPJ", 4) == 0 || memcmp(code, "ZX3J", 4) == 0) ? MULTICART_SATELLITE_SA1
                                                                           : MULTICART_SATELLITE;
  } else if (!hasB || IsSufamiGame(ROM + M.OffsetB, uint32_t(M.SizeB))) {
    // With no cartridge at all, the adapter starts with its BIOS alone.
    M.Kind = MULTICART_SUFAMI_TURBO;
  } else {
    memset(&M, 0, sizeof M);
    QvlSetRomLoadReason("the cartridge in slot B is no Sufami Turbo game");
    return false;
  }

  if (M.Kind == MULTICART_SUFAMI_TURBO) {
    // A zero offset means that A still lies at the start of ROM. It has to move up before the BIOS
    // is read there, and the ranges overlap, so memmove is needed.
    if (M.OffsetA == 0) {
      M.OffsetA = BIOS_SIZE;
      // Only cartridge A's bytes move; the BIOS takes the room below it.
      if (hasA) {
        uint32_t sizeA = uint32_t(M.SizeA);
        if (hasB && BIOS_SIZE + sizeA > M.OffsetB) sizeA = M.OffsetB - BIOS_SIZE;
        memmove(ROM + BIOS_SIZE, ROM, sizeA);
        M.SizeA = int32_t(sizeA);
      } else if (M.OffsetB) {
        memset(ROM, 0, M.OffsetB);
      }
    }
    std::string bios = std::string(QvlGetDirectory(DirBios)) + "/STBIOS.bin";
    CStream *f = QvlOpenFileStream(bios.c_str(), "rb");
    if (!f) {
      QvlSetRomLoadReason("the Sufami Turbo BIOS STBIOS.bin is missing");
      return false;
    }
    int32_t n = f->Read(ROM, BIOS_SIZE);
    f->Close();
    if (n < int32_t(BIOS_SIZE) || memcmp(ROM, "BANDAI SFC-ADX", 14) != 0 ||
        memcmp(ROM + 16, "SFC-ADX BACKUP", 14) != 0) {
      QvlSetRomLoadReason("STBIOS.bin is no Sufami Turbo BIOS");
      return false;
    }
    if (!QvlCopyText(RomFileName, sizeof RomFileName, bios.c_str())) return false;

    M.SramA = SRAM;
    M.SramB = SRAM + 0x10000;
    if (hasA) {
      M.SramSizeCodeA = 4;
      M.SramMaskA = 0x3FFF;
    }
    // B has not been checked yet if A settled the kind. A B that is no Sufami Turbo game is
    // dropped by setting its size to 0, and A runs alone.
    if (hasB && IsSufamiGame(ROM + M.OffsetB, uint32_t(M.SizeB))) {
      // Code 4 corresponds to 0x4000 bytes, which gives the mask 0x3FFF.
      M.SramSizeCodeB = 4;
      M.SramMaskB = 0x3FFF;
    } else {
      M.SizeB = 0;
    }
    LoROM = 1;
    HiROM = 0;
    RomSize = BIOS_SIZE;
    if (hasA) QvlCopyText(RomFileName, sizeof RomFileName, M.FileNameA);
    else if (M.SizeB) QvlCopyText(RomFileName, sizeof RomFileName, M.FileNameB);
  } else {
    M.SramA = SRAM;
    M.SramB = nullptr;
    M.SramSizeCodeA = ROM[M.OffsetA + (LoROM ? 0x7FD8 : 0xFFD8)];
    M.SramMaskA = MaskFromCode(uint32_t(M.SramSizeCodeA));
    M.SramSizeCodeB = 0;
    M.SramMaskB = 0;
    RomSize = uint32_t(M.SizeA);
    // An empty slot becomes 1 MB of 0xFF directly behind A, provided that it fits: with A at
    // offset 0 and 0xB00000 bytes long, the fill ends at 0xC00000. RomSize still counts A alone.
    if (M.SizeB == 0 && uint32_t(M.SizeA) <= 0xB00000 - M.OffsetA) {
      M.OffsetB = M.OffsetA + uint32_t(M.SizeA);
      M.SizeB = 0x100000;
      memset(ROM + M.OffsetB, 0xFF, 0x100000);
    }
    QvlCopyText(RomFileName, sizeof RomFileName, M.FileNameA);
  }

  StartLoadedImage();
  return true;
}
