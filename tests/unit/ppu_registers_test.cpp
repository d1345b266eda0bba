// Picture-processor register writes and reads, resets and colour tables.
#include "ppu_fixture.h"

using PpuRegisters = PpuBusTest;

TEST_F(PpuRegisters, ScrollRegistersShareTheirLatch) {
  W(0x210D, 0x34);
  W(0x210D, 0x12);
  EXPECT_EQ(PpuState.BG[0].HOffset, 0x1234);
  EXPECT_EQ(uint16_t(PpuState.M7HOFS), 0x1234);

  // One write after another scroll register: the low bits come from that
  // register's byte, bits 8-10 of the old offset are kept.
  PpuState.BG[0].HOffset = 0x0500;
  W(0x210F, 0x37);
  W(0x210D, 0x12);
  EXPECT_EQ(PpuState.BG[0].HOffset, 0x1230 | 0x05);

  W(0x2112, 0x78);
  W(0x2112, 0x01);
  EXPECT_EQ(PpuState.BG[2].VOffset, 0x0178);
}

TEST_F(PpuRegisters, VramAddressStepsAfterTheChosenByte) {
  struct Case {
    uint8_t vmain;
    uint16_t stepAfterLow, stepAfterHigh;
  } cases[] = {
      {0x00, 1, 0}, {0x01, 32, 0}, {0x02, 128, 0}, {0x03, 128, 0},
      {0x80, 0, 1}, {0x81, 0, 32}, {0x82, 0, 128},
  };
  for (const Case &c : cases) {
    W(0x2115, c.vmain);
    W(0x2116, 0x00);
    W(0x2117, 0x10);
    W(0x2118, 0xAA);
    EXPECT_EQ(PpuState.VMA.Address, 0x1000 + c.stepAfterLow) << int(c.vmain);
    W(0x2119, 0xBB);
    EXPECT_EQ(PpuState.VMA.Address, 0x1000 + c.stepAfterLow + c.stepAfterHigh) << int(c.vmain);
  }
  EXPECT_EQ(Memory.VRAM[0x2000], 0xAA);
}

TEST_F(PpuRegisters, VramAddressRemapping) {
  // The remap rotates the low 8, 9 or 10 bits of the word address left by
  // 3: aaaaaaaaBBBccccc becomes aaaaaaaacccccBBB (and 9/10-bit likewise).
  struct Case {
    uint8_t vmain;
    uint16_t address, stored;
  } cases[] = {
      {0x80 | 0x04, 0x1234, 0x12A1},  // 0x34 = 001 10100 -> 10100 001
      {0x80 | 0x08, 0x1234, 0x13A0},  // 0x034 = 000 110100 (9 bits) -> 110100 000
      {0x80 | 0x0C, 0x13FF, 0x13FF},  // all ones stay all ones
      {0x80 | 0x0C, 0x1280, 0x1005},  // 0x280 = 101 0000000 -> 0000000 101
  };
  for (const Case &c : cases) {
    memset(Memory.VRAM, 0, sizeof Memory.VRAM);
    W(0x2115, c.vmain);
    W(0x2116, uint8_t(c.address));
    W(0x2117, uint8_t(c.address >> 8));
    W(0x2118, 0x5A);
    W(0x2119, 0xC3);
    EXPECT_EQ(VramWord(c.stored), 0xC35A) << std::hex << c.address;
    EXPECT_EQ(PpuState.VMA.Address, c.address + 1);  // the address itself steps unmapped
  }
}

TEST_F(PpuRegisters, BlockedVramWriteStillStepsTheAddress) {
  EmulatorSettings.BlockInvalidVRAMAccess = true;
  W(0x2100, 0x80);
  W(0x2100, 0x0F);  // forced blanking off
  ASSERT_EQ(PpuState.ForcedBlanking, 0);
  CpuState.V_Counter = 100;
  W(0x2115, 0x00);
  W(0x2116, 0x00);
  W(0x2117, 0x00);
  W(0x2118, 0x77);
  EXPECT_EQ(Memory.VRAM[0], 0x00);
  EXPECT_EQ(PpuState.VMA.Address, 1);
  CpuState.V_Counter = 230;  // V-blank
  W(0x2118, 0x77);
  EXPECT_EQ(Memory.VRAM[2], 0x77);
}

