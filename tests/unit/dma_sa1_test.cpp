// General DMA from the SA-1's packed bitmap: the transfer sends the bitmap
// converted to planar characters. Expected VRAM bytes come from a pixel
// model of the two documented formats, never from the converter itself.
#include <cstdio>
#include <string>
#include "core/chips/sa1.h"
#include "ppu_fixture.h"

namespace {

// $2231 settings: colour depth in bits 0-1 (0: 8 bits, 1: 4, 2: 2 per pixel),
// characters per bitmap line 1 << bits 2-4.
uint8_t Mode(int depth, int perLineLog2) {
  return uint8_t((depth == 8 ? 0 : depth == 4 ? 1 : 2) | (perLineLog2 << 2));
}

// The packed bitmap: a line of k characters is 8 pixel rows of 8k pixels,
// each row depth * k bytes; within a byte the leftmost pixel sits lowest.
struct Bitmap {
  int depth;
  int perLine;
  int RowBytes() const { return depth * perLine; }
  uint32_t ByteOf(int x, int y) const { return uint32_t(y * RowBytes() + x * depth / 8); }
  int ShiftOf(int x) const { return (x % (8 / depth)) * depth; }
  void Set(uint8_t *mem, int x, int y, int v) const {
    uint8_t &b = mem[ByteOf(x, y)];
    const int mask = ((1 << depth) - 1) << ShiftOf(x);
    b = uint8_t((b & ~mask) | ((v << ShiftOf(x)) & mask));
  }
};

// A pixel value that differs between neighbours in x, y and character.
int Pattern(int x, int y, int depth) { return (x * 5 + y * 3 + (x >> 3) * 7 + (y >> 3) * 11 + 1) & ((1 << depth) - 1); }

// The picture processor's planar character of Pattern at character (cx, cy):
// row r has planes 0/1 at bytes 2r and 2r+1, planes 2/3 16 bytes on, 4/5 32
// and 6/7 48, leftmost pixel in bit 7.
void PlanarCharacter(int depth, int cx, int cy, uint8_t *out) {
  memset(out, 0, size_t(8 * depth));
  for (int r = 0; r < 8; r++)
    for (int x = 0; x < 8; x++) {
      const int v = Pattern(cx * 8 + x, cy * 8 + r, depth);
      for (int m = 0; m < depth; m++)
        if (v & (1 << m)) out[(m / 2) * 16 + 2 * r + (m & 1)] |= uint8_t(0x80 >> x);
    }
}

}  // namespace

class DmaSa1 : public PpuBusTest {
 protected:
  void SetUp() override {
    PpuBusTest::SetUp();
    W(0x2100, 0x80);  // forced blanking: VRAM writes always land
    EmulatorSettings.HasSA1 = true;
    SA1State.in_char_dma = 1;
    MapBank40(Memory.SRAM);
    memset(Memory.SRAM, 0, Memory.SramStorageSize);
  }
  void TearDown() override {
    EmulatorSettings.HasSA1 = false;
    SA1State.in_char_dma = 0;
  }
  // Bank $40 laid out linearly over host bytes from bank.
  static void MapBank40(uint8_t *bank) {
    for (int b = 0; b < 16; b++) MapBlock(0x40, b, bank + b * 0x1000);
  }
  static void Draw(uint8_t *mem, int depth, int perLine, int lines) {
    const Bitmap bm{depth, perLine};
    for (int y = 0; y < lines * 8; y++)
      for (int x = 0; x < perLine * 8; x++) bm.Set(mem, x, y, Pattern(x, y, depth));
  }
  // Mode 1 to $2118/$2119 from VRAM word 0: VRAM byte i is transfer byte i.
  static void Run(uint8_t control, uint8_t bank, uint16_t aAddress, uint16_t count) {
    W(0x2115, 0x80);
    W(0x2116, 0x00);
    W(0x2117, 0x00);
    Channel(0, control, 0x18, uint32_t(bank) << 16 | aAddress, count);
    W(0x420B, 0x01);
  }
  // Characters from (cx, cy) on in bitmap order, n bytes of them.
  static std::vector<uint8_t> Expected(int depth, int perLine, int cx, int cy, uint32_t n) {
    std::vector<uint8_t> want;
    uint8_t ch[64];
    while (want.size() < n) {
      PlanarCharacter(depth, cx, cy, ch);
      want.insert(want.end(), ch, ch + 8 * depth);
      if (++cx == perLine) cx = 0, cy++;
    }
    want.resize(n);
    return want;
  }
};

