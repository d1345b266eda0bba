// Cartridge images: the records and entry points shared by the loader,
// detection, layouts, identification, battery files, patches and archives.
#pragma once
#include <cstddef>
#include <cstdint>
#include "byteorder.h"
#include "mem/memmap.h"
// Neighbour services the cartridge code calls.
#include "apu/apu.h"
#include "chips/chips.h"
#include "input/controls.h"
#include "state/snapshot.h"

enum {
  MULTICART_NONE = 0,
  MULTICART_SATELLITE = 3,
  MULTICART_SUFAMI_TURBO = 4,
  MULTICART_SATELLITE_SA1 = 5,
};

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

// JMA reader entry (core/cart/archive/): extracts the largest member of at most
// QVL_MAX_IMAGE_BYTES into dest; returns its size, 0 on any failure.
uint32_t QvlLoadRomFromJma(const char *path, uint8_t *dest);

// The halves transform: every 64 KB bank i becomes old 32 KB block n + i
// followed by old block i (n = count / 64 KB).
void QvlDeinterleave(uint32_t count, uint8_t *base);

// mirror(size, pos): the position that an image of size bytes answers for pos.
uint32_t QvlMirror(uint32_t size, uint32_t pos);

// CRC-32 of the image as zlib computes it.
uint32_t QvlCrc32(const uint8_t *data, uint32_t size);

// Rearrangement transforms used by detection (core/cart/loader.cpp).
// GD24: exchanges the LoROM/HiROM flags, rotates three 512 KB blocks and
// applies the halves transform to 3 MB.
void QvlDeinterleaveGD24(uint32_t size, uint8_t *base);
// Bank-group transform ("interleaved 2"); romSize decides the banks treated.
void QvlDeinterleaveType2(uint32_t romSize, uint8_t *base);
// Interleaved images of more than 4 MB; headerHigh when the header is in the upper 4 MB.
void QvlDeinterleave4MB(uint32_t romSize, uint8_t *base, bool headerHigh);
// Swapped large images: the last 4 MB move to the front.
void QvlRotateSwappedImage(uint32_t romSize, uint8_t *base);

// Next part of a split image: "game.1" -> "game.2", "SF32123A" -> "SF32123B".
// Works on the base name and extension in place; false when the name does not continue.
bool QvlNextPartName(char *fname, char *ext);

// The DSP window kind chosen at identification (0-5).
extern int32_t DspMapKind;
extern uint32_t DspBoundary;


// The clock record of the S-RTC and the SPC7110 clock.
struct SRTCData {
  uint8_t Digits[13];  // BCD digits, one per byte
  int64_t LastTime;    // host time of the last update, seconds
};
extern SRTCData RTCData;
// ".rtc" files: bytes 0-12 the digits, bytes 13-19 the time as a signed
// 56-bit little-endian number; the same on every host.
constexpr uint32_t QVL_RTC_FILE_BYTES = 20;
void QvlPackRTCData(const SRTCData &rtc, uint8_t out[QVL_RTC_FILE_BYTES]);
void QvlUnpackRTCData(const uint8_t in[QVL_RTC_FILE_BYTES], SRTCData &rtc);

// Writes size bytes as a raw file through a temporary file and a rename;
// false (old file untouched) when any step fails.
bool QvlWriteFileAtomically(const char *filename, const uint8_t *data, uint32_t size);

// Why the last ROM image could not be read ("" when nothing went wrong).
const char *QvlRomLoadError();
// Gives the failed load its reason unless reading already gave one.
void QvlSetRomLoadReason(const char *why);

// Copies text into a fixed buffer of dstSize bytes; false (dst untouched)
// when it does not fit.
bool QvlCopyText(char *dst, size_t dstSize, const char *src);