TEST_F(PpuRegisters, VramWriteMarksTheTilesHoldingTheByteStale) {
  uint8_t *const *s = PpuInternalState.TileCacheStates;
  for (int i = 0; i < TILE_CACHE_COUNT; i++) memset(s[i], 1, TileCacheTiles[i]);
  W(0x2115, 0x80);
  W(0x2116, 0x40);  // word 0x0040 = byte 0x0080
  W(0x2117, 0x00);
  W(0x2118, 0x01);
  EXPECT_EQ(s[TILE_2BIT][0x08], 0);
  EXPECT_EQ(s[TILE_4BIT][0x04], 0);
  EXPECT_EQ(s[TILE_8BIT][0x02], 0);
  EXPECT_EQ(s[TILE_2BIT_EVEN][0x07], 0);  // a hires tile spans two
  EXPECT_EQ(s[TILE_2BIT_ODD][0x08], 0);
  EXPECT_EQ(s[TILE_4BIT_EVEN][0x03], 0);
  EXPECT_EQ(s[TILE_4BIT_ODD][0x04], 0);
  EXPECT_EQ(s[TILE_2BIT][0x09], 1);
  EXPECT_EQ(s[TILE_2BIT][0x07], 1);

  W(0x2116, 0x00);  // byte 0: the hires neighbour wraps to the last tile
  W(0x2118, 0x01);
  EXPECT_EQ(s[TILE_2BIT_EVEN][0xFFF], 0);
  EXPECT_EQ(s[TILE_4BIT_ODD][0x7FF], 0);
}

TEST_F(PpuRegisters, VramReadsComeThroughThePrefetchBuffer) {
  for (int w = 0; w < 4; w++) {
    Memory.VRAM[0x2000 + 2 * w] = uint8_t(0x10 + w);
    Memory.VRAM[0x2001 + 2 * w] = uint8_t(0x20 + w);
  }
  // Setting the address loads the buffer; a stepping read returns the
  // buffer, reloads it from the address, then steps.
  W(0x2115, 0x80);  // step after the high byte
  W(0x2116, 0x00);
  W(0x2117, 0x10);
  EXPECT_EQ(R(0x2139), 0x10);
  EXPECT_EQ(R(0x213A), 0x20);
  EXPECT_EQ(PpuState.VMA.Address, 0x1001);
  EXPECT_EQ(R(0x2139), 0x10);
  EXPECT_EQ(R(0x213A), 0x20);
  EXPECT_EQ(R(0x2139), 0x11);

  W(0x2115, 0x00);  // step after the low byte
  W(0x2116, 0x02);
  EXPECT_EQ(R(0x213A), 0x22);  // no step
  EXPECT_EQ(R(0x2139), 0x12);  // reloads word 0x1002, steps
  EXPECT_EQ(R(0x2139), 0x12);
  EXPECT_EQ(R(0x2139), 0x13);
}

TEST_F(PpuRegisters, ColourMemoryPort) {
  W(0x2121, 0x10);
  W(0x2122, 0xFF);
  W(0x2122, 0xFF);  // bit 15 is not stored
  EXPECT_EQ(PpuState.CGDATA[0x10], 0x7FFF);
  EXPECT_EQ(PpuState.CGADD, 0x11);

  PpuInternalState.PaletteDirty = 0;
  PpuInternalState.RecordedToLine = 50;
  PpuInternalState.RenderFromLine = 0;
  W(0x2121, 0x10);
  W(0x2122, 0xFF);
  W(0x2122, 0x7F);  // the same colour again
  EXPECT_EQ(PpuInternalState.PaletteDirty, 0);
  EXPECT_EQ(PpuInternalState.RenderFromLine, 0u);  // nothing was drawn
  EXPECT_EQ(PpuState.CGADD, 0x11);

  // Reading back: bit 7 of the high byte is the chip's open bus, which the
  // low byte just read has set.
  W(0x2122, 0x12);
  W(0x2122, 0x7F);  // colour 0x11 = 0x7F12
  W(0x2121, 0x10);
  EXPECT_EQ(R(0x213B), 0xFF);
  EXPECT_EQ(R(0x213B), 0xFF);
  EXPECT_EQ(R(0x213B), 0x12);
  EXPECT_EQ(R(0x213B), 0x7F);
  EXPECT_EQ(PpuState.CGADD, 0x12);

  W(0x2121, 0xFF);  // the address wraps at 256
  W(0x2122, 0x01);
  W(0x2122, 0x02);
  EXPECT_EQ(PpuState.CGDATA[0xFF], 0x0201);
  EXPECT_EQ(PpuState.CGADD, 0x00);
}

