// The C4: register cells, command decoding, the arithmetic commands against
// hand-worked values, the sprite functions, and lists that would run past the
// 8 KB RAM.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "chips/c4.h"
#include "mem/memmap.h"

namespace {

class C4Test : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Memory.ROM) {
      ASSERT_TRUE(Memory.AllocateBuffers());
    }
    memset(Memory.ROM, 0, CMemory::MAX_ROM_SIZE + 0x200);
    C4Reset();
  }
  static uint8_t R(uint16_t a) { return C4Read(a); }
  static void W(uint16_t a, uint8_t v) { C4Write(v, a); }
  static void W16(uint16_t a, uint16_t v) {
    W(a, uint8_t(v));
    W(uint16_t(a + 1), uint8_t(v >> 8));
  }
  static void W24(uint16_t a, uint32_t v) {
    W16(a, uint16_t(v));
    W(uint16_t(a + 2), uint8_t(v >> 16));
  }
  static uint16_t R16(uint16_t a) { return uint16_t(R(a) | R(uint16_t(a + 1)) << 8); }
  static uint32_t R24(uint16_t a) { return R16(a) | uint32_t(R(uint16_t(a + 2))) << 16; }
  static void Command(uint8_t c) { W(0x7F4F, c); }
  static void Sprite(uint8_t f) {
    W(0x7F4D, f);
    Command(0x00);
  }
  // Bytes just past the RAM in the cartridge storage: overruns would land here.
  static uint8_t *After() { return Memory.C4Ram + 0x2000; }
  static void Guard() { memset(After(), 0x5A, 0x10000); }
  static bool GuardIntact() {
    for (int i = 0; i < 0x10000; i++)
      if (After()[i] != 0x5A) return false;
    return true;
  }
  // LoROM offset of a cartridge address, as the chip reads the ROM.
  static uint8_t *Rom(uint32_t address) { return Memory.ROM + ((address >> 16) & 0xFF) * 0x8000 + (address & 0x7FFF); }
};

TEST_F(C4Test, RegisterCellsAndPointers) {
  W(0x7F5E, 0x77);
  EXPECT_EQ(R(0x7F5E), 0x00);
  W(0x6123, 0x42);
  EXPECT_EQ(R(0x6123), 0x42);
  EXPECT_EQ(Memory.C4Ram[0x123], 0x42);
  EXPECT_EQ(C4GetBasePointer(0x7F40), nullptr);
  EXPECT_EQ(C4GetBasePointer(0x7F5E), nullptr);
  EXPECT_EQ(C4GetMemPointer(0x7F40), nullptr);
  EXPECT_EQ(C4GetMemPointer(0x7F5E), nullptr);
  ASSERT_NE(C4GetBasePointer(0x7F3F), nullptr);
  EXPECT_EQ(C4GetBasePointer(0x7F5F) + 0x6123, Memory.C4Ram + 0x123);
  EXPECT_EQ(C4GetMemPointer(0x7F3F), Memory.C4Ram + 0x1F3F);
  EXPECT_EQ(C4GetMemPointer(0x7F5F), Memory.C4Ram + 0x1F5F);
  C4Reset();
  EXPECT_EQ(R(0x6123), 0);
}

TEST_F(C4Test, CommandNumbersWithSelector0E) {
  W(0x7F4D, 0x0E);
  Command(0x10);
  EXPECT_EQ(R(0x7F80), 4);
  EXPECT_EQ(R(0x7F86), 0);  // the polar command did not run
  Command(0x5C);            // above 0x3F: the test pattern is copied
  EXPECT_NE(R(0x7F80), 0x17);
  EXPECT_EQ(R(0x6003), 0xFF);
  EXPECT_EQ(R(0x6014), 0x80);
  EXPECT_EQ(R(0x602E), 0xFE);
  EXPECT_EQ(R(0x6030), 0x00);
}

TEST_F(C4Test, Tables) {
  EXPECT_EQ(C4SinTable[0], 0);
  EXPECT_EQ(C4SinTable[128], 32767);
  EXPECT_EQ(C4SinTable[384], -32767);
  EXPECT_EQ(C4SinTable[64], 23170);  // 32768 x 0.7071 truncated
  EXPECT_EQ(C4CosTable[0], 32767);
  EXPECT_EQ(C4CosTable[128], 0);
}

