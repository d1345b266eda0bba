// The SA-1's view of the bus: its own read and write maps, the special block
// types it serves, its code pages, the ROM bank and BW-RAM window registers.
#include <cstring>
#include "chips/chips.h"
#include "chips/sa1.h"
#include "cart/cartridge.h"
#include "mem/memmap.h"

SCpuRegisters SA1Registers;
SSA1State SA1State;
uint8_t SA1OpenBus;

MapEntry *QvlSA1ReadMap() { return SA1State.ReadBlockMap; }
MapEntry *QvlSA1WriteMap() { return SA1State.WriteBlockMap; }

namespace {

// BW-RAM as the header sizes it (at most 256 KB); addresses past it mirror.
inline uint32_t BwRamMask() {
  uint32_t m = Memory.SRAMMask & 0x3FFFF;
  if (m >= Memory.SramStorageSize) m = Memory.SramStorageSize - 1;
  return m;
}
inline uint8_t &BwRamByte(uint32_t offset) { return Memory.SRAM[offset & SA1State.BwRamMask]; }
inline bool Writable(uint32_t offset) { return (offset & 0x3FFFF) >= SA1State.BwProtectSize; }

// I-RAM page of an address, or -1 outside its 2 KB ($x800-$xFFF of the block).
inline int IRamPage(uint32_t a) { return (a & 0x800) ? -1 : int((a >> 8) & 7); }
inline bool IRamWritable(uint8_t protect, uint32_t a) {
  const int page = IRamPage(a);
  return page < 0 || ((protect >> page) & 1);
}

inline uint8_t *PixelBase(MapEntry e) { return e == BlockBwRamBitmap ? Memory.SRAM : SA1State.BwRamWindowBase; }
inline uint32_t PixelIndex(MapEntry e, uint32_t a) {
  return e == BlockBwRamBitmap ? (a & 0xFFFFFF) - 0x600000 : (a & 0xFFFF) - 0x6000;
}

uint8_t ReadPixel(uint8_t *base, uint32_t p) {
  if (SA1State.VirtualBitmapFormat == 2) return (base[(p >> 2) & 0x3FFFF] >> ((p & 3) * 2)) & 3;
  return (base[(p >> 1) & 0x3FFFF] >> ((p & 1) * 4)) & 15;
}

void WritePixel(uint8_t *base, uint32_t p, uint8_t v) {
  if (SA1State.VirtualBitmapFormat == 2) {
    uint8_t &b = base[(p >> 2) & 0x3FFFF];
    int s = (p & 3) * 2;
    b = uint8_t((b & ~(3 << s)) | ((v & 3) << s));
  } else {
    uint8_t &b = base[(p >> 1) & 0x3FFFF];
    int s = (p & 1) * 4;
    b = uint8_t((b & ~(15 << s)) | ((v & 15) << s));
  }
}

inline MapEntry PointerEntry(const uint8_t *p) { return reinterpret_cast<MapEntry>(p); }

// The console's view of BW-RAM bank byte: banks $40-$4F repeat $40-$43.
inline uint32_t ConsoleBwRamOffset(uint32_t a) { return ((a >> 16) & 3) << 16 | (a & 0xFFFF); }

}  // namespace

// The area from $40:0000 that BWPA sizes (never past $43:FFFF) takes writes
// only while SBWE or CBWE is set; BWPA guards the SA-1's writes as well.
bool SA1BwRamWritable(uint32_t offset) { return Writable(offset); }

uint8_t SA1ConsoleGuardedRead(uint32_t a) {
  if (a & 0x400000) return BwRamByte(ConsoleBwRamOffset(a));
  return Memory.RegisterSpace[a & 0xFFFF];
}

void SA1ConsoleGuardedWrite(uint8_t v, uint32_t a) {
  if (a & 0x400000) {
    const uint32_t offset = ConsoleBwRamOffset(a);
    if (Writable(offset)) BwRamByte(offset) = v;
    return;
  }
  if (IRamWritable(Memory.RegisterSpace[0x2229], a)) Memory.RegisterSpace[a & 0xFFFF] = v;
}