// One pixel row worked out by hand for each depth.
TEST_F(DmaSa1, OneRowByHandAtEachDepth) {
  struct Case {
    int depth;
    uint8_t row[8];
    std::vector<std::pair<int, uint8_t>> bytes;  // VRAM byte, value
  } cases[] = {
      // Pixels 0,1,2,3,3,2,1,0.
      {2, {0xE4, 0x1B}, {{0, 0x5A}, {1, 0x3C}}},
      // Pixels 0-7.
      {4, {0x10, 0x32, 0x54, 0x76}, {{0, 0x55}, {1, 0x33}, {16, 0x0F}, {17, 0x00}}},
      // Pixel j has only bit j set: plane m is pixel m alone.
      {8, {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},
       {{0, 0x80}, {1, 0x40}, {16, 0x20}, {17, 0x10}, {32, 0x08}, {33, 0x04}, {48, 0x02}, {49, 0x01}}},
  };
  for (const Case &c : cases) {
    memset(Memory.SRAM, 0, 0x100);
    memset(Memory.VRAM, 0, 0x100);
    memcpy(Memory.SRAM, c.row, size_t(c.depth));
    Memory.RegisterSpace[0x2231] = Mode(c.depth, 0);
    Run(0x01, 0x40, 0x0000, uint16_t(8 * c.depth));
    uint8_t want[64] = {};  // the other rows are blank
    for (auto [at, value] : c.bytes) want[at] = value;
    for (int i = 0; i < 8 * c.depth; i++) EXPECT_EQ(Memory.VRAM[i], want[i]) << c.depth << " bpp, byte " << i;
  }
}

// Characters per line, several lines, and a start inside a line: the
// conversion begins at the character the A address falls in or after.
TEST_F(DmaSa1, CharactersPerLineAndMidLineStarts) {
  struct Case {
    int depth, perLineLog2;
    uint16_t aAddress, count;
    int cx, cy;  // first character sent
  } cases[] = {
      {2, 0, 0x0000, 16 * 5, 0, 0},            // one character a line: a column
      {4, 2, 0x0000, 32 * 10, 0, 0},           // 4 a line, into the third line
      {8, 1, 0x0000, 64 * 5, 0, 0},            // 2 a line
      {2, 7, 0x0000, 16 * 130, 0, 0},          // 128 a line: rows 256 bytes apart
      {4, 2, 0x0140, 32 * 7, 2, 2},            // line 2, character 2
      {4, 2, 0x0128, 32 * 7, 2, 2},            // 8 bytes into character 1: from 2
      {8, 3, 0x0200 + 0x1C0, 64 * 4, 7, 1},    // last character of line 1
      {2, 3, 0x0095, 16 * 12, 2, 1},           // 16-byte characters, inside one
  };
  for (const Case &c : cases) {
    const int perLine = 1 << c.perLineLog2;
    memset(Memory.VRAM, 0, sizeof Memory.VRAM);
    memset(Memory.SRAM, 0, 0x10000);
    Draw(Memory.SRAM, c.depth, perLine, 8);
    Memory.RegisterSpace[0x2231] = Mode(c.depth, c.perLineLog2);
    Run(0x01, 0x40, c.aAddress, c.count);
    const std::vector<uint8_t> want = Expected(c.depth, perLine, c.cx, c.cy, c.count);
    for (uint32_t i = 0; i < c.count; i++)
      ASSERT_EQ(Memory.VRAM[i], want[i]) << c.depth << " bpp, " << perLine << " a line, from $" << std::hex
                                         << c.aAddress << ", byte " << std::dec << i;
    EXPECT_EQ(Memory.VRAM[c.count], 0);
    EXPECT_EQ(dma[0].AAddress, uint16_t(c.aAddress + c.count));
    EXPECT_EQ(dma[0].DMACount_Or_HDMAIndirectAddress, 0);
  }
}

// A count of 0 converts and sends 65536 bytes: all of VRAM, from all of bank $40.
TEST_F(DmaSa1, ZeroCountSendsAFullBank) {
  Draw(Memory.SRAM, 4, 8, 256);
  Memory.RegisterSpace[0x2231] = Mode(4, 3);
  uint8_t *const buffer = Memory.ROM + CMemory::MAX_ROM_SIZE - 0x10000;
  memset(buffer + 0x10000, 0xA5, 0x200);  // the storage's margin: nothing lands there
  CpuState.Cycles = 0;
  Run(0x01, 0x40, 0x0000, 0);
  const std::vector<uint8_t> want = Expected(4, 8, 0, 0, 0x10000);
  EXPECT_EQ(0, memcmp(Memory.VRAM, want.data(), 0x10000));
  for (int i = 0; i < 0x200; i++) ASSERT_EQ(buffer[0x10000 + i], 0xA5) << i;
  EXPECT_EQ(dma[0].DMACount_Or_HDMAIndirectAddress, 0);
  EXPECT_EQ(dma[0].AAddress, 0x0000);
  EXPECT_EQ(CpuState.Cycles, 2 + 8 + 8 + 8 * 65536 + 6);
}

