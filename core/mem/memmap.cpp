// The memory-map record and the main processor's bus.
#include "mem/memmap.h"

#include <cstring>
#include <new>

#include "chips/chips.h"
#include "cpu/cpu.h"
#include "ppu/ppu.h"
#include "settings.h"

// Routes the main processor's 24-bit bus accesses through tables of 4 KB blocks to host memory or
// to a register or chip routine, and owns the storage behind them. An entry above BlockTypeLast is
// a biased host pointer that is used directly; a smaller one selects a case in ReadSpecial or
// WriteSpecial. The full routines perform the access and then charge its clocks, which may run
// timing events, so the order of access and charge matters. AllocateBuffers must succeed before
// the memory pointers are used. The pointer functions at the end translate the same entries into
// host addresses for code fetches and table reads.
CMemory Memory;
// Zero-initialised as a global, so SramB is null and SramMaskB is 0: until they are filled in,
// second-slot blocks read as open bus and drop writes.
SMultiCartInfo MultiCartInfo;

// Allocates nothing. SramStorageSize is set here because AllocateBuffers sizes the battery RAM
// from it, so a different size has to be stored before that call.
CMemory::CMemory()
    : NsrtRecord(), CopierHeaderCount(0), WorkRAM(), ROM(nullptr), SRAM(nullptr), SramStorageSize(0x80000),
      VRAM(), RegisterSpace(nullptr), BwRam(nullptr), C4Ram(nullptr), Obc1Ram(nullptr), BsxPackRam(nullptr),
      BsxBios(nullptr), ReadMap(), WriteMap(), BlockIsRAM(), BlockIsROM(), LargeImageKind(0), RomFileName(),
      RomName(), RomId(), CompanyId(-1), RomRegion(0), RomMapMode(0), RomType(0), RomSizeCode(0), RomChecksum(0),
      RomComplement(0), RomCRC32(0), FramesPerSecond(60), HiROM(0), LoROM(0), SRAMSizeCode(0), SRAMMask(0),
      RomSize(0), CalculatedChecksum(0) {
  // With each block write-protected, a read before a layout is mapped returns OpenBus and a write
  // is dropped. Zeroed entries would instead mean BlockCpuRegisters.
  for (int i = 0; i < NUM_BLOCKS; i++) ReadMap[i] = WriteMap[i] = BlockWriteProtected;
}

// Returns false, with the tile buffers released again, when one of them can't be allocated. The
// tile pointers must be null or come from new[] on entry, as FreeBuffers deletes them first.
bool CMemory::AllocateBuffers() {
  FreeBuffers();  // a second call replaces the tile buffers instead of leaking them
  bool ok = true;
  for (int i = 0; i < 7; i++) {
    PpuInternalState.TileCaches[i] = new (std::nothrow) uint8_t[TileCacheBytes[i]];
    PpuInternalState.TileCacheStates[i] = new (std::nothrow) uint8_t[TileCacheTiles[i]];
    if (!PpuInternalState.TileCaches[i] || !PpuInternalState.TileCacheStates[i]) ok = false;
  }
  // The loop above tries all seven pairs before this test, so there may be a mix of null and valid
  // pointers here; delete[] accepts both.
  if (!ok) {
    ROM = nullptr;
    for (int i = 0; i < 7; i++) {
      delete[] PpuInternalState.TileCaches[i];
      delete[] PpuInternalState.TileCacheStates[i];
      PpuInternalState.TileCaches[i] = nullptr;
      PpuInternalState.TileCacheStates[i] = nullptr;
    }
    return false;
  }

  RomStorage.assign(ROM_STORAGE_SIZE, 0);
  // Shrinking may move the vector's storage, so it has to come before data() is taken for
  // RegisterSpace and ROM below.
  RomStorage.shrink_to_fit();
  SramStorage.assign(SramStorageSize, 0);
  SRAM = SramStorage.data();

  memset(WorkRAM, 0, sizeof WorkRAM);
  memset(VRAM, 0, sizeof VRAM);
  for (int i = 0; i < 7; i++) {
    memset(PpuInternalState.TileCaches[i], 0, TileCacheBytes[i]);
    memset(PpuInternalState.TileCacheStates[i], 0, TileCacheTiles[i]);
  }

  // One allocation holds both areas: the first 0x8000 bytes are the register space and the ROM
  // image follows directly.
  RegisterSpace = RomStorage.data();
  ROM = RegisterSpace + 0x8000;
  // These chip areas are windows into the ROM buffer, not storage of their own. An image reaching
  // past 0x300000, 0x400000 or 0x410000 occupies the same bytes, and Obc1Ram and BsxPackRam are
  // the same address.
  C4Ram = ROM + 0x410000;
  Obc1Ram = BsxPackRam = ROM + 0x400000;
  BsxBios = ROM + 0x300000;

  // The Super FX record aliases the buffers above, so it must be set again whenever they are
  // reallocated.
  SuperFXInfo.pvRegisterWindow = RegisterSpace + 0x3000;
  SuperFXInfo.pvRamBase = SRAM;
  SuperFXInfo.nRamBanks = 2;
  SuperFXInfo.pvRomBase = ROM;
  SuperFXInfo.nRomBanks = 64;
  return true;
}

