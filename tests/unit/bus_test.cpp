// The main processor's bus: block-map lookup, access times, word wraps,
// battery-RAM offsets, register blocks during DMA, and charging.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cpu/cpu.h"
#include "mem/memmap.h"
#include "ppu/ppu.h"
#include "cpu/timing.h"

namespace {

// Every block is host memory: byte at bus address a is Flat()[a].
std::vector<uint8_t> &Flat() {
  // The block maps hold raw pointers into this vector, so it must never be resized. It has one
  // byte for each 24-bit address.
  static std::vector<uint8_t> flat(0x1000000);
  return flat;
}

// Each term guards one kind of wrap mistake: a step of one page changes the byte by 7, a step of
// one bank by 3. So 0x123400 holds 0xA3 where 0x123500 holds 0xAA, and a high byte fetched from
// the wrong place shows.
uint8_t Pattern(uint32_t a) { return uint8_t(a * 131 + (a >> 8) * 7 + (a >> 16) * 3 + 1); }

class BusTest : public ::testing::Test {
 protected:
  // Rebuilds the whole global state, so the tests also call it in the middle of a loop to start
  // the next case from fresh maps, zero cycles and the 0x77 latch. It must come before any
  // MapBlock, whose entry it overwrites. Work RAM is not cleared.
  void SetUp() override {
    static bool allocated = false;
    if (!allocated) {
      ASSERT_TRUE(Memory.AllocateBuffers());
      allocated = true;
    }
    std::vector<uint8_t> &flat = Flat();
    for (uint32_t a = 0; a < flat.size(); a++) flat[a] = Pattern(a);
    // An entry points at the start of its bank, not of its 4 KB block, because the bus adds the
    // full 16-bit offset. Block 0x123 gets Flat() + 0x120000, shared by the sixteen blocks of bank
    // $12.
    for (uint32_t i = 0; i < 0x1000; i++)
      Memory.ReadMap[i] = Memory.WriteMap[i] = QvlHostEntry(flat.data() + ((i >> 4) << 16), 0);
    memset(Memory.RegisterSpace, 0, 0x8000);
    memset(Memory.SRAM, 0, Memory.SramStorageSize);
    Memory.SRAMMask = 0;
    memset(&CpuState, 0, sizeof CpuState);
    CpuState.FastROMSpeed = 6;
    // Out of reach of the few cycles a test charges, so no line event runs unless the test sets
    // one up.
    CpuState.NextEvent = 0x7FFFFFFF;
    CpuState.WhichEvent = EVENT_HBLANK_START;
    TimingState.HBlankStart = 1096;
    TimingState.HBlankEnd = 4;
    TimingState.HDMAStart = 1106;
    OpenBus = 0x77;
    PpuState.WRAM = 0;
  }
  // Bits 12-23 pick the 4 KB block and lower bits are ignored. Reads and writes get the same
  // entry; a test that needs them to differ sets one map itself.
  void MapBlock(uint32_t address, MapEntry e) {
    Memory.ReadMap[(address >> 12) & 0xFFF] = Memory.WriteMap[(address >> 12) & 0xFFF] = e;
  }
};

TEST_F(BusTest, AccessTimesByRegion) {
  struct Case {
    uint32_t address;
    int32_t clocks;
  } cases[] = {
      {0x7E1234, 8}, {0x004016, 12}, {0x002100, 6},   {0x808000, 6}, {0x008000, 8},      {0xC00000, 6},
      {0x400000, 8}, {0x001FFF, 8},  {0x004200, 6},   {0x0041FF, 12}, {0x006000, 8},     {0x805FFF, 6},
      {0xBF7FFF, 8}, {0x3F2000, 6},  {0xFFFFFFFF, 6}, {0x7FFFFF, 8},
  };
  for (const Case &c : cases) EXPECT_EQ(QvlGetMemorySpeed(c.address), c.clocks) << std::hex << c.address;
  // The same address that took 6 clocks above now takes 8: the speed is taken from CpuState at
  // each call, not fixed when the map is built.
  CpuState.FastROMSpeed = 8;
  EXPECT_EQ(QvlGetMemorySpeed(0x808000), 8);
}

TEST_F(BusTest, ByteReadChargesTheAddressTimeAfterTheAccess) {
  EXPECT_EQ(QvlReadByte(0x403456), Pattern(0x403456));
  EXPECT_EQ(CpuState.Cycles, 8);
  EXPECT_EQ(QvlReadByte(0xFFFFFF), Pattern(0xFFFFFF));
  EXPECT_EQ(CpuState.Cycles, 14);
  EXPECT_EQ(OpenBus, 0x77) << "bus reads leave the open-bus latch alone";
}

// $2180 is the work-RAM port: a read through it advances the port address,
// which shows whether the register handler ran.
TEST_F(BusTest, PictureRegistersAreUnreachableDuringDma) {
  for (uint32_t bank : {0x00u, 0x80u}) {
    // The second pass needs the port address back at 0 and the DMA flag the first pass set cleared
    // again.
    SetUp();
    MapBlock(bank << 16 | 0x2000, BlockPpuRegisters);
    Memory.WorkRAM[0] = 0x3C;
    EXPECT_EQ(QvlReadByte(bank << 16 | 0x2180), 0x3C);
    EXPECT_EQ(PpuState.WRAM, 1u);
    EXPECT_EQ(CpuState.Cycles, 6);

    CpuState.InDMAorHDMA = 1;
    EXPECT_EQ(QvlReadByte(bank << 16 | 0x2180), 0x77) << "open bus while DMA runs";
    EXPECT_EQ(PpuState.WRAM, 1u) << "handler not called";
    // Had this reached the register, the low byte of the port address would have become $99.
    QvlWriteByte(0x99, bank << 16 | 0x2181);
    EXPECT_EQ(PpuState.WRAM, 1u) << "write not passed on";
    EXPECT_EQ(CpuState.Cycles, 6) << "nothing charged while DMA runs";
  }
}

TEST_F(BusTest, WordReadWrapModes) {
  struct Case {
    uint32_t address;
    int wrap;
    // Expected clocks are the sum of both bytes' region times: $12:3FFF takes 6 and $12:4000 takes
    // 12, so that word costs 18.
    uint32_t high;        // address of the high byte
    int32_t clocks;
    bool openBusIsLow;  // split words latch the low byte between the reads
  } cases[] = {
      {0x123FFF, WRAP_NONE, 0x124000, 6 + 12, true}, {0x12FFFF, WRAP_BANK, 0x120000, 16, true},
      {0x1234FF, WRAP_PAGE, 0x123400, 12, true},  {0xFFFFFF, WRAP_NONE, 0x000000, 6 + 8, true},
      {0x12FFFF, WRAP_NONE, 0x130000, 16, true},  {0x1234FF, WRAP_NONE, 0x123500, 12, false},
      {0x128000, WRAP_NONE, 0x128001, 16, false}, {0x808000, WRAP_BANK, 0x808001, 12, false},
  };
  // The word at $12:34FF reads 0xA320 with the page wrap, its high byte coming from $12:3400, and
  // 0xAA20 without it. Only the wrapped one is split; the plain one stays inside a 4 KB block and
  // leaves the latch at 0x77.
  for (const Case &c : cases) {
    SetUp();
    uint16_t expected = uint16_t(Pattern(c.address & 0xFFFFFF) | (Pattern(c.high) << 8));
    EXPECT_EQ(QvlReadWord(c.address, c.wrap), expected) << std::hex << c.address << " wrap " << c.wrap;
    EXPECT_EQ(CpuState.Cycles, c.clocks) << std::hex << c.address;
    EXPECT_EQ(OpenBus, c.openBusIsLow ? Pattern(c.address & 0xFFFFFF) : 0x77) << std::hex << c.address;
  }
}

TEST_F(BusTest, WordWriteWrapModes) {
  struct Case {
    uint32_t address;
    int wrap;
    uint32_t high;
  } cases[] = {
      {0x7E0FFF, WRAP_NONE, 0x7E1000}, {0x12FFFF, WRAP_BANK, 0x120000}, {0x1234FF, WRAP_PAGE, 0x123400},
      {0xFFFFFF, WRAP_NONE, 0x000000}, {0x123456, WRAP_PAGE, 0x123457},
  };
  for (const Case &c : cases) {
    SetUp();
    QvlWriteWord(0xBEEF, c.address, c.wrap);
    EXPECT_EQ(Flat()[c.address & 0xFFFFFF], 0xEF) << std::hex << c.address;
    EXPECT_EQ(Flat()[c.high], 0xBE) << std::hex << c.address;
    SetUp();
    // Only the order of the two writes changes: the low byte still lands at the given address and
    // the high byte at the wrapped one.
    QvlWriteWordHighFirst(0xCAFE, c.address, c.wrap);
    EXPECT_EQ(Flat()[c.address & 0xFFFFFF], 0xFE) << std::hex << c.address;
    EXPECT_EQ(Flat()[c.high], 0xCA) << std::hex << c.address;
  }
}

// Writing a word at $2180 puts one byte through the data port and the other
// into the port's address: the order decides where the data byte lands.
TEST_F(BusTest, HighFirstWordWritesReachRegistersInOrder) {
  MapBlock(0x002000, BlockPpuRegisters);
  PpuState.WRAM = 0x100;
  // $AA goes to 0x100 and advances the port address to 0x101, then $40 replaces its low byte,
  // giving 0x140.
  QvlWriteWord(0x40AA, 0x002180, WRAP_NONE);
  EXPECT_EQ(Memory.WorkRAM[0x100], 0xAA);
  EXPECT_EQ(PpuState.WRAM, 0x140u);
  EXPECT_EQ(CpuState.Cycles, 12) << "one charge per register byte";

  PpuState.WRAM = 0x100;
  // Cleared because work RAM outlives SetUp; the $AA found here must come from the write below.
  // That write sets the address to 0x140 first, stores there and advances to 0x141.
  Memory.WorkRAM[0x140] = 0;
  QvlWriteWordHighFirst(0x40AA, 0x002180, WRAP_NONE);
  EXPECT_EQ(Memory.WorkRAM[0x140], 0xAA) << "address byte went first";
  EXPECT_EQ(PpuState.WRAM, 0x141u);
}

TEST_F(BusTest, WriteToRomIsDroppedButCharged) {
  // Only the write map changes, so reads of the block still go to host memory.
  Memory.WriteMap[0x008] = BlockWriteProtected;
  uint8_t before = Flat()[0x008123];
  // The complement differs from the old byte whatever the pattern gave, so a write that got
  // through could not go unnoticed.
  QvlWriteByte(uint8_t(~before), 0x008123);
  EXPECT_EQ(Flat()[0x008123], before);
  EXPECT_EQ(CpuState.Cycles, 8);
  QvlWriteWord(0x1234, 0x008200, WRAP_NONE);
  EXPECT_EQ(CpuState.Cycles, 24);
  EXPECT_EQ(QvlReadByte(0x008123), before) << "reads still see the ROM";
}

TEST_F(BusTest, UnmappedBlockReadsOpenBus) {
  MapBlock(0x501000, BlockWriteProtected);
  EXPECT_EQ(QvlReadByte(0x501234), 0x77);
  EXPECT_EQ(QvlReadWord(0x501234, WRAP_NONE), 0x7777);
}

TEST_F(BusTest, NoBatteryRamReadsFirstByteAndIgnoresWrites) {
  // With SRAMMask still 0 from SetUp, every offset folds onto byte 0. Writes must be dropped
  // rather than folded there, and must not raise the flag.
  MapBlock(0x700000, BlockLoRomSram);
  MapBlock(0x701000, BlockLoRomSram);
  Memory.SRAM[0] = 0xAB;
  EXPECT_EQ(QvlReadByte(0x701234), 0xAB);
  EXPECT_EQ(QvlReadByte(0x700000), 0xAB);
  QvlWriteByte(0x01, 0x700005);
  QvlWriteWord(0x0102, 0x700000, WRAP_NONE);
  EXPECT_EQ(Memory.SRAM[0], 0xAB);
  EXPECT_EQ(Memory.SRAM[5], 0x00);
  EXPECT_EQ(CpuState.SramWritten, 0);
}

TEST_F(BusTest, LoRomBatteryRamMirrorsByMask) {
  MapBlock(0x700000, BlockLoRomSram);
  Memory.SRAMMask = 0x7FF;
  Memory.SRAM[0x000] = 0x11;
  Memory.SRAM[0x7FF] = 0x22;
  EXPECT_EQ(QvlReadByte(0x700000), QvlReadByte(0x700800));
  // The low byte is at 0x7FF; the high byte's offset 0x800 folds to 0, which holds 0x11.
  EXPECT_EQ(QvlReadWord(0x7007FF, WRAP_NONE), 0x1122) << "each byte masked on its own";
  QvlWriteByte(0x33, 0x700801);
  EXPECT_EQ(Memory.SRAM[1], 0x33);
  EXPECT_EQ(CpuState.SramWritten, 1);
  CpuState.SramWritten = 0;
  QvlWriteWord(0x5544, 0x7007FF, WRAP_NONE);
  EXPECT_EQ(Memory.SRAM[0x7FF], 0x44);
  EXPECT_EQ(Memory.SRAM[0x000], 0x55);
  EXPECT_EQ(CpuState.SramWritten, 1);
}

TEST_F(BusTest, LoRomBatteryRamOffsetCountsBanks) {
  // sl = bank x 32 KB + offset within the lower 32 KB of the bank.
  MapBlock(0x710000, BlockLoRomSram);
  // The mask has to keep bit 15: bank $71 x 0x8000 leaves 0x8000 under it, while 0x7FF would fold
  // the bank away.
  Memory.SRAMMask = 0xFFFF;
  Memory.SRAM[0x8000 + 0x0123] = 0x5D;
  EXPECT_EQ(QvlReadByte(0x710123), 0x5D);
}

TEST_F(BusTest, HiRomBatteryRamOffsets) {
  Memory.SRAMMask = 0x3FFFF;
  // Each bank adds 8 KB from its window at $6000: bank $21 starts at 0x2000 and bank $30, sixteen
  // banks on, at 0x20000. Bank $A0 mirrors $20.
  for (uint32_t bank : {0x20u, 0xA0u, 0x21u, 0x30u}) MapBlock(bank << 16 | 0x6000, BlockHiRomSram);
  Memory.SRAM[0x00000] = 1;
  Memory.SRAM[0x02000] = 2;
  Memory.SRAM[0x20000] = 3;
  EXPECT_EQ(QvlReadByte(0x206000), 1);
  EXPECT_EQ(QvlReadByte(0xA06000), 1);
  EXPECT_EQ(QvlReadByte(0x216000), 2);
  EXPECT_EQ(QvlReadByte(0x306000), 3);
  QvlWriteByte(9, 0x216001);
  EXPECT_EQ(Memory.SRAM[0x2001], 9);
  Memory.SRAMMask = 0x7FF;  // 2 KB: every bank folds onto the same bytes
  EXPECT_EQ(QvlReadByte(0x306000), 1);
}

TEST_F(BusTest, ProgramBaseInBatteryRam) {
  MapBlock(0x700000, BlockLoRomSram);
  MapBlock(0x701000, BlockLoRomSram);
  Memory.SRAMMask = 0x7FF;
  QvlSetProgramBase(0x701234);
  // Code is fetched linearly from PCBase, which cannot follow a 2 KB mirror repeating inside the
  // block. A null base marks a block without direct host memory.
  EXPECT_EQ(CpuState.PCBase, nullptr) << "2 KB does not fill a 4 KB block";
  EXPECT_EQ(CpuRegisters.PBPC, 0x701234u);
  EXPECT_EQ(CpuExecState.ShiftedPB, 0x700000u);
  EXPECT_EQ(CpuState.MemSpeed, 8);
  EXPECT_EQ(CpuState.MemSpeedx2, 16);

  Memory.SRAMMask = 0x1FFF;
  Memory.SRAM[0x1234] = 0xE7;
  QvlSetProgramBase(0x701234);
  ASSERT_NE(CpuState.PCBase, nullptr);
  uintptr_t byte = reinterpret_cast<uintptr_t>(CpuState.PCBase) + CpuRegisters.PCw;
  EXPECT_EQ(*reinterpret_cast<uint8_t *>(byte), 0xE7);
}

TEST_F(BusTest, ProgramBaseOfHostAndSpecialBlocks) {
  QvlSetProgramBase(0x808123);
  EXPECT_EQ(CpuState.MemSpeed, 6);
  uintptr_t byte = reinterpret_cast<uintptr_t>(CpuState.PCBase) + CpuRegisters.PCw;
  EXPECT_EQ(*reinterpret_cast<uint8_t *>(byte), Pattern(0x808123));
  MapBlock(0x004000, BlockCpuRegisters);
  QvlSetProgramBase(0xFF004210);
  EXPECT_EQ(CpuState.PCBase, nullptr);
  EXPECT_EQ(CpuRegisters.PBPC, 0x004210u) << "higher bits dropped";
  EXPECT_EQ(CpuState.MemSpeed, 6);
  EXPECT_EQ(CpuState.Cycles, 0) << "no time charged";
}

TEST_F(BusTest, UnmaskedBatteryRamAndBwRamWindow) {
  // Type 6: reads as LoROM battery RAM, writes the bus offset unmasked and
  // leave the auto-save flag alone.
  MapBlock(0x712000, BlockSramUnmaskedWrite);
  Memory.SRAMMask = 0x7FF;
  QvlWriteByte(0x5C, 0x712345);
  EXPECT_EQ(Memory.SRAM[0x2345], 0x5C);
  EXPECT_EQ(CpuState.SramWritten, 0);
  // The read offset is masked, 0xA345 to 0x345, so it does not see the byte just written at
  // 0x2345.
  Memory.SRAM[(0x8000 + 0x2345) & 0x7FF] = 0x6D;
  EXPECT_EQ(QvlReadByte(0x712345), 0x6D);
  QvlSetProgramBase(0x712345);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(CpuState.PCBase), reinterpret_cast<uintptr_t>(Memory.SRAM));

