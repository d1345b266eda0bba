// General DMA: transfer modes, address steps, block boundaries, special
// destinations, reverse transfers, timing and HDMA on the same channel.
#include "ppu_fixture.h"
#include "chips/spc7110.h"

class DmaTransfer : public PpuBusTest {
 protected:
  void SetUp() override {
    PpuBusTest::SetUp();
    for (int i = 0; i < 0x1000; i++) {
      blockA[i] = uint8_t(i * 7 + 1);
      blockB[i] = uint8_t(0x80 | (i & 0x7F));
    }
    W(0x2100, 0x80);  // forced blanking: VRAM writes always land
  }
  static void Start(uint8_t channels) { W(0x420B, channels); }
};

TEST_F(DmaTransfer, VramModesFollowTheirRegisterPattern) {
  // Mode 1 to $2118 with the address stepping after the high byte: words.
  W(0x2115, 0x80);
  W(0x2116, 0x00);
  W(0x2117, 0x20);
  Channel(0, 0x01, 0x18, 0x018000, 5);
  Start(0x01);
  EXPECT_EQ(VramWord(0x2000), blockA[0] | (blockA[1] << 8));
  EXPECT_EQ(VramWord(0x2001), blockA[2] | (blockA[3] << 8));
  EXPECT_EQ(Memory.VRAM[0x4004], blockA[4]);  // an odd count ends on a low byte
  EXPECT_EQ(PpuState.VMA.Address, 0x2002);
  EXPECT_EQ(dma[0].DMACount_Or_HDMAIndirectAddress, 0);
  EXPECT_EQ(dma[0].AAddress, 0x8005);

  // Mode 3 sends B, B, B+1, B+1, B, B. With the address stepping after the
  // low byte that writes low@0, low@1, high@2, high@2, low@2, low@3.
  memset(Memory.VRAM, 0, sizeof Memory.VRAM);
  W(0x2115, 0x00);
  W(0x2116, 0x00);
  W(0x2117, 0x00);
  Channel(1, 0x03, 0x18, 0x018100, 6);
  Start(0x02);
  const uint8_t *b = &blockA[0x100];
  EXPECT_EQ(VramWord(0), b[0]);
  EXPECT_EQ(VramWord(1), b[1]);
  EXPECT_EQ(VramWord(2), b[4] | (b[3] << 8));
  EXPECT_EQ(VramWord(3), b[5]);
  EXPECT_EQ(PpuState.VMA.Address, 4);

  // Mode 4 spreads over four registers: $2118, $2119, $211A, $211B.
  W(0x2115, 0x80);
  W(0x2116, 0x10);
  W(0x2117, 0x00);
  Channel(2, 0x04, 0x18, 0x018200, 4);
  Start(0x04);
  EXPECT_EQ(VramWord(0x10), blockA[0x200] | (blockA[0x201] << 8));
  EXPECT_EQ(Memory.RegisterSpace[0x211A], blockA[0x202]);
  EXPECT_EQ(Memory.RegisterSpace[0x211B], blockA[0x203]);
}

TEST_F(DmaTransfer, ColourObjectAndWorkRamDestinations) {
  W(0x2121, 0x00);
  Channel(0, 0x02, 0x22, 0x018000, 8);  // mode 2: one register, four colours
  W(0x2102, 0x00);
  W(0x2103, 0x00);
  Channel(1, 0x00, 0x04, 0x018000, 544);  // all of object memory
  W(0x2181, 0x00);
  W(0x2182, 0x40);
  W(0x2183, 0x01);
  Channel(2, 0x00, 0x80, 0x019000, 300);  // bank $01 $9000- into $7F:4000-
  Start(0x07);

  for (int k = 0; k < 4; k++)
    EXPECT_EQ(PpuState.CGDATA[k], blockA[2 * k] | ((blockA[2 * k + 1] & 0x7F) << 8)) << k;
  EXPECT_EQ(PpuState.CGADD, 4);
  EXPECT_EQ(0, memcmp(PpuState.OAMData, blockA.data(), 544));
  EXPECT_EQ(PpuState.OBJ[3].VPos, blockA[13]);
  EXPECT_EQ(0, memcmp(Memory.WorkRAM + 0x14000, blockB.data(), 300));
  EXPECT_EQ(PpuState.WRAM, 0x14000u + 300);
}