// Releases only the tile buffers; the ROM and battery RAM vectors keep their contents, though ROM
// itself becomes null. Nulling each pointer lets a repeated call do no harm.
void CMemory::FreeBuffers() {
  ROM = nullptr;
  for (int i = 0; i < 7; i++) {
    delete[] PpuInternalState.TileCaches[i];
    PpuInternalState.TileCaches[i] = nullptr;
    delete[] PpuInternalState.TileCacheStates[i];
    PpuInternalState.TileCacheStates[i] = nullptr;
  }
}

// ---- bus -------------------------------------------------------------------

int32_t QvlGetMemorySpeed(uint32_t address) { return QvlAccessTime(address); }

static inline int32_t AccessTime(uint32_t address) { return QvlAccessTime(address); }
static inline void Charge(int32_t t) { QvlBusCharge(t, 1); }
// Adds both accesses in one step, so an event that falls due between the two bytes runs only after
// the second.
static inline void ChargeTwo(int32_t t) { QvlBusCharge(t + t, 2); }
bool QvlWordWriteFirstByte;

// Battery-RAM offsets: LoROM (32 KB per bank) and HiROM (8 KB at 0x6000 per bank).
static inline uint32_t LoRomSramOffset(uint32_t a) { return ((a >> 1) & 0x7F8000) | (a & 0x7FFF); }
// Expects an in-bank offset of $6000-$7FFF, with bit 15 ignored; a lower one would wrap below
// zero. Example: $21:6010 gives 0x10 + (1 << 13) = 0x2010.
static inline uint32_t HiRomSramOffset(uint32_t a) {
  return (a & 0x7FFF) - 0x6000 + (((a >> 16) & 0x1F) << 13);
}
// Bit 15 is dropped, so $6123 and $E123 both give 0x123 within the 8 KB window.
static inline uint32_t BwRamOffset(uint32_t a) { return ((a & 0x7FFF) - 0x6000) & 0x1FFF; }

// Picks the blocks whose word accesses are charged byte by byte, so that events due after the
// first byte run before the second reaches the register or chip. The other special blocks charge
// both bytes together.
static inline bool IsRoutineType(MapEntry e) {
  switch (e) {
    case BlockCpuRegisters:
    case BlockPpuRegisters:
    case BlockDsp:
    case BlockSpc7110DataRom:
    case BlockSpc7110DataPort:
    case BlockC4:
    case BlockObc1:
    case BlockSetaDsp:
    case BlockSt018:
    case BlockBsx:
      return true;
    default:
      return false;
  }
}

