// Cartridge memory layouts: each fills the read map for one kind of board
// and derives the write map from it.
#include <cstdio>
#include <cstring>
#include "cart/cartridge.h"
#include "settings.h"

// Translates bus addresses into ROM, RAM or device entries, one for each 4 KB block, for the board
// that InitRomAfterLoad picked. A layout puts down the system area, then ROM rows, then chip
// windows, battery RAM and work RAM; later calls replace blocks of earlier ones, so their order is
// part of the layout. DeriveWriteMap has to follow the last read entry. QvlMirror folds positions
// beyond the image back into it, which is how small images fill large bank ranges. The SA-1 boards
// finish by giving the second processor altered copies of both maps.
uint32_t QvlMirror(uint32_t size, uint32_t pos) {
  uint32_t base = 0;
  for (;;) {
    // An empty image answers 0; without this test the loop would not end.
    if (size == 0) return base;
    if (pos < size) return base + pos;
    // m becomes the highest set bit of pos, which is non-zero here because pos >= size > 0. Size
    // 0x300000 with pos 0x380000: m = 0x200000 leaves size 0x100000 and pos 0x180000, then m =
    // 0x100000 leaves pos 0x80000, and the answer is 0x280000.
    uint32_t m = 0x80000000u;
    while (m > pos) m >>= 1;
    // When the image is larger than m, its first m bytes are a complete part and the position
    // belongs to the tail, which is mirrored by itself. Otherwise the bit lies outside the image
    // and is dropped.
    if (m < size) {
      base += m;
      size -= m;
      pos -= m;
    } else {
      pos -= m;
    }
  }
}

namespace {

// Only ROMF changes the write map, where it makes a block write-protected. NONE suits registers
// and chips: neither table is set and writes go where reads go.
enum Flag { NONE = 0, RAM = 1, ROMF = 2 };

// Sixteen blocks to a bank: bank 0x7E, offset 0x6000 is block 0x7E6.
inline int Block(uint32_t bank, uint32_t offset) { return int((bank << 4) | (offset >> 12)); }

// Sets both tables each time, so a block that is mapped again loses its former kind. Works on the
// global Memory object, as do the other free helpers here.
void SetBlock(int block, MapEntry e, int flag) {
  Memory.ReadMap[block] = e;
  Memory.BlockIsRAM[block] = flag == RAM;
  Memory.BlockIsROM[block] = flag == ROMF;
}

// Bank and offset ranges are inclusive. The 32-bit o can step to 0x10000 and end the loop when o1
// is 0xFFFF.
void MapType(uint32_t b0, uint32_t b1, uint32_t o0, uint32_t o1, MapBlockType t, int flag) {
  for (uint32_t b = b0; b <= b1; b++)
    for (uint32_t o = o0; o <= o1; o += 0x1000) SetBlock(Block(b, o), t, flag);
}

// host(b, o) gives the host bytes for bus offset o of bank b (o a block start).
template <class F>
void MapHost(uint32_t b0, uint32_t b1, uint32_t o0, uint32_t o1, int flag, F host) {
  for (uint32_t b = b0; b <= b1; b++)
    for (uint32_t o = o0; o <= o1; o += 0x1000) SetBlock(Block(b, o), QvlHostEntry(host(b, o), o), flag);
}

// pos must return a position inside the ROM area, since it is added to ROM as it stands.
template <class F>
void MapRom(uint32_t b0, uint32_t b1, uint32_t o0, uint32_t o1, F pos) {
  MapHost(b0, b1, o0, o1, ROMF, [&](uint32_t b, uint32_t o) { return Memory.ROM + pos(b, o); });
}

// The bank mask drops bit 7, so banks 0x00 and 0x80 show the same bytes, and the offset mask makes
// both halves of a bank show the same 32 KB. Bank 0x81, offset 0x9000 is position 0x8000 + 0x1000
// = 0x9000.
uint32_t Lo(uint32_t b, uint32_t o) { return QvlMirror(Memory.RomSize, (b << 15) & 0x3F8000) + (o & 0x7FFF); }
// Banks are 64 KB in a row. Bank 0xC0 asks for 0xC00000, which a 4 MB image mirrors to 0.
uint32_t Hi(uint32_t b, uint32_t o) { return QvlMirror(Memory.RomSize, b << 16) + o; }

// Must follow the ROM rows, which it partly covers. The battery takes whole banks only when both
// size codes are small, up to 2 MB of ROM and 32 KB of RAM; otherwise the upper halves stay ROM.
// Banks 0xF0-0xFF remain ROM without a battery.
void LoRomBattery() {
  uint32_t e = (Memory.RomSizeCode < 12 && Memory.SRAMSizeCode < 6) ? 0xFFFF : 0x7FFF;
  MapType(0x70, 0x7D, 0x0000, e, BlockLoRomSram, RAM);
  if (Memory.SRAMSizeCode) MapType(0xF0, 0xFF, 0x0000, e, BlockLoRomSram, RAM);
}

void HiRomBattery() {
  MapType(0x20, 0x3F, 0x6000, 0x7FFF, BlockHiRomSram, RAM);
  MapType(0xA0, 0xBF, 0x6000, 0x7FFF, BlockHiRomSram, RAM);
}

// Bank 0x7E is the first 64 KB and 0x7F the second. Comes after ROM rows that run through 0x7F, or
// they would hide the work RAM.
void WorkRamBanks() {
  MapHost(0x7E, 0x7F, 0x0000, 0xFFFF, RAM,
          [](uint32_t b, uint32_t o) { return Memory.WorkRAM + ((b & 1) << 16) + o; });
}

void LoRomRows() {
  MapRom(0x00, 0x3F, 0x8000, 0xFFFF, Lo);
  MapRom(0x80, 0xBF, 0x8000, 0xFFFF, Lo);
  MapRom(0x40, 0x7F, 0x0000, 0xFFFF, Lo);
  MapRom(0xC0, 0xFF, 0x0000, 0xFFFF, Lo);
}

// The second range is the same one 0x80 banks higher, so b1 must stay below 0x80.
void Both(uint32_t b0, uint32_t b1, uint32_t o0, uint32_t o1, MapBlockType t, int flag) {
  MapType(b0, b1, o0, o1, t, flag);
  MapType(b0 + 0x80, b1 + 0x80, o0, o1, t, flag);
}

}  // namespace

