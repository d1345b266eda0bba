// Cartridge images: the records and entry points shared by the loader,
// detection, layouts, identification, battery files, patches and archives.
#pragma once
#include <cstdint>
#include "memmap.h"

// The second cartridge slot (Sufami Turbo, satellite slot cartridges).
struct SMultiCartInfo {
  int32_t Kind;  // 0 none, 3 satellite slot, 4 Sufami Turbo, 5 satellite slot with SA-1
  uint32_t SizeA;
  uint32_t SizeB;
  uint32_t SramSizeCodeA;
  uint32_t SramSizeCodeB;
  uint32_t SramMaskA;
  uint32_t SramMaskB;
  uint32_t OffsetA;
  uint32_t OffsetB;
  uint8_t *SramA;
  uint8_t *SramB;
  char FileNameA[1025];
  char FileNameB[1025];
};

enum {
  MULTICART_NONE = 0,
  MULTICART_SATELLITE = 3,
  MULTICART_SUFAMI_TURBO = 4,
  MULTICART_SATELLITE_SA1 = 5,
};

extern SMultiCartInfo MultiCartInfo;

// Battery RAM is filled with this before a battery file is loaded.
extern uint8_t SramFillByte;
// Read by the HDMA code for one game.
extern uint8_t UniracersHack;

// Largest image the loader keeps, and the room the reader may write into.
constexpr uint32_t QVL_MAX_IMAGE_BYTES = CMemory::MAX_ROM_SIZE + 0x200;

// Zip reader: adds every kept member's bytes to total (set to 0 first).
// dest must have room for QVL_MAX_IMAGE_BYTES bytes.
bool QvlLoadRomFromZip(const char *zipname, uint32_t &total, uint8_t *dest);
// Same, with the room of dest given (used by the zip reader itself and the fuzz target).
bool QvlLoadRomFromZipBounded(const char *zipname, uint32_t &total, uint8_t *dest, uint32_t room);

// JMA reader entry (core/archive/): extracts the largest member of at most
// QVL_MAX_IMAGE_BYTES into dest; returns its size, 0 on any failure.
uint32_t QvlLoadRomFromJma(const char *path, uint8_t *dest);

// The halves transform: every 64 KB bank i becomes old 32 KB block n + i
// followed by old block i (n = count / 64 KB).
void QvlDeinterleave(uint32_t count, uint8_t *base);

// mirror(size, pos): the position that an image of size bytes answers for pos.
uint32_t QvlMirror(uint32_t size, uint32_t pos);

// CRC-32 of the image as zlib computes it.
uint32_t QvlCrc32(const uint8_t *data, uint32_t size);