// One byte from a special block; charges nothing.
static uint8_t ReadSpecial(MapEntry e, uint32_t address) {
  switch (e) {
    case BlockCpuRegisters:
      // The cast drops the bank, so a register answers alike in each bank where its block is
      // mapped.
      return QvlReadCPURegister(uint16_t(address));
    case BlockPpuRegisters:
      // DMA can't reach $21xx through this side of the bus: the read yields OpenBus without
      // running the register routine, which could have side effects. WriteSpecial drops the
      // matching write.
      if (CpuState.InDMAorHDMA && (address & 0xFF00) == 0x2100) return OpenBus;
      return QvlReadPPURegister(uint16_t(address));
    case BlockLoRomSram:
      // Example: $71:0123 becomes 0x388123, which a mask of 0xFFFF reduces to 0x8123, so each bank
      // supplies the next 32 KB. Smaller RAM repeats through the mask.
      return Memory.SRAM[LoRomSramOffset(address) & Memory.SRAMMask];
    case BlockSecondSlotSram:
      if (!MultiCartInfo.SramB) return OpenBus;
      return MultiCartInfo.SramB[LoRomSramOffset(address) & MultiCartInfo.SramMaskB];
    case BlockHiRomSram:
    case BlockReadOnlySram:
      return Memory.SRAM[HiRomSramOffset(address) & Memory.SRAMMask];
    case BlockDsp:
      return DSPRead(uint16_t(address));
    case BlockSramUnmaskedWrite:
      return Memory.SRAM[LoRomSramOffset(address) & Memory.SRAMMask];
    case BlockBwRamWindow:
      return Memory.BwRam[BwRamOffset(address)];
    case BlockSpc7110DataRom:
      return SPC7110ReadBank(address);
    case BlockSpc7110DataPort:
      // The port is read at $4800 whatever address within the block was used.
      return SPC7110ReadRegister(0x4800);
    case BlockC4:
      return C4Read(uint16_t(address));
    case BlockObc1:
      return OBC1Read(uint16_t(address));
    case BlockSetaDsp:
      return SetaDSPRead(address);
    case BlockSt018:
      return ST018Read(address);
    case BlockBsx:
      return BSXReadByte(address);
    case BlockSa1Guarded:
      return SA1ConsoleGuardedRead(address);
    default:  // bitmap views, write-protected / unmapped
      return OpenBus;
  }
}

static void WriteSpecial(MapEntry e, uint8_t value, uint32_t address) {
  switch (e) {
    case BlockCpuRegisters:
      QvlWriteCPURegister(value, uint16_t(address));
      break;
    case BlockPpuRegisters:
      if (CpuState.InDMAorHDMA && (address & 0xFF00) == 0x2100) break;
      QvlWritePPURegister(value, uint16_t(address));
      break;
    case BlockLoRomSram:
      // A zero mask means there is no battery RAM. Without this test each write would land on byte
      // 0 and set SramWritten.
      if (Memory.SRAMMask) {
        Memory.SRAM[LoRomSramOffset(address) & Memory.SRAMMask] = value;
        CpuState.SramWritten = 1;
      }
      break;
    case BlockSecondSlotSram:
      if (MultiCartInfo.SramMaskB && MultiCartInfo.SramB) {
        MultiCartInfo.SramB[LoRomSramOffset(address) & MultiCartInfo.SramMaskB] = value;
        CpuState.SramWritten = 1;
      }
      break;
    case BlockHiRomSram:
      if (Memory.SRAMMask) {
        Memory.SRAM[HiRomSramOffset(address) & Memory.SRAMMask] = value;
        CpuState.SramWritten = 1;
      }
      break;
    case BlockDsp:
      DSPWrite(value, uint16_t(address));
      break;
    case BlockSramUnmaskedWrite:
      Memory.SRAM[address & 0xFFFF] = value;
      break;
    case BlockBwRamWindow:
      // The pointer difference turns the window offset into a position from the start of SRAM,
      // which is what the SA-1 protection check is given. A refused write leaves SramWritten
      // alone.
      if (EmulatorSettings.HasSA1 && !SA1BwRamWritable(uint32_t(Memory.BwRam - Memory.SRAM) + BwRamOffset(address)))
        break;
      Memory.BwRam[BwRamOffset(address)] = value;
      CpuState.SramWritten = 1;
      break;
    case BlockSa1Guarded:
      SA1ConsoleGuardedWrite(value, address);
      break;
    case BlockC4:
      C4Write(value, uint16_t(address));
      break;
    case BlockObc1:
      OBC1Write(value, uint16_t(address));
      break;
    case BlockSetaDsp:
      SetaDSPWrite(value, address);
      break;
    case BlockSt018:
      ST018Write(value, address);
      break;
    case BlockBsx:
      BSXWriteByte(value, address);
      break;
    default:  // bitmap views, SPC7110 blocks, read-only battery RAM, ROM / unmapped
      break;
  }
}