// Shows the first 8 KB of work RAM in banks 0x00-0x3F and 0x80-0xBF. Offsets 0x6000-0x7FFF are
// left to the board.
void CMemory::MapSystemArea() {
  for (uint32_t hb : {0x00u, 0x80u}) {
    MapHost(hb, hb + 0x3F, 0x0000, 0x1FFF, RAM, [](uint32_t, uint32_t o) { return Memory.WorkRAM + o; });
    MapType(hb, hb + 0x3F, 0x2000, 0x3FFF, BlockPpuRegisters, NONE);
    MapType(hb, hb + 0x3F, 0x4000, 0x5FFF, BlockCpuRegisters, NONE);
  }
}

// Replaces ROM or free blocks, so the ROM rows must already be in place. Flag NONE lets writes
// reach the chip. A kind outside 0-5 adds no window.
void CMemory::MapDspWindow() {
  switch (DspMapKind) {
    case 0: Both(0x20, 0x3F, 0x8000, 0xFFFF, BlockDsp, NONE); break;
    case 1: Both(0x60, 0x6F, 0x0000, 0x7FFF, BlockDsp, NONE); break;
    case 2: Both(0x00, 0x1F, 0x6000, 0x7FFF, BlockDsp, NONE); break;
    case 3:
      Both(0x20, 0x3F, 0x6000, 0x6FFF, BlockDsp, NONE);
      Both(0x20, 0x3F, 0x8000, 0xBFFF, BlockDsp, NONE);
      break;
    case 4: Both(0x20, 0x3F, 0x8000, 0xFFFF, BlockDsp, NONE); break;
    case 5: Both(0x30, 0x3F, 0x8000, 0xFFFF, BlockDsp, NONE); break;
    default: break;
  }
}