TEST_F(PpuRegisters, ObjectMemoryPort) {
  // Sprite 1: X 0x12, Y 0x34, tile 0x156, V flip, priority 2, palette 5.
  W(0x2102, 0x02);
  W(0x2103, 0x00);
  for (uint8_t b : {0x12, 0x34, 0x56, 0x80 | 0x20 | (5 << 1) | 1}) W(0x2104, b);
  const SPpuObj &o = PpuState.OBJ[1];
  EXPECT_EQ(o.HPos, 0x12);
  EXPECT_EQ(o.VPos, 0x34);
  EXPECT_EQ(o.Name, 0x156);
  EXPECT_EQ(o.VFlip, 1);
  EXPECT_EQ(o.HFlip, 0);
  EXPECT_EQ(o.Priority, 2);
  EXPECT_EQ(o.Palette, 5);
  EXPECT_EQ(PpuState.OAMAddr, 4);

  // High table: sprite 1's bits are 2-3 of byte 0: X bit 8 and the size.
  // Words 0x110-0x11F address the same bytes as 0x100-0x10F.
  W(0x2102, 0x10);
  W(0x2103, 0x01);
  W(0x2104, 0x0C);
  EXPECT_EQ(PpuState.OAMData[512], 0x0C);
  EXPECT_EQ(o.HPos, int16_t(0xFF12));
  EXPECT_NE(o.Size, 0);
  EXPECT_EQ(PpuState.OBJ[0].HPos, 0);

  // Reading back: low table through $2138, the high table after it.
  W(0x2102, 0x02);
  W(0x2103, 0x00);
  EXPECT_EQ(R(0x2138), 0x12);
  EXPECT_EQ(R(0x2138), 0x34);
  W(0x2102, 0x00);
  W(0x2103, 0x01);
  EXPECT_EQ(R(0x2138), 0x0C);

  // A pair at the last high-table word wraps the address to 0.
  W(0x2102, 0xFF);
  W(0x2103, 0x01);
  W(0x2104, 0x00);
  W(0x2104, 0x00);
  EXPECT_EQ(PpuState.OAMAddr, 0);
}

TEST_F(PpuRegisters, RegisterWritesDrawPendingLinesOnlyWhenTheyChange) {
  PpuInternalState.RecordedToLine = 100;
  PpuInternalState.RenderFromLine = 0;
  W(0x2105, 0x01);
  EXPECT_EQ(PpuInternalState.RenderFromLine, 100u);
  EXPECT_EQ(PpuState.BGMode, 1);

  PpuInternalState.RecordedToLine = 150;
  W(0x2105, 0x01);  // unchanged: only stored
  EXPECT_EQ(PpuInternalState.RenderFromLine, 100u);
  W(0x2105, 0x09);
  EXPECT_EQ(PpuInternalState.RenderFromLine, 150u);
  EXPECT_EQ(PpuState.BG3Priority, 1);
}

TEST_F(PpuRegisters, Mode7SettingsAndProduct) {
  struct {
    uint8_t value, repeat;
  } repeats[] = {{0x00, 0}, {0x40, 0}, {0x80, 2}, {0xC0, 3}};
  for (auto r : repeats) {
    W(0x211A, r.value);
    EXPECT_EQ(PpuState.Mode7Repeat, r.repeat) << int(r.value);
  }

  // Signed 16-bit matrix A times the signed high byte of matrix B.
  struct {
    uint16_t a, b;
    uint32_t product;
  } products[] = {{0x8000, 0xFF00, 0x008000}, {0x1234, 0x5600, 0x061D78}, {0x0002, 0x8000, 0xFFFF00}};
  for (auto p : products) {
    W(0x211B, uint8_t(p.a));
    W(0x211B, uint8_t(p.a >> 8));
    W(0x211C, uint8_t(p.b));
    W(0x211C, uint8_t(p.b >> 8));
    EXPECT_EQ(R(0x2134), uint8_t(p.product));
    EXPECT_EQ(R(0x2135), uint8_t(p.product >> 8));
    EXPECT_EQ(R(0x2136), uint8_t(p.product >> 16));
  }
}

