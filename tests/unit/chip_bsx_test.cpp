// The BS-X cartridge: detection, the BIOS file, the memory map the MMC
// registers choose, flash command sequences on a pack made here, and the
// receiver registers with their time packet and stream files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cart_fixtures.h"
#include "chips/bsx.h"
#include "cpu/cpu.h"
#include "frontend.h"
#include "mem/memmap.h"
#include "settings.h"

namespace {

using Bytes = std::vector<uint8_t>;

class BSXTest : public cartfix::CartTest {
 protected:
  cartfix::TempDir dir;

  void SetUp() override {
    cartfix::CartTest::SetUp();
    // Every directory kind (the BIOS and the broadcast files) is the scratch directory.
    snprintf(FrontendBaseDirectory, sizeof FrontendBaseDirectory, "%s", dir.Path().c_str());
    EmulatorSettings.BSXBootup = false;
    memset(Memory.BsxBios, 0, BSX_BIOS_SIZE);
  }
  void TearDown() override {
    BSXReset();  // closes the streams
    FrontendBaseDirectory[0] = 0;
    EmulatorSettings.HasSatelliteCart = EmulatorSettings.IsBSXBios = false;
  }
  // A 1 MB satellite cartridge with a LoROM or HiROM header the unit accepts.
  static void Cartridge(bool hirom, uint32_t at = 0) {
    uint8_t *r = Memory.ROM + at;
    cartfix::FillPattern(r, 0x100000);
    const uint32_t h = hirom ? 0xFFC0 : 0x7FC0;
    memset(r + 0x7FB0, 0, 0x50);
    memcpy(r + h, "SATELLITE TEST", 14);
    r[h + 0x10] = 0x0C;  // an even revision byte
    r[h + 0x15] = 0x80;
    r[h + 0x16] = 0x10;
    r[h + 0x17] = 0x00;
    r[h + 0x18] = hirom ? 0x21 : 0x20;
    r[h + 0x1A] = 0x33;
    Memory.RomSize = 0x100000;
  }
  static void Bios(uint8_t *p, uint8_t seed) {
    for (uint32_t i = 0; i < BSX_BIOS_SIZE; i++) p[i] = uint8_t(i * 13 + seed);
    memcpy(p + 0x7FC0, "Satellaview BS-X     ", 21);
  }
  static Bytes BiosFile(uint8_t seed) {
    Bytes b(BSX_BIOS_SIZE);
    Bios(b.data(), seed);
    return b;
  }
  // Host address the read map gives for a bus address, or null.
  static const uint8_t *Host(uint32_t address) {
    MapEntry e = ReadEntry(address);
    return QvlIsHostEntry(e) ? QvlEntryPointer(e, address) : nullptr;
  }
  static void Flash(uint8_t v, uint32_t a = 0xC00000) { BSXWriteByte(v, a); }
  static uint8_t Reg(uint16_t a) { return BSXReadRegister(a); }
  static void SetReg(uint16_t a, uint8_t v) { BSXWriteRegister(v, a); }
};

TEST_F(BSXTest, Detection) {
  Cartridge(false);
  BSXInit();
  EXPECT_TRUE(EmulatorSettings.HasSatelliteCart);
  EXPECT_FALSE(EmulatorSettings.IsBSXBios);
  EXPECT_EQ(Memory.LoROM, 1);
  EXPECT_EQ(Memory.ROM[0x7FD0], 0x03);  // shifted down to its lowest set bit
  EXPECT_EQ(SramFillByte, 0);

  memset(Memory.ROM, 0, 0x100000);
  Cartridge(true);
  BSXInit();
  EXPECT_TRUE(EmulatorSettings.HasSatelliteCart);
  EXPECT_EQ(Memory.HiROM, 1);

  Cartridge(false);
  Memory.ROM[0x7FD8] = 0x35;  // no map mode of a pack
  BSXInit();
  EXPECT_FALSE(EmulatorSettings.HasSatelliteCart);

  Bios(Memory.ROM, 1);
  Memory.HiROM = 1;
  BSXInit();
  EXPECT_TRUE(EmulatorSettings.HasSatelliteCart);
  EXPECT_TRUE(EmulatorSettings.IsBSXBios);
  EXPECT_EQ(Memory.LoROM, 1);
  EXPECT_EQ(Memory.HiROM, 0);
  EXPECT_EQ(BSXState.bootup, 1);
  EXPECT_EQ(memcmp(Memory.BsxBios, Memory.ROM, BSX_BIOS_SIZE), 0);
  // The image is the BIOS: its first megabyte serves as an empty pack.
  BSXReset();
  EXPECT_EQ(Memory.ROM[0x7FC0], 0);
  EXPECT_EQ(Memory.BsxBios[0x7FC0], 'S');
}

TEST_F(BSXTest, BiosFile) {
  EmulatorSettings.BSXBootup = true;
  Cartridge(false);
  memset(Memory.BsxBios, 0x77, 0x100);
  BSXInit();  // no file and no BIOS in the area: no boot, area cleared
  EXPECT_EQ(BSXState.bootup, 0);
  EXPECT_EQ(Memory.BsxBios[0x10], 0);

  cartfix::WriteFile(dir.File("BS-X.bios"), BiosFile(5));  // the second name
  EXPECT_TRUE(BSXLoadBios());
  EXPECT_EQ(Memory.BsxBios[0x1234], BiosFile(5)[0x1234]);

  // A short file is refused and leaves the BIOS area as it was.
  Bytes shortBios = BiosFile(9);
  shortBios.resize(1000);
  cartfix::WriteFile(dir.File("BS-X.bin"), shortBios);
  EXPECT_FALSE(BSXLoadBios());
  EXPECT_EQ(Memory.BsxBios[10], BiosFile(5)[10]);
  BSXInit();  // the earlier BIOS is still there: the boot setting holds
  EXPECT_EQ(BSXState.bootup, 1);
  EXPECT_EQ(Memory.BsxBios[10], BiosFile(5)[10]);

  cartfix::WriteFile(dir.File("BS-X.bin"), BiosFile(9));
  EXPECT_TRUE(BSXLoadBios());
  EXPECT_EQ(Memory.BsxBios[10], BiosFile(9)[10]);
}

TEST_F(BSXTest, MemoryMapAfterReset) {
  Cartridge(false);
  BSXInit();
  BSXReset();
  uint8_t *pack = BSXPack();
  EXPECT_EQ(Host(0xC00000), pack);              // HiROM mode (MMC 2 set)
  EXPECT_EQ(Host(0xC51234), pack + 0x51234);
  EXPECT_EQ(Host(0x218000), pack + 0x18000);
  EXPECT_EQ(Host(0x018000), Memory.BsxBios + 0x8000);  // BIOS in banks $00-$1F
  EXPECT_EQ(Host(0x308000), Memory.BsxPackRam + 0x8000);  // PSRAM from bank $30
  EXPECT_EQ(Host(0x700000), Memory.BsxPackRam);
  EXPECT_EQ(Host(0x105000), Memory.SRAM);
  EXPECT_EQ(Host(0x7E1234), Memory.WorkRAM + 0x1234);
  EXPECT_EQ(Host(0x800100), Memory.WorkRAM + 0x100);
  EXPECT_EQ(ReadEntry(0x015000), MapEntry(BlockBsx));
  EXPECT_EQ(ReadEntry(0x006000), MapEntry(BlockWriteProtected));
  EXPECT_EQ(ReadEntry(0x002100), MapEntry(BlockPpuRegisters));
  EXPECT_EQ(WriteEntry(0xC00000), MapEntry(BlockWriteProtected));  // the flash is written by commands
  EXPECT_EQ(WriteEntry(0x018000), MapEntry(BlockWriteProtected));
  EXPECT_EQ(WriteEntry(0x700000), ReadEntry(0x700000));
  EXPECT_EQ(BSXReadByte(0x025000), 0x80);  // MMC register 2
}

TEST_F(BSXTest, MmcRegistersRebuildTheMapOnlyWhenChanged) {
  Cartridge(false);
  BSXInit();
  BSXReset();
  BSXWriteByte(0x80, 0x025000);  // the same value again
  EXPECT_EQ(BSXState.dirty, 0);
  BSXWriteByte(0x00, 0x035000);  // PSRAM off in the low banks
  EXPECT_EQ(BSXState.dirty, 1);
  EXPECT_EQ(Host(0x700000), Memory.BsxPackRam);  // not yet rebuilt
  BSXWriteByte(0x00, 0x0E5000);
  EXPECT_EQ(BSXState.dirty, 0);
  EXPECT_EQ(Host(0x700000), BSXPack());
  BSXWriteByte(0x80, 0x0C5000);  // command mode
  BSXWriteByte(0x00, 0x0E5000);
  EXPECT_EQ(ReadEntry(0xC00000), MapEntry(BlockBsx));
  EXPECT_EQ(ReadEntry(0x208000), MapEntry(BlockBsx));

  // A loaded state keeps its registers and maps what prevMMC says.
  memset(BSXState.prevMMC, 0, sizeof BSXState.prevMMC);
  BSXState.prevMMC[2] = 0x80;
  BSXState.MMC[5] = 0x42;
  BSXState.dirty = 1;
  BSXPostLoadState();
  EXPECT_EQ(Host(0xC00000), BSXPack());
  EXPECT_EQ(BSXState.MMC[5], 0x42);
  EXPECT_EQ(BSXState.MMC[0x0C], 0x80);
  EXPECT_EQ(BSXState.dirty, 1);
}

TEST_F(BSXTest, FlashCommandsActOnThePack) {
  // The pack lies in the second slot: commands must leave the first megabyte alone.
  MultiCartInfo.OffsetB = 0x100000;
  Cartridge(false);
  cartfix::FillPattern(Memory.ROM + 0x100000, 0x100000);
  BSXInit();
  BSXReset();
  uint8_t *pack = BSXPack();
  ASSERT_EQ(pack, Memory.ROM + 0x100000);
  const Bytes first(Memory.ROM, Memory.ROM + 0x100000);

  EXPECT_EQ(BSXReadByte(0xC01234), pack[0x1234]);
  Flash(0x70);  // status: 0x80 once
  EXPECT_EQ(BSXReadByte(0xC01234), 0x80);
  EXPECT_EQ(BSXReadByte(0xC01234), pack[0x1234]);

  const uint8_t old = pack[0x1235];
  Flash(0x10);
  Flash(0x0F, 0xC01235);  // programming only clears bits
  EXPECT_EQ(pack[0x1235], old & 0x0F);
  EXPECT_EQ(BSXReadByte(0xC01235), 0x80);
  EXPECT_EQ(BSXReadByte(0xC01235), old & 0x0F);

  Flash(0x71);
  EXPECT_EQ(BSXReadByte(0xC00002), 0xC0);
  EXPECT_EQ(BSXReadByte(0xC08004), 0x82);
  EXPECT_EQ(BSXReadByte(0xC00006), pack[6]);
  Flash(0x75);
  const uint8_t id[] = {0x4D, 0x50, 0x00, 0x1A, 0x00};
  for (int i = 0; i < 5; i++) EXPECT_EQ(BSXReadByte(0xC0FF00 + 2 * uint32_t(i)), id[i]) << i;
  Flash(0xFF);
  EXPECT_EQ(BSXReadByte(0xC0FF00), pack[0xFF00]);
  EXPECT_EQ(BSXReadByte(0xC00002), pack[2]);

  Flash(0x20);
  Flash(0xD0, 0xC34567);  // erase the 64 KB sector at 0x30000
  EXPECT_EQ(pack[0x30000], 0xFF);
  EXPECT_EQ(pack[0x3FFFF], 0xFF);
  EXPECT_NE(pack[0x2FFFE], 0xFF);
  EXPECT_NE(pack[0x40001], 0xFF);
  Flash(0xD0, 0xC50000);  // without the 0x20 before it: nothing
  EXPECT_NE(pack[0x50001], 0xFF);
  Flash(0xA7);
  Flash(0xD0);  // erase the whole pack
  for (uint32_t i = 0; i < BSX_FLASH_SIZE; i += 0x1001) ASSERT_EQ(pack[i], 0xFF) << i;
  EXPECT_EQ(Bytes(Memory.ROM, Memory.ROM + 0x100000), first);

  // LoROM mode: 32 KB pages of the pack.
  pack[0x8000] = 0x5C;
  BSXWriteByte(0x00, 0x025000);
  BSXWriteByte(0x00, 0x0E5000);
  EXPECT_EQ(BSXReadByte(0xC18000), 0x5C);
}

TEST_F(BSXTest, TimePacketOnChannelZero) {
  Cartridge(false);
  BSXInit();
  BSXReset();
  EXPECT_EQ(Reg(0x218A), 0);  // latches off
  SetReg(0x218B, 1);
  SetReg(0x218C, 1);
  EXPECT_EQ(Reg(0x218A), 1);
  EXPECT_EQ(Reg(0x218B), 0x90);
  EXPECT_EQ(Reg(0x218D), 0x90);
  EXPECT_EQ(Reg(0x218D), 0x00);
  uint8_t packet[23];
  for (uint8_t &b : packet) b = Reg(0x218C);
  EXPECT_EQ(packet[0], 0);
  EXPECT_EQ(packet[4], 0x10);
  EXPECT_EQ(packet[5], 1);
  EXPECT_EQ(packet[6], 1);
  EXPECT_LT(packet[10], 61);
  EXPECT_GE(packet[15], 1);
  EXPECT_LE(packet[15], 12);
  EXPECT_GE(packet[16] | packet[17] << 8, 2000);
  EXPECT_EQ(BSXState.out_index, 0);  // back to the start after 23 bytes
  BSXState.out_index = 200;          // as a loaded state may hold
  EXPECT_EQ(Reg(0x218C), 0);
  EXPECT_EQ(Reg(0x218C), 0);
  EXPECT_EQ(BSXState.out_index, 2);
  EXPECT_EQ(Reg(0x219A), OpenBus);
  SetReg(0x2194, 0xFF);
  EXPECT_EQ(Reg(0x2194), 0x0F);
  EXPECT_EQ(Reg(0x2196), 0x10);
}

TEST_F(BSXTest, StreamFiles) {
  Cartridge(false);
  BSXInit();
  BSXReset();
  Bytes data(44);
  for (size_t i = 0; i < data.size(); i++) data[i] = uint8_t(0xA0 + i);
  cartfix::WriteFile(dir.File("BSX0123-0.bin"), data);
  SetReg(0x2188, 0x23);
  SetReg(0x2189, 0xC1);  // six bits count: channel 0x0123
  SetReg(0x218B, 1);
  SetReg(0x218C, 1);
  EXPECT_EQ(Reg(0x218A), 2);  // 44 bytes: two 22-byte packets
  EXPECT_EQ(Reg(0x218B), 0x10);
  EXPECT_EQ(Reg(0x218B), 0x80);
  EXPECT_EQ(Reg(0x218D), 0x90);
  EXPECT_EQ(Reg(0x218C), 0xA0);
  EXPECT_EQ(Reg(0x218C), 0xA1);

  // Stream 2 on a channel without a file.
  SetReg(0x218E, 0x56);
  SetReg(0x218F, 0x04);
  SetReg(0x2191, 1);
  SetReg(0x2192, 1);
  EXPECT_EQ(Reg(0x2190), 0);
  EXPECT_EQ(BSXState.stream2_loaded, 0);
  EXPECT_EQ(Reg(0x2192), 0);  // nothing loaded: the stored byte
}

}  // namespace
