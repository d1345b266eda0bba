// The Seta chips: ST010 access and every operation against hand-worked
// values, the ST011 and ST018 handshakes, and the routine pair.
#include <gtest/gtest.h>

#include <cstring>

#include "cart_fixtures.h"
#include "chips/seta.h"
#include "mem/memmap.h"

namespace {

class SetaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Memory.ROM) {
      ASSERT_TRUE(Memory.AllocateBuffers());
    }
    memset(Memory.SRAM, 0, Memory.SramStorageSize);
    Memory.SRAMMask = 0xFFF;
    memset(&ST010State, 0, sizeof ST010State);
    SetaInit(1);
  }
  // RAM side of the ST010 window (bank $68), control side (bank $60).
  static void Put(uint32_t o, uint8_t v) { ST010Write(0x680000 | o, v); }
  static void PutW(uint32_t o, uint16_t v) {
    Put(o, uint8_t(v));
    Put(o + 1, uint8_t(v >> 8));
  }
  static int16_t W(uint32_t o) { return int16_t(Memory.SRAM[o] | Memory.SRAM[o + 1] << 8); }
  static uint16_t UW(uint32_t o) { return uint16_t(W(o)); }
  static uint32_t L(uint32_t o) { return uint32_t(UW(o)) | uint32_t(UW(o + 2)) << 16; }
  static void Run(uint8_t op) {
    ST010Write(0x600000, 0);  // enables the control registers
    Put(0x20, op);
    Put(0x21, 0x80);
  }
};

TEST_F(SetaTest, ST010Tables) {
  EXPECT_EQ(ST010ArcTanTable[0][5], 0);
  EXPECT_EQ(ST010ArcTanTable[1][0], 64);
  EXPECT_EQ(ST010ArcTanTable[1][1], 32);
  EXPECT_EQ(ST010ArcTanTable[10][9], 32);
  EXPECT_EQ(ST010ArcTanTable[31][8], 53);
  EXPECT_EQ(ST010ArcTanTable[1][2], 19);  // atan(0.5) x 128 / pi = 18.9
  EXPECT_EQ(ST010SinTable[0], 0);
  EXPECT_EQ(ST010SinTable[64], 32767);
  EXPECT_EQ(ST010SinTable[192], -32767);
  EXPECT_EQ(ST010SinTable[32], 23170);
  EXPECT_EQ(ST010SinTable[120], 6392);
  EXPECT_EQ(ST010SinTable[254], -1607);
}

TEST_F(SetaTest, ST010AccessAndRegisters) {
  EXPECT_EQ(ST010Read(0x600000), 0x80);
  // Register 0x21 without the control side enabled is plain RAM and starts nothing.
  Put(0x21, 0x80);
  EXPECT_EQ(Memory.SRAM[0x21], 0x80);
  EXPECT_EQ(ST010State.execute, 0);
  ST010Write(0x600000, 0);
  EXPECT_EQ(ST010State.control_enable, 1);
  Put(0x20, 0x55);  // an operation number above 8: the start only clears the registers
  EXPECT_EQ(ST010Read(0x680020), 0x55);
  EXPECT_EQ(Memory.SRAM[0x20], 0x55);
  Put(0x21, 0x01);
  EXPECT_EQ(ST010Read(0x680021), 0x01);
  EXPECT_EQ(Memory.SRAM[0x21], 0x80);  // the execute register does not reach the RAM
  Put(0x21, 0x80);
  EXPECT_EQ(ST010State.op_reg, 0);
  EXPECT_EQ(ST010State.execute, 0);
  Memory.SRAM[0x123] = 0x42;
  EXPECT_EQ(ST010Read(0x681123), 0x42);  // by the battery-RAM mask
}

TEST_F(SetaTest, ST010Heading) {
  struct Case {
    int16_t x0, y0, x1, y1;
    uint16_t quadrant, angle;
  };
  const Case cases[] = {
      {0, -5, 0, 5, 0x4000, 0x0000},
      {100, 0, 25, 0, 0x0000, 0xC000},
      {0, 7, 0, 7, 0x0000, 0x8000},
      {-3, 4, 4, 3, 0xC000, uint16_t(((38 << 8) | 0xC000) ^ 0x8000)},  // atan2(4, 3) x 128 / pi = 37.8
      {5, -5, 5, 5, 0x4000, uint16_t(((32 << 8) | 0x4000) ^ 0x8000)},
      {-6, -8, 6, 8, 0x8000, uint16_t(((26 << 8) | 0x8000) ^ 0x8000)},  // atan2(6, 8) x 128 / pi = 26.2
  };
  for (const Case &c : cases) {
    memset(Memory.SRAM, 0, 0x20);
    PutW(0, uint16_t(c.x0));
    PutW(2, uint16_t(c.y0));
    Run(0x01);
    EXPECT_EQ(W(0), c.x1) << c.x0 << "," << c.y0;
    EXPECT_EQ(W(2), c.y1) << c.x0 << "," << c.y0;
    EXPECT_EQ(UW(4), c.quadrant) << c.x0 << "," << c.y0;
    EXPECT_EQ(UW(0x10), c.angle) << c.x0 << "," << c.y0;
    EXPECT_EQ(W(6), c.y0);  // the input y is kept at 6
  }
}