uint8_t QvlReadByteFull(uint32_t address) {
  MapEntry e = Memory.ReadMap[(address >> 12) & 0xFFF];
  int32_t t = AccessTime(address);
  uint8_t v;
  if (e > BlockTypeLast)
    v = *QvlEntryPointer(e, address);
  else
    v = ReadSpecial(e, address);
  // Charged after the read, because Charge may run timing events and the value must be the one
  // from before them.
  Charge(t);
  return v;
}

// Example: $7E12FF is followed by $7E1200 with page wrap. $7EFFFF is followed by $7E0000 with bank
// wrap and by $7F0000 with none.
static inline uint32_t NextAddress(uint32_t address, int wrap) {
  if (wrap == WRAP_PAGE) return (address & 0xFFFF00) | ((address + 1) & 0xFF);
  if (wrap == WRAP_BANK) return (address & 0xFF0000) | ((address + 1) & 0xFFFF);
  return (address + 1) & 0xFFFFFF;
}

static inline bool WordSplits(uint32_t address, int wrap) { return QvlWordSplits(address, wrap); }

uint16_t QvlReadWordFull(uint32_t address, int wrap) {
  // Bank wrap needs no test of its own in QvlWordSplits, since the last byte of a bank also ends a
  // 4 KB block.
  if (WordSplits(address, wrap)) {
    uint8_t low = QvlReadByte(address);
    // The low byte stays on the bus, so if the high byte's block is unmapped it reads back as a
    // copy of the low one.
    OpenBus = low;
    uint8_t high = QvlReadByte(NextAddress(address, wrap));
    return uint16_t(low | (high << 8));
  }
  MapEntry e = Memory.ReadMap[(address >> 12) & 0xFFF];
  int32_t t = AccessTime(address);
  if (e > BlockTypeLast) {
    // The word doesn't cross a block here, so one entry serves both bytes.
    const uint8_t *p = QvlEntryPointer(e, address);
    uint16_t v = uint16_t(p[0] | (p[1] << 8));
    ChargeTwo(t);
    return v;
  }
  // Goes byte by byte so that OpenBus is updated in between: a high byte refused at $21xx then
  // returns the low byte just read. No clocks are charged during DMA.
  if (e == BlockPpuRegisters && CpuState.InDMAorHDMA) {
    uint8_t low = QvlReadByte(address);
    OpenBus = low;
    uint8_t high = QvlReadByte(address + 1);
    return uint16_t(low | (high << 8));
  }
  if (IsRoutineType(e)) {
    uint8_t low = ReadSpecial(e, address);
    Charge(t);
    uint8_t high = ReadSpecial(e, address + 1);
    Charge(t);
    return uint16_t(low | (high << 8));
  }
  uint8_t low = ReadSpecial(e, address);
  uint8_t high = ReadSpecial(e, address + 1);
  ChargeTwo(t);
  return uint16_t(low | (high << 8));
}

void QvlWriteByteFull(uint8_t value, uint32_t address) {
  MapEntry e = Memory.WriteMap[(address >> 12) & 0xFFF];
  int32_t t = AccessTime(address);
  if (e > BlockTypeLast)
    *QvlEntryPointer(e, address) = value;
  else
    WriteSpecial(e, value, address);
  Charge(t);
}

