// Super FX PLOT and RPIX in every colour mode and screen height against the
// character layout, and the colour and plot-option instructions.
#include <string>
#include "superfx_fixture.h"

using namespace gsufix;

namespace {

const uint32_t kPlanes[4] = {2, 4, 4, 8};

// Offset of plane k of pixel (x, y) from the screen base, from the layout:
// column-major characters, or four 128 x 128 blocks in the 256-line layout.
uint32_t PixelOffset(uint32_t mode, uint32_t height, uint32_t x, uint32_t y, uint32_t k) {
  const uint32_t charBytes[4] = {16, 32, 64, 64};
  uint32_t ch = height == 256 ? (y / 128) * 512 + (x / 128) * 256 + ((y / 8) & 15) * 16 + ((x / 8) & 15)
                              : (x / 8) * (height / 8) + y / 8;
  return ch * charBytes[mode] + (y & 7) * 2 + (k >> 1) * 16 + (k & 1);
}

struct Pixel {
  uint32_t x, y, c;
};

std::vector<Pixel> Pixels(uint32_t height) {
  std::vector<Pixel> p = {{0, 0, 0x11}, {255, height - 1, 0xFF}, {7, 7, 0x23}, {8, 8, 0x5A},
                          {128, 127, 0x37}, {127, 128 % height, 0xC9}, {9, 3, 0x02}, {10, 3, 0x03}};
  uint32_t seed = 12345;
  for (int i = 0; i < 48; i++) {
    seed = seed * 1103515245 + 12345;
    uint32_t c = (seed >> 8) & 0xFF;
    if (!(c & 0x0F)) c |= 1;  // keep every pixel visible
    p.push_back({(seed >> 16) & 0xFF, ((seed >> 24) & 0xFF) % height, c});
  }
  return p;
}

}  // namespace

using GsuPlot = GsuTest;

TEST_F(GsuPlot, EveryModeAndHeightFollowsTheLayout) {
  const uint32_t heights[4] = {128, 160, 192, 256};
  for (uint32_t mode = 0; mode < 4; mode++) {
    for (uint32_t h = 0; h < 5; h++) {
      // h = 4: SCMR 128 lines with POR bit 4 (OBJ layout, 256 lines).
      bool obj = h == 4;
      uint32_t height = obj ? 256 : heights[h];
      uint8_t scmr = uint8_t(0x18 | mode | ((h & 1) && !obj ? 4 : 0) | ((h & 2) && !obj ? 0x20 : 0));
      std::string what = "mode " + std::to_string(mode) + " height " + std::to_string(height) + (obj ? " (OBJ)" : "");
      SuperFXReset();
      memset(Memory.SRAM, 0, 0x20000);
      Write(0x3038, 0);
      std::vector<Pixel> pixels = Pixels(height);
      Asm a;
      if (obj) a.ibt(0, 0x10).cmode();
      for (const Pixel &p : pixels) a.iwt(1, p.x).iwt(2, p.y).ibt(0, int(p.c)).color().plot();
      a.iwt(1, 3).iwt(2, height == 256 ? 0x100 + 5 : height).ibt(0, 1).color().plot();  // outside or wrapped
      a.stop().nop();
      RunProgram(a, scmr);
      std::vector<uint8_t> expect(0x20000, 0);
      auto plotRef = [&](uint32_t x, uint32_t y, uint32_t c) {
        for (uint32_t k = 0; k < kPlanes[mode]; k++) {
          uint8_t &b = expect[PixelOffset(mode, height, x, y, k)];
          uint8_t mask = uint8_t(0x80 >> (x & 7));
          b = (c >> k) & 1 ? uint8_t(b | mask) : uint8_t(b & ~mask);
        }
      };
      for (const Pixel &p : pixels) plotRef(p.x, p.y, p.c);
      if (height == 256) plotRef(3, 5, 1);  // Y is taken modulo 256
      ASSERT_EQ(0, memcmp(expect.data(), Memory.SRAM, expect.size())) << what;
      EXPECT_EQ(Reg(1), 4u) << what;  // the last PLOT advanced R1 even when nothing was drawn

      // RPIX reads every pixel back (the last plot of each position wins).
      for (const Pixel &p : pixels) {
        uint32_t want = 0;
        for (uint32_t k = 0; k < kPlanes[mode]; k++)
          if (expect[PixelOffset(mode, height, p.x, p.y, k)] & (0x80 >> (p.x & 7))) want |= 1u << k;
        Asm r;
        if (obj) r.ibt(0, 0x10).cmode();
        r.iwt(1, p.x).iwt(2, p.y).rpix().stop().nop();
        RunProgram(r, scmr);
        ASSERT_EQ(Reg(0), want) << what << " at " << p.x << "," << p.y;
      }
    }
  }
}