TEST_F(SetaTest, ST010Arithmetic) {
  PutW(0, 2);
  PutW(2, uint16_t(-3));
  PutW(4, 100);
  Run(0x03);
  EXPECT_EQ(L(0x10), 400u);
  EXPECT_EQ(L(0x14), uint32_t(-600));

  PutW(0, 300);
  PutW(2, uint16_t(-2));
  Run(0x06);
  EXPECT_EQ(L(0x10), uint32_t(-1200));

  PutW(0, 3);
  PutW(2, uint16_t(-4));
  Run(0x04);
  EXPECT_EQ(W(0x10), 5);  // ((4 x 15736 + 3 x 6518) x 4 + 0x8000) >> 16
  PutW(0, uint16_t(-32768));
  PutW(2, 0);
  Run(0x04);
  EXPECT_EQ(W(0x10), -31472);  // the magnitude 32768 wraps to -32768 in the product

  PutW(0, 100);
  PutW(2, 0);
  PutW(4, 0);
  Run(0x08);
  EXPECT_EQ(W(0x10), 99);
  EXPECT_EQ(W(0x12), 0);
  PutW(0, 100);
  PutW(2, 0);
  PutW(4, 0x4000);
  Run(0x08);
  EXPECT_EQ(W(0x10), 0);
  EXPECT_EQ(W(0x12), -99);
}

TEST_F(SetaTest, ST010Sort) {
  const uint16_t keys[] = {3, 10, 7, 10};
  const uint16_t tags[] = {0xA, 0xB, 0xC, 0xD};
  for (int i = 0; i < 4; i++) {
    PutW(0x40 + 2 * i, keys[i]);
    PutW(0x80 + 2 * i, tags[i]);
  }
  PutW(0x24, 4);
  Run(0x02);
  const uint16_t sorted[] = {10, 10, 7, 3}, moved[] = {0xB, 0xD, 0xC, 0xA};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(UW(0x40 + 2 * i), sorted[i]) << i;
    EXPECT_EQ(UW(0x80 + 2 * i), moved[i]) << i;
  }
  // A count beyond the 32 keys the layout holds is cut to 32.
  for (int i = 0; i < 32; i++) {
    PutW(0x40 + 2 * i, uint16_t(i));
    PutW(0x80 + 2 * i, uint16_t(32 + i));
  }
  PutW(0xC0, 0x1234);
  PutW(0x24, 100);
  Run(0x02);
  EXPECT_EQ(UW(0x40), 31);
  EXPECT_EQ(UW(0x7E), 0);
  EXPECT_EQ(UW(0x80), 63);
  EXPECT_EQ(UW(0xBE), 32);
  EXPECT_EQ(UW(0xC0), 0x1234);  // past the 32 companions: untouched
}

TEST_F(SetaTest, ST010RasterData) {
  PutW(0, 0x4000);
  Run(0x07);
  EXPECT_EQ(W(0xF0), 0);      // cos 0x4000 = 0
  EXPECT_EQ(W(0x250), 895);   // 896 x 32767 >> 15
  EXPECT_EQ(UW(0x3B0), 0xFC80);  // ones' complement of 895
  EXPECT_EQ(W(0x250 + 2 * 175), 42);
  EXPECT_EQ(Memory.SRAM[0], 0x40);
  EXPECT_EQ(Memory.SRAM[1], 0x00);
  PutW(0, 0);
  Run(0x07);
  EXPECT_EQ(W(0xF0), 895);
  EXPECT_EQ(W(0x510), 895);
  EXPECT_EQ(UW(0x3B0), 0);  // a zero sine stays 0
}

TEST_F(SetaTest, ST010CarMovement) {
  // Straight ahead towards a target 100 to the right, inside the arrival window.
  PutW(0xC0, 100);
  PutW(0xCC, 0xC000);
  PutW(0xD4, 0x100);
  PutW(0xD6, 0x80);
  PutW(0xD8, 0x200);
  PutW(0xDE, 500);
  PutW(0xE0, 0x8123);
  Run(0x05);
  EXPECT_EQ(UW(0xCC), 0xC000);
  EXPECT_EQ(W(0xCE), 0);
  EXPECT_EQ(W(0xD0), 100);
  EXPECT_EQ(W(0xD2), 0);
  EXPECT_EQ(UW(0xD4), 0x180);
  EXPECT_EQ(L(0xC4), 2048u);  // -((-32767 >> 5) x 1 x 2)
  EXPECT_EQ(L(0xC8), 0u);
  EXPECT_EQ(W(0xC0), 500);
  EXPECT_EQ(W(0xC2), 0x123);
  EXPECT_EQ(UW(0xDA), 0xFFFF);
  EXPECT_EQ(UW(0xDC), 8);

  // Facing away: steer by 0x280 and brake to a stop.
  memset(Memory.SRAM, 0, 0x100);
  PutW(0xC0, 100);
  PutW(0xCC, 0);
  PutW(0xD4, 0x180);
  PutW(0xDA, 0xFFFF);  // mode < 0: the window is 8 wide in x
  Run(0x05);
  EXPECT_EQ(UW(0xCC), 0xFD80);
  EXPECT_EQ(W(0xCE), -16384);
  EXPECT_EQ(UW(0xD4), 0);
  EXPECT_EQ(W(0xC0), 100);  // not arrived
  EXPECT_EQ(UW(0xDC), 0);
}