TEST_F(C4Test, ArithmeticCommands) {
  struct Case {
    const char *what;
    uint8_t command;
    std::vector<std::pair<uint16_t, uint32_t>> in;  // 24-bit values at cells
    std::vector<std::pair<uint16_t, uint32_t>> out;  // 24-bit results
  };
  const std::vector<Case> cases = {
      {"propulsion by zero", 0x05, {{0x7F80, 0x00FFFF}, {0x7F83, 0}}, {{0x7F80, 0}}},
      {"propulsion", 0x05, {{0x7F80, 0x123400}, {0x7F83, 0x100}}, {{0x7F80, 0x121234}}},
      {"polar signed +", 0x10, {{0x7F80, 0}, {0x7F83, 100}}, {{0x7F86, 0x000063}, {0x7F89, 0}}},
      {"polar signed -", 0x10, {{0x7F80, 0x200}, {0x7F83, 0xFF9C}}, {{0x7F86, 0xFFFF9C}}},
      {"polar signed sine", 0x10, {{0x7F80, 128}, {0x7F83, 100}}, {{0x7F86, 0}, {0x7F89, 98}}},
      {"polar unsigned", 0x13, {{0x7F80, 0}, {0x7F83, 0x8000}}, {{0x7F86, 0x7FFF00}, {0x7F89, 0}}},
      {"distance", 0x15, {{0x7F80, 3}, {0x7F83, 0xFFFC}}, {{0x7F80, 5}}},
      {"angle of (0,0)", 0x1F, {{0x7F80, 0}, {0x7F83, 0}}, {{0x7F86, 0x180}}},
      {"angle of (0,1)", 0x1F, {{0x7F80, 0}, {0x7F83, 1}}, {{0x7F86, 0x080}}},
      {"angle of (1,1)", 0x1F, {{0x7F80, 1}, {0x7F83, 1}}, {{0x7F86, 0x040}}},
      {"angle of (-1,1)", 0x1F, {{0x7F80, 0xFFFF}, {0x7F83, 1}}, {{0x7F86, 0x0C0}}},
      {"length of zero", 0x0D, {{0x7F80, 0}, {0x7F83, 0}, {0x7F86, 100}}, {{0x7F89, 0}, {0x7F8C, 0}}},
      {"length", 0x0D, {{0x7F80, 3}, {0x7F83, 4}, {0x7F86, 10}}, {{0x7F89, 5}, {0x7F8C, 7}}},
      {"multiply", 0x25, {{0x7F80, 0x123}, {0x7F83, 0x456}}, {{0x7F80, 0x04EDC2}}},
      {"multiply wraps", 0x25, {{0x7F80, 0x800000}, {0x7F83, 2}}, {{0x7F80, 0}}},
      {"square of -2", 0x54, {{0x7F80, 0xFFFFFE}}, {{0x7F83, 4}, {0x7F86, 0}}},
      {"square", 0x54, {{0x7F80, 0x7FFFFF}}, {{0x7F83, 0x000001}, {0x7F86, 0x3FFFFF}}},
      {"identification", 0x89, {}, {{0x7F80, 0x054336}}},
  };
  for (const Case &c : cases) {
    C4Reset();
    for (auto &i : c.in) W24(i.first, i.second);
    Command(c.command);
    for (auto &o : c.out) EXPECT_EQ(R24(o.first), o.second) << c.what << " at " << std::hex << o.first;
  }
}

TEST_F(C4Test, TransformCoordinatesUsesTheRotations) {
  W16(0x7F81, 100);
  W16(0x7F84, 50);
  W16(0x7F87, 0);
  W16(0x7F90, 512);
  Command(0x2D);
  EXPECT_EQ(int16_t(R16(0x7F80)), 200);
  EXPECT_EQ(int16_t(R16(0x7F83)), 100);
  // A quarter turn about Z (32/128 of a turn): with the short pi of the
  // rotation the results stop just short of 100 and -200.
  W16(0x7F81, 100);
  W16(0x7F84, 50);
  W(0x7F8B, 32);
  Command(0x2D);
  EXPECT_EQ(int16_t(R16(0x7F80)), 100);
  EXPECT_EQ(int16_t(R16(0x7F83)), -199);
}

TEST_F(C4Test, ChecksumAndTrapezoid) {
  memset(Memory.C4Ram, 0xFF, 0x800);
  Command(0x40);
  EXPECT_EQ(R16(0x7F80), 0xF800);  // 2048 x 255 mod 65536

  C4Reset();
  memset(Memory.C4Ram + 0x800, 0xAA, 0x200);
  W16(0x7F80, 20);   // left x offset
  W16(0x7F83, 5);    // y
  W16(0x7F89, 5);    // y origin: y starts at 0
  W16(0x7F86, 100);  // x
  W16(0x7F93, 50);   // width
  Command(0x22);     // both angles 0: vertical edges
  for (int k = 0; k < 225; k++) {
    ASSERT_EQ(R(uint16_t(0x6800 + k)), 80) << k;
    ASSERT_EQ(R(uint16_t(0x6900 + k)), 130) << k;
  }
  EXPECT_EQ(R(0x6800 + 225), 0xAA);  // exactly 225 bytes each
  EXPECT_EQ(R(0x6900 + 225), 0xAA);
  W16(0x7F93, 300);  // the right edge is clipped to 255
  Command(0x22);
  EXPECT_EQ(R(0x6800), 80);
  EXPECT_EQ(R(0x6900), 255);
  W16(0x7F89, 7);  // y starts at -2: two empty rows first
  Command(0x22);
  EXPECT_EQ(R(0x6800), 1);
  EXPECT_EQ(R(0x6900), 0);
  EXPECT_EQ(R(0x6802), 80);
}

