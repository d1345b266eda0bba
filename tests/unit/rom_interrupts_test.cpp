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

// The CPU polls before an instruction's last cycle: I changes by REP, PLP,
// CLI, SEI and SEP show one instruction late, RTI's at once; an IRQ due in
// the last cycle (there a LDA $2137 latches the H counter) waits for the
// next instruction.
TEST(RomInterrupts, InterruptsArePolledBeforeTheLastCycle) {
  RomRun run = RunRom(RomPath("irq_poll"), 12);
  ASSERT_TRUE(run.loaded);
  ASSERT_EQ(run.Verdict(), "PASS") << run.Describe();
  const uint8_t seenA[6] = {1, 1, 1, 0, 0, 0};  // REP, PLP, CLI, CLI+SEI, REP+SEP, RTI
  const uint8_t pushedI[6] = {0, 0, 0, 4, 4, 0};
  for (int k = 0; k < 6; k++) {
    EXPECT_EQ(run.wram[2 * k], seenA[k]) << "case " << k;
    EXPECT_EQ(run.wram[2 * k + 1] & 0x04, pushedI[k]) << "case " << k;
  }
  for (int k = 0; k < 8; k++) {
    EXPECT_GE(run.wram[0x10 + k], 3) << "phase " << k;
    EXPECT_LE(run.wram[0x10 + k], 10) << "phase " << k;
  }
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

// An IRQ or NMI that comes due during a general DMA is taken at the first
// boundary at least three CPU cycles after the transfer.
TEST(RomInterrupts, InterruptAfterDmaWaitsThreeCycles) {
  RomRun run = RunRom(RomPath("irq_after_dma"), 6);
  ASSERT_TRUE(run.loaded);
  ASSERT_EQ(run.Verdict(), "PASS") << run.Describe();
  EXPECT_EQ(run.wram[0], 0x03);  // INC A, INC A: 2 + 2 cycles
  EXPECT_EQ(run.wram[1], 0x01);  // LDX #imm16: 3 cycles
  EXPECT_EQ(run.Word(2), 0x1234);
  EXPECT_EQ(run.wram[4], 0x40);  // a 4-cycle load: none after it
  EXPECT_EQ(run.wram[5], 0x02);  // 16-bit store: its $420C write and one INC A
  EXPECT_EQ(run.wram[6], 0x03);  // the NMI as the IRQ
  EXPECT_EQ(TimingState.IRQDmaHold, 0);
}
