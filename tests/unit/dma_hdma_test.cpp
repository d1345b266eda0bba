// HDMA: table entries, repeat and line counts, indirect tables, transfer
// patterns, block straddles and the time per line.
#include "ppu_fixture.h"

class Hdma : public PpuBusTest {
 protected:
  void SetUp() override {
    PpuBusTest::SetUp();
    W(0x2100, 0x80);
    W(0x2181, 0x00);
    W(0x2182, 0x00);
    W(0x2183, 0x00);
  }
  // A table (or data) at bank $01 offset `at`, in blockA ($8000-$8FFF) or
  // blockB ($9000-$9FFF).
  void Put(uint16_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) {
      (at < 0x9000 ? blockA[at - 0x8000] : blockB[at - 0x9000]) = b;
      at++;
    }
  }
  void HdmaChannel(int c, uint8_t control, uint8_t bAddress, uint16_t table, uint8_t indirectBank = 0x01) {
    uint16_t base = uint16_t(0x4300 + (c << 4));
    W(base + 0, control);
    W(base + 1, bAddress);
    W(base + 2, uint8_t(table));
    W(base + 3, uint8_t(table >> 8));
    W(base + 4, 0x01);
    W(base + 7, indirectBank);
  }
  // The frame set-up, then `lines` visible lines, as the line events run them.
  static void Frame(uint8_t enable, int lines) {
    W(0x420C, enable);
    QvlStartHDMA();
    for (int i = 0; i < lines; i++)
      if (PpuState.HDMA) PpuState.HDMA = QvlDoHDMA(PpuState.HDMA);
  }
};

TEST_F(Hdma, LineCountsAndRepeat) {
  // 2 lines sending once, 3 lines sending every line, 0x80 = 128 lines once.
  Put(0x8000, {0x02, 0x11, 0x83, 0x21, 0x22, 0x23, 0x80, 0x31, 0x01, 0x41, 0x00});
  HdmaChannel(0, 0x00, 0x80, 0x8000);
  Frame(0x01, 200);
  const uint8_t want[] = {0x11, 0x21, 0x22, 0x23, 0x31, 0x41};
  EXPECT_EQ(PpuState.WRAM, sizeof want);
  EXPECT_EQ(0, memcmp(Memory.WorkRAM, want, sizeof want));
  EXPECT_EQ(PpuState.HDMA, 0);
  EXPECT_EQ(PpuState.HDMAEnded, 0x01);
  EXPECT_EQ(dma[0].Address, 0x800B);
}

TEST_F(Hdma, TableEndingAtOnceSendsNothing) {
  Put(0x8000, {0x00, 0x99});
  HdmaChannel(3, 0x00, 0x80, 0x8000);
  W(0x420C, 0x08);
  QvlStartHDMA();
  EXPECT_EQ(PpuState.HDMA, 0);
  EXPECT_EQ(PpuState.HDMAEnded, 0x08);
  PpuState.HDMA = QvlDoHDMA(PpuState.HDMA);
  EXPECT_EQ(PpuState.WRAM, 0u);
  W(0x420C, 0x08);  // an ended channel cannot restart this frame
  EXPECT_EQ(PpuState.HDMA, 0);
}

TEST_F(Hdma, IndirectTablesAndTheirEnd) {
  // Entries point at data in block B; mode 2 sends two bytes a line to the
  // colour-memory port.
  Put(0x9000, {0xA1, 0xA2, 0xA3, 0xA4, 0xB1, 0xB2});
  Put(0x8000, {0x82, 0x00, 0x90, 0x01, 0x04, 0x90, 0x00, 0x34, 0x12});
  HdmaChannel(1, 0x42, 0x22, 0x8000);
  W(0x2121, 0x00);
  Frame(0x02, 10);
  EXPECT_EQ(PpuState.CGDATA[0], 0x22A1);  // A1, A2
  EXPECT_EQ(PpuState.CGDATA[1], 0x24A3);  // A3, A4: repeat took new data each line
  EXPECT_EQ(PpuState.CGDATA[2], 0x32B1);  // B1, B2 & 0x7F
  EXPECT_EQ(PpuState.CGADD, 3);
  // No higher channel active: the end's indirect address comes from the 0
  // byte and the byte after it, and the table position ends 2 past the 0.
  EXPECT_EQ(dma[1].Address, 0x8006 + 2);
  EXPECT_EQ(dma[1].DMACount_Or_HDMAIndirectAddress, 0x3400);

  // With channel 5 still running, the end reads the two bytes after the 0
  // and the position ends 3 past it.
  SetUp();
  Put(0x9000, {0xA1, 0xA2});
  Put(0x8000, {0x01, 0x00, 0x90, 0x00, 0x34, 0x12});
  Put(0x8100, {0x7F, 0x55, 0x00});
  HdmaChannel(1, 0x42, 0x22, 0x8000);
  HdmaChannel(5, 0x00, 0x26, 0x8100);
  Frame(0x22, 3);
  EXPECT_EQ(dma[1].Address, 0x8003 + 3);
  EXPECT_EQ(dma[1].DMACount_Or_HDMAIndirectAddress, 0x1234);
}