// Copies the read entry except for ROM. A block mapped after this call would keep its old write
// entry.
void CMemory::DeriveWriteMap() {
  for (int i = 0; i < NUM_BLOCKS; i++) WriteMap[i] = BlockIsROM[i] ? MapEntry(BlockWriteProtected) : ReadMap[i];
}

void CMemory::Map_LoROMMap() {
  printf("Map_LoROMMap\n");
  MapSystemArea();
  LoRomRows();
  const SEmulatorSettings &S = EmulatorSettings;
  // At most one chip gets a window. The ST-018 one takes 0x3000-0x3FFF out of the PPU register
  // range, so it must follow MapSystemArea.
  if (S.DspVersion) MapDspWindow();
  else if (S.HasC4) Both(0x00, 0x3F, 0x6000, 0x7FFF, BlockC4, NONE);
  else if (S.HasOBC1) Both(0x00, 0x3F, 0x6000, 0x7FFF, BlockObc1, NONE);
  else if (S.SetaChip == 3) Both(0x00, 0x3F, 0x3000, 0x3FFF, BlockSt018, NONE);
  LoRomBattery();
  WorkRamBanks();
  DeriveWriteMap();
}

void CMemory::Map_NoMAD1LoROMMap() {
  printf("Map_NoMAD1LoROMMap\n");
  MapSystemArea();
  LoRomRows();
  // Whole banks are battery RAM whatever the size codes say, unlike LoRomBattery.
  MapType(0x70, 0x7D, 0x0000, 0xFFFF, BlockLoRomSram, RAM);
  MapType(0xF0, 0xFF, 0x0000, 0xFFFF, BlockLoRomSram, RAM);
  WorkRamBanks();
  DeriveWriteMap();
}

void CMemory::Map_JumboLoROMMap() {
  printf("Map_JumboLoROMMap\n");
  // Detection sets LargeImageKind only above 4 MB, so r is the part beyond that. Banks 0x80-0xBF
  // show the first 2 MB and 0xC0-0xFF the next two, while banks 0x00-0x3F start at 4 MB and
  // 0x40-0x7F at 6 MB.
  uint32_t r = RomSize - 0x400000, s = RomSize - 0x600000;
  MapSystemArea();
  MapRom(0x00, 0x3F, 0x8000, 0xFFFF,
         [r](uint32_t b, uint32_t o) { return 0x400000 + QvlMirror(r, b * 0x8000) + (o & 0x7FFF); });
  MapRom(0x40, 0x7F, 0x0000, 0xFFFF,
         [s](uint32_t b, uint32_t o) { return 0x600000 + QvlMirror(s, (b - 0x40) * 0x8000) + (o & 0x7FFF); });
  MapRom(0x80, 0xBF, 0x8000, 0xFFFF, [](uint32_t b, uint32_t o) { return (b - 0x80) * 0x8000 + (o & 0x7FFF); });
  MapRom(0xC0, 0xFF, 0x0000, 0xFFFF,
         [](uint32_t b, uint32_t o) { return 0x200000 + (b - 0xC0) * 0x8000 + (o & 0x7FFF); });
  LoRomBattery();
  WorkRamBanks();
  DeriveWriteMap();
}

void CMemory::Map_ROM24MBSLoROMMap() {
  printf("Map_ROM24MBSLoROMMap\n");
  MapSystemArea();
  // Banks 0x00-0x3F show the first 2 MB, 0x80-0x9F the third megabyte and 0xA0-0xBF the second
  // again: banks 0x20 and 0xA0 both start at 0x100000.
  MapRom(0x00, 0x3F, 0x8000, 0xFFFF, [](uint32_t b, uint32_t o) { return b * 0x8000 + (o & 0x7FFF); });
  MapRom(0x80, 0x9F, 0x8000, 0xFFFF,
         [](uint32_t b, uint32_t o) { return 0x200000 + (b - 0x80) * 0x8000 + (o & 0x7FFF); });
  MapRom(0xA0, 0xBF, 0x8000, 0xFFFF,
         [](uint32_t b, uint32_t o) { return 0x100000 + (b - 0xA0) * 0x8000 + (o & 0x7FFF); });
  LoRomBattery();
  WorkRamBanks();
  DeriveWriteMap();
}