TEST_F(DmaTransfer, AddressStepsAndBlockBoundaries) {
  // Decrementing from $9005: six bytes from the block at $9000, then the
  // block at $8000 from its end. The two blocks are not adjacent in host
  // memory, so a read that runs past a block's start shows.
  W(0x2181, 0x00);
  W(0x2182, 0x00);
  W(0x2183, 0x00);
  Channel(0, 0x10, 0x80, 0x019005, 10);
  Start(0x01);
  const uint8_t want[10] = {blockB[5], blockB[4], blockB[3], blockB[2], blockB[1],
                            blockB[0], blockA[0xFFF], blockA[0xFFE], blockA[0xFFD], blockA[0xFFC]};
  EXPECT_EQ(0, memcmp(Memory.WorkRAM, want, 10));
  EXPECT_EQ(dma[0].AAddress, 0x8FFB);

  // Incrementing across $8FFF -> $9000.
  Channel(1, 0x00, 0x80, 0x018FFE, 4);
  Start(0x02);
  const uint8_t up[4] = {blockA[0xFFE], blockA[0xFFF], blockB[0], blockB[1]};
  EXPECT_EQ(0, memcmp(Memory.WorkRAM + 10, up, 4));

  // Fixed: the same byte every time.
  Channel(2, 0x08, 0x80, 0x018007, 3);
  Start(0x04);
  EXPECT_EQ(Memory.WorkRAM[14], blockA[7]);
  EXPECT_EQ(Memory.WorkRAM[16], blockA[7]);
  EXPECT_EQ(dma[2].AAddress, 0x8007);

  // Past $FFFF the offset wraps within the bank.
  memset(Memory.WorkRAM + 0x100, 0, 16);
  Memory.WorkRAM[0xFFFF] = 0xAB;  // $7E:FFFF and then $7E:0000
  Memory.WorkRAM[0x0000] = 0x4D;
  W(0x2121, 0x00);
  Channel(3, 0x00, 0x22, 0x7EFFFF, 2);
  Start(0x08);
  EXPECT_EQ(PpuState.CGDATA[0], 0x4D << 8 | 0xAB);
  EXPECT_EQ(dma[3].AAddress, 0x0001);
  EXPECT_EQ(dma[3].ABank, 0x7E);
}

TEST_F(DmaTransfer, TimeTakenAndTheZeroCount) {
  Channel(0, 0x00, 0x80, 0x018000, 100);
  W(0x2181, 0x00);
  W(0x2182, 0x00);
  W(0x2183, 0x01);
  CpuState.Cycles = 0;
  Start(0x01);
  // From cycle 0 the CPU halts at 14 (the write, the next opcode's fetch);
  // the DMA clock's edge 2 clocks on, the DMA's own 8, the channel's 8 and 8
  // per byte; then 6 to a whole number of 8-clock CPU cycles since the halt.
  EXPECT_EQ(CpuState.Cycles, 2 + 8 + (8 + 8 * 100) + 6);

  // Two channels: one wait each way, each its own set-up.
  Channel(0, 0x00, 0x80, 0x018000, 10);
  Channel(5, 0x00, 0x80, 0x018000, 20);
  CpuState.Cycles = 0;
  Start(0x21);
  EXPECT_EQ(CpuState.Cycles, 2 + 8 + (8 + 80) + (8 + 160) + 6);

  // A count of 0 moves 65536 bytes and leaves 0.
  W(0x2181, 0x00);
  W(0x2182, 0x00);
  W(0x2183, 0x00);
  Channel(1, 0x08, 0x80, 0x018003, 0);
  Memory.WorkRAM[0xFFFF] = 0;
  CpuState.Cycles = 0;
  Start(0x02);
  EXPECT_EQ(CpuState.Cycles, 2 + 8 + 8 + 8 * 65536 + 6);
  EXPECT_EQ(Memory.WorkRAM[0xFFFF], blockA[3]);
  EXPECT_EQ(PpuState.WRAM, 0x10000u);
  EXPECT_EQ(dma[1].DMACount_Or_HDMAIndirectAddress, 0);
}

