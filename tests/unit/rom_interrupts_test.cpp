// Interrupts through the frame loop, checked by test ROMs.
#include <gtest/gtest.h>

#include "rom_harness.h"

namespace {

TEST(RomInterrupts, NmiOncePerFrameWakesWai) {
  std::vector<uint16_t> nmis;
  std::vector<int32_t> lines;
  RomRun run = RunRom(RomPath("cpu_nmi"), 12, [&](int) {
    nmis.push_back(uint16_t(Memory.WorkRAM[0] | (Memory.WorkRAM[1] << 8)));
    lines.push_back(CpuState.V_Counter);
  });
  ASSERT_TRUE(run.loaded);
  EXPECT_EQ(run.Verdict(), "PASS") << run.Describe();
  for (size_t f = 1; f < nmis.size(); f++) EXPECT_EQ(nmis[f] - nmis[f - 1], 1) << "frame " << f + 1;
  EXPECT_GE(nmis.back(), 11);
  EXPECT_EQ(run.Word(2), run.Word(0)) << "every NMI, and only an NMI, ended a WAI";
  for (int32_t line : lines) EXPECT_EQ(line, 225) << "a frame ends at the start of V-blank";
}

TEST(RomInterrupts, NmiEnabledDuringVBlankIsTakenAtOnce) {
  RomRun run = RunRom(RomPath("cpu_nmi_late"), 4);
  ASSERT_TRUE(run.loaded);
  EXPECT_EQ(run.Verdict(), "PASS") << run.Describe();
}

TEST(RomInterrupts, TimerIrqCountsPerFrame) {
  RomRun run = RunRom(RomPath("cpu_irq"), 20);
  ASSERT_TRUE(run.loaded);
  ASSERT_EQ(run.Verdict(), "PASS") << run.Describe();
  struct Phase {
    const char *timers;
    int first, perFrame;
  } phases[] = {{"V", 1, 1}, {"H", 5, 262}, {"H+V", 9, 1}, {"none", 13, 0}};
  for (const Phase &p : phases)
    for (int n = p.first; n < p.first + 4; n++)
      EXPECT_EQ(run.Word(0x100 + 2 * n), p.perFrame) << p.timers << " timer, frame " << n;
}

TEST(RomInterrupts, PendingIrqWaitsOneInstructionAfterCli) {
  RomRun run = RunRom(RomPath("cpu_irq_cli"), 3);
  ASSERT_TRUE(run.loaded);
  EXPECT_EQ(run.Verdict(), "PASS") << run.Describe() << ", X seen " << int(run.wram[0]);
}

TEST(RomInterrupts, PalFramesHave312Lines) {
  int32_t lines = 0, lastLine = -1;
  // The counter runs on across resets and images: count from here.
  uint32_t framesBefore = CpuExecState.FrameCount;
  RomRun run = RunRom(RomPath("cpu_pal"), 6, [&](int frame) {
    if (frame == 5) lastLine = CpuState.V_Counter;
  });
  ASSERT_TRUE(run.loaded);
  EXPECT_EQ(run.Verdict(), "PASS") << run.Describe();
  lines = TimingState.V_Max_Master;
  EXPECT_EQ(lines, 312);
  EXPECT_EQ(Memory.FramesPerSecond, 50);
  EXPECT_EQ(lastLine, 225) << "V-blank still starts after line 224";
  EXPECT_EQ(run.Word(0), 5);
  EXPECT_EQ(CpuExecState.FrameCount - framesBefore, 5u) << "frame wraps, one per 312 lines";
}

// Work-RAM bytes from $7F:0000: each frame's HDMA wrote 225 line numbers.
TEST(RomLineEvents, HdmaRunsOnLinesZeroTo224OfEveryFrame) {
  RomRun run = RunRom(RomPath("cpu_hdma_lines"), 6);
  ASSERT_TRUE(run.loaded);
  ASSERT_EQ(run.Verdict(), "PASS") << run.Describe();
  uint32_t written = PpuState.WRAM - 0x10000;
  EXPECT_EQ(written % 225, 0u) << "whole frames of 225 lines";
  EXPECT_GE(written, 4u * 225);
  for (uint32_t i = 0; i < written; i++) {
    ASSERT_EQ(run.wram[0x10000 + i], i % 225) << "byte " << i;
  }
}

}  // namespace

// An IRQ that comes due during a general DMA waits for the instruction after
// the $420B write, and for one more when that one is short.
TEST(RomInterrupts, IrqAfterDmaWaitsForTheNextInstructions) {
  RomRun run = RunRom(RomPath("irq_after_dma"), 6);
  ASSERT_TRUE(run.loaded);
  ASSERT_EQ(run.Verdict(), "PASS") << run.Describe();
  EXPECT_EQ(run.wram[0], 0x03);  // INC A, INC A: two increments
  EXPECT_EQ(run.wram[1], 0x02);  // LDX #imm16, INC A: one
  EXPECT_EQ(run.Word(2), 0x1234);
  EXPECT_EQ(run.wram[4], 0x40);  // a 4-cycle load: none after it
  EXPECT_EQ(TimingState.IRQDmaHold, 0);
}
