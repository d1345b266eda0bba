// DSP chip selection and access, the DSP-2, DSP-3 and DSP-4 commands against
// values worked out from their descriptions, and the chips' state round trips.
#include <cstring>
#include "cart_fixtures.h"
#include "chips/dsp1.h"
#include "chips/dsp2.h"
#include "chips/dsp3.h"
#include "chips/dsp4.h"
#include "cpu/cpu.h"
#include "dspchip_fixture.h"
#include "mem/memmap.h"

using namespace dspfix;

namespace {
std::vector<int> ReadBytes(DspTest &, int n) {
  std::vector<int> v;
  for (int i = 0; i < n; i++) v.push_back(DSPRead(0x8000));
  return v;
}
}  // namespace

TEST(DspAccess, ChipSelectionAndLayouts) {
  struct Case {
    uint8_t type, mode, maker;
    bool hirom;
    uint32_t size;
    int chip;
    uint32_t map, boundary;
  } cases[] = {
      {0x03, 0x20, 0, false, 0x100000, 1, DSP1LoRomSmall, 0xC000},
      {0x03, 0x20, 0, false, 0x100001, 1, DSP1LoRomLarge, 0x4000},
      {0x05, 0x21, 0, true, 0x200000, 1, DSP1HiRom, 0x7000},
      {0x05, 0x20, 0, false, 0x80000, 2, DSP2LoRom, 0x10000},
      {0x05, 0x30, 0xB2, false, 0x80000, 3, DSP3LoRom, 0xC000},
      {0x05, 0x30, 0x33, false, 0x80000, 1, DSP1LoRomSmall, 0xC000},
      {0x03, 0x30, 0, false, 0x100000, 4, DSP4LoRom, 0xC000},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(DSPSelectChip(c.mode, c.type, c.maker, c.hirom, c.size), c.chip) << int(c.type) << " " << int(c.mode);
    EXPECT_EQ(DSPChipLayout.mapType, c.map);
    EXPECT_EQ(DSPChipLayout.boundary, c.boundary);
  }
  // No chip: the bus entries give open bus and drop writes.
  EXPECT_EQ(DSPSelectChip(0x20, 0x02, 0, false, 0x80000), 0);
  OpenBus = 0x5A;
  DSPWrite(0x12, 0x8000);
  EXPECT_EQ(DSPRead(0x8000), 0x5A);
}

class Dsp2 : public DspTest {
 protected:
  void SetUp() override {
    Select(2);
    DSPResetAll();
  }
};