void CMemory::Map_SRAM512KLoROMMap() {
  printf("Map_SRAM512KLoROMMap\n");
  MapSystemArea();
  LoRomRows();
  // Battery RAM is mapped by host pointer in these four banks, so the size codes that steer
  // LoRomBattery play no part.
  MapHost(0x70, 0x73, 0x0000, 0xFFFF, RAM,
          [](uint32_t b, uint32_t o) { return Memory.SRAM + (b - 0x70) * 0x8000 + o; });
  WorkRamBanks();
  DeriveWriteMap();
}

void CMemory::Map_SufamiTurboLoROMMap() {
  printf("Map_SufamiTurboLoROMMap\n");
  const SMultiCartInfo &M = MultiCartInfo;
  MapSystemArea();
  for (uint32_t hb : {0x00u, 0x80u}) {
    // The first 256 KB of the image repeat every eight banks: bank 8 asks for 0x40000 and gets 0.
    MapRom(hb + 0x00, hb + 0x1F, 0x8000, 0xFFFF,
           [](uint32_t b, uint32_t o) { return QvlMirror(0x40000, (b & 0x1F) * 0x8000) + (o & 0x7FFF); });
    // Each slot has 32 banks and is mirrored within its own size, so a small cartridge does not
    // run on into the next one. The slot's offset is added after mirroring.
    MapRom(hb + 0x20, hb + 0x3F, 0x8000, 0xFFFF, [&M](uint32_t b, uint32_t o) {
      return M.OffsetA + QvlMirror(uint32_t(M.SizeA), (b & 0x1F) * 0x8000) + (o & 0x7FFF);
    });
    MapRom(hb + 0x40, hb + 0x5F, 0x8000, 0xFFFF, [&M](uint32_t b, uint32_t o) {
      return M.OffsetB + QvlMirror(uint32_t(M.SizeB), (b & 0x1F) * 0x8000) + (o & 0x7FFF);
    });
    // A slot without battery RAM leaves these blocks unmapped. The second slot has a block type of
    // its own, which keeps the two stores apart.
    if (M.SramSizeCodeA) MapType(hb + 0x60, hb + 0x63, 0x8000, 0xFFFF, BlockLoRomSram, RAM);
    if (M.SramSizeCodeB) MapType(hb + 0x70, hb + 0x73, 0x8000, 0xFFFF, BlockSecondSlotSram, RAM);
  }
  WorkRamBanks();
  DeriveWriteMap();
}

void CMemory::Map_SufamiTurboPseudoLoROMMap() {
  printf("Map_SufamiTurboPseudoLoROMMap\n");
  MapSystemArea();
  for (uint32_t hb : {0x00u, 0x80u}) {
    // No slot data is used here: the base is taken from the first 256 KB, the slots from fixed
    // positions at 1 MB and 2 MB.
    MapRom(hb + 0x00, hb + 0x1F, 0x8000, 0xFFFF,
           [](uint32_t b, uint32_t o) { return (b & 7) * 0x8000 + (o & 0x7FFF); });
    MapRom(hb + 0x20, hb + 0x3F, 0x8000, 0xFFFF,
           [](uint32_t b, uint32_t o) { return 0x100000 + (b & 0x1F) * 0x8000 + (o & 0x7FFF); });
    MapRom(hb + 0x40, hb + 0x5F, 0x8000, 0xFFFF,
           [](uint32_t b, uint32_t o) { return 0x200000 + (b & 0x1F) * 0x8000 + (o & 0x7FFF); });
    MapHost(hb + 0x60, hb + 0x63, 0x8000, 0xFFFF, RAM,
            [](uint32_t, uint32_t o) { return Memory.SRAM + (o - 0x8000); });
    MapHost(hb + 0x70, hb + 0x73, 0x8000, 0xFFFF, RAM,
            [](uint32_t, uint32_t o) { return Memory.SRAM + 0x4000 + (o - 0x8000); });
  }
  WorkRamBanks();
  DeriveWriteMap();
}

