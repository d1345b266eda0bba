// The main CPU's polling loop on the sound ports: after one quiet turn back
// to the same state, further turns are run read by read (each read brings
// the sound CPU to its clock) and end at the head of the first turn whose
// read sees a port change.
#include <gtest/gtest.h>
#include <vector>
#include "apu/apu.h"
#include "apu/smp.h"
#include "rom_harness.h"
#include "settings.h"

namespace {

struct PortRead {
  int32_t offset;  // master clocks from the loop's head
  uint16_t address;
};

const int32_t kEvent = 9000;

// Places the loop at $7E:0100 with its backward branch at branch, arrives at
// its head at cycle 200, runs one turn (its port reads at their clocks),
// arrives again and returns the cycles charged by the shortcut beyond that
// turn (0: none).
int32_t SkippedAfterOneTurn(const std::vector<uint8_t> &loop, uint16_t branch, bool m8,
                            const std::vector<PortRead> &reads, int32_t turn) {
  CpuState.Cycles = 200;
  memcpy(Memory.WorkRAM + 0x100, loop.data(), loop.size());
  QvlSetProgramBase(0x7E0100);
  CpuRegisters.P.W = m8 ? 0x0034 : 0x0014;
  CpuExecState.Zero = 1;  // the branch is taken
  CpuState.Flags &= ~FRAME_DONE_FLAG;
  CpuState.IRQLine = CpuState.IRQExternal = 0;
  CpuState.NMIPending = 0;
  TimingState.IRQFlagChanging = TimingState.IRQDmaHold = 0;
  TimingState.NextIRQTimer = 0x0FFFFFFF;
  CpuState.NextEvent = kEvent;
  CpuState.WhichEvent = EVENT_END_LINE;
  QvlIdleEventCount++;  // forget any earlier arrival
  QvlSkipPollLoopTurns(branch);
  const int32_t head = CpuState.Cycles;
  for (const PortRead &r : reads) {
    CpuState.Cycles = head + r.offset;
    QvlReadAPUPort(r.address);
  }
  CpuState.Cycles = head + turn;
  const int32_t before = CpuState.Cycles;
  QvlSkipPollLoopTurns(branch);
  return CpuState.Cycles - before;
}

// LDA $2140 / CMP #c / BNE: opcode, operand, a 6-clock port read; CMP #; BNE taken.
const int32_t kCmpTurn = 3 * 8 + 6 + 2 * 8 + 2 * 8 + 6;
std::vector<uint8_t> CmpLoop(uint8_t c) { return {0xAD, 0x40, 0x21, 0xC9, c, 0xD0, 0xF9}; }

TEST(PollSkip, SoundPortReadsSkipUntilThePortChanges) {
  // Left waiting for a command, the sound program changes no port.
  RomRun run = RunRom(RomPath("apu_port_wait"), 60);
  ASSERT_TRUE(run.loaded);
  ASSERT_EQ(run.Verdict(), "PASS") << run.Describe();
  struct Case {
    const char *what;
    std::vector<uint8_t> loop;
    uint16_t branch;
    bool m8;
    std::vector<PortRead> reads;
    int32_t turn;
    bool skipped;
  } cases[] = {
      {"LDA / CMP # / BNE", CmpLoop(0x99), 0x0105, true, {{24, 0x2140}}, kCmpTurn, true},
      {"BIT / BEQ", {0x2C, 0x42, 0x21, 0xF0, 0xFB}, 0x0103, true, {{24, 0x2142}}, 3 * 8 + 6 + 2 * 8 + 6, true},
      {"16-bit LDA of ports 0 and 1", {0xAD, 0x40, 0x21, 0xC9, 0x34, 0x12, 0xD0, 0xF8}, 0x0106, false,
       {{24, 0x2140}, {30, 0x2141}}, 3 * 8 + 12 + 3 * 8 + 2 * 8 + 6, true},
      {"a mirror of the ports", {0xAD, 0x7D, 0x21, 0xC9, 0x99, 0xD0, 0xF9}, 0x0105, true, {{24, 0x217D}},
       kCmpTurn, true},
      {"the same port twice in a turn", {0xAD, 0x40, 0x21, 0xCD, 0x40, 0x21, 0xD0, 0xF8}, 0x0106, true,
       {{24, 0x2140}, {54, 0x2140}}, 3 * 8 + 6 + 3 * 8 + 6 + 2 * 8 + 6, false},
  };
  for (const Case &c : cases) {
    CpuState.Cycles = 200;
    QvlSetAPUReferenceTime(200);
    const int32_t skipped = SkippedAfterOneTurn(c.loop, c.branch, c.m8, c.reads, c.turn);
    if (c.skipped) {
      EXPECT_GT(skipped, 0) << c.what;
      EXPECT_EQ(skipped % c.turn, 0) << c.what << ": whole turns";
      EXPECT_LT(CpuState.Cycles, kEvent) << c.what << ": the turn that reaches the event is left to run";
      EXPECT_GE(CpuState.Cycles + c.turn, kEvent) << c.what << ": every quiet turn is taken";
    } else {
      EXPECT_EQ(skipped, 0) << c.what;
    }
  }

}

// A command to the sound program at cycle 150 (its answer on port 0 comes
// after short delays, well before the event).
void SendCommand() {
  RomRun run = RunRom(RomPath("apu_port_wait"), 60);
  ASSERT_TRUE(run.loaded);
  CpuState.Cycles = 150;
  QvlSetAPUReferenceTime(150);
  QvlWriteAPUPort(1, 4);
  QvlWriteAPUPort(2, 4);
  QvlWriteAPUPort(0, 0x66);
}

// The shortcut ends the wait at the head of the very turn whose read first
// sees the answer, as turn-by-turn reads at the same clocks find it.
TEST(PollSkip, SoundPortWaitEndsOnTheTurnThatSeesTheAnswer) {
  SendCommand();
  int32_t head = 200;
  while (true) {
    CpuState.Cycles = head + 24;
    if (QvlReadAPUPort(0) == 0x66) break;
    head += kCmpTurn;
    ASSERT_LT(head, kEvent);
  }
  const int32_t expected = head;
  ASSERT_GT(expected, 200 + kCmpTurn) << "the answer comes after the first turns";

  SendCommand();
  const int32_t skipped = SkippedAfterOneTurn(CmpLoop(0x66), 0x0105, true, {{24, 0x2140}}, kCmpTurn);
  EXPECT_GT(skipped, 0);
  EXPECT_EQ(CpuState.Cycles, expected);
  CpuState.Cycles = expected + 24;
  EXPECT_EQ(QvlReadAPUPort(0), 0x66) << "the turn the shortcut left sees the answer";
}

// Reads handed back to the port: given in order at their clocks, dropped by
// any other access.
TEST(PollSkip, PortReplaysGiveTheirValuesOnlyAtTheirReads) {
  RomRun run = RunRom(RomPath("apu_port_wait"), 60);
  ASSERT_TRUE(run.loaded);
  const uint8_t live = SoundCpu.ReadPort(0);
  QvlReplayAPUPortRead(1000, 0x2140, uint8_t(live ^ 0xFF));
  QvlReplayAPUPortRead(1006, 0x2141, 0x77);
  CpuState.Cycles = 1000;
  EXPECT_EQ(QvlReadAPUPort(0x2140), uint8_t(live ^ 0xFF));
  CpuState.Cycles = 1006;
  EXPECT_EQ(QvlReadAPUPort(0x2141), 0x77);
  CpuState.Cycles = 1012;
  EXPECT_EQ(QvlReadAPUPort(0x2140), live) << "used up";
  QvlReplayAPUPortRead(1020, 0x2140, uint8_t(live ^ 0xFF));
  CpuState.Cycles = 1021;
  EXPECT_EQ(QvlReadAPUPort(0x2140), live) << "another clock drops it";
  CpuState.Cycles = 1020;
  EXPECT_EQ(QvlReadAPUPort(0x2140), live) << "and it stays dropped";
}

}  // namespace