// The transfer waits for the 8-clock DMA clock (edges at multiples of 8 from
// reset; a 1,364-clock line moves them by 4, which the line's refresh at 534
// instead of 538 shows), and the CPU waits after it for a whole number of its
// next cycle since the halt (6 after a one-byte opcode, else the code speed).
TEST_F(DmaTransfer, DmaClockAndCpuClockAlignment) {
  static uint8_t code[0x1000];
  struct {
    int32_t start;       // cycle of the $420B write
    int32_t refreshPos;  // 538: the line starts on an edge
    bool word;           // the first byte of a 16-bit store
    uint8_t next;        // the next opcode (0: no code page)
    int32_t total;       // clocks the write adds for one byte
  } cases[] = {
      {100, 538, false, 0, 6 + 24 + 2},  // halt at 114: 6 to the edge, 2 to the CPU's
      {102, 538, false, 0, 4 + 24 + 4},
      {104, 538, false, 0, 2 + 24 + 6},
      {106, 538, false, 0, 8 + 24 + 8},  // on an edge: a whole period each way
      {102, 534, false, 0, 8 + 24 + 8},
      {106, 534, false, 0, 4 + 24 + 4},
      {100, 538, true, 0, 8 + 24 + 8},     // halt after the $420C write, at 112
      {100, 538, false, 0xEA, 6 + 24 + 6},  // NOP: its internal cycle, 6
      {100, 538, false, 0xAD, 6 + 24 + 2},  // LDA abs: a code byte
  };
  for (const auto &c : cases) {
    SetUp();
    Channel(0, 0x00, 0x80, 0x018000, 1);
    TimingState.WRAMRefreshPos = c.refreshPos;
    CpuExecState.LengthTable = OpcodeLengthTable[0];
    code[0x10] = c.next;
    CpuState.PCBase = c.next ? code : nullptr;
    CpuRegisters.PCw = 0x10;
    CpuState.Cycles = c.start;
    QvlWordWriteFirstByte = c.word;
    Start(0x01);
    QvlWordWriteFirstByte = false;
    EXPECT_EQ(CpuState.Cycles - c.start, c.total) << c.start << " " << c.refreshPos << " " << c.word << " " << int(c.next);
  }
  CpuState.PCBase = nullptr;
}

TEST_F(DmaTransfer, WorkRamToItsOwnPortMovesNothing) {
  Memory.WorkRAM[0x0500] = 0x11;
  W(0x2181, 0x00);
  W(0x2182, 0x06);
  W(0x2183, 0x00);
  Channel(0, 0x08, 0x80, 0x7E0500, 16);  // fixed, yet the address moves up
  CpuState.Cycles = 0;
  Start(0x01);
  EXPECT_EQ(Memory.WorkRAM[0x0600], 0x00);
  EXPECT_EQ(PpuState.WRAM, 0x0600u);
  EXPECT_EQ(dma[0].AAddress, 0x0510);
  EXPECT_EQ(dma[0].DMACount_Or_HDMAIndirectAddress, 0);
  EXPECT_EQ(CpuState.Cycles, 2 + 8 + 8 + 8 * 16 + 6);
  EXPECT_EQ(CpuState.InDMAorHDMA, 0);
  EXPECT_EQ(CpuState.ActiveDmaChannel, -1);
}