  // Type 7: the 8 KB window at 0x6000-0x7FFF of a bank.
  Memory.BwRam = Memory.SRAM + 0x4000;
  MapBlock(0x006000, BlockBwRamWindow);
  MapBlock(0x807000, BlockBwRamWindow);
  QvlWriteByte(0x11, 0x006001);
  EXPECT_EQ(Memory.BwRam[1], 0x11);
  EXPECT_EQ(CpuState.SramWritten, 1);
  QvlWriteWord(0x3322, 0x807FFE, WRAP_NONE);
  EXPECT_EQ(QvlReadWord(0x807FFE, WRAP_NONE), 0x3322);
  EXPECT_EQ(Memory.BwRam[0x1FFE], 0x22);
  QvlSetProgramBase(0x807FFE);
  // PCBase is biased so that adding the 16-bit PC gives the byte. For PC 0x7FFE it lies 0x6000
  // below BwRam, which is before the start of SRAM, hence the sum on integers instead of pointers.
  uintptr_t byte = reinterpret_cast<uintptr_t>(CpuState.PCBase) + CpuRegisters.PCw;
  EXPECT_EQ(byte, reinterpret_cast<uintptr_t>(Memory.BwRam + 0x1FFE));
}

// A register read sees the clock from before its own access; the events
// that fall due run after it.
TEST_F(BusTest, ChargeRunsDueEventsAfterTheAccess) {
  MapBlock(0x004000, BlockCpuRegisters);
  // The read happens at 1094, before H-blank at 1096. Its 6 clocks bring the counter to 1100, past
  // that event but short of the HDMA event at 1106, so exactly one event runs.
  CpuState.Cycles = TimingState.HBlankStart - 2;
  CpuState.WhichEvent = EVENT_HBLANK_START;
  CpuState.NextEvent = TimingState.HBlankStart;
  EXPECT_EQ(QvlReadByte(0x004212) & 0x40, 0) << "not yet in H-blank when read";
  EXPECT_EQ(CpuState.Cycles, TimingState.HBlankStart + 4);
  EXPECT_EQ(CpuState.WhichEvent, EVENT_HDMA) << "the H-blank event ran";
  EXPECT_EQ(CpuState.NextEvent, TimingState.HDMAStart);

  CpuState.InDMAorHDMA = 1;
  // Well past the HDMA event's time, so it would run on this read if the DMA flag did not hold
  // events back.
  CpuState.Cycles = TimingState.HDMAStart + 100;
  QvlReadByte(0x123456);
  EXPECT_EQ(CpuState.WhichEvent, EVENT_HDMA) << "no events while DMA keeps time";
}

