// The console's memory map: memories, the 4 KB block maps and the bus.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cpu/cpu.h"

// Values 0-19 of a block-map entry; any larger value is a host pointer such
// that the byte at bus address a is ((uint8_t *)entry)[a & 0xFFFF].
enum MapBlockType : uintptr_t {
  BlockCpuRegisters = 0,
  BlockPpuRegisters = 1,
  BlockLoRomSram = 2,
  BlockSecondSlotSram = 3,
  BlockHiRomSram = 4,
  BlockDsp = 5,
  BlockSramUnmaskedWrite = 6,
  BlockBwRamWindow = 7,
  BlockBwRamBitmap = 8,
  BlockBwRamWindowBitmap = 9,
  BlockSpc7110DataRom = 10,
  BlockSpc7110DataPort = 11,
  BlockReadOnlySram = 12,
  BlockC4 = 13,
  BlockObc1 = 14,
  BlockSetaDsp = 15,
  BlockSt018 = 16,
  BlockBsx = 17,
  BlockWriteProtected = 18,
  BlockSa1Guarded = 19,  // SA-1 I-RAM / BW-RAM under write protection or mirroring
  BlockTypeLast = 19
};

// A map entry: a MapBlockType or a host pointer, always pointer-sized.
typedef uintptr_t MapEntry;

inline bool QvlIsHostEntry(MapEntry e) { return e > BlockTypeLast; }
// The entry for host bytes at h that bus offset `busOffset` of the bank maps to.
// Computed in integers: the entry may point before the buffer it serves.
inline MapEntry QvlHostEntry(const uint8_t *h, uint32_t busOffset) {
  return reinterpret_cast<uintptr_t>(h) - busOffset;
}
inline uint8_t *QvlEntryPointer(MapEntry e, uint32_t address) {
  return reinterpret_cast<uint8_t *>(e + (address & 0xFFFF));
}

class CMemory {
 public:
  static constexpr uint32_t MAX_ROM_SIZE = 0xC00000;
  static constexpr uint32_t ROM_STORAGE_SIZE = 0x8000 + MAX_ROM_SIZE + 0x200;
  static constexpr int NUM_BLOCKS = 0x1000;

  uint8_t NsrtRecord[32];
  int32_t CopierHeaderCount;
  uint8_t WorkRAM[0x20000];
  std::vector<uint8_t> RomStorage;
  uint8_t *ROM;
  std::vector<uint8_t> SramStorage;
  uint8_t *SRAM;
  uint32_t SramStorageSize;
  uint8_t VRAM[0x10000];
  uint8_t *RegisterSpace;
  uint8_t *BwRam;
  uint8_t *C4Ram;
  uint8_t *Obc1Ram;
  uint8_t *BsxPackRam;
  uint8_t *BsxBios;
  MapEntry ReadMap[NUM_BLOCKS];
  MapEntry WriteMap[NUM_BLOCKS];
  uint8_t BlockIsRAM[NUM_BLOCKS];
  uint8_t BlockIsROM[NUM_BLOCKS];

  // ROM identity.
  uint8_t LargeImageKind;
  char RomFileName[1025];
  char RomName[23];
  char RomId[5];
  int32_t CompanyId;
  uint8_t RomRegion, RomMapMode, RomType, RomSizeCode;
  int32_t RomChecksum, RomComplement;
  uint32_t RomCRC32;
  int32_t FramesPerSecond;
  uint8_t HiROM, LoROM;
  uint8_t SRAMSizeCode;
  uint32_t SRAMMask;
  uint32_t RomSize;
  uint32_t CalculatedChecksum;

  // The Super FX's view of the ROM (every 32 KB of the first 2 MB doubled),
  // built by its layout in storage of its own.
  std::vector<uint8_t> SuperFXRomStorage;
  uint8_t *SuperFXRom = nullptr;

  CMemory();
  bool AllocateBuffers();
  void FreeBuffers();

  // Loads, patches and identifies an image; false when nothing could be read.
  bool LoadRomFile(const char *filename);

  // Further cartridge loading, layout and identification entry points are
  // declared here by the cartridge code.