// The Super FX reads its ROM from a copy in which every 32 KB of the first
// 2 MB is doubled; the copy has storage of its own so no image byte is lost.
void CMemory::Map_SuperFXLoROMMap() {
  printf("Map_SuperFXLoROMMap\n");
  // The storage is reused by later loads, and the loop below overwrites the whole of it: 64 banks
  // of 0x10000 bytes.
  if (SuperFXRomStorage.size() != 0x400000) SuperFXRomStorage.assign(0x400000, 0);
  SuperFXRom = SuperFXRomStorage.data();
  for (uint32_t n = 0; n < 64; n++) {
    // Block n fills both halves of bank n: n = 1 puts ROM 0x8000-0xFFFF at 0x10000 and again at
    // 0x18000.
    memcpy(SuperFXRom + n * 0x10000, ROM + n * 0x8000, 0x8000);
    memcpy(SuperFXRom + n * 0x10000 + 0x8000, ROM + n * 0x8000, 0x8000);
  }
  MapSystemArea();
  for (uint32_t hb : {0x00u, 0x80u}) {
    // The first 8 KB of the cartridge RAM show in each of these banks; banks 0x70-0x71 reach 128
    // KB.
    MapHost(hb, hb + 0x3F, 0x6000, 0x7FFF, RAM, [](uint32_t, uint32_t o) { return Memory.SRAM + (o - 0x6000); });
    MapRom(hb, hb + 0x3F, 0x8000, 0xFFFF, Lo);
  }
  // Linear 64 KB banks beside the 32 KB rows: 0x40 and 0xC0 both start at position 0, 0xE0 at
  // 0x200000.
  auto big = [](uint32_t b, uint32_t o) { return QvlMirror(Memory.RomSize, (b & 0x3F) << 16) + o; };
  MapRom(0x40, 0x5F, 0x0000, 0xFFFF, big);
  MapRom(0xC0, 0xDF, 0x0000, 0xFFFF, big);
  if (RomSize > 0x200000) MapRom(0xE0, 0xFF, 0x0000, 0xFFFF, big);
  auto ram = [](uint32_t b, uint32_t o) { return Memory.SRAM + ((b & 1) << 16) + o; };
  MapHost(0x70, 0x71, 0x0000, 0xFFFF, RAM, ram);
  // Above 2 MB, banks 0xF0-0xF1 already belong to ROM and must not be covered.
  if (RomSize <= 0x200000) MapHost(0xF0, 0xF1, 0x0000, 0xFFFF, RAM, ram);
  WorkRamBanks();
  DeriveWriteMap();
}

void CMemory::Map_SetaDSPLoROMMap() {
  printf("Map_SetaDSPLoROMMap\n");
  MapSystemArea();
  MapRom(0x00, 0x3F, 0x8000, 0xFFFF, Lo);
  MapRom(0x80, 0xBF, 0x8000, 0xFFFF, Lo);
  // Only upper halves are ROM here, which leaves the lower halves of banks 0x60-0x6F to the chip.
  MapRom(0x40, 0x7F, 0x8000, 0xFFFF, Lo);
  MapRom(0xC0, 0xFF, 0x8000, 0xFFFF, Lo);
  MapType(0x60, 0x67, 0x0000, 0x3FFF, BlockSetaDsp, NONE);
  MapType(0x68, 0x6F, 0x0000, 0x7FFF, BlockSetaDsp, RAM);
  LoRomBattery();
  WorkRamBanks();
  DeriveWriteMap();
}

void CMemory::Map_SDD1LoROMMap() {
  printf("Map_SDD1LoROMMap\n");
  MapSystemArea();
  MapRom(0x00, 0x3F, 0x8000, 0xFFFF, Lo);
  MapRom(0x80, 0xBF, 0x8000, 0xFFFF, Lo);
  MapRom(0x60, 0x7D, 0x0000, 0xFFFF,
         [](uint32_t b, uint32_t o) { return QvlMirror(Memory.RomSize, (b - 0x60) << 16) + o; });
  MapRom(0xC0, 0xFF, 0x0000, 0xFFFF,
         [](uint32_t b, uint32_t o) { return QvlMirror(Memory.RomSize, (b - 0xC0) << 16) + o; });
  // Covers the lower halves of the linear ROM banks mapped above, so it has to come after them.
  MapType(0x70, 0x7D, 0x0000, 0x7FFF, BlockLoRomSram, RAM);
  MapType(0xA0, 0xBF, 0x6000, 0x7FFF, BlockLoRomSram, RAM);
  WorkRamBanks();
  DeriveWriteMap();
}