TEST_F(Dsp2, Commands) {
  Bytes({0x09, 0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_EQ(ReadBytes(*this, 5), (std::vector<int>{0x01, 0x00, 0xFE, 0xFF, 0xFF}));
  Bytes({0x06, 2, 0x12, 0x34});
  EXPECT_EQ(ReadBytes(*this, 2), (std::vector<int>{0x43, 0x21}));
  Bytes({0x03, 0x00, 0x05, 1, 0xAB, 0x0C});
  EXPECT_EQ(ReadBytes(*this, 1), (std::vector<int>{0xAC}));
  Bytes({0x05, 1, 0xAB, 0xC0});
  EXPECT_EQ(ReadBytes(*this, 1), (std::vector<int>{0xCB}));

  // Scaling: output at least the input keeps the bytes (the last two are
  // left from the mirror before); 4 pixels into 2 take nibbles 0, 1, 3, 4.
  Bytes({0x06, 4, 0xDD, 0xCC, 0xBB, 0xAA});
  EXPECT_EQ(ReadBytes(*this, 4), (std::vector<int>{0xAA, 0xBB, 0xCC, 0xDD}));
  Bytes({0x0D, 4, 4, 0x12, 0x34});
  EXPECT_EQ(ReadBytes(*this, 4), (std::vector<int>{0x12, 0x34, 0xBB, 0xAA}));
  Bytes({0x0D, 4, 2, 0x56, 0x78});
  EXPECT_EQ(ReadBytes(*this, 2), (std::vector<int>{0x56, 0x8B}));

  // Tile conversion.
  Bytes({0x01});
  for (int i = 0; i < 32; i++) Bytes({0xFF});
  EXPECT_EQ(ReadBytes(*this, 32), std::vector<int>(32, 0xFF));
  Bytes({0x01});
  for (int i = 0; i < 32; i++) Bytes({0x11});
  std::vector<int> t = ReadBytes(*this, 32);
  for (int i = 0; i < 16; i++) EXPECT_EQ(t[i], i % 2 ? 0x00 : 0xFF) << i;
  for (int i = 16; i < 32; i++) EXPECT_EQ(t[i], 0x00) << i;

  // Outside the window; unknown commands; nothing pending.
  EXPECT_EQ(DSPRead(0x7000), 0x80);
  EXPECT_EQ(DSPRead(0xC000), 0x80);
  DSPWrite(0x09, 0x7000);
  EXPECT_TRUE(DSP2State.waiting4command);
  Bytes({0x42});
  EXPECT_TRUE(DSP2State.waiting4command);
  EXPECT_EQ(ReadByte(), 0xFF);
}

TEST_F(Dsp2, ParametersAreBounded) {
  // Scale with input length 0 and output length 5: the data stage never
  // completes; the bytes must stay inside the parameter buffer.
  Bytes({0x0D, 0, 5});
  for (int i = 0; i < 2000; i++) Bytes({0x77});
  EXPECT_LE(DSP2State.in_index, sizeof DSP2State.parameters);
}

class Dsp3 : public DspTest {
 protected:
  void SetUp() override {
    Select(3);
    DSPResetAll();
  }
  uint8_t Status() { return DSPRead(0xC000); }
};

TEST_F(Dsp3, MapSizeCellIndexAndHexSteps) {
  EXPECT_EQ(Status(), 0x84);
  Bytes({0x06});
  EXPECT_EQ(Status(), 0x80);
  Words({0x080A});
  EXPECT_EQ(DSP3State.map_width, 10);
  EXPECT_EQ(DSP3State.map_height, 8);
  EXPECT_EQ(Status(), 0x84);
  EXPECT_EQ(DSP3State.data_word, 0x0080);

  Bytes({0x03});
  Words({0x0203});
  EXPECT_EQ(ReadWord(), 23);
  EXPECT_EQ(Status(), 0x84);

  // Direction 0 from (3, 0): y -1 wraps to 7; then the cell index 73.
  Bytes({0x07, 0x00});
  Words({0x0003});
  EXPECT_EQ(uint16_t(ReadWord()), 0x0703);
  EXPECT_EQ(ReadWord(), 73);
  EXPECT_EQ(Status(), 0x84);
  // Direction 2 from the odd column (3, 4) gives (4, 5).
  Bytes({0x07, 0x02});
  Words({0x0403});
  EXPECT_EQ(uint16_t(ReadWord()), 0x0504);
}

TEST_F(Dsp3, TileConversionAndDump) {
  Bytes({0x18});
  Words({1, 0x0001, 0, 0, 0});
  EXPECT_EQ(uint16_t(ReadWord()), 0x0080);
  EXPECT_EQ(ReadWord(), 0);
  EXPECT_EQ(ReadWord(), 0);
  EXPECT_EQ(ReadWord(), 0);
  EXPECT_EQ(Status(), 0x84) << "after the last tile the chip waits for a command";

  Bytes({0x1F});
  Words({0});  // the dump start places word 0
  EXPECT_EQ(uint16_t(ReadWord()), 0x8000);
  for (int i = 1; i < 1024; i++) {
    uint16_t w = uint16_t(ReadWord());
    if (i == 0x3B2) {
      EXPECT_EQ(w, 0xFFFF);
    }
    if (i == 0x3B5) {
      EXPECT_EQ(w, 0x0001);
    }
  }
  EXPECT_EQ(Status(), 0x84);
}

TEST_F(Dsp3, DecoderAbsoluteSymbolAndBackReference) {
  // One table entry (command 0, nine bits: symbol 0x100), four length classes
  // of one bit, then: class 0, code 0 -> 0x100, leaving as 0x8002, then an
  // 8-bit back-reference 0xA5. Bits packed most significant first.
  Bytes({0x38});
  Words({1, 1});  // one table entry, one symbol (the back-reference ends it)
  EXPECT_EQ(Status(), 0xC0);
  Words({0x2000});
  EXPECT_EQ(Status(), 0xC0) << "the classes run into the next word";
  Words({0x000A});
  EXPECT_EQ(uint16_t(ReadWord()), 0x8002);
  EXPECT_EQ(Status(), 0xC0);
  Words({0x5000});
  EXPECT_EQ(ReadWord(), 0xA5);
  EXPECT_EQ(Status(), 0x84) << "both symbols given: back to the command step";
}

TEST_F(Dsp3, CostFloodStaysInsideItsArrays) {
  // A 255 x 255 map has cells beyond the 8192 of the arrays.
  Bytes({0x06});
  Words({0xFFFF});
  Bytes({0x3E});
  Words({0xF0F0});
  // 255 x 240 + 240 = $F000: bit 14 set, so the index is negative.
  EXPECT_EQ(uint16_t(ReadWord()), 0xF000);
  EXPECT_EQ(Status(), 0x84);
  Bytes({0x1E});
  Words({0x0201});  // radii 1 to 2
  for (int i = 0; i < 200 && DSP3State.data_word != 0xFFFF; i++) {
    ReadWord();
    if (Status() == 0x84) Bytes({0x01, 0x02});
  }
  EXPECT_EQ(DSP3State.data_word, 0xFFFF);
  ReadWord();  // relaxation, then the path-cost exchange
  Words({0x0201});
  for (int i = 0; i < 200 && Status() != 0x84; i++) ReadWord();
  EXPECT_EQ(Status(), 0x84);
}

TEST_F(Dsp3, LoadRestartsTheChip) {
  Bytes({0x07});
  EXPECT_NE(DSP3Step, nullptr);
  DSP3PostLoadState();
  EXPECT_EQ(Status(), 0x84);
  Bytes({0x06});
  Words({0x0304});
  EXPECT_EQ(DSP3State.map_width, 4);
}

class Dsp4 : public DspTest {
 protected:
  void SetUp() override {
    Select(4);
    DSPResetAll();
  }
  void Cmd(int command) { Words({command}); }
};

TEST_F(Dsp4, SmallCommands) {
  Cmd(0x0000);
  Words({0x7FFF, 0x7FFF});
  EXPECT_EQ(ReadBytes(*this, 4), (std::vector<int>{0x01, 0x00, 0xFF, 0x3F}));
  Cmd(0x0000);
  Words({0x8000, 0x8000});
  EXPECT_EQ(ReadBytes(*this, 4), (std::vector<int>{0x00, 0x00, 0x00, 0xC0}));
  Cmd(0x0011);
  Words({0, 0, 0, 0x00C0});
  EXPECT_EQ(uint16_t(ReadWord()), 0x3000);
  Cmd(0x000A);
  Words({0, 0x8421, 0});
  EXPECT_EQ(ReadWords(4), (std::vector<int>{0x00C0, -0x0180, 0x0030, 0x0060}));
  EXPECT_EQ(ReadByte(), 0xFF);
  EXPECT_EQ(DSPRead(0xC000), 0x80);
  // Unknown command words are dropped.
  Cmd(0x0042);
  EXPECT_TRUE(DSP4State.waiting4command);
}

TEST_F(Dsp4, SpritePacking) {
  // Right after a reset the row limit is 0: every sprite is refused.
  Cmd(0x000B);
  Words({10, 10, 0x1234});
  EXPECT_EQ(ReadWords(1), (std::vector<int>{0}));
  Cmd(0x0003);  // 33 per row
  Cmd(0x000B);
  Words({300, -8, 0x1234});
  EXPECT_EQ(ReadBytes(*this, 6), (std::vector<int>{1, 0, 300 & 0xFF, 0xF8, 0x34, 0x12}));
  Cmd(0x000B);
  Words({10, 0xF0, 0x1234});  // 240 is not below 235
  EXPECT_EQ(ReadWords(1), (std::vector<int>{0}));
  Cmd(0x0006);
  std::vector<int> attr = ReadWords(16);
  EXPECT_EQ(attr[0], 1) << "x beyond 255 sets the sprite's first bit";

  // Row limit 16: the seventeenth sprite of one row is refused.
  Cmd(0x000E);
  Cmd(0x0005);
  for (int i = 0; i < 17; i++) {
    Cmd(0x000B);
    Words({i * 8, 16, 0});
    EXPECT_EQ(ReadWord(), i < 16 ? 1 : 0) << i;
    while (ReadByte() != 0xFF) {
    }
  }
  // 128 sprites since the last clear, then no more.
  Cmd(0x0003);
  Cmd(0x0005);
  int drawn = 0;
  for (int i = 0; i < 130; i++) {
    Cmd(0x0003);  // rows cleared, the count stays
    Cmd(0x000B);
    Words({0, 0, 0});
    drawn += ReadWord() == 1;
    while (ReadByte() != 0xFF) {
    }
  }
  EXPECT_EQ(drawn, 128);
}

TEST_F(Dsp4, RoadProjectionSteps) {
  // world y 100, distance 0.5: view y 50. With the bottom at 80 and no top
  // clip the first step draws 30 lines; each line is pointer, vertical and
  // horizontal scroll, the pointer stepping down by 4.
  Cmd(0x0001);
  Words({0, 100});                 // world_y (long)
  Words({80, 0, 0, 0});            // poly_bottom, poly_top, poly_cx[1][0], viewport_bottom
  Words({0, 0});                   // world_x (long)
  Words({0x20, 0x1000, 0});        // poly_cx[0][0], poly_ptr, world_yofs
  Words({0, 0, 0, 0});             // world_dy, world_dx (longs)
  Words({0x4000, 0});              // distance, not used
  Words({0, 0});                   // world_xenv (long)
  Words({0, 0, 0});                // world_ddy, world_ddx, view_yofsenv
  std::vector<int> head = ReadWords(5);
  EXPECT_EQ(head, (std::vector<int>{0, 0, 100, 50, 30}));
  EXPECT_EQ(DSP4State.out_count, 10u + 30 * 6);
  std::vector<int> first = ReadWords(3);
  EXPECT_EQ(first[0], 0x1000);
  EXPECT_EQ(first[2], 0x20);
  ReadWords(3 * 29);
  EXPECT_EQ(DSP4State.poly_ptr[0][0], 0x1000 - 4 * 30);
  EXPECT_EQ(ReadByte(), 0xFF);

  // The next distance; the same distance again gives view y 50, not below
  // the lowest line drawn: no lines.
  Words({0x4000});
  Words({0, 0, 0});
  EXPECT_EQ(ReadWords(5), (std::vector<int>{0, 0, 100, 50, 0}));
  // A side road block, then the terminator.
  Words({int16_t(0x8001)});
  Words({0x4000, 0x10, 0});
  EXPECT_EQ(DSP4State.view_turnoff_x, 0x10);
  Words({-0x8000});
  EXPECT_TRUE(DSP4State.waiting4command);
}

TEST_F(Dsp4, WindowAndSpriteProjectionStartAndEnd) {
  Cmd(0x0008);
  Words({200, 210, 0, 0});      // clipRt
  Words({20, 30, 0, 0});        // clipLf
  for (int i = 0; i < 8; i++) Words({0});
  Words({100, 150, 0, 0});      // cx
  Words({0x2000, 0x2000, 0x3000, 0x3000});  // ptr
  Words({100, 100, 100, 100});  // bottom
  Words({0, 0, 0, 0});          // top
  for (int i = 0; i < 4; i++) Words({0});
  Words({0x4000, 90, 100, 90, 100, 0, 100, 0, 0});  // distance, views, e00, e01, unused
  // left = 100 - 90 + 0 = 10, clamped up to 20; right = 150 - 90 + 100 = 160.
  EXPECT_EQ(ReadBytes(*this, 2), (std::vector<int>{20, 160}));
  Words({-0x8000});
  EXPECT_EQ(ReadWords(1), (std::vector<int>{0}));
  EXPECT_TRUE(DSP4State.waiting4command);

  Cmd(0x0009);
  Words({128, 112, 0, 0, 255, 0, 223});
  Words({200, 0});  // raster 200, distance 0: no sprite
  EXPECT_EQ(DSP4State.sprite_clipy, 223 - (111 - 200));
  Words({200, -0x8000});
  EXPECT_TRUE(DSP4State.waiting4command);
}

TEST_F(Dsp4, WritesWhileResultsArePendingSkipThem) {
  Cmd(0x0000);
  Words({0x7FFF, 0x7FFF});
  Bytes({0x00, 0x00});
  EXPECT_EQ(ReadBytes(*this, 2), (std::vector<int>{0xFF, 0x3F}));
  EXPECT_EQ(ReadByte(), 0xFF);
}

TEST(DspStates, RoundTripsResumeWhereTheyStopped) {
  DSPSelectChip(0x20, 0x03, 0, false, 0x80000);
  DSPResetAll();
  // DSP-1: a projection set-up, then a half-sent multiply.
  auto send = [](std::initializer_list<int> bytes) {
    for (int b : bytes) DSPWrite(uint8_t(b), 0x8000);
  };
  auto read = [](int n) {
    std::vector<int> v;
    for (int i = 0; i < n; i++) v.push_back(DSPRead(0x8000));
    return v;
  };
  send({0x02, 0, 0, 0, 0, 0, 1, 0, 1, 0x80, 0, 0, 0, 0, 0x20});
  read(8);
  send({0x00, 0xFF, 0x7F, 0xFF});
  SDSP1State saved1 = DSP1State;
  send({0x7F});
  std::vector<int> expect = read(2);
  DSPResetAll();
  DSP1State = saved1;
  DSP1PostLoadState();
  send({0x7F});
  EXPECT_EQ(read(2), expect);
  // A count beyond the buffer from a damaged file is brought back inside it.
  DSP1State.out_count = 100000;
  DSP1State.out_index = 600;
  DSP1State.command = 0;
  DSP1PostLoadState();
  EXPECT_LE(DSP1State.out_index + DSP1State.out_count, 512u);

  // DSP-2: a mirror waiting for its row.
  DSPSelectChip(0x20, 0x05, 0, false, 0x80000);
  send({0x06, 3, 0x12});
  SDSP2State saved2 = DSP2State;
  send({0x34, 0x56});
  expect = read(3);
  DSP2State = saved2;
  DSP2PostLoadState();
  send({0x34, 0x56});
  EXPECT_EQ(read(3), expect);

  // DSP-4: a road projection between two steps.
  DSPSelectChip(0x30, 0x03, 0, false, 0x80000);
  DSPResetAll();
  auto words = [&](std::initializer_list<int> ws) {
    for (int w : ws) send({w & 0xFF, (w >> 8) & 0xFF});
  };
  words({0x0001, 0, 100, 80, 0, 0, 0, 0, 0, 0x20, 0x1000, 0, 0, 0, 0, 0, 0x4000, 0, 0, 0, 0, 0, 0});
  read(190);
  SDSP4State saved4 = DSP4State;
  words({0x3000, 0, 0, 0});
  expect = read(300);
  DSP4State = saved4;
  DSP4PostLoadState();
  words({0x3000, 0, 0, 0});
  EXPECT_EQ(read(300), expect);
  DSPSelectChip(0, 0, 0, false, 0);
}

namespace {

class DspCartridge : public cartfix::CartTest {
 protected:
  void TearDown() override {
    EmulatorSettings.DspVersion = 0;
    DSPSelectChip(0, 0, 0, false, 0);
  }
  void LoadImage(uint8_t type, uint8_t map, uint32_t size) {
    cartfix::Header h;
    h.type = type;
    h.map = map;
    std::vector<uint8_t> rom = cartfix::LoRomImage(size, h);
    cartfix::TempDir dir;
    cartfix::WriteFile(dir.File("dsp.sfc"), rom);
    ASSERT_TRUE(Load(dir.File("dsp.sfc")));
    CpuState.Cycles = 0;
    CpuState.NextEvent = 0x7FFFFFFF;
    DSPResetAll();
  }
};

}  // namespace

TEST_F(DspCartridge, BusReachesTheChipThroughEveryBankOfItsWindow) {
  // A LoROM DSP-1 of 1 MB: data at $20-$3F/$A0-$BF:$8000-$BFFF.
  LoadImage(0x03, 0x20, 0x100000);
  ASSERT_EQ(EmulatorSettings.DspVersion, 1);
  EXPECT_EQ(QvlReadByte(0x20C000), 0x80) << "status";
  for (uint8_t b : {0x00, 0xFF, 0x7F, 0xFF, 0x7F}) QvlWriteByte(b, 0x208000);  // multiply, through bank $20
  EXPECT_EQ(QvlReadByte(0xBF9000), 0xFE) << "result through bank $BF";
  EXPECT_EQ(QvlReadByte(0xA08000), 0x7F);

  // A DSP-2: $7000 and $C000 keep the ordinary mapping (ROM), not the chip.
  LoadImage(0x05, 0x20, 0x80000);
  ASSERT_EQ(EmulatorSettings.DspVersion, 2);
  EXPECT_EQ(QvlReadByte(0x206000), 0xFF) << "no result pending";
  EXPECT_NE(Memory.ReadMap[0x20C], MapEntry(BlockDsp));
  EXPECT_NE(Memory.ReadMap[0x207], MapEntry(BlockDsp));
}