TEST_F(GsuPlot, Mode0ExampleAndRowStart) {
  // Mode 0, height 128: (9, 3) is character 1 x 16 = 16, row 3, bit 6.
  Memory.SRAM[256 + 6] = 0xFF;
  Asm a;
  a.iwt(1, 9).iwt(2, 3).ibt(0, 2).color().plot().stop().nop();
  RunProgram(a, 0x18);
  EXPECT_EQ(Memory.SRAM[256 + 6], 0xBF);
  EXPECT_EQ(Memory.SRAM[256 + 7], 0x40);
  EXPECT_EQ(Reg(1), 10u);
}

TEST_F(GsuPlot, TransparencyDitherAndColourOptions) {
  struct Case {
    const char *name;
    uint8_t scmr;
    int por;
    int colour;
    uint32_t x, y;
    int expect;  // colour read back, -1: nothing drawn (reads the $FF fill)
  } cases[] = {
      {"mode 1 low nibble 0 is transparent", 0x19, 0, 0x10, 0, 0, -1},
      {"mode 1 POR bit 0 draws colour 0", 0x19, 1, 0x10, 0, 0, 0},
      {"mode 0 tests the low nibble", 0x18, 0, 0x04, 0, 0, 0},
      {"mode 0 low nibble 0", 0x18, 0, 0x30, 0, 0, -1},
      {"dither even", 0x19, 2, 0x21, 2, 4, 1},
      {"dither odd", 0x19, 2, 0x21, 3, 4, 2},
      {"dither can draw colour 0", 0x19, 2, 0x01, 1, 0, 0},
      {"mode 3 colour 0", 0x1B, 0, 0x00, 0, 0, -1},
      {"mode 3 low nibble with POR bit 3", 0x1B, 8, 0x30, 0, 0, -1},
      {"mode 3 POR bits 3 and 4", 0x1B, 0x18, 0x30, 0, 0, 0x30},
      {"mode 3 low nibble without POR bit 3", 0x1B, 0, 0x30, 0, 0, 0x30},
      {"mode 3 does not dither", 0x1B, 2, 0x21, 3, 4, 0x21},
  };
  for (const Case &c : cases) {
    SuperFXReset();
    memset(Memory.SRAM, 0xFF, 0x10000);
    Asm a;
    a.ibt(0, c.colour).color().ibt(0, c.por).cmode();
    a.iwt(1, int(c.x)).iwt(2, int(c.y)).plot();
    a.iwt(1, int(c.x)).rpix().stop().nop();
    RunProgram(a, c.scmr);
    uint32_t all = (c.scmr & 3) == 3 ? 0xFF : (c.scmr & 3) == 0 ? 3 : 15;
    EXPECT_EQ(Reg(0), c.expect < 0 ? all : uint32_t(c.expect)) << c.name;
  }
}

TEST_F(GsuPlot, ColourAndGetcHonourNibbleOptions) {
  struct Case {
    int previous, por, value, expect;
  } cases[] = {
      {0x00, 0, 0xAB, 0xAB},
      {0x00, 4, 0xAB, 0xAA},   // high nibble in both halves
      {0x5C, 8, 0xAB, 0x5B},   // freeze high
      {0x5C, 12, 0xAB, 0x5A},  // both
  };
  Memory.ROM[0x2000] = 0xAB;
  for (const Case &c : cases) {
    for (bool getc : {false, true}) {
      SuperFXReset();
      Asm a;
      a.ibt(0, c.previous).color().ibt(0, c.por).cmode();
      if (getc) a.iwt(14, 0x2000).getc();
      else a.ibt(0, c.value).color();
      a.stop().nop();
      RunProgram(a);
      EXPECT_EQ(SuperFXState.vColorReg, uint32_t(c.expect)) << c.por << (getc ? " GETC" : " COLOR");
    }
  }
  // STOP clears POR but keeps COLOR.
  EXPECT_EQ(SuperFXState.vPlotOptionReg, 0u);
}

TEST_F(GsuPlot, RpixWritesR0AndOnlyMode3SetsZ) {
  Memory.SRAM[0] = 0x00;
  Asm a;
  a.iwt(0, 5).addi(0).iwt(1, 0).iwt(2, 0).to(5).rpix().stop().nop();  // Z clear before
  RunProgram(a, 0x1B);
  EXPECT_EQ(Reg(0), 0u);
  EXPECT_EQ(Reg(5), 0u);
  EXPECT_TRUE(Sfr() & SFR_Z);
  SuperFXReset();
  RunProgram(a, 0x19);
  EXPECT_EQ(Reg(0), 0u);
  EXPECT_FALSE(Sfr() & SFR_Z);
}