// The SA-1 board; romA gives the ROM position for the 32 KB rows and romC
// for banks 0xC0-0xFF.
template <class A, class C>
static void SA1Base(A romA, C romC) {
  for (uint32_t hb : {0x00u, 0x80u}) {
    MapHost(hb, hb + 0x3F, 0x0000, 0x1FFF, RAM, [](uint32_t, uint32_t o) { return Memory.WorkRAM + o; });
    MapType(hb, hb + 0x3F, 0x2000, 0x2FFF, BlockPpuRegisters, NONE);
    // o already includes 0x3000, so this is RegisterSpace + 0x3000, the memory that SA1OwnMaps
    // also puts at offset 0 for the SA-1.
    MapHost(hb, hb + 0x3F, 0x3000, 0x3FFF, RAM, [](uint32_t, uint32_t o) { return Memory.RegisterSpace + o; });
    MapType(hb, hb + 0x3F, 0x4000, 0x5FFF, BlockCpuRegisters, NONE);
    MapType(hb, hb + 0x3F, 0x6000, 0x7FFF, BlockBwRamWindow, NONE);
    MapRom(hb, hb + 0x3F, 0x8000, 0xFFFF, romA);
  }
  MapRom(0xC0, 0xFF, 0x0000, 0xFFFF, romC);
}

// Starts from copies of the main maps, so DeriveWriteMap must have run. With bwRamBanksAsType
// false, banks 0x40-0x5F keep the copied entries. If either map is missing, nothing is done.
static void SA1OwnMaps(bool bwRamBanksAsType) {
  MapEntry *r = QvlSA1ReadMap(), *w = QvlSA1WriteMap();
  if (!r || !w) return;
  for (int i = 0; i < CMemory::NUM_BLOCKS; i++) {
    r[i] = Memory.ReadMap[i];
    w[i] = Memory.WriteMap[i];
  }
  for (uint32_t hb : {0x00u, 0x80u}) {
    for (uint32_t b = hb; b <= hb + 0x3F; b++) {
      // In place of work RAM the SA-1 finds the shared block at offset 0, and the block after it
      // is closed. Banks 0x7E-0x7F are closed to it as well.
      r[Block(b, 0)] = w[Block(b, 0)] = QvlHostEntry(Memory.RegisterSpace + 0x3000, 0);
      r[Block(b, 0x1000)] = w[Block(b, 0x1000)] = BlockWriteProtected;
    }
  }
  // BW-RAM in banks $40-$4F, and to the SA-1 mirrored on through $5F.
  for (uint32_t b = 0x40; b <= 0x5F; b++)
    for (uint32_t o = 0; o < 0x10000; o += 0x1000)
      if (bwRamBanksAsType) r[Block(b, o)] = w[Block(b, o)] = BlockHiRomSram;
  for (uint32_t b = 0x60; b <= 0x6F; b++)
    for (uint32_t o = 0; o < 0x10000; o += 0x1000) r[Block(b, o)] = w[Block(b, o)] = BlockBwRamBitmap;
  for (uint32_t b = 0x7E; b <= 0x7F; b++)
    for (uint32_t o = 0; o < 0x10000; o += 0x1000) r[Block(b, o)] = w[Block(b, o)] = BlockWriteProtected;
}