TEST_F(Hdma, TransferPatterns) {
  // Mode 5 sends B, B+1, B, B+1 each line; mode 2 sends B twice. To the VRAM
  // ports with the address stepping after the low byte.
  Put(0x8000, {0x01, 0x11, 0x12, 0x13, 0x14, 0x00});
  HdmaChannel(0, 0x05, 0x18, 0x8000);
  W(0x2115, 0x00);
  W(0x2116, 0x00);
  W(0x2117, 0x00);
  Frame(0x01, 2);
  EXPECT_EQ(VramWord(0), 0x0011);
  EXPECT_EQ(VramWord(1), 0x1213);
  EXPECT_EQ(VramWord(2), 0x1400);
  EXPECT_EQ(PpuState.VMA.Address, 2);

  SetUp();
  Put(0x8000, {0x01, 0x21, 0x22, 0x00});
  HdmaChannel(0, 0x02, 0x18, 0x8000);
  W(0x2115, 0x00);
  Frame(0x01, 2);
  EXPECT_EQ(VramWord(0), 0x0021);
  EXPECT_EQ(VramWord(1), 0x0022);
}

TEST_F(Hdma, DataStraddlingABlockBoundaryIsReadThroughTheBus) {
  // Blocks A and B are not adjacent in host memory: the line's bytes at
  // $8FFF and $9000 must come from both.
  Put(0x8FFE, {0x01, 0x5A, 0xC3, 0x00});
  HdmaChannel(0, 0x01, 0x18, 0x8FFE);
  W(0x2115, 0x80);
  Frame(0x01, 2);
  EXPECT_EQ(VramWord(0), 0xC35A);

  // The same bytes inside one block give the same word.
  SetUp();
  Put(0x8100, {0x01, 0x5A, 0xC3, 0x00});
  HdmaChannel(0, 0x01, 0x18, 0x8100);
  W(0x2115, 0x80);
  Frame(0x01, 2);
  EXPECT_EQ(VramWord(0), 0xC35A);
}

TEST_F(Hdma, TimePerLine) {
  // Channel 0 direct (1 byte a line), channel 1 indirect (2 bytes a line).
  Put(0x8000, {0x02, 0x11, 0x00});
  Put(0x8100, {0x02, 0x00, 0x90, 0x00});
  HdmaChannel(0, 0x00, 0x26, 0x8000);
  HdmaChannel(1, 0x41, 0x27, 0x8100);
  W(0x420C, 0x03);
  // HDMA halts the CPU as a general DMA does: to the 8-clock DMA clock's next
  // edge (edges at multiples of 8 on this line; at an edge, a whole period),
  // 8 for itself, then to a whole number of 8-clock CPU cycles since the halt.
  CpuState.Cycles = 2;
  QvlStartHDMA();
  EXPECT_EQ(CpuState.Cycles, 2 + 6 + 8 + 8 + (8 + 16) + 2);  // direct entry, indirect entry
  CpuState.Cycles = 0;
  PpuState.HDMA = QvlDoHDMA(PpuState.HDMA);
  EXPECT_EQ(CpuState.Cycles, 8 + 8 + 8 * 3 + 8 + 8 + 8);  // 3 bytes, 2 channels without a load
  CpuState.Cycles = 4;
  PpuState.HDMA = QvlDoHDMA(PpuState.HDMA);
  // Both load their end entry: 8 direct; 16 indirect with no higher channel.
  EXPECT_EQ(CpuState.Cycles, 4 + 4 + 8 + 8 + 16 + 4);
  EXPECT_EQ(PpuState.HDMA, 0);
  EXPECT_EQ(CpuState.InDMAorHDMA, 0);
  EXPECT_EQ(CpuState.ActiveDmaChannel, -1);
}
