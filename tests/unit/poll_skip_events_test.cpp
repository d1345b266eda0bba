// The main CPU's polling loop across line events: where only events that
// change none of its reads fall within a turn (H-blank start, an idle HDMA
// point, the line's recording, the refresh), the shortcut makes that turn's
// charges itself and goes on; it leaves the frame loop the turn that reaches
// any other event or an interrupt.
#include <gtest/gtest.h>
#include "cpu/timing.h"
#include "ppu/ppu.h"
#include "rom_harness.h"

namespace {

// Opcode, operand, a work-RAM read; AND #; BNE taken.
const int32_t kTurn = 3 * 8 + 8 + 2 * 8 + 2 * 8 + 6;

// "LDA $0010 / AND #$20 / BNE back" at $7E:0100 over a work-RAM value
// (bit 5 set: the branch is taken), A already holding it: arrives at cycle
// `from` with `event` next at `at`, runs one turn's charge, arrives again;
// returns where the shortcut left the clock.
int32_t SkipFrom(uint8_t value, int32_t from, uint8_t event, int32_t at, int32_t irqAt = 0x0FFFFFFF) {
  const uint8_t loop[] = {0xAD, 0x10, 0x00, 0x29, 0x20, 0xD0, 0xF9};
  memcpy(Memory.WorkRAM + 0x100, loop, sizeof loop);
  Memory.WorkRAM[0x10] = value;
  QvlSetProgramBase(0x7E0100);
  CpuRegisters.DB = 0;
  CpuExecState.ShiftedDB = 0;
  CpuRegisters.P.W = 0x0034;
  CpuRegisters.A.W = value;
  CpuExecState.Zero = 1;
  CpuState.Flags &= ~FRAME_DONE_FLAG;
  CpuState.IRQLine = CpuState.IRQExternal = 0;
  CpuState.NMIPending = 0;
  TimingState.IRQFlagChanging = TimingState.IRQDmaHold = 0;
  TimingState.NextIRQTimer = irqAt;
  CpuState.Cycles = from;
  CpuState.WhichEvent = event;
  CpuState.NextEvent = at;
  QvlIdleEventCount++;
  QvlSkipPollLoopTurns(0x0105);
  CpuState.Cycles += kTurn;
  QvlSkipPollLoopTurns(0x0105);
  return CpuState.Cycles;
}

TEST(PollSkip, QuietLineEventsFallWithinSkippedTurns) {
  RomRun run = RunRom(RomPath("cpu_bench"), 2);
  ASSERT_TRUE(run.loaded);
  const STimingState &t = TimingState;
  const uint8_t savedHdma = PpuState.HDMA;
  CpuState.V_Counter = 100;

  // From after the refresh: H-blank start and the HDMA point (nothing to
  // transfer) are run where the turns reach them; the line's end is not.
  PpuState.HDMA = 0;
  const uint32_t events = QvlIdleEventCount;
  int32_t left = SkipFrom(0x20, 600, EVENT_HBLANK_START, t.HBlankStart);
  EXPECT_LT(left, t.H_Max);
  EXPECT_GE(left + kTurn, t.H_Max);
  EXPECT_EQ(CpuState.WhichEvent, EVENT_END_LINE);
  EXPECT_EQ(QvlIdleEventCount - events, 3u) << "the fixture's own count, then the two events";

  // With HDMA to transfer at the HDMA point, the shortcut stops before the
  // turn that would reach H-blank start.
  PpuState.HDMA = 1;
  left = SkipFrom(0x21, 600, EVENT_HBLANK_START, t.HBlankStart);
  EXPECT_LT(left, t.HBlankStart);
  EXPECT_GE(left + kTurn, t.HBlankStart);
  EXPECT_EQ(CpuState.WhichEvent, EVENT_HBLANK_START);

  // From the line's start: the recording and the refresh (whose 40 clocks
  // stretch the turn it falls in) pass; the HDMA point with work stops it.
  left = SkipFrom(0x22, 30, EVENT_RENDER, t.RenderPos);
  EXPECT_LT(left, t.HBlankStart);
  EXPECT_GE(left + kTurn, t.HBlankStart);
  EXPECT_EQ(CpuState.WhichEvent, EVENT_HBLANK_START);
  EXPECT_EQ((left - 30 - kTurn - 40) % kTurn, 0) << "whole turns and the refresh";

  // A timer interrupt due within the turn that reaches a quiet event: the
  // frame loop runs that turn.
  PpuState.HDMA = 0;
  left = SkipFrom(0x23, 600, EVENT_HBLANK_START, t.HBlankStart, t.HBlankStart + 4);
  EXPECT_LT(left, t.HBlankStart);
  EXPECT_GE(left + kTurn, t.HBlankStart);

  PpuState.HDMA = savedHdma;
  TimingState.NextIRQTimer = 0x0FFFFFFF;
}

// "LDA $4212 / AND #$40 / BNE back" at $7E:0100, waiting for the H-blank bit
// to fall: opcode and operand, the register read, AND #, BNE taken.
const int32_t kHBlankTurn = 3 * 8 + 6 + 2 * 8 + 2 * 8 + 6;

int32_t SkipHBlankWaitFrom(int32_t from, uint8_t event, int32_t at) {
  const uint8_t loop[] = {0xAD, 0x12, 0x42, 0x29, 0x40, 0xD0, 0xF9};
  memcpy(Memory.WorkRAM + 0x100, loop, sizeof loop);
  QvlSetProgramBase(0x7E0100);
  CpuRegisters.DB = 0;
  CpuExecState.ShiftedDB = 0;
  CpuRegisters.P.W = 0x0034;
  CpuRegisters.A.W = 0x40;
  CpuExecState.Zero = 1;
  CpuState.Flags &= ~FRAME_DONE_FLAG;
  CpuState.IRQLine = CpuState.IRQExternal = 0;
  CpuState.NMIPending = 0;
  TimingState.IRQFlagChanging = TimingState.IRQDmaHold = 0;
  TimingState.NextIRQTimer = 0x0FFFFFFF;
  CpuState.Cycles = from;
  CpuState.WhichEvent = event;
  CpuState.NextEvent = at;
  QvlIdleEventCount++;
  QvlSkipPollLoopTurns(0x0105);
  CpuState.Cycles += kHBlankTurn;
  QvlSkipPollLoopTurns(0x0105);
  return CpuState.Cycles;
}

// The H-blank bit of $4212 falls at HBlankEnd, where no line event is. A
// freeze state may put HBlankEnd anywhere in the line (the reader takes any
// position inside it), so the shortcut bounds its turns by it as by an event.
TEST(PollSkip, TheHBlankEndBoundsALoopOnTheHBlankBit) {
  RomRun run = RunRom(RomPath("cpu_bench"), 2);
  ASSERT_TRUE(run.loaded);
  STimingState &t = TimingState;
  const int32_t savedEnd = t.HBlankEnd;
  CpuState.V_Counter = 100;
  t.HBlankEnd = 300;

  // Before it: the turns stop short of it, and the frame loop runs the one
  // that reaches it.
  const int32_t left = SkipHBlankWaitFrom(100, EVENT_RENDER, t.RenderPos);
  EXPECT_GT(left, 100 + kHBlankTurn) << "turns were skipped";
  EXPECT_LT(left, t.HBlankEnd);
  EXPECT_GE(left + kHBlankTurn, t.HBlankEnd);

  // A turn seen across it read the bit before it fell: nothing is skipped.
  EXPECT_EQ(SkipHBlankWaitFrom(t.HBlankEnd - 20, EVENT_RENDER, t.RenderPos), t.HBlankEnd - 20 + kHBlankTurn);

  t.HBlankEnd = savedEnd;
}

}  // namespace