  // Loading (core/cart/loader.cpp).
  uint32_t ReadImageFiles(uint8_t *dest, const char *filename, uint32_t maxSize);
  uint32_t RemoveCopierHeader(uint32_t size, uint8_t *data);
  // Patch search and application (core/cart/patch.cpp); size may change.
  void ApplyRomPatches(const char *romFileName, bool header, uint32_t &size);

  // Detection (core/cart/detect.cpp).
  bool DetectRomLayout(uint32_t size);
  int ScoreHiROM(bool skipHeader, int32_t offset);
  int ScoreLoROM(bool skipHeader, int32_t offset);
  void StartLoadedImage();

  // Identification (core/cart/identify.cpp).
  void InitRomAfterLoad();
  void ParseHeader(const uint8_t *header);
  void ComputeChecksum();
  uint16_t MirrorChecksum(const uint8_t *start, uint32_t length, uint32_t mask, uint32_t *effective);
  const char *ChipDescription();
  const char *PrintableCopy(const char *text);
  const char *PrintableTitle(const char *text);
  void ApplyGameFixes();
  bool ChecksumIsGood() const;
  uint32_t HeaderOffset() const;

  // Layouts (core/cart/layouts.cpp).
  void MapSystemArea();
  void MapDspWindow();
  void DeriveWriteMap();
  void Map_LoROMMap();
  void Map_NoMAD1LoROMMap();
  void Map_JumboLoROMMap();
  void Map_ROM24MBSLoROMMap();
  void Map_SRAM512KLoROMMap();
  void Map_SufamiTurboLoROMMap();
  void Map_SufamiTurboPseudoLoROMMap();
  void Map_SuperFXLoROMMap();
  void Map_SetaDSPLoROMMap();
  void Map_SDD1LoROMMap();
  void Map_SA1LoROMMap();
  void Map_BSSA1LoROMMap();
  void Map_HiROMMap();
  void Map_ExtendedHiROMMap();
  void Map_SPC7110HiROMMap();
  void Map_BSCartLoROMMap(bool split);
  void Map_BSCartHiROMMap();

  // Battery memory and clock files (core/cart/sram.cpp).
  bool LoadSRAMFile(const char *filename);
  bool SaveSRAMFile(const char *filename);
  uint32_t BatterySize() const;
  // True when the battery RAM that SaveSRAMFile writes (this cartridge's and
  // a second slot's) differs from what was last loaded or saved, or nothing
  // was: the game wrote it since. Comparing costs nothing on the bus, and
  // catches the chips' RAM that is written through host pointers too.
  bool BatteryChanged() const;
  // The clock chips' ".rtc" file alone; true when there is no clock.
  bool SaveClockFile();
  // Battery RAM as last loaded or saved; empty when neither happened for
  // this cartridge.
  std::vector<uint8_t> SramAsSaved;

  // Two-cartridge sets (core/cart/multicart.cpp).
  bool LoadMultiCartFiles(const char *filenameA, const char *filenameB);
  bool SetUpMultiCart();
};

extern CMemory Memory;

// The two-cartridge set record (Sufami Turbo, satellite-slot cartridges).
struct SMultiCartInfo {
  int32_t Kind;  // 0 none, 3 satellite slot, 4 Sufami Turbo, 5 satellite slot with SA-1
  int32_t SizeA;
  int32_t SizeB;
  int32_t SramSizeCodeA;
  int32_t SramSizeCodeB;
  uint32_t SramMaskA;
  uint32_t SramMaskB;
  uint32_t OffsetA;
  uint32_t OffsetB;
  uint8_t *SramA;
  uint8_t *SramB;
  char FileNameA[1025];
  char FileNameB[1025];
};
extern SMultiCartInfo MultiCartInfo;

enum { WRAP_NONE = 0, WRAP_BANK = 1, WRAP_PAGE = 2 };

// Bus access of the main processor. Addresses are 24-bit (higher bits ignored).
// The host-memory case is inline below; every other case (and a word that
// splits across blocks or wraps) goes through the full routines.
uint8_t QvlReadByteFull(uint32_t address);
uint16_t QvlReadWordFull(uint32_t address, int wrap);  // 0 none, 1 bank, 2 page
void QvlWriteByteFull(uint8_t value, uint32_t address);
void QvlWriteWordFull(uint16_t value, uint32_t address, int wrap, bool highFirst);
// Set while a register block takes the first byte of a word written low
// byte first (the second byte's write cycle follows).
extern bool QvlWordWriteFirstByte;
void QvlSetProgramBase(uint32_t address);
int32_t QvlGetMemorySpeed(uint32_t address);
// The code-page pointer that the block map gives for address (null for special blocks).
uint8_t *QvlGetProgramBasePointer(uint32_t address);