// Host entries where nothing is guarded; the guarded block type where the
// write protection, or BW-RAM smaller than a block, needs a look per byte.
void SA1MapGuards() {
  const uint8_t *R = Memory.RegisterSpace;
  SSA1State &s = SA1State;
  s.BwRamMask = BwRamMask();
  const uint32_t shift = R[0x2228] & 0x0F;
  s.BwProtectSize = ((R[0x2226] | R[0x2227]) & 0x80) ? 0 : shift >= 10 ? 0x40000 : 0x100u << shift;
  MapEntry *mainRead = Memory.ReadMap, *mainWrite = Memory.WriteMap;
  MapEntry *ownWrite = SA1State.WriteBlockMap;
  const MapEntry consoleIRam = R[0x2229] == 0xFF ? QvlHostEntry(Memory.RegisterSpace + 0x3000, 0x3000) : MapEntry(BlockSa1Guarded);
  const MapEntry ownIRam = R[0x222A] == 0xFF ? QvlHostEntry(Memory.RegisterSpace + 0x3000, 0) : MapEntry(BlockSa1Guarded);
  const MapEntry ownIRam3 = R[0x222A] == 0xFF ? QvlHostEntry(Memory.RegisterSpace + 0x3000, 0x3000) : MapEntry(BlockSa1Guarded);
  for (uint32_t hb : {0x00u, 0x80u})
    for (uint32_t b = hb; b < hb + 0x40; b++) {
      mainWrite[(b << 4) | 3] = consoleIRam;
      ownWrite[(b << 4) | 0] = ownIRam;
      ownWrite[(b << 4) | 3] = ownIRam3;
    }
  if (MultiCartInfo.Kind == MULTICART_SATELLITE_SA1) return;
  const uint32_t mask = s.BwRamMask;
  for (uint32_t b = 0x40; b <= 0x4F; b++)
    for (uint32_t blk = 0; blk < 16; blk++) {
      const uint32_t offset = (b & 3) << 16 | blk << 12;
      MapEntry host = BlockSa1Guarded;
      if ((mask & 0xFFF) == 0xFFF) host = QvlHostEntry(Memory.SRAM + (offset & mask), blk << 12);
      mainRead[(b << 4) | blk] = host;
      mainWrite[(b << 4) | blk] = Writable(offset) ? host : MapEntry(BlockSa1Guarded);
    }
}

uint8_t SA1ReadSpecial(MapEntry e, uint32_t a) {
  if (e == BlockPpuRegisters) {
    SA1State.Cycles += 6;
    // The SA-1 reads only its own status registers there; the rest is
    // no memory of its (the picture registers are the console's).
    if (((a & 0xFFFF) - 0x2300) < 0x10) return SA1ReadRegister(a & 0xFFFF);
    return SA1OpenBus;
  }
  switch (e) {
    case BlockLoRomSram:
    case BlockHiRomSram:
    case BlockSramUnmaskedWrite:
      SA1State.Cycles += 12;
      return BwRamByte(a);
    case BlockBwRamWindow:
      SA1State.Cycles += 12;
      return SA1State.BwRamWindowBase[a & 0x1FFF];
    case BlockBwRamBitmap:
    case BlockBwRamWindowBitmap:
      SA1State.Cycles += 12;
      return ReadPixel(PixelBase(e), PixelIndex(e, a));
    default:
      SA1State.Cycles += 6;
      return SA1OpenBus;
  }
}