TEST_F(PpuRegisters, WorkRamPort) {
  W(0x2181, 0xFE);
  W(0x2182, 0xFF);
  W(0x2183, 0x03);  // only bit 16 counts
  EXPECT_EQ(PpuState.WRAM, 0x1FFFEu);
  W(0x2180, 0xA1);
  W(0x2180, 0xA2);
  W(0x2180, 0xA3);  // wraps to 0
  EXPECT_EQ(Memory.WorkRAM[0x1FFFE], 0xA1);
  EXPECT_EQ(Memory.WorkRAM[0x1FFFF], 0xA2);
  EXPECT_EQ(Memory.WorkRAM[0x00000], 0xA3);
  W(0x2183, 0x01);
  W(0x2182, 0xFF);
  W(0x2181, 0xFF);
  EXPECT_EQ(R(0x2180), 0xA2);
  EXPECT_EQ(R(0x2180), 0xA3);

  // A freeze state may carry any 32-bit value: the port still stays in work RAM.
  PpuState.WRAM = 0xFFFFFFFF;
  W(0x2180, 0x5C);
  EXPECT_EQ(Memory.WorkRAM[0x1FFFF], 0x5C);
}

TEST_F(PpuRegisters, ReadBackOfWriteOnlyRegistersIsOpenBus) {
  PpuState.OpenBus1 = 0x5A;
  OpenBus = 0xC3;
  EXPECT_EQ(R(0x2104), 0x5A);
  EXPECT_EQ(R(0x212A), 0x5A);
  EXPECT_EQ(R(0x2107), 0xC3);
  EXPECT_EQ(R(0x2181), 0xC3);
  EXPECT_EQ(R(0x2050), 0xC3);
  W(0x2134, 0x99);  // read-only: not stored
  EXPECT_NE(Memory.RegisterSpace[0x2134], 0x99);
}

TEST_F(PpuRegisters, StatusAndCounterLatches) {
  PpuState.OpenBus1 = 0x10;
  PpuState.FrameRangeTimeFlags = 0x40;
  EXPECT_EQ(R(0x213E), 0x10 | 0x40 | 0x01);

  CpuState.V_Counter = 0x123;
  CpuState.Cycles = 400;  // dot 100
  R(0x2137);
  EXPECT_EQ(PpuState.HBeamPosLatched, 100);
  EXPECT_EQ(PpuState.VBeamPosLatched, 0x123);
  EXPECT_EQ(R(0x213D), 0x23);
  PpuState.OpenBus2 = 0xFE;
  EXPECT_EQ(R(0x213D), 0xFE | 0x01);  // bit 8 with the chip's open bus above
  EXPECT_EQ(R(0x213C), 100);
  EXPECT_EQ(R(0x213F) & 0xDF, 0x40 | 0x03);  // latched, NTSC, version 3
  EXPECT_EQ(R(0x213F) & 0x40, 0);             // the latch flag clears on read
  // $213F also resets the byte toggles.
  EXPECT_EQ(R(0x213C), 100);

  // No latch when the I/O port bit 7 is low.
  Memory.RegisterSpace[0x4213] = 0x00;
  CpuState.V_Counter = 5;
  R(0x2137);
  EXPECT_EQ(PpuState.VBeamPosLatched, 0x123);
  // A falling edge of $4201 bit 7 latches.
  W(0x4201, 0x80);
  W(0x4201, 0x00);
  EXPECT_EQ(PpuState.VBeamPosLatched, 5);
}

TEST_F(PpuRegisters, DotPositionSkipsTheTwoLongDots) {
  CpuState.V_Counter = 10;
  struct {
    int32_t cycles;
    uint16_t dot;
  } cases[] = {{0, 0}, {1291, 322}, {1296, 323}, {1310, 326}, {1312, 327}, {1363, 339}};
  for (auto c : cases) {
    CpuState.Cycles = c.cycles;
    R(0x2137);
    EXPECT_EQ(PpuState.HBeamPosLatched, c.dot) << c.cycles;
  }
}