// Master clocks of one access: FastROM or SlowROM, the I/O area, work RAM.
inline int32_t QvlAccessTime(uint32_t address) {
  if (address & 0x408000) return (address & 0x800000) ? CpuState.FastROMSpeed : 8;
  const uint32_t offset = address & 0x7FFF;
  if (offset < 0x2000) return 8;
  if (offset < 0x4000) return 6;
  if (offset < 0x4200) return 12;
  if (offset < 0x6000) return 6;
  return 8;
}

// DMA's own clock counts its bytes: an access made by DMA charges nothing.
// t master clocks for n CPU cycles (a word's two accesses are charged as one).
inline void QvlBusCharge(int32_t t, uint32_t n) {
  if (CpuState.InDMAorHDMA) return;
  CpuState.Cycles += t;
  CpuState.CycleCount += n;
  while (CpuState.Cycles >= CpuState.NextEvent) QvlProcessTimingEvent();
}

// A word's second byte lies in another block, or wraps within the page.
inline bool QvlWordSplits(uint32_t address, int wrap) {
  return (wrap == WRAP_PAGE && (address & 0xFF) == 0xFF) || (address & 0xFFF) == 0xFFF;
}

inline uint8_t QvlReadByte(uint32_t address) {
  const MapEntry e = Memory.ReadMap[(address >> 12) & 0xFFF];
  if (!QvlIsHostEntry(e)) return QvlReadByteFull(address);
  const uint8_t v = *QvlEntryPointer(e, address);
  QvlBusCharge(QvlAccessTime(address), 1);
  return v;
}

inline uint16_t QvlReadWord(uint32_t address, int wrap) {
  const MapEntry e = Memory.ReadMap[(address >> 12) & 0xFFF];
  if (!QvlIsHostEntry(e) || QvlWordSplits(address, wrap)) return QvlReadWordFull(address, wrap);
  const uint8_t *p = QvlEntryPointer(e, address);
  const uint16_t v = uint16_t(p[0] | (p[1] << 8));
  QvlBusCharge(2 * QvlAccessTime(address), 2);
  return v;
}

inline void QvlWriteByte(uint8_t value, uint32_t address) {
  const MapEntry e = Memory.WriteMap[(address >> 12) & 0xFFF];
  if (!QvlIsHostEntry(e)) return QvlWriteByteFull(value, address);
  *QvlEntryPointer(e, address) = value;
  QvlBusCharge(QvlAccessTime(address), 1);
}

inline void QvlWriteWordOrdered(uint16_t value, uint32_t address, int wrap, bool highFirst) {
  const MapEntry e = Memory.WriteMap[(address >> 12) & 0xFFF];
  if (!QvlIsHostEntry(e) || QvlWordSplits(address, wrap)) return QvlWriteWordFull(value, address, wrap, highFirst);
  uint8_t *p = QvlEntryPointer(e, address);
  p[0] = uint8_t(value);
  p[1] = uint8_t(value >> 8);
  QvlBusCharge(2 * QvlAccessTime(address), 2);
}
inline void QvlWriteWord(uint16_t value, uint32_t address, int wrap) {
  QvlWriteWordOrdered(value, address, wrap, false);
}
inline void QvlWriteWordHighFirst(uint16_t value, uint32_t address, int wrap) {
  QvlWriteWordOrdered(value, address, wrap, true);
}

// Host address of bus offset 0 of the address's bank if the whole bank were
// laid out like the address's 4 KB block; null when there is none.
uint8_t *QvlGetBasePointer(uint32_t address);
// Host address of the byte at address itself (HDMA tables), or null.
uint8_t *QvlGetMemoryPointer(uint32_t address);

// One byte of a block of the given MapBlockType as the bus reads or writes
// it, charging no access time (register and chip blocks run their routines).
uint8_t QvlReadBlockByte(MapEntry type, uint32_t address);
void QvlWriteBlockByte(MapEntry type, uint8_t value, uint32_t address);