// A bitmap near the end of the memory it lies in: bytes past the end read
// as 0 instead of whatever follows in host memory. Both an emulator memory
// (battery RAM's storage, whose end is known) and a memory of unknown size
// (known only as far as its 4 KB block reaches) are covered.
TEST_F(DmaSa1, ReadsStopAtTheEndOfTheSourceMemory) {
  std::vector<uint8_t> own(0x1000);
  struct Case {
    const char *name;
    uint8_t *tail;  // the last 4 KB of the memory, mapped at $40:F000
  } cases[] = {
      {"battery RAM", Memory.SRAM + Memory.SramStorageSize - 0x1000},
      {"4 KB block", own.data()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    memset(Memory.VRAM, 0, sizeof Memory.VRAM);
    MapBlock(0x40, 0xF, c.tail);
    for (uint32_t i = 0; i < 0x1000; i++) c.tail[i] = uint8_t(i * 13 + 7);
    // 8 bits a pixel, one character a line: character i is the 64 bytes from
    // $F800 + 64i, and pixel x of its row r is byte 8r + x.
    Memory.RegisterSpace[0x2231] = Mode(8, 0);
    Run(0x01, 0x40, 0xF800, 0x1000);  // 2 KB inside, 2 KB past the end
    for (uint32_t i = 0; i < 0x800; i++) {
      const uint32_t ch = i / 64, r = (i % 16) / 2, m = (i % 64) / 16 * 2 + (i & 1);
      uint8_t want = 0;
      for (int x = 0; x < 8; x++)
        if (c.tail[0x800 + ch * 64 + r * 8 + x] & (1 << m)) want |= uint8_t(0x80 >> x);
      ASSERT_EQ(Memory.VRAM[i], want) << i;
    }
    for (uint32_t i = 0x800; i < 0x1000; i++) ASSERT_EQ(Memory.VRAM[i], 0) << i;
  }
}

// A block without host memory: a warning, and the bitmap is read from the
// start of the ROM area instead.
TEST_F(DmaSa1, BlockWithoutHostMemoryFallsBackToRom) {
  for (int b = 0; b < 16; b++) Memory.ReadMap[(0x40 << 4) | b] = BlockWriteProtected;
  memset(Memory.ROM, 0, 0x1000);
  Draw(Memory.ROM, 2, 2, 4);
  Memory.RegisterSpace[0x2231] = Mode(2, 1);
  testing::internal::CaptureStdout();
  Run(0x01, 0x40, 0x0050, 16 * 3);  // line 2 (32 bytes a line), second character
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("SA-1: DMA from non-block address $40:0040"), std::string::npos) << out;
  const std::vector<uint8_t> want = Expected(2, 2, 1, 2, 16 * 3);
  EXPECT_EQ(0, memcmp(Memory.VRAM, want.data(), want.size()));
}

// Without the pending conversion, or to another port or bank, the bytes go
// out as they are.
TEST_F(DmaSa1, OtherTransfersSendBytesUnchanged) {
  struct Case {
    const char *name;
    uint8_t pending, bank, bAddress;
  } cases[] = {
      {"no conversion pending", 0, 0x40, 0x18},
      {"bank $50", 1, 0x50, 0x18},
      {"$2119", 1, 0x40, 0x19},
  };
  for (int b = 0; b < 16; b++) MapBlock(0x50, b, Memory.SRAM + b * 0x1000);
  for (int i = 0; i < 64; i++) Memory.SRAM[i] = uint8_t(i * 3 + 1);
  Memory.RegisterSpace[0x2231] = Mode(2, 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    memset(Memory.VRAM, 0, sizeof Memory.VRAM);
    SA1State.in_char_dma = c.pending;
    W(0x2115, 0x80);
    W(0x2116, 0x00);
    W(0x2117, 0x00);
    Channel(0, 0x00, c.bAddress, uint32_t(c.bank) << 16, 1);
    W(0x420B, 0x01);
    EXPECT_EQ(Memory.VRAM[c.bAddress == 0x19 ? 1 : 0], 0x01);
  }
}