TEST(MemoryBuffers, AllocateSizesStorageExactly) {
  // One size below the final one and one above it, so the storage has to grow once and shrink
  // once. The 0xEE fill shows whether old contents are cleared.
  for (size_t before : {size_t(0x100), size_t(0xD00000)}) {
    Memory.RomStorage.assign(before, 0xEE);
    ASSERT_TRUE(Memory.AllocateBuffers());
    EXPECT_EQ(Memory.RomStorage.size(), 0xC08200u);
    EXPECT_EQ(Memory.RomStorage[0xC081FF], 0);
    EXPECT_EQ(Memory.ROM, Memory.RegisterSpace + 0x8000);
    EXPECT_EQ(Memory.SramStorage.size(), 0x80000u);
    EXPECT_EQ(Memory.SRAM, Memory.SramStorage.data());
    EXPECT_EQ(Memory.C4Ram, Memory.ROM + 0x410000);
    for (int i = 0; i < 7; i++) {
      ASSERT_NE(PpuInternalState.TileCaches[i], nullptr);
      ASSERT_NE(PpuInternalState.TileCacheStates[i], nullptr);
      EXPECT_EQ(PpuInternalState.TileCacheStates[i][TileCacheTiles[i] - 1], 0);
    }
  }
  Memory.FreeBuffers();
  EXPECT_EQ(Memory.ROM, nullptr);
  for (int i = 0; i < 7; i++) EXPECT_EQ(PpuInternalState.TileCaches[i], nullptr);
  EXPECT_EQ(Memory.RomStorage.size(), 0xC08200u) << "the storages outlive FreeBuffers";
  // The fixture allocates only once per process, so a BusTest running after this one would
  // otherwise find null pointers.
  ASSERT_TRUE(Memory.AllocateBuffers());
}

}  // namespace
