// The main CPU's polling loop on the Super FX's registers: after one quiet
// turn back to the same state the following turns are charged at once, but
// only for a read that repeats without effect.
#include <gtest/gtest.h>
#include "chips/chips.h"
#include "rom_harness.h"
#include "settings.h"

namespace {

// Places "LDA addr / AND #$20 / BNE back" in work RAM at $7E:0100, arrives at
// its head, runs one turn's charge, arrives again and returns the cycles
// charged by the shortcut beyond that turn (0: not skipped).
int32_t SkippedAfterOneTurn(uint16_t addr) {
  const uint8_t loop[] = {0xAD, uint8_t(addr), uint8_t(addr >> 8), 0x29, 0x20, 0xD0, 0xF9};
  memcpy(Memory.WorkRAM + 0x100, loop, sizeof loop);
  QvlSetProgramBase(0x7E0100);
  CpuRegisters.P.W = 0x0034;  // native, 8-bit A and index, interrupts masked
  CpuExecState.Zero = 1;      // the branch is taken
  CpuState.Flags &= ~FRAME_DONE_FLAG;
  CpuState.IRQLine = CpuState.IRQExternal = 0;
  CpuState.NMIPending = 0;
  TimingState.IRQFlagChanging = TimingState.IRQDmaHold = 0;
  TimingState.NextIRQTimer = 0x0FFFFFFF;
  CpuState.Cycles = 20;
  CpuState.NextEvent = 1300;
  CpuState.WhichEvent = EVENT_END_LINE;  // an event the shortcut does not run through
  QvlIdleEventCount++;  // forget any earlier arrival
  QvlSkipPollLoopTurns(0x0105);
  // Opcode, operand and a 6-clock register read; AND #; BNE taken.
  const int32_t turn = 3 * 8 + 6 + 2 * 8 + 2 * 8 + 6;
  CpuState.Cycles += turn;
  const int32_t before = CpuState.Cycles;
  QvlSkipPollLoopTurns(0x0105);
  return CpuState.Cycles - before;
}

TEST(PollSkip, SuperFXRegisterReadsSkipOnlyWhenTheyRepeatWithoutEffect) {
  RomRun run = RunRom(RomPath("superfx_draw"), 2);
  ASSERT_TRUE(run.loaded);
  ASSERT_TRUE(EmulatorSettings.HasSuperFX);
  uint8_t *w = SuperFXInfo.pvRegisterWindow;
  struct Case {
    const char *what;
    uint16_t addr;
    bool stopIrq;  // SFR high's interrupt flag set
    bool skipped;
  } cases[] = {
      {"SFR low (GO)", 0x3030, false, true},
      {"SFR high, flag clear", 0x3031, false, true},
      {"SFR high, flag set: the read acknowledges", 0x3031, true, false},
      {"a general register", 0x3004, true, true},
      {"the cache", 0x3100, false, true},
      {"past the window (open bus)", 0x3300, false, false},
  };
  const uint8_t saved31 = w[0x31];
  for (const Case &c : cases) {
    w[0x31] = c.stopIrq ? 0x80 : 0x00;
    const int32_t skipped = SkippedAfterOneTurn(c.addr);
    if (c.skipped) {
      EXPECT_GT(skipped, 0) << c.what;
      EXPECT_LT(CpuState.Cycles, 1300) << c.what << ": the turn that reaches the event is left to run";
    } else {
      EXPECT_EQ(skipped, 0) << c.what;
    }
  }
  // On another cartridge the same addresses are not the Super FX's.
  w[0x31] = 0;
  EmulatorSettings.HasSuperFX = false;
  EXPECT_EQ(SkippedAfterOneTurn(0x3030), 0) << "no Super FX";
  EmulatorSettings.HasSuperFX = true;
  w[0x31] = saved31;
}

}  // namespace