TEST_F(C4Test, BlockCopyFromRomStaysInsideTheRam) {
  for (int i = 0; i < 256; i++) Rom(0x018000)[i] = uint8_t(i);
  W24(0x7F40, 0x018000);
  W16(0x7F43, 16);
  W16(0x7F45, 0x100);
  W(0x7F47, 0);
  for (int i = 0; i < 16; i++) EXPECT_EQ(R(uint16_t(0x6100 + i)), i);
  EXPECT_EQ(R(0x6110), 0);
  Guard();
  W16(0x7F43, 0xFFFF);
  W16(0x7F45, 0x1FF8 | 0xE000);  // only the low 13 bits count
  W(0x7F47, 0);
  for (int i = 0; i < 8; i++) EXPECT_EQ(Memory.C4Ram[0x1FF8 + i], i);
  EXPECT_TRUE(GuardIntact());
}

TEST_F(C4Test, BuildOam) {
  // Object 0: no tile list (count 0), X bit 8 set; object 1: a list of two
  // tiles, the second outside the screen.
  W(0x6620, 2);
  W16(0x6621, 0);
  W16(0x6623, 0);
  W(0x6626, 0);
  W16(0x6220, 0x110);
  W16(0x6222, 0x20);
  W(0x6224, 0x30);
  W(0x6225, 0x40);
  W(0x6226, 0x01);
  W24(0x6227, 0x028000);  // its list: count 0
  W16(0x6230, 100);
  W16(0x6232, 50);
  W(0x6234, 0x02);
  W(0x6235, 0x10);
  W24(0x6237, 0x028100);
  const uint8_t list[] = {2, 0xA0, 8, 4, 1, 0x00, uint8_t(-120), 0, 2};
  memcpy(Rom(0x028100), list, sizeof list);
  Sprite(0x00);
  EXPECT_EQ(R(0x6000), 0x10);
  EXPECT_EQ(R(0x6001), 0x20);
  EXPECT_EQ(R(0x6002), 0x40);
  EXPECT_EQ(R(0x6003), 0x31);
  EXPECT_EQ(R(0x6004), 108);
  EXPECT_EQ(R(0x6005), 54);
  EXPECT_EQ(R(0x6006), 0x11);
  EXPECT_EQ(R(0x6007), 0x02 ^ 0x80);
  EXPECT_EQ(R(0x6200) & 0x0F, 0x3 | 0x2 << 2);  // object 0: X bit 8 + large; tile: large only
  EXPECT_EQ(R(0x6009), 0xE0);                   // the third slot stays hidden
  EXPECT_EQ(R(0x61FD), 0xE0);                   // up to slot 127
}

TEST_F(C4Test, ScaleRotateIdentity) {
  memset(Memory.C4Ram, 0xEE, 0x600);
  W16(0x7F80, 0);
  W16(0x7F83, 0);
  W16(0x7F86, 0);
  W(0x7F89, 8);
  W(0x7F8C, 8);
  W16(0x7F8F, 0x1000);
  W16(0x7F92, 0x1000);
  W(0x6600, 0x1F);  // pixel 0 = 15, pixel 1 = 1
  Sprite(0x03);
  EXPECT_EQ(R(0x6000), 0xC0);
  EXPECT_EQ(R(0x6001), 0x80);
  EXPECT_EQ(R(0x6010), 0x80);
  EXPECT_EQ(R(0x6011), 0x80);
  EXPECT_EQ(R(0x601F), 0x00);  // 32 bytes cleared
  EXPECT_EQ(R(0x6020), 0xEE);
  Sprite(0x07);               // row gap 64: 96 bytes cleared
  EXPECT_EQ(R(0x605F), 0x00);
  EXPECT_EQ(R(0x6060), 0xEE);
}

TEST_F(C4Test, DisintegrateIdentity) {
  W16(0x7F80, 0);
  W16(0x7F83, 0);
  W16(0x7F86, 0x100);
  W16(0x7F8F, 0x100);
  W(0x7F89, 8);
  W(0x7F8C, 8);
  W(0x6600, 0x2F);  // pixel 0 = 15, pixel 1 = 2
  Sprite(0x0B);
  EXPECT_EQ(R(0x6000), 0x80);
  EXPECT_EQ(R(0x6001), 0xC0);
  EXPECT_EQ(R(0x6010), 0x80);
  EXPECT_EQ(R(0x6011), 0x80);
}