// highFirst matters only where something can observe the order: in split words and in routine
// blocks. The other paths store both bytes before any event can run.
void QvlWriteWordFull(uint16_t value, uint32_t address, int wrap, bool highFirst) {
  uint8_t low = uint8_t(value), high = uint8_t(value >> 8);
  if (WordSplits(address, wrap)) {
    uint32_t next = NextAddress(address, wrap);
    if (highFirst) {
      QvlWriteByte(high, next);
      QvlWriteByte(low, address);
    } else {
      QvlWriteByte(low, address);
      QvlWriteByte(high, next);
    }
    return;
  }
  MapEntry e = Memory.WriteMap[(address >> 12) & 0xFFF];
  int32_t t = AccessTime(address);
  if (e > BlockTypeLast) {
    uint8_t *p = QvlEntryPointer(e, address);
    p[0] = low;
    p[1] = high;
    ChargeTwo(t);
    return;
  }
  // WriteSpecial ignores writes to the two SPC7110 blocks, so they need no ordering and take the
  // combined charge below.
  if (IsRoutineType(e) && e != BlockSpc7110DataRom && e != BlockSpc7110DataPort) {
    // Includes the picture registers during DMA, where Charge adds nothing.
    if (highFirst) {
      WriteSpecial(e, high, address + 1);
      Charge(t);
      WriteSpecial(e, low, address);
      Charge(t);
    } else {
      QvlWordWriteFirstByte = true;
      WriteSpecial(e, low, address);
      // Cleared before Charge, so that events run from there don't see the flag, and before the
      // high byte is written.
      QvlWordWriteFirstByte = false;
      Charge(t);
      WriteSpecial(e, high, address + 1);
      Charge(t);
    }
    return;
  }
  WriteSpecial(e, low, address);
  WriteSpecial(e, high, address + 1);
  ChargeTwo(t);
}


// Returns a base to which the caller adds the 16-bit bus offset, so it may lie before the buffer.
// It is valid only within the 4 KB block of the given address.
uint8_t *QvlGetProgramBasePointer(uint32_t address) {
  MapEntry e = Memory.ReadMap[(address >> 12) & 0xFFF];
  if (e > BlockTypeLast) return reinterpret_cast<uint8_t *>(e);
  uintptr_t base = 0;
  switch (e) {
    case BlockLoRomSram:
    case BlockHiRomSram:
      // The mask must span at least 4 KB. With a 2 KB mask of 0x7FF the RAM repeats inside the
      // block, which a single base can't express, so null is returned.
      if ((Memory.SRAMMask & 0xFFF) == 0xFFF) {
        uint32_t off = (e == BlockLoRomSram ? LoRomSramOffset(address) : HiRomSramOffset(address)) & Memory.SRAMMask;
        // Example: $71:1234 with mask 0xFFFF has offset 0x9234; less 0x1234, the base is SRAM +
        // 0x8000.
        base = reinterpret_cast<uintptr_t>(Memory.SRAM) + off - (address & 0xFFFF);
      }
      break;
    case BlockSecondSlotSram:
      if ((MultiCartInfo.SramMaskB & 0xFFF) == 0xFFF && MultiCartInfo.SramB) {
        uint32_t off = LoRomSramOffset(address) & MultiCartInfo.SramMaskB;
        base = reinterpret_cast<uintptr_t>(MultiCartInfo.SramB) + off - (address & 0xFFFF);
      }
      break;
    case BlockSramUnmaskedWrite:
      base = reinterpret_cast<uintptr_t>(Memory.SRAM);
      break;
    case BlockBwRamWindow:
      // Removes the window start and bit 15: for $E010, adding the bus offset to this base gives
      // BwRam + 0x10.
      base = reinterpret_cast<uintptr_t>(Memory.BwRam) - 0x6000 - (address & 0x8000);
      break;
    case BlockSpc7110DataRom:
      return SPC7110GetBasePointer(address);
    case BlockC4:
      return C4GetBasePointer(uint16_t(address));
    case BlockObc1:
      return OBC1GetBasePointer(uint16_t(address));
    case BlockBsx:
      return BSXGetBasePointer(address);
    default:
      break;
  }
  return reinterpret_cast<uint8_t *>(base);
}