TEST_F(DmaTransfer, ReverseTransfersReadTheBBus) {
  // VRAM through $2139/$213A into work RAM, mode 1.
  for (int i = 0; i < 8; i++) Memory.VRAM[0x600 + i] = uint8_t(0xA0 + i);
  W(0x2115, 0x80);
  W(0x2116, 0x00);
  W(0x2117, 0x03);  // the prefetch of word 0x300 = byte 0x600
  Channel(0, 0x81, 0x39, 0x7E2000, 8);
  Start(0x01);
  // The first word comes from the buffer loaded when the address was set;
  // each high-byte read reloads it from the address before stepping.
  const uint8_t want[8] = {0xA0, 0xA1, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
  EXPECT_EQ(0, memcmp(Memory.WorkRAM + 0x2000, want, 8));

  // Colour memory out through $213B.
  W(0x2121, 0x05);
  W(0x2122, 0x34);
  W(0x2122, 0x12);
  W(0x2121, 0x05);
  Channel(1, 0x80, 0x3B, 0x7E3000, 2);
  Start(0x02);
  EXPECT_EQ(Memory.WorkRAM[0x3000], 0x34);
  EXPECT_EQ(Memory.WorkRAM[0x3001], 0x12);

  // A reverse transfer into the registers' own A-bus range stores nothing.
  W(0x2105, 0x03);
  Channel(2, 0x80, 0x39, 0x002105, 1);
  Start(0x04);
  EXPECT_EQ(PpuState.BGMode, 3);
  EXPECT_EQ(Memory.RegisterSpace[0x2105], 0x03);
}

// An NMI or IRQ that comes due during the transfer is held for the boundary
// three CPU cycles on (the second byte of a 16-bit store is one of them);
// one due before it is not held, nor is the NMI moved.
TEST_F(DmaTransfer, InterruptDueDuringATransferIsHeld) {
  struct {
    int32_t nmiAt, irqAt;
    bool word;
    uint8_t hold;
  } cases[] = {{120, 0x0FFFFFFF, false, 3}, {120, 0x0FFFFFFF, true, 4}, {0x0FFFFFFF, 130, false, 3},
               {90, 0x0FFFFFFF, false, 0}, {0x0FFFFFFF, 100, false, 0}, {0x0FFFFFFF, 0x0FFFFFFF, false, 0}};
  for (auto c : cases) {
    SetUp();
    CpuState.NMIPending = c.nmiAt != 0x0FFFFFFF;
    TimingState.NMITriggerPos = c.nmiAt;
    TimingState.NextIRQTimer = c.irqAt;
    TimingState.IRQDmaHold = 0;
    Channel(0, 0x00, 0x80, 0x018000, 4);
    CpuState.Cycles = 100;
    QvlWordWriteFirstByte = c.word;
    Start(0x01);
    QvlWordWriteFirstByte = false;
    EXPECT_EQ(TimingState.IRQDmaHold, c.hold) << c.nmiAt << " " << c.irqAt;
    EXPECT_EQ(TimingState.NMITriggerPos, c.nmiAt);
  }
}

// HDMA of the transfer's own channel stops it; HDMA of another only delays it.
TEST_F(DmaTransfer, HdmaOnTheSameChannelCutsTheTransferOff) {
  for (int stopper : {2, 3}) {
    SetUp();
    blockB[0] = 0x01;  // HDMA table at $01:9000: one line of one byte, then the end
    blockB[1] = 0x55;
    blockB[2] = 0x00;
    Channel(stopper, 0x00, 0x26, 0x019000, 0);
    W(0x420C, uint8_t(1 << stopper));
    // The next line event lands after 10 bytes of the channel-2 transfer: run
    // the frame's HDMA set-up then, which marks the channels that ran.
    CpuState.Cycles = 0;
    CpuState.NextEvent = 2 + 8 + 8 + 8 * 10;
    CpuState.WhichEvent = EVENT_HDMA_INIT;
    CpuState.V_Counter = 0;
    Channel(2, 0x00, 0x80, 0x018000, 100);
    W(0x2181, 0x00);
    W(0x2182, 0x00);
    W(0x2183, 0x00);
    bool cut = stopper == 2;
    Start(0x04);
    if (cut) {
      EXPECT_EQ(PpuState.WRAM, 10u);
      EXPECT_EQ(dma[2].DMACount_Or_HDMAIndirectAddress, 90);
    } else {
      EXPECT_EQ(PpuState.WRAM, 100u);
      EXPECT_EQ(dma[2].DMACount_Or_HDMAIndirectAddress, 0);
    }
    EXPECT_EQ(CpuState.InDMA, 0);
    EXPECT_EQ(CpuState.InDMAorHDMA, 0);
  }
}

// HDMA starting on a channel takes it from the $420B write: a transfer still
// pending there never runs (it would move the table address), and the
// frame set-up takes a channel even when its table ends at once.
TEST_F(DmaTransfer, HdmaTakesItsChannelFromTheGeneralTransfer) {
  struct {
    const char *what;
    int event;        // the line event that lands in channel 2's transfer
    uint8_t table0;   // first byte of the HDMA table
    uint8_t channels; // of the $420B write
    int hdma;         // the HDMA channel
    uint32_t wramBytes;  // bytes through the work-RAM port
  } cases[] = {
      {"set-up, channel 3 pending", EVENT_HDMA_INIT, 0x01, 0x0C, 3, 100},
      {"line transfer, channel 3 pending", EVENT_HDMA, 0x01, 0x0C, 3, 101},  // and the line's byte
      {"set-up of an empty table on the running channel", EVENT_HDMA_INIT, 0x00, 0x04, 2, 10},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    blockB[0] = c.table0;  // HDMA table at $01:9000
    blockB[1] = 0x55;
    blockB[2] = 0x00;
    Channel(c.hdma, 0x00, 0x80, 0x019000, 20);  // as a general DMA: 20 bytes to the WRAM port
    W(0x420C, uint8_t(1 << c.hdma));
    if (c.event == EVENT_HDMA) {
      QvlStartHDMA();
      dma[c.hdma].AAddress = 0x9000;
    }
    CpuState.Cycles = 0;
    CpuState.NextEvent = 2 + 8 + 8 + 8 * 10;
    CpuState.WhichEvent = uint8_t(c.event);
    CpuState.V_Counter = 0;
    if (c.hdma != 2) Channel(2, 0x00, 0x80, 0x018000, 100);
    else Channel(2, 0x00, 0x80, 0x019000, 100);
    W(0x2181, 0x00);
    W(0x2182, 0x00);
    W(0x2183, 0x00);
    Start(c.channels);
    EXPECT_EQ(PpuState.WRAM, c.wramBytes);
    EXPECT_EQ(dma[c.hdma].AAddress, c.hdma == 2 ? 0x900A : 0x9000);
    EXPECT_EQ(DmaPendingChannels, 0);
  }
}

// Battery RAM as a source: with 8 KB or more the block is read through its
// host memory, with less through the bus, which wraps at the RAM's size.
TEST_F(DmaTransfer, BatteryRamSource) {
  for (int i = 0; i < 0x2000; i++) Memory.SRAM[i] = uint8_t(i ^ (i >> 8));
  for (int b = 0x700; b < 0x708; b++) Memory.ReadMap[b] = Memory.WriteMap[b] = BlockLoRomSram;
  const uint32_t savedMask = Memory.SRAMMask;

  Memory.SRAMMask = 0x1FFF;
  Channel(0, 0x00, 0x80, 0x700FFE, 4);
  Start(0x01);
  EXPECT_EQ(0, memcmp(Memory.WorkRAM, Memory.SRAM + 0xFFE, 4));

  Memory.SRAMMask = 0x07FF;  // 2 KB: $70:0800 is $70:0000 again
  Channel(0, 0x00, 0x80, 0x7007FE, 4);
  Start(0x01);
  const uint8_t want[4] = {Memory.SRAM[0x7FE], Memory.SRAM[0x7FF], Memory.SRAM[0], Memory.SRAM[1]};
  EXPECT_EQ(0, memcmp(Memory.WorkRAM + 4, want, 4));
  Memory.SRAMMask = savedMask;
}

// Every transfer mode to $2118, eight bytes, the address stepping after the
// low byte: the registers each byte goes to, as the modes are documented
// (0/2/6: B; 1/5: B, B+1; 3/7: B, B, B+1, B+1; 4: B .. B+3), played on a
// model of the two VRAM data ports.
TEST_F(DmaTransfer, EveryModeToTheVramPorts) {
  const char *sequences[8] = {"00000000", "01010101", "00000000", "00110011",
                              "01230123", "01010101", "00000000", "00110011"};
  for (int mode = 0; mode < 8; mode++) {
    memset(Memory.VRAM, 0, sizeof Memory.VRAM);
    W(0x2115, 0x00);
    W(0x2116, 0x00);
    W(0x2117, 0x00);
    Channel(0, uint8_t(mode), 0x18, 0x018040, 8);
    Start(0x01);

    uint16_t model[16] = {};
    unsigned address = 0;
    for (int i = 0; i < 8; i++) {
      const uint8_t byte = blockA[0x40 + i];
      switch (sequences[mode][i]) {
        case '0': model[address] = uint16_t((model[address] & 0xFF00) | byte); address++; break;
        case '1': model[address] = uint16_t((model[address] & 0x00FF) | (byte << 8)); break;
        default: break;  // $211A/$211B
      }
    }
    for (int w = 0; w < 16; w++) EXPECT_EQ(VramWord(uint16_t(w)), model[w]) << "mode " << mode << " word " << w;
    EXPECT_EQ(PpuState.VMA.Address, address) << "mode " << mode;
  }
}

TEST_F(DmaTransfer, TraceCountsTheBytesThatMove) {
  const uint32_t before = PpuTraceCounters.DmaBytes;
  Channel(0, 0x00, 0x80, 0x7E0500, 16);  // work RAM to its own port: nothing moves
  Channel(1, 0x00, 0x22, 0x018000, 6);
  Start(0x03);
  EXPECT_EQ(PpuTraceCounters.DmaBytes - before, 6u);
}

// The SPC7110 source: a count of 0 sends 65536 decompressed bytes, and the A
// address ends where it started.
TEST_F(DmaTransfer, Spc7110SourceWithAZeroCount) {
  EmulatorSettings.HasSPC7110 = true;
  const uint32_t romSize = Memory.RomSize;
  Memory.RomSize = 0x200000;
  for (uint32_t i = 0; i < 0x1000; i++) Memory.ROM[0x100000 + i] = uint8_t(i * 37 + (i >> 3));
  // The stream's bytes as the port hands them out, then the same stream by DMA.
  std::vector<uint8_t> want(0x10000);
  SPC7110Decompressor.Initialize(0, 0, 0);
  for (uint8_t &b : want) b = SPC7110Decompressor.ReadByte();
  SPC7110Decompressor.Initialize(0, 0, 0);
  SPC7110Registers.r4809 = 0x34;
  SPC7110Registers.r480a = 0x12;
  W(0x2181, 0x00);
  W(0x2182, 0x00);
  W(0x2183, 0x00);
  Channel(0, 0x00, 0x80, 0x004800, 0);
  CpuState.Cycles = 0;
  Start(0x01);
  EmulatorSettings.HasSPC7110 = false;
  Memory.RomSize = romSize;
  for (int i = 0; i < 0x10000; i++) ASSERT_EQ(Memory.WorkRAM[i], want[size_t(i)]) << i;
  EXPECT_EQ(PpuState.WRAM, 0x10000u);
  EXPECT_EQ(dma[0].AAddress, 0x4800);
  EXPECT_EQ(dma[0].DMACount_Or_HDMAIndirectAddress, 0);
  EXPECT_EQ(CpuState.Cycles, 2 + 8 + 8 + 8 * 65536 + 6);
  EXPECT_EQ(SPC7110Registers.r4809, 0x34);  // the counter less the count field, 0
  SPC7110Decompressor.Stop();
}