void CMemory::Map_SA1LoROMMap() {
  printf("Map_SA1LoROMMap\n");
  BwRam = SRAM;
  SA1Base(Lo, [](uint32_t b, uint32_t o) { return QvlMirror(Memory.RomSize, (b - 0xC0) << 16) + o; });
  // 256 KB repeat four times over the sixteen banks: 0x44 shows the same bytes as 0x40.
  MapHost(0x40, 0x4F, 0x0000, 0xFFFF, RAM,
          [](uint32_t b, uint32_t o) { return Memory.SRAM + ((b & 3) << 16) + o; });
  WorkRamBanks();
  DeriveWriteMap();
  SA1OwnMaps(true);
}

void CMemory::Map_BSSA1LoROMMap() {
  printf("Map_BSSA1LoROMMap\n");
  BwRam = SRAM;
  const SMultiCartInfo &M = MultiCartInfo;
  // ROM comes from slot A alone, mirrored within SizeA, in both the 32 KB rows and the 64 KB
  // banks.
  SA1Base(
      [&M](uint32_t b, uint32_t o) { return M.OffsetA + QvlMirror(uint32_t(M.SizeA), (b & 0x3F) * 0x8000) + (o & 0x7FFF); },
      [&M](uint32_t b, uint32_t o) { return M.OffsetA + QvlMirror(uint32_t(M.SizeA), (b - 0xC0) << 16) + o; });
  // Banks alternate between two 64 KB halves. The range ends at 0x7D because WorkRamBanks takes
  // the next two.
  MapHost(0x40, 0x7D, 0x0000, 0xFFFF, RAM,
          [](uint32_t b, uint32_t o) { return Memory.SRAM + ((b & 1) << 16) + o; });
  WorkRamBanks();
  DeriveWriteMap();
  SA1OwnMaps(false);
}

void CMemory::Map_HiROMMap() {
  printf("Map_HiROMMap\n");
  MapSystemArea();
  // Only upper halves here, with the same bytes as the upper halves of banks 0x40-0x7F; the lower
  // halves hold the system area.
  MapRom(0x00, 0x3F, 0x8000, 0xFFFF, Hi);
  MapRom(0x80, 0xBF, 0x8000, 0xFFFF, Hi);
  MapRom(0x40, 0x7F, 0x0000, 0xFFFF, Hi);
  MapRom(0xC0, 0xFF, 0x0000, 0xFFFF, Hi);
  if (EmulatorSettings.DspVersion) MapDspWindow();
  HiRomBattery();
  WorkRamBanks();
  DeriveWriteMap();
}

void CMemory::Map_ExtendedHiROMMap() {
  printf("Map_ExtendedHiROMMap\n");
  // The part beyond 4 MB serves banks 0x00-0x7F and the first 4 MB serve 0x80-0xFF. With a 5 MB
  // image r is 0x100000, so bank 0x50 asks for 0x100000 and wraps to position 0x400000.
  uint32_t r = RomSize - 0x400000;
  MapSystemArea();
  MapRom(0x00, 0x3F, 0x8000, 0xFFFF, [r](uint32_t b, uint32_t o) { return 0x400000 + QvlMirror(r, b << 16) + o; });
  MapRom(0x40, 0x7F, 0x0000, 0xFFFF,
         [r](uint32_t b, uint32_t o) { return 0x400000 + QvlMirror(r, (b - 0x40) << 16) + o; });
  MapRom(0x80, 0xBF, 0x8000, 0xFFFF, [](uint32_t b, uint32_t o) { return ((b - 0x80) << 16) + o; });
  MapRom(0xC0, 0xFF, 0x0000, 0xFFFF, [](uint32_t b, uint32_t o) { return ((b - 0xC0) << 16) + o; });
  HiRomBattery();
  WorkRamBanks();
  DeriveWriteMap();
}