TEST_F(PpuRegisters, ResetState) {
  PpuState.M7HOFS = 0x123;
  PpuState.M7byte = 0x45;
  QvlSoftResetPPUState();
  EXPECT_EQ(PpuState.M7HOFS, 0x123);
  EXPECT_EQ(PpuState.M7byte, 0x45);
  QvlResetPPUState();
  EXPECT_EQ(PpuState.M7HOFS, 0);
  EXPECT_EQ(PpuState.M7byte, 0);

  const uint8_t *r = Memory.RegisterSpace;
  EXPECT_EQ(R(0x4213), 0xFF);
  EXPECT_EQ(r[0x3F00], 0x3F);
  EXPECT_EQ(r[0x3FFF], 0x3F);
  EXPECT_EQ(r[0x0A80], 0x0A);
  EXPECT_EQ(r[0x2100], 0x80);  // forced blank, in the byte as in the state
  EXPECT_EQ(r[0x2101], 0x00);
  EXPECT_EQ(r[0x21FF], 0x00);
  EXPECT_EQ(r[0x1234], 0x00);
  EXPECT_EQ(r[0x2126], 1);
  EXPECT_EQ(PpuState.ForcedBlanking, 1);
  EXPECT_EQ(PpuState.ScreenHeight, 224);
  EXPECT_EQ(PpuState.GunVLatch, 1000);
  EXPECT_EQ(PpuState.CGDATA[0x9B], (3 << 2) | ((3 << 2) << 5) | (16 << 10));
  EXPECT_EQ(PpuInternalState.PaletteRgb565[0x9B], 0);  // brightness 0
}

TEST(PpuColourTables, BrightnessLevels) {
  // The hardware's multiplier: c * (b + 1) / 16, truncated; 0 is black.
  for (int c = 0; c < 32; c++) {
    EXPECT_EQ(BrightnessLevels[15][c], c);
    EXPECT_EQ(BrightnessLevels[0][c], 0);
    EXPECT_EQ(BrightnessLevels[1][c], c / 8) << c;
  }
  struct {
    int b, c, level;
  } cases[] = {{7, 31, 15}, {8, 30, 16}, {8, 31, 17}, {3, 31, 7}, {14, 31, 29}, {14, 16, 15}, {1, 7, 0}};
  for (auto k : cases) EXPECT_EQ(BrightnessLevels[k.b][k.c], k.level) << k.b << " " << k.c;
}

TEST_F(PpuRegisters, PaletteAndDirectColourAtFullBrightness) {
  W(0x2100, 0x0F);
  struct {
    uint16_t bgr, rgb565;
  } cases[] = {{0x7FFF, 0xFFFF}, {0x03E0, 0x07E0}, {0x0200, 0x0420}, {0x001F, 0xF800}, {0x7C00, 0x001F}};
  for (auto c : cases) {
    W(0x2121, 0x20);
    W(0x2122, uint8_t(c.bgr));
    W(0x2122, uint8_t(c.bgr >> 8));
    EXPECT_EQ(PpuInternalState.PaletteRgb565[0x20], c.rgb565) << std::hex << c.bgr;
  }
  EXPECT_EQ(DirectColourTable[7][0xFF], 0xF7BC);
  EXPECT_EQ(DirectColourTable[0][0], 0);
  EXPECT_EQ(BrightnessClampTable[40], 31);

  // Half brightness rescales the palette and the clamp.
  W(0x2100, 0x08);
  EXPECT_EQ(PpuInternalState.PaletteRgb565[0x20], 17);  // blue 31 -> 17
  EXPECT_EQ(BrightnessClampTable[40], 17);
  EXPECT_EQ(BrightnessClampTable[10], 10);
}

