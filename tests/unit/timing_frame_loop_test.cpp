// The frame loop over a hand-built memory map: code fetched across 4 KB
// blocks that lie apart in host memory, and the deadlock stop.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cpu/cpu.h"
#include "mem/memmap.h"
#include "ppu/ppu.h"
#include "cpu/timing.h"

namespace {

class FrameLoop : public ::testing::Test {
 protected:
  // Separate buffers for the code blocks $00:8000, $00:9000, $00:A000 and
  // $00:F000, filled with BRK so that a wrong fetch ends in the BRK trap.
  std::vector<uint8_t> a = std::vector<uint8_t>(0x1000, 0x00), b = a, c = a, f = a;

  void SetUp() override {
    static bool allocated = false;
    if (!allocated) {
      ASSERT_TRUE(Memory.AllocateBuffers());
      allocated = true;
    }
    for (int i = 0; i < CMemory::NUM_BLOCKS; i++) Memory.ReadMap[i] = Memory.WriteMap[i] = BlockWriteProtected;
    Memory.ReadMap[0x000] = Memory.WriteMap[0x000] = QvlHostEntry(Memory.WorkRAM, 0);
    Memory.ReadMap[0x002] = Memory.WriteMap[0x002] = BlockPpuRegisters;
    Memory.ReadMap[0x004] = Memory.WriteMap[0x004] = BlockCpuRegisters;
    Memory.ReadMap[0x008] = QvlHostEntry(a.data(), 0x8000);
    Memory.ReadMap[0x009] = QvlHostEntry(b.data(), 0x9000);
    Memory.ReadMap[0x00A] = QvlHostEntry(c.data(), 0xA000);
    Memory.ReadMap[0x00F] = QvlHostEntry(f.data(), 0xF000);
    // Emulation-mode vectors: reset $8FF8, IRQ/BRK $F000 (a BRA-to-self trap).
    f[0xFFC] = 0xF8, f[0xFFD] = 0x8F;
    f[0xFFE] = 0x00, f[0xFFF] = 0xF0;
    f[0x000] = 0x80, f[0x001] = 0xFE;
    QvlInitTimingConstants(false);
  }
  void Reset() {
    QvlReset();
    Memory.WorkRAM[0x10] = Memory.WorkRAM[0x11] = 0;
  }
};

TEST_F(FrameLoop, CodeCrossingBlocksIsFetchedFromTheNextBlock) {
  // $8FF8: NOP x6; $8FFE: LDA #$42 (ends exactly at the block end)
  for (int i = 0xFF8; i < 0xFFE; i++) a[i] = 0xEA;
  a[0xFFE] = 0xA9, a[0xFFF] = 0x42;
  // $9000: STA $10; JMP $9FFF
  b[0x000] = 0x85, b[0x001] = 0x10, b[0x002] = 0x4C, b[0x003] = 0xFF, b[0x004] = 0x9F;
  // $9FFF: LDA #$77 with the operand in the next block; $A001: STA $11; BRA *
  b[0xFFF] = 0xA9;
  c[0x000] = 0x77, c[0x001] = 0x85, c[0x002] = 0x11, c[0x003] = 0x80, c[0x004] = 0xFE;
  Reset();
  QvlRunFrame();
  EXPECT_EQ(Memory.WorkRAM[0x10], 0x42);
  EXPECT_EQ(Memory.WorkRAM[0x11], 0x77);
  EXPECT_EQ(CpuRegisters.PCw, 0xA003) << "spinning at the final BRA";
}

// The timer fires while SEI runs: at the next boundary I is still clear, so
// the IRQ is taken, and the status it pushes already has I set.
TEST_F(FrameLoop, IrqRaisedDuringSeiIsTakenWithISetInThePushedStatus) {
  // $8FF8: CLI, NOP, NOP, SEI, BRA * (emulation mode, 14 clocks each)
  const uint8_t code[] = {0x58, 0xEA, 0xEA, 0x78, 0x80, 0xFE};
  memcpy(&a[0xFF8], code, sizeof code);
  Reset();
  ASSERT_EQ(CpuState.Cycles, 198);
  TimingState.NextIRQTimer = 198 + 3 * 14 + 8;  // inside SEI
  QvlRunFrame();
  EXPECT_EQ(CpuRegisters.PCw, 0xF000) << "in the IRQ trap";
  EXPECT_EQ(CpuRegisters.S.W, 0x01FC);
  EXPECT_EQ(Memory.WorkRAM[0x1FF], 0x8F);
  EXPECT_EQ(Memory.WorkRAM[0x1FE], 0xFC) << "return to the instruction after SEI";
  EXPECT_NE(Memory.WorkRAM[0x1FD] & 0x04, 0) << "pushed status has I set";
}

// A masked IRQ ends a WAI on the last byte of a block: the next instruction
// is fetched from the next block, not past the end of the old one.
TEST_F(FrameLoop, WaiWokenAtTheEndOfABlockFetchesFromTheNextBlock) {
  // Block $9000 is the first half of a larger buffer whose second half holds
  // BRK, which a fetch through the old block's pointer would find.
  std::vector<uint8_t> wide(0x2000, 0x00);
  Memory.ReadMap[0x009] = QvlHostEntry(wide.data(), 0x9000);
  // $8FF8: SEI; JMP $9FFF. $9FFF: WAI. $A000: LDA #$55; STA $11; BRA *
  const uint8_t start[] = {0x78, 0x4C, 0xFF, 0x9F};
  memcpy(&a[0xFF8], start, sizeof start);
  wide[0xFFF] = 0xCB;
  const uint8_t next[] = {0xA9, 0x55, 0x85, 0x11, 0x80, 0xFE};
  memcpy(&c[0x000], next, sizeof next);
  Reset();
  TimingState.NextIRQTimer = CpuState.Cycles + 400;
  QvlRunFrame();
  EXPECT_EQ(Memory.WorkRAM[0x11], 0x55);
  EXPECT_EQ(CpuRegisters.PCw, 0xA004) << "spinning at the final BRA";
}

TEST_F(FrameLoop, DeadlockStopsEachFrameWithOneMessage) {
  a[0xFF8] = 0x80, a[0xFF9] = 0xFE;  // BRA *
  Reset();
  QvlRunFrame();
  ASSERT_NE(CpuState.Flags & FRAME_DONE_FLAG, 0u);
  CpuState.NextEvent = 0x7FFFFFFF;  // the end of the line never comes
  for (int call = 0; call < 2; call++) {
    testing::internal::CaptureStdout();
    QvlRunFrame();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "CPU is deadlocked\n") << "call " << call;
    EXPECT_NE(CpuState.Flags & HALTED_FLAG, 0u);
    EXPECT_GT(CpuState.Cycles, 1000000);
  }
}

}  // namespace