// Caches speed and code pointer for the block holding address. They go stale when execution enters
// another block, or when the map or FastROMSpeed changes, and then this must run again. PCBase is
// null for blocks without host memory.
void QvlSetProgramBase(uint32_t address) {
  CpuRegisters.PBPC = address & 0xFFFFFF;
  CpuExecState.ShiftedPB = address & 0xFF0000;
  CpuState.MemSpeed = AccessTime(address);
  CpuState.MemSpeedx2 = CpuState.MemSpeed * 2;
  CpuState.PCBase = QvlGetProgramBasePointer(address);
}

// Host address of the byte at `offset` from a chip's base pointer, or null.
static inline uint8_t *FromBase(const uint8_t *base, uint32_t offset) {
  return base ? reinterpret_cast<uint8_t *>(reinterpret_cast<uintptr_t>(base) + offset) : nullptr;
}

// Bank base (as an integer: it may lie before the buffer it serves) for the
// bytes of address's 4 KB block, or 0 when the block has no host memory: the
// code base of the block map, except for the satellite cartridge's blocks.
static uintptr_t BaseAddressOf(uint32_t a) {
  a &= 0xFFFFFF;
  const MapEntry e = Memory.ReadMap[(a >> 12) & 0xFFF];
  // With a null BwRam the window's subtraction would give a meaningless non-null base, so it is
  // caught first.
  if (e == BlockBsx || (e == BlockBwRamWindow && !Memory.BwRam)) return 0;
  return reinterpret_cast<uintptr_t>(QvlGetProgramBasePointer(a));
}

uint8_t *QvlGetBasePointer(uint32_t address) { return reinterpret_cast<uint8_t *>(BaseAddressOf(address)); }

// Unlike the base functions, this returns the address of the byte itself, so it is good for
// following bytes only up to the end of the 4 KB block.
uint8_t *QvlGetMemoryPointer(uint32_t a) {
  a &= 0xFFFFFF;
  MapEntry e = Memory.ReadMap[(a >> 12) & 0xFFF];
  if (QvlIsHostEntry(e)) return QvlEntryPointer(e, a);
  const uint32_t mask = Memory.SRAMMask;
  switch (e) {
    case BlockLoRomSram:
      // The 4 KB mask condition matches the code base's, so a caller may step through the rest of
      // the block without meeting a repeat.
      return (Memory.SRAM && (mask & 0xFFF) == 0xFFF) ? Memory.SRAM + (LoRomSramOffset(a) & mask) : nullptr;
    case BlockHiRomSram:
      return (Memory.SRAM && (mask & 0xFFF) == 0xFFF) ? Memory.SRAM + (HiRomSramOffset(a) & mask) : nullptr;
    case BlockSecondSlotSram:
      return (MultiCartInfo.SramB && (MultiCartInfo.SramMaskB & 0xFFF) == 0xFFF)
                 ? MultiCartInfo.SramB + (LoRomSramOffset(a) & MultiCartInfo.SramMaskB)
                 : nullptr;
    case BlockSramUnmaskedWrite:
      return Memory.SRAM ? Memory.SRAM + (a & 0xFFFF) : nullptr;
    case BlockBwRamWindow:
      return Memory.BwRam ? Memory.BwRam + ((a & 0x7FFF) - 0x6000) : nullptr;
    case BlockSpc7110DataRom:
      // Chips return a bank base, so the bus offset is added here; FromBase keeps a null base null
      // instead of turning it into a small bogus address.
      return FromBase(SPC7110GetBasePointer(a), a & 0xFFFF);
    case BlockC4:
      return FromBase(C4GetBasePointer(uint16_t(a)), a & 0xFFFF);
    case BlockObc1:
      return FromBase(OBC1GetBasePointer(uint16_t(a)), a & 0xFFFF);
    default:
      return nullptr;
  }
}

// Uses the given type without consulting ReadMap, so the block need not be mapped at that address.
// A host pointer passed as type falls to the default case and gives OpenBus.
uint8_t QvlReadBlockByte(MapEntry type, uint32_t address) { return ReadSpecial(type, address); }
void QvlWriteBlockByte(MapEntry type, uint8_t value, uint32_t address) { WriteSpecial(type, value, address); }