TEST_F(GsuPlot, CmodeSwitchesToTheObjLayoutAtOnce) {
  // 128-line screen, then CMODE $10: Y = 200 now plots in block 1.
  Asm a;
  a.ibt(0, 1).color().ibt(0, 0x10).cmode().iwt(1, 0).iwt(2, 200).plot().stop().nop();
  RunProgram(a, 0x19);
  EXPECT_EQ(Memory.SRAM[PixelOffset(1, 256, 0, 200, 0)], 0x80);
}

TEST_F(GsuPlot, ScreenBaseNearTheEndOfRamMovesDown) {
  // SCBR $7F with a 32 KB bitmap in 128 KB of RAM: base = 128 KB - 32 KB.
  Write(0x3038, 0x7F);
  Asm a;
  a.ibt(0, 1).color().iwt(1, 0).iwt(2, 0).plot().stop().nop();
  RunProgram(a, 0x18 | 0x24 | 3);
  EXPECT_EQ(SuperFXState.pvScreenBase, Memory.SRAM + 0x20000 - 0x8000);
  EXPECT_EQ(Memory.SRAM[0x20000 - 0x8000], 0x80);
}

// PLOT may hold a character row's pixels back and write them together; no
// access of the program may tell.
TEST_F(GsuPlot, PlottedPixelsReachRamBeforeAnyLaterAccess) {
  // Mode 1, 128 lines, bitmap at RAM 0: pixel (x, 0) of column 0 is bit
  // 7 - x of bytes 0, 1, 16 and 17.
  struct Case {
    const char *name;
    void (*program)(Asm &);
    uint32_t reg;  // register checked after the stop
    uint32_t expect;
  } cases[] = {
      {"LDB of the row", [](Asm &a) { a.iwt(3, 0).to(5).ldb(3); }, 5, 0xC0},
      {"LDW of the row", [](Asm &a) { a.iwt(3, 0).to(5).ldw(3); }, 5, 0x00C0},
      {"STB between two plots of the row",
       [](Asm &a) { a.iwt(3, 0).ibt(0, 0x0F).stb(3).ibt(0, 1).color().plot().iwt(3, 0).to(5).ldb(3); }, 5, 0x2F},
      {"ROM buffer after ROMB to the RAM",
       [](Asm &a) { a.ibt(0, 0x70).romb().iwt(14, 0).to(5).getb(); }, 5, 0xC0},
  };
  for (const Case &c : cases) {
    SuperFXReset();
    memset(Memory.SRAM, 0, 0x20000);
    Asm a;
    a.ibt(0, 1).color().iwt(1, 0).iwt(2, 0).plot().plot();
    c.program(a);
    a.stop().nop();
    RunProgram(a, 0x19);
    EXPECT_EQ(Reg(int(c.reg)), c.expect) << c.name;
  }

  // The ROM buffer already in the RAM bank when the pixels are plotted.
  SuperFXReset();
  memset(Memory.SRAM, 0, 0x20000);
  Asm b;
  b.ibt(0, 0x70).romb().ibt(0, 1).color().iwt(1, 0).iwt(2, 0).plot().iwt(14, 0).to(5).getb().stop().nop();
  RunProgram(b, 0x19);
  EXPECT_EQ(Reg(5), 0x80u) << "ROM buffer read of a RAM bank";
}

TEST_F(GsuPlot, ProgramInTheBitmapRunsWhatWasJustPlotted) {
  // Program in RAM bank $70 over its own bitmap: pixel (0, 64) is bit 7 of
  // bytes $100, $101, $110 and $111. Colour 4 sets bit 7 of $110, turning
  // ADD R5 ($55) into INC R5 ($D5) two bytes after the PLOT.
  Asm a;
  a.iwt(1, 0).iwt(2, 64).ibt(0, 4).color().plot().nop().nop();
  ASSERT_EQ(a.here(), 0x0Cu);
  a.op({0x55}).stop().nop();
  memset(Memory.SRAM, 0, 0x20000);
  memcpy(Memory.SRAM + 0x104, a.b.data(), a.b.size());
  Start(0x104, 0x70, 0x19);
  ASSERT_FALSE(Window()[0x30] & SFR_GO);
  EXPECT_EQ(Memory.SRAM[0x110], 0xD5);
  EXPECT_EQ(Reg(5), 1u) << "the plotted instruction ran";
}

TEST_F(GsuPlot, CmodeChangingTheLayoutKeepsEachPixelInItsOwn) {
  // (8, 5) in the 128-line layout is character 16; (9, 5) after CMODE $10
  // is character 1 of the OBJ layout: the same row group, another address.
  Asm a;
  a.ibt(0, 1).color().iwt(1, 8).iwt(2, 5).plot().ibt(0, 0x10).cmode().plot().stop().nop();
  RunProgram(a, 0x19);
  EXPECT_EQ(Memory.SRAM[PixelOffset(1, 128, 8, 5, 0)], 0x80);
  EXPECT_EQ(Memory.SRAM[PixelOffset(1, 256, 9, 5, 0)], 0x40);
}