void CMemory::Map_SPC7110HiROMMap() {
  printf("Map_SPC7110HiROMMap\n");
  MapSystemArea();
  MapRom(0x00, 0x0F, 0x8000, 0xFFFF, Hi);
  MapRom(0x80, 0x8F, 0x8000, 0xFFFF, Hi);
  MapRom(0xC0, 0xCF, 0x0000, 0xFFFF,
         [](uint32_t b, uint32_t o) { return QvlMirror(Memory.RomSize, (b - 0xC0) << 16) + o; });
  // Code 13 or more declares over 4 MB, and these banks then show the image from 6 MB on.
  if (RomSizeCode > 12)
    MapRom(0x40, 0x4F, 0x0000, 0xFFFF, [](uint32_t b, uint32_t o) { return 0x600000 + ((b - 0x40) << 16) + o; });
  // Data from the chip is flagged as ROM although it has a type entry, so DeriveWriteMap refuses
  // writes to it.
  MapType(0x50, 0x50, 0x0000, 0xFFFF, BlockSpc7110DataPort, ROMF);
  MapType(0xD0, 0xFF, 0x0000, 0xFFFF, BlockSpc7110DataRom, ROMF);
  MapType(0x00, 0x00, 0x6000, 0x7FFF, BlockHiRomSram, RAM);
  MapType(0x30, 0x30, 0x6000, 0x7FFF, BlockHiRomSram, RAM);
  WorkRamBanks();
  DeriveWriteMap();
}

void CMemory::Map_BSCartLoROMMap(bool split) {
  printf("Map_BSCartLoROMMap\n");
  MapSystemArea();
  if (!split) {
    MapRom(0x00, 0x3F, 0x8000, 0xFFFF, Lo);
    MapRom(0x80, 0xBF, 0x8000, 0xFFFF, Lo);
    MapRom(0x40, 0x7F, 0x0000, 0x7FFF, Lo);
    MapRom(0xC0, 0xFF, 0x0000, 0x7FFF, Lo);
  } else {
    MapRom(0x00, 0x3F, 0x8000, 0xFFFF, [](uint32_t b, uint32_t o) { return b * 0x8000 + (o & 0x7FFF); });
    MapRom(0x80, 0x9F, 0x8000, 0xFFFF,
           [](uint32_t b, uint32_t o) { return 0x200000 + (b - 0x80) * 0x8000 + (o & 0x7FFF); });
    MapRom(0xA0, 0xBF, 0x8000, 0xFFFF,
           [](uint32_t b, uint32_t o) { return 0x100000 + (b - 0xA0) * 0x8000 + (o & 0x7FFF); });
  }
  // Replaces the ROM rows in these banks, and the RAM flag keeps writes going to the same handler.
  // LoRomBattery follows and may claim banks 0xF0-0xFF.
  MapType(0xC0, 0xEF, 0x0000, 0xFFFF, BlockBsx, RAM);
  LoRomBattery();
  WorkRamBanks();
  DeriveWriteMap();
}

void CMemory::Map_BSCartHiROMMap() {
  printf("Map_BSCartHiROMMap\n");
  const SMultiCartInfo &M = MultiCartInfo;
  // Slot A fills 32 banks of 64 KB, and the mask gives banks 0x00, 0x40, 0x80 and 0xC0 the same
  // start. The next function does this for slot B, whose first bank is 0x20.
  auto a = [&M](uint32_t b, uint32_t o) { return M.OffsetA + QvlMirror(uint32_t(M.SizeA), (b & 0x1F) << 16) + o; };
  auto bb = [&M](uint32_t b, uint32_t o) { return M.OffsetB + QvlMirror(uint32_t(M.SizeB), (b & 0x1F) << 16) + o; };
  MapSystemArea();
  MapRom(0x00, 0x1F, 0x8000, 0xFFFF, a);
  MapRom(0x80, 0x9F, 0x8000, 0xFFFF, a);
  MapRom(0x20, 0x3F, 0x8000, 0xFFFF, bb);
  MapRom(0xA0, 0xBF, 0x8000, 0xFFFF, bb);
  MapRom(0x40, 0x5F, 0x0000, 0xFFFF, a);
  MapRom(0xC0, 0xDF, 0x0000, 0xFFFF, a);
  // Stops at 0x7D, before work RAM. Slot B has no match at 0xE0-0xFF, where the satellite handler
  // sits instead.
  MapRom(0x60, 0x7D, 0x0000, 0xFFFF, bb);
  MapType(0xE0, 0xFF, 0x0000, 0xFFFF, BlockBsx, RAM);
  HiRomBattery();
  WorkRamBanks();
  DeriveWriteMap();
}