// BW-RAM writes mark the battery RAM written, so that it gets saved.
void SA1WriteSpecial(MapEntry e, uint8_t v, uint32_t a) {
  // The registers first: most of these writes go there, and a jump table
  // costs a 32-bit position-independent build a dozen instructions.
  if (e == BlockPpuRegisters) return SA1WriteOwnRegister(v, a & 0xFFFF);
  switch (e) {
    case BlockLoRomSram:
    case BlockHiRomSram:
    case BlockSramUnmaskedWrite:
      if (!Writable(a)) break;
      BwRamByte(a) = v;
      CpuState.SramWritten = 1;
      break;
    case BlockBwRamWindow:
      if (!Writable(uint32_t(SA1State.BwRamWindowBase - Memory.SRAM) + (a & 0x1FFF))) break;
      SA1State.BwRamWindowBase[a & 0x1FFF] = v;
      CpuState.SramWritten = 1;
      break;
    case BlockBwRamBitmap:
    case BlockBwRamWindowBitmap: {
      const uint32_t p = PixelIndex(e, a);
      const uint32_t byte = uint32_t(PixelBase(e) - Memory.SRAM) + (SA1State.VirtualBitmapFormat == 2 ? p >> 2 : p >> 1);
      if (!Writable(byte)) break;
      WritePixel(PixelBase(e), p, v);
      CpuState.SramWritten = 1;
      break;
    }
    case BlockSa1Guarded:
      if (IRamWritable(Memory.RegisterSpace[0x222A], a)) Memory.RegisterSpace[0x3000 + (a & 0xFFF)] = v;
      break;
    default:
      break;
  }
}

void SA1SetCodePage(uint32_t a) {
  SSA1State &s = SA1State;
  const uint8_t bus = QvlSA1BusOf(a, true);
  if (bus != s.CodeBus) {
    s.CodeBus = bus;
    s.ConsoleKey = 0xFFFFFFFF;
  }
  if ((a & 0xC00000) == 0x400000 || (a & 0x40E000) == 0x6000) {
    s.MemSpeed = 12;
    s.MemSpeedx2 = 24;
  } else {
    s.MemSpeed = 6;
    s.MemSpeedx2 = 12;
  }
  const MapEntry e = s.ReadBlockMap[(a >> 12) & 0xFFF];
  const uint32_t mask = Memory.SRAMMask;
  const uintptr_t bw = reinterpret_cast<uintptr_t>(Memory.SRAM);
  uintptr_t p = 0;
  if (QvlIsHostEntry(e)) {
    p = e;
  } else if (e == BlockLoRomSram) {
    if ((mask & 0xFFF) == 0xFFF) p = bw + ((((a >> 1) & 0x7F8000) | (a & 0x7FFF)) & mask) - (a & 0xFFFF);
  } else if (e == BlockHiRomSram) {
    // The BW-RAM banks, linear as their reads are.
    if ((s.BwRamMask & 0xFFF) == 0xFFF) p = bw + (a & s.BwRamMask) - (a & 0xFFFF);
  } else if (e == BlockSramUnmaskedWrite) {
    p = bw;
  } else if (e == BlockBwRamWindow) {
    p = reinterpret_cast<uintptr_t>(s.BwRamWindowBase) - 0x6000 - (a & 0x8000);
  }
  s.PCBase = reinterpret_cast<uint8_t *>(p);
}

void SA1SetProgramBase(uint32_t a) {
  SA1Registers.PBPC = a & 0xFFFFFF;
  SA1State.ShiftedPB = a & 0xFF0000;
  SA1SetCodePage(a);
}

void SA1MapBWRAMWindow(uint8_t v) {
  SSA1State &s = SA1State;
  const bool bitmap = (v & 0x80) != 0;
  const MapEntry type = bitmap ? BlockBwRamWindowBitmap : BlockBwRamWindow;
  for (uint32_t hb : {0x00u, 0x80u})
    for (uint32_t b = hb; b < hb + 0x40; b++)
      for (uint32_t blk = 6; blk <= 7; blk++) s.ReadBlockMap[(b << 4) | blk] = s.WriteBlockMap[(b << 4) | blk] = type;
  s.BwRamWindowBase = bitmap ? Memory.SRAM + (v & 0x7F) * 0x800 : Memory.SRAM + (((v & 0x1F) * 0x2000) & BwRamMask());
}