// Each brightness keeps its own converted palette: a CGRAM change made at
// one brightness must show at every other one, and at the first one again.
TEST_F(PpuRegisters, PaletteRowsFollowCgramAcrossBrightnessChanges) {
  auto setColour = [&](uint8_t index, uint16_t bgr) {
    W(0x2121, index);
    W(0x2122, uint8_t(bgr));
    W(0x2122, uint8_t(bgr >> 8));
  };
  W(0x2100, 0x0F);
  setColour(0x20, 0x7C00);  // blue 31
  W(0x2100, 0x08);
  EXPECT_EQ(PpuInternalState.PaletteRgb565[0x20], 17);
  setColour(0x20, 0x001F);  // red 31, set at brightness 8
  EXPECT_EQ(PpuInternalState.PaletteRgb565[0x20], 17 << 11);
  W(0x2100, 0x0F);
  EXPECT_EQ(PpuInternalState.PaletteRgb565[0x20], 0xF800);
  W(0x2100, 0x08);
  EXPECT_EQ(PpuInternalState.PaletteRgb565[0x20], 17 << 11);
  // A whole new CGRAM (as a loaded state brings) converts every row again.
  PpuState.CGDATA[0x20] = 0x03E0;  // green 31
  QvlUpdateBrightnessTables();
  EXPECT_EQ(PpuInternalState.PaletteRgb565[0x20], (17 << 6) | 0x20);
  W(0x2100, 0x0F);
  EXPECT_EQ(PpuInternalState.PaletteRgb565[0x20], 0x07E0);
  EXPECT_EQ(DirectColourTable[7][0xFF], 0xF7BC);
}

// A freeze state can load any value into the address fields: every access
// still lands inside its memory.
TEST_F(PpuRegisters, OutOfRangeAddressFieldsStayInsideTheirMemories) {
  PpuState.OAMAddr = 0xFFFF;  // high table, last word
  PpuState.OAMFlip = 0;
  W(0x2104, 0x11);
  W(0x2104, 0x22);
  EXPECT_EQ(PpuState.OAMData[542], 0x11);
  EXPECT_EQ(PpuState.OAMData[543], 0x22);
  EXPECT_EQ(PpuState.OAMAddr, 0);

  PpuState.OAMAddr = 0xFEFF;  // low table, word 0xFF
  PpuState.OAMFlip = 0;
  W(0x2104, 0x33);
  W(0x2104, 0x44);
  EXPECT_EQ(PpuState.OAMData[510], 0x33);
  EXPECT_EQ(PpuState.OAMData[511], 0x44);
  PpuState.OAMAddr = 0xFEFF;
  PpuState.OAMFlip = 1;
  EXPECT_EQ(R(0x2138), 0x44);

  PpuState.VMA.Address = 0xFFFF;  // word 0x7FFF
  PpuState.VMA.FullGraphicCount = 128;
  PpuState.VMA.Mask1 = 0xFFFF;  // a mask no $2115 write produces
  PpuState.VMA.Shift = 7;
  W(0x2119, 0x55);
  PpuState.VMA.FullGraphicCount = 0;
  W(0x2116, 0xFF);
  W(0x2117, 0xFF);
  W(0x2119, 0x66);
  EXPECT_EQ(Memory.VRAM[0xFFFF], 0x66);
  W(0x2117, 0xFF);  // prefetch word 0x7FFF again
  EXPECT_EQ(R(0x213A), 0x66);
}

TEST_F(PpuRegisters, PriorityRotationAndTheOamAddressReload) {
  W(0x2102, 0x10);
  W(0x2103, 0x80);  // rotation on: the first sprite is the address's sprite
  EXPECT_EQ(PpuState.FirstSprite, 8);
  W(0x2102, 0x22);
  EXPECT_EQ(PpuState.FirstSprite, 0x11);
  W(0x2104, 0x00);
  W(0x2104, 0x00);  // each address step follows
  EXPECT_EQ(PpuState.OAMAddr, 0x23);
  EXPECT_EQ(PpuState.FirstSprite, 0x11);
  W(0x2104, 0x00);
  W(0x2104, 0x00);
  EXPECT_EQ(PpuState.FirstSprite, 0x12);
  W(0x2103, 0x00);  // rotation off
  EXPECT_EQ(PpuState.FirstSprite, 0);

  // Turning forced blanking off on the first line of V-blank reloads the
  // address set last through $2102/$2103.
  W(0x2102, 0x40);
  W(0x2103, 0x80);
  W(0x2104, 0x00);
  W(0x2104, 0x00);
  ASSERT_EQ(PpuState.OAMAddr, 0x41);
  W(0x2100, 0x80);
  CpuState.V_Counter = PpuState.ScreenHeight + 1;
  W(0x2100, 0x0F);
  EXPECT_EQ(PpuState.OAMAddr, 0x40);
  EXPECT_EQ(PpuState.FirstSprite, 0x20);
  EXPECT_EQ(PpuState.OAMFlip, 0);
}