TEST_F(SetaTest, ST011Handshake) {
  SetaInit(2);
  EXPECT_EQ(SetaDSPRead(0x600001), 0xFF);
  Memory.SRAM[0x12C] = Memory.SRAM[0x12D] = Memory.SRAM[0x12E] = 0xAA;
  SetaDSPWrite(0x04, 0x600000);  // completes at once
  EXPECT_EQ(Memory.SRAM[0x12C], 0);
  EXPECT_EQ(Memory.SRAM[0x12D], 0xAA);
  EXPECT_EQ(Memory.SRAM[0x12E], 0);
  EXPECT_TRUE(ST011State.waiting);

  SetaDSPWrite(0x02, 0x600000);  // four parameters
  EXPECT_FALSE(ST011State.waiting);
  for (int i = 0; i < 3; i++) SetaDSPWrite(uint8_t(0x10 + i), 0x600000);
  EXPECT_FALSE(ST011State.waiting);
  SetaDSPWrite(0x13, 0x600000);
  EXPECT_TRUE(ST011State.waiting);
  EXPECT_EQ(ST011State.parameters[3], 0x13);

  SetaDSPWrite(0x33, 0x600000);  // unknown: still waiting for a command
  EXPECT_TRUE(ST011State.waiting);
  SetaDSPWrite(0x0E, 0x600000);
  EXPECT_EQ(Memory.SRAM[0x12D], 0);
  SetaDSPWrite(0x99, 0x600123);
  EXPECT_EQ(SetaDSPRead(0x600123), 0x99);
}

TEST_F(SetaTest, ST018Handshake) {
  SetaInit(3);
  EXPECT_EQ(SetaDSPAccess.Read, nullptr);
  EXPECT_EQ(ST018Read(0x3800), 0);
  EXPECT_EQ(ST018Read(0x3804), 0x81);  // nothing queued
  ST018Write(0x00, 0x3804);
  ST018Write(0x01, 0x3804);
  ST018Write(0x00, 0x3804);  // command 0x0100: first pass, two answer bytes
  EXPECT_EQ(ST018State.pass, 1);
  EXPECT_EQ(ST018State.out_count, 2u);
  EXPECT_FALSE(ST018State.waiting);
  EXPECT_EQ(ST018Read(0x3804), 0x81);
  EXPECT_EQ(ST018Read(0x3804), 0x81);
  EXPECT_EQ(ST018State.out_count, 0u);
  ST018Write(0x55, 0x3802);  // its parameter: the second pass answers three bytes
  EXPECT_EQ(ST018State.pass, 2);
  EXPECT_EQ(ST018State.out_count, 3u);
  EXPECT_EQ(ST018State.output[2], 0x81);
  ST018Write(0x66, 0x3802);
  EXPECT_EQ(ST018State.pass, 3);
  EXPECT_TRUE(ST018State.waiting);
  EXPECT_EQ(ST018Read(0x3800), 0);  // every write clears the status
  EXPECT_EQ(Memory.SRAM[0x3802], 0x66);

  // A new cartridge (or a loaded state) starts the handshake afresh.
  SetaPostLoadState();
  EXPECT_EQ(ST018State.pass, 0);
  EXPECT_EQ(ST018State.out_count, 0u);
  EXPECT_TRUE(ST018State.waiting);
}

class SetaCartridgeTest : public cartfix::CartTest {};

TEST_F(SetaCartridgeTest, IdentificationChoosesTheChipAndStartsItsHandshake) {
  struct Case {
    uint8_t type, sizeCode, kind;
    uint8_t (*read)(uint32_t);
  };
  const Case cases[] = {{0xF5, 0x07, 3, nullptr}, {0xF6, 0x09, 2, ST011Read}, {0xF6, 0x07, 1, ST010Read}};
  for (const Case &c : cases) {
    cartfix::Header h;
    h.map = 0x30;
    h.type = c.type;
    h.sizeCode = c.sizeCode;
    const std::vector<uint8_t> rom = cartfix::LoRomImage(0x20000, h);
    memcpy(Memory.ROM, rom.data(), rom.size());
    Memory.RomSize = uint32_t(rom.size());
    Memory.LoROM = 1;
    ST018State.waiting = false;
    ST018State.pass = 2;
    ST011State.waiting = false;
    cartfix::StdoutCapture quiet;
    Memory.InitRomAfterLoad();
    quiet.Take();
    EXPECT_EQ(EmulatorSettings.SetaChip, c.kind);
    EXPECT_EQ(SetaDSPAccess.Read, c.read) << int(c.kind);
    EXPECT_TRUE(ST018State.waiting);
    EXPECT_EQ(ST018State.pass, 0);
    EXPECT_TRUE(ST011State.waiting);
  }
  EmulatorSettings.SetaChip = 0;
}

}  // namespace