TEST_F(C4Test, BitplaneWave) {
  memset(Memory.C4Ram, 0xFF, 0x1000);
  memset(Memory.C4Ram + 0xB00, 0x70, 0x80);  // height -128: every pair is cleared
  Sprite(0x0C);
  EXPECT_EQ(R16(0x6000), 0);
  EXPECT_EQ(R16(0x6000 + 0x80E), 0);       // row 39 of tile 0
  EXPECT_EQ(R16(0x6000 + 15 * 32 + 16), 0);  // second pass of tile 15
  EXPECT_EQ(R(0x6A00), 0xFF);  // past the last row: untouched
  memset(Memory.C4Ram, 0, 0x1000);
  memset(Memory.C4Ram + 0xB00, uint8_t(-24), 0x80);  // height 8: the full pattern 0xFF00
  Sprite(0x0C);
  EXPECT_EQ(R16(0x6000), 0xFF00);
  EXPECT_EQ(R16(0x6010), 0xFF00);
}

TEST_F(C4Test, DrawWireFrame) {
  // One line from (0,0,0) to (20,0,0) at half scale: x 48..58 on row 48.
  const uint8_t record[] = {0x81, 0x00, 0x81, 0x06, 0x03};
  memcpy(Rom(0x028000), record, sizeof record);
  const uint8_t points[] = {0, 0, 0, 0, 0, 0, 0, 20, 0, 0, 0, 0};
  memcpy(Rom(0x028100), points, sizeof points);
  W24(0x7F80, 0x028000);
  W(0x6295, 1);
  W(0x7F90, 128);
  W(0x6300, 0x55);
  Command(0x01);
  EXPECT_EQ(R(0x6300), 0x00);  // the image was cleared first
  const uint16_t a = 0x6300 + 6 * 192 + 6 * 16;
  EXPECT_EQ(R(a), 0xFF);
  EXPECT_EQ(R(a + 1), 0xFF);
  EXPECT_EQ(R(a + 16), 0xE0);
  EXPECT_EQ(R(a + 17), 0xE0);
  EXPECT_EQ(R(a + 2), 0x00);  // the next row
}

TEST_F(C4Test, WireFrameContinuationScanStopsAtTheListStart) {
  // Record 0 continues from nothing: it is skipped. Record 1 continues from
  // record 0's end point.
  const uint8_t records[] = {0xFF, 0xFF, 0x81, 0x00, 0x01, 0xFF, 0xFF, 0x81, 0x06, 0x01};
  memcpy(Rom(0x028000), records, sizeof records);
  memset(Rom(0x027FF0), 0x81, 16);  // what lies before the list
  const uint8_t points[] = {0, 0, 0, 0, 0, 0, 0, 20, 0, 0, 0, 0};
  memcpy(Rom(0x028100), points, sizeof points);
  W24(0x7F80, 0x028000);
  W(0x6295, 2);
  W(0x7F90, 128);
  Guard();
  Command(0x01);
  const uint16_t a = 0x6300 + 6 * 192 + 6 * 16;
  EXPECT_EQ(R(a), 0xFF);
  EXPECT_EQ(R(a + 1), 0x00);  // colour 1: first plane only
  EXPECT_EQ(R(a + 16), 0xE0);
  EXPECT_TRUE(GuardIntact());
}

TEST_F(C4Test, ListsThatWouldRunPastTheRam) {
  Guard();
  W16(0x7F80, 0xFFFF);  // vertex count of transform lines
  W16(0x6B00, 0xFFFF);  // line count
  W(0x7F8C, 0x80);
  Sprite(0x05);
  EXPECT_TRUE(GuardIntact());

  C4Reset();
  memset(Memory.C4Ram + 0x600, 0xFF, 0x1A00);  // every source pixel set
  W16(0x7F80, 0x0040);
  W(0x7F89, 0xFF);  // 248 x 248 pixels
  W(0x7F8C, 0xFF);
  W16(0x7F8F, 0x0800);
  W16(0x7F92, 0x0800);
  Sprite(0x07);
  EXPECT_TRUE(GuardIntact());

  C4Reset();
  memset(Memory.C4Ram + 0x600, 0xFF, 0x1A00);
  W(0x7F89, 0xFF);
  W(0x7F8C, 0xFF);
  W16(0x7F86, 0x100);
  W16(0x7F8F, 0x100);
  Sprite(0x0B);
  EXPECT_TRUE(GuardIntact());

  C4Reset();
  W(0x6620, 0xFF);
  W(0x6626, 0x00);
  Sprite(0x00);
  EXPECT_TRUE(GuardIntact());
}

}  // namespace