// The ROM block $00:F000-$00:FFFF as each side reads it: a copy with the
// vectors that the SA-1's registers supply in place of the ROM's words, so
// that plain reads and code fetches stay host reads.
namespace {
uint8_t ConsoleVectorBlock[0x1000];
uint8_t SA1VectorBlock[0x1000];
MapEntry VectorSource;  // bank $00's ROM entry for the block
constexpr uint32_t kVectorBlock = 0x00F;

inline void PutWord(uint8_t *block, uint32_t at, const uint8_t *from) {
  block[at & 0xFFF] = from[0];
  block[(at + 1) & 0xFFF] = from[1];
}
}  // namespace

void SA1UpdateVectorBlocks(bool copy) {
  if (!QvlIsHostEntry(VectorSource)) return;
  const uint8_t *R = Memory.RegisterSpace;
  const uint8_t *rom = QvlEntryPointer(VectorSource, 0xF000);
  const uint8_t control = R[0x2209];
  if (copy) memcpy(SA1VectorBlock, rom, sizeof SA1VectorBlock);
  PutWord(SA1VectorBlock, 0xFFEA, R + 0x2205);
  PutWord(SA1VectorBlock, 0xFFEE, R + 0x2207);
  PutWord(SA1VectorBlock, 0xFFFC, R + 0x2203);
  SA1State.ReadBlockMap[kVectorBlock] = QvlHostEntry(SA1VectorBlock, 0xF000);
  if (control & 0x50) {
    if (copy) memcpy(ConsoleVectorBlock, rom, sizeof ConsoleVectorBlock);
    PutWord(ConsoleVectorBlock, 0xFFEA, (control & 0x10) ? R + 0x220C : rom + 0xFEA);
    PutWord(ConsoleVectorBlock, 0xFFEE, (control & 0x40) ? R + 0x220E : rom + 0xFEE);
    Memory.ReadMap[kVectorBlock] = QvlHostEntry(ConsoleVectorBlock, 0xF000);
  } else {
    Memory.ReadMap[kVectorBlock] = VectorSource;
  }
}

// Units past the image mirror it as the layout's banks do, so images smaller
// than the units they are banked by keep answering.
void SA1MapRomBank(int slot, uint8_t v) {
  const SMultiCartInfo &M = MultiCartInfo;
  const bool twoSlots = M.Kind == MULTICART_SATELLITE_SA1;
  // The host address of byte pos of 1 MB unit u.
  auto at = [&](uint32_t u, uint32_t pos) -> const uint8_t * {
    if (!twoSlots) return Memory.ROM + QvlMirror(Memory.RomSize, u * 0x100000 + pos);
    if (u < 4) return Memory.ROM + M.OffsetA + QvlMirror(uint32_t(M.SizeA), u * 0x100000 + pos);
    return Memory.ROM + M.OffsetB + QvlMirror(uint32_t(M.SizeB), (u - 4) * 0x100000 + pos);
  };
  MapEntry *mainMap = Memory.ReadMap;
  MapEntry *own = SA1State.ReadBlockMap;

  for (uint32_t k = 0; k < 16; k++) {
    MapEntry e = PointerEntry(at(v & 7, k * 0x10000));
    uint32_t bank = 0xC0 + 16 * uint32_t(slot) + k;
    for (uint32_t blk = 0; blk < 16; blk++) mainMap[(bank << 4) | blk] = own[(bank << 4) | blk] = e;
  }

  // Bit 7 clear: the low banks show the slot's own unit (with two slots,
  // from the image that V & 7 chooses).
  static const uint32_t kLowStart[4] = {0x00, 0x20, 0x80, 0xA0};
  uint32_t unit = (v & 0x80) ? (v & 7) : uint32_t(slot);
  if (!(v & 0x80) && twoSlots && (v & 7) >= 4) unit = uint32_t(slot) + 4;
  for (uint32_t k = 0; k < 32; k++) {
    MapEntry e = QvlHostEntry(at(unit, k * 0x8000), 0x8000);
    uint32_t bank = kLowStart[slot] + k;
    for (uint32_t blk = 8; blk < 16; blk++) mainMap[(bank << 4) | blk] = own[(bank << 4) | blk] = e;
  }
  if (slot == 0) {
    VectorSource = mainMap[kVectorBlock];
    SA1UpdateVectorBlocks(true);
  }
}
