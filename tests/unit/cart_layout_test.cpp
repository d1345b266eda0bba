/*
 * Checks the address maps that the cartridge layouts build, by running a layout for a given image
 * size and reading the entries back. Run sets the size, empties the maps and calls one Memory.Map_
 * function; RomOffset, SramOffset, ReadEntry and WriteEntry then turn bus addresses into offsets
 * or entries to compare. Size codes and chip settings are globals that a layout reads, so a test
 * sets them before Run. Tests that send bytes over the bus call QuietBus first.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "cart_fixtures.h"
#include "cpu/cpu.h"

using namespace cartfix;

namespace {

class LayoutTest : public CartTest {
 protected:
  // Clears the maps and runs one layout on an image of the given size.
  template <class F>
  void Run(uint32_t romSize, F layout) {
    Memory.RomSize = romSize;
    // Without this reset, entries of an earlier Run in the same test would survive wherever the
    // new layout maps nothing.
    for (int i = 0; i < CMemory::NUM_BLOCKS; i++) Memory.ReadMap[i] = Memory.WriteMap[i] = BlockWriteProtected;
    memset(Memory.BlockIsRAM, 0, sizeof Memory.BlockIsRAM);
    memset(Memory.BlockIsROM, 0, sizeof Memory.BlockIsROM);
    StdoutCapture cap;
    layout();
    printed = cap.Take();
  }
  // Bus accesses charge time; with no line event due none runs.
  static void QuietBus() {
    CpuState.Cycles = 0;
    CpuState.NextEvent = 0x7FFFFFFF;
    CpuState.InDMAorHDMA = 0;
  }
  // The chip settings are global, so a chip switched on by one test would otherwise add its window
  // to the layouts of later tests.
  void TearDown() override {
    SEmulatorSettings &S = EmulatorSettings;
    S.DspVersion = 0;
    S.HasC4 = S.HasOBC1 = false;
    S.SetaChip = 0;
  }
  std::string printed;
};

struct Row {
  uint32_t address;
  long romOffset;  // -1: not a ROM host block
};

void ExpectRows(const std::vector<Row> &rows, long (*offset)(uint32_t)) {
  for (const Row &r : rows) EXPECT_EQ(offset(r.address), r.romOffset) << std::hex << "$" << r.address;
}

}  // namespace

// A position past the end falls back into the image: the largest power of two is taken off first
// and the remainder repeats. For size 0x600000 and position 0x7F0000, taking off 4 MB leaves
// 0x3F0000, which is 0x1F0000 within the 2 MB remainder, so the result is 0x5F0000. Positions
// inside the image come back unchanged, and size 0 gives 0.
TEST(Mirror, Positions) {
  struct Case {
    uint32_t size, pos, expect;
  } cases[] = {
      {0x300000, 0x300000, 0x200000}, {0x300000, 0x3F8000, 0x2F8000}, {0x300000, 0x2FFFFF, 0x2FFFFF},
      {0x100000, 0x180000, 0x080000}, {0, 0x123456, 0},               {0x600000, 0x7F0000, 0x5F0000},
      {0xFFFFFFFF, 0x400000, 0x400000}, {0x500000, 0x500000, 0x400000},
  };
  for (const Case &c : cases) EXPECT_EQ(QvlMirror(c.size, c.pos), c.expect) << std::hex << c.size << " " << c.pos;
}

TEST_F(LayoutTest, LoROMThreeMegabytes) {
  Memory.RomSizeCode = 0x0B;
  Memory.SRAMSizeCode = 3;
  Run(0x300000, [] { Memory.Map_LoROMMap(); });
  EXPECT_EQ(printed, "Map_LoROMMap\n");
  // The offset is the low seven bits of the bank times 0x8000, then mirrored. Bank 0xEF counts as
  // 0x6F and gives 0x378000, which is past 3 MB and comes back as 0x278000. From bank 0x40 up, the
  // lower half of a bank shows the same bytes as its upper half.
  ExpectRows({{0x008000, 0x0000}, {0x01FFFF, 0xFFFF}, {0x808000, 0x0000}, {0x3F8000, 0x1F8000},
              {0x400000, 0x200000}, {0x408000, 0x200000}, {0x600000, 0x200000}, {0xEF8000, 0x278000}, {0x6F8000, 0x278000},
              {0xC00123, 0x200123}, {0x002000, -1}, {0x006000, -1}},
             RomOffset);
  // Battery at banks 0x70-0x7D and 0xF0-0xFF, work RAM banks last.
  EXPECT_EQ(ReadEntry(0x700000), MapEntry(BlockLoRomSram));
  EXPECT_EQ(ReadEntry(0x7D8000), MapEntry(BlockLoRomSram));
  EXPECT_EQ(ReadEntry(0xF08000), MapEntry(BlockLoRomSram));
  EXPECT_EQ(ReadEntry(0x002000), MapEntry(BlockPpuRegisters));
  EXPECT_EQ(ReadEntry(0x804000), MapEntry(BlockCpuRegisters));
  EXPECT_EQ(QvlEntryPointer(ReadEntry(0x7F1234), 0x7F1234), Memory.WorkRAM + 0x11234);
  EXPECT_EQ(QvlEntryPointer(ReadEntry(0x801234), 0x801234), Memory.WorkRAM + 0x1234);
  // ROM blocks are write-protected; RAM blocks keep their entries.
  EXPECT_EQ(WriteEntry(0x008000), MapEntry(BlockWriteProtected));
  EXPECT_EQ(WriteEntry(0x700000), MapEntry(BlockLoRomSram));
  EXPECT_EQ(WriteEntry(0x7E0000), ReadEntry(0x7E0000));
}

TEST_F(LayoutTest, LoROMBatteryPieceBySizeCodes) {
  Memory.RomSizeCode = 12;
  Memory.SRAMSizeCode = 0;
  Run(0x100000, [] { Memory.Map_LoROMMap(); });
  EXPECT_EQ(ReadEntry(0x700000), MapEntry(BlockLoRomSram));
  EXPECT_EQ(RomOffset(0x708000), 0x80000);  // bank 0x70 is 3.5 MB, mirrored into 1 MB
  EXPECT_EQ(RomOffset(0xF00000), 0x80000);  // no battery: banks 0xF0-0xFF stay ROM
}

TEST_F(LayoutTest, ChipWindowPriorityAndWrites) {
  Memory.RomSizeCode = 10;
  Memory.SRAMSizeCode = 0;
  EmulatorSettings.DspVersion = 1;
  EmulatorSettings.HasC4 = true;
  DspMapKind = 0;
  Run(0x100000, [] { Memory.Map_LoROMMap(); });
  // Both chips are switched on and the DSP wins, so the C4 window at 0x6000 must stay empty until
  // DspVersion goes back to 0.
  EXPECT_EQ(ReadEntry(0x208000), MapEntry(BlockDsp));
  EXPECT_EQ(WriteEntry(0xBF8000), MapEntry(BlockDsp));  // the window receives writes
  EXPECT_EQ(ReadEntry(0x006000), MapEntry(BlockWriteProtected));  // no C4 window
  EmulatorSettings.DspVersion = 0;
  Run(0x100000, [] { Memory.Map_LoROMMap(); });
  EXPECT_EQ(WriteEntry(0x806000), MapEntry(BlockC4));
}

TEST_F(LayoutTest, HiROMAndBattery) {
  Run(0x100000, [] { Memory.Map_HiROMMap(); });
  // Here the offset is the low six bits of the bank times 64 KB plus the address within the bank.
  // Bank 0x7D gives 0x3D0000, which a 1 MB image mirrors to 0xD0000.
  ExpectRows({{0x008000, 0x8000}, {0x400000, 0x0000}, {0xC11234, 0x11234}, {0x8F8000, 0xF8000},
              {0x108000, 0x8000}, {0x7D0000, 0xD0000}},
             RomOffset);
  EXPECT_EQ(ReadEntry(0x206000), MapEntry(BlockHiRomSram));
  EXPECT_EQ(ReadEntry(0xBF7000), MapEntry(BlockHiRomSram));
  EXPECT_EQ(ReadEntry(0x006000), MapEntry(BlockWriteProtected));
}

TEST_F(LayoutTest, LargeImageLayouts) {
  Run(0x600000, [] { Memory.Map_ExtendedHiROMMap(); });
  // Banks from 0x80 up show the first 4 MB and banks below 0x80 the rest. That rest is only 2 MB,
  // so 0x3F8000 would reach 0x7F8000 and mirrors to 0x5F8000.
  ExpectRows({{0xC00000, 0x000000}, {0x808000, 0x008000}, {0x008000, 0x408000}, {0x400000, 0x400000},
              {0x610000, 0x410000}, {0x3F8000, 0x5F8000}},
             RomOffset);
  Run(0x600000, [] { Memory.Map_JumboLoROMMap(); });
  ExpectRows({{0x808000, 0x000000}, {0xC00000, 0x200000}, {0x008000, 0x400000}, {0x400000, 0x600000},
              {0x3F8000, 0x5F8000}},
             RomOffset);
  Run(0x300000, [] { Memory.Map_ROM24MBSLoROMMap(); });
  ExpectRows({{0x008000, 0x000000}, {0x808000, 0x200000}, {0xA08000, 0x100000}, {0x400000, -1}}, RomOffset);
}

TEST_F(LayoutTest, SuperFXHasItsOwnRomCopy) {
  FillPattern(Memory.ROM, 0x100000);
  Run(0x100000, [] { Memory.Map_SuperFXLoROMMap(); });
  ASSERT_NE(Memory.SuperFXRom, nullptr);
  // The copy holds each 32 KB block twice, filling a 64 KB bank with it: block 0 lies at 0 and
  // 0x8000, block 1 starts at 0x10000.
  EXPECT_EQ(memcmp(Memory.SuperFXRom, Memory.ROM, 0x8000), 0);
  EXPECT_EQ(memcmp(Memory.SuperFXRom + 0x8000, Memory.ROM, 0x8000), 0);
  EXPECT_EQ(memcmp(Memory.SuperFXRom + 0x10000, Memory.ROM + 0x8000, 0x8000), 0);
  // The image itself is untouched (the copy does not live in the ROM area).
  EXPECT_EQ(BlockIndexAt(Memory.ROM, 0x800000), 0u);
  ExpectRows({{0x408000, 0x8000}, {0xC10000, 0x10000}, {0x018000, 0x8000}, {0xE00000, -1}}, RomOffset);
  EXPECT_EQ(SramOffset(0x710000), 0x10000);
  EXPECT_EQ(SramOffset(0xF00000), 0x0000);
  EXPECT_EQ(SramOffset(0x806000), 0x0000);
}

TEST_F(LayoutTest, SA1Maps) {
  Run(0x100000, [] { Memory.Map_SA1LoROMMap(); });
  // Battery RAM repeats every four banks, so 0x4B and 0x4F both show the fourth 64 KB.
  EXPECT_EQ(SramOffset(0x4F0000), 0x30000);
  EXPECT_EQ(SramOffset(0x4B0000), 0x30000);
  EXPECT_EQ(ReadEntry(0x006000), MapEntry(BlockBwRamWindow));
  EXPECT_EQ(QvlEntryPointer(ReadEntry(0x003000), 0x003000), Memory.RegisterSpace + 0x3000);
  EXPECT_EQ(RomOffset(0xC10000), 0x10000);
  EXPECT_EQ(Memory.BwRam, Memory.SRAM);
  // The second processor has its own map, indexed by address >> 12. Its block 0 must lead to the
  // same bytes the main map shows at 0x3000.
  MapEntry *r = QvlSA1ReadMap();
  EXPECT_EQ(QvlEntryPointer(r[0x000], 0x000010), Memory.RegisterSpace + 0x3010);
  EXPECT_EQ(r[0x001], MapEntry(BlockWriteProtected));
  EXPECT_EQ(r[0x400], MapEntry(BlockHiRomSram));
  EXPECT_EQ(r[0x600], MapEntry(BlockBwRamBitmap));
  EXPECT_EQ(r[0x7E0], MapEntry(BlockWriteProtected));
}

TEST_F(LayoutTest, SPC7110BanksBySizeCode) {
  Memory.RomSizeCode = 12;
  Run(0x500000, [] { Memory.Map_SPC7110HiROMMap(); });
  EXPECT_EQ(RomOffset(0x400000), -1);
  EXPECT_EQ(ReadEntry(0x500000), MapEntry(BlockSpc7110DataPort));
  EXPECT_EQ(WriteEntry(0xD00000), MapEntry(BlockWriteProtected));
  EXPECT_EQ(ReadEntry(0x306000), MapEntry(BlockHiRomSram));
  Memory.RomSizeCode = 13;
  Run(0x700000, [] { Memory.Map_SPC7110HiROMMap(); });
  EXPECT_EQ(RomOffset(0x400000), 0x600000);
}

TEST_F(LayoutTest, SRAM512KBanksOverlap) {
  Run(0x100000, [] { Memory.Map_SRAM512KLoROMMap(); });
  QuietBus();
  // Each bank covers 64 KB but starts only 32 KB after the one before, so the upper half of 0x70
  // is the lower half of 0x71.
  QvlWriteByte(0xA5, 0x710000);
  EXPECT_EQ(QvlReadByte(0x708000), 0xA5);
  EXPECT_EQ(Memory.SRAM[0x8000], 0xA5);
}

TEST_F(LayoutTest, WritesToRomChangeNothing) {
  FillPattern(Memory.ROM, 0x100000);
  Memory.SRAMSizeCode = 1;
  Memory.SRAMMask = 0x7FF;
  Run(0x100000, [] { Memory.Map_LoROMMap(); });
  QuietBus();
  uint8_t before = Memory.ROM[0x1234];
  // The written value is one more than the stored byte, so it differs from it even when the
  // addition wraps.
  QvlWriteByte(uint8_t(before + 1), 0x009234);
  EXPECT_EQ(Memory.ROM[0x1234], before);
  // 2 KB of battery RAM repeats through the bank.
  QvlWriteByte(0x3C, 0x700000);
  EXPECT_EQ(QvlReadByte(0x700800), 0x3C);
}
