// The line-event machine driven by plain charges, without instructions:
// frame and line lengths, the V-blank and frame-wrap register bytes, NMI
// scheduling, the refresh pause, rebasing, and the timer IRQ positions.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "chips/chips.h"
#include "cpu/cpu.h"
#include "mem/memmap.h"
#include "ppu/ppu.h"
#include "settings.h"
#include "cpu/timing.h"
#include "apu/apu.h"
#include "input/controls.h"

namespace {

class LineEvents : public ::testing::Test {
 protected:
  void Start(bool pal, bool interlace) {
    static bool allocated = false;
    if (!allocated) {
      ASSERT_TRUE(Memory.AllocateBuffers());
      allocated = true;
    }
    QvlInitTimingConstants(pal);
    QvlReset();  // every unit the line events call into starts clean
    memset(Memory.RegisterSpace, 0, 0x8000);
    // The automatic joypad read copies what an earlier test left held.
    for (int j = 0; j < 8; j++) QvlSetJoypadButtons(j, 0);
    CpuState.Cycles = 0;
    CpuState.V_Counter = 0;
    // Interlace is latched from $2133 at each frame start.
    Memory.RegisterSpace[0x2133] = interlace ? 1 : 0;
    PpuInternalState.Interlace = interlace;
    // As the processor reset leaves it: the render event of line 0.
    TimingState.NMITriggerPos = 0xFFFF;
    TimingState.NextIRQTimer = 0x0FFFFFFF;
    TimingState.WRAMRefreshPos = 538;
    TimingState.IRQFlagChanging = 0;
    CpuState.WhichEvent = EVENT_RENDER;
    CpuState.NextEvent = TimingState.RenderPos;
  }
  // Charges one clock at a time until the line counter moves; returns the
  // length of the line that ended.
  int32_t FinishLine() {
    int32_t length = TimingState.H_Max;
    int32_t line = CpuState.V_Counter;
    while (CpuState.V_Counter == line) QvlAddCycles(1);
    return length;
  }
  void RunToLine(int32_t line) {
    while (CpuState.V_Counter != line) FinishLine();
  }
  struct Frame {
    int32_t lines = 0;
    int32_t clocks = 0;
    int32_t shortLine = -1;
    bool fieldBit = false;  // $213F bit 7 during the frame
  };
  // From line 0 to the next line 0.
  Frame RunFrame() {
    Frame f;
    f.fieldBit = (Memory.RegisterSpace[0x213F] & 0x80) != 0;
    do {
      int32_t line = CpuState.V_Counter;
      int32_t length = FinishLine();
      if (length != TimingState.H_Max_Master) f.shortLine = line;
      f.clocks += length;
      f.lines++;
    } while (CpuState.V_Counter != 0);
    return f;
  }
};

TEST_F(LineEvents, NtscFramesAlternateOneShortLine) {
  Start(false, false);
  RunToLine(0);
  RunFrame();  // the partial frame after the start
  Frame a = RunFrame(), b = RunFrame();
  EXPECT_EQ(a.lines, 262);
  EXPECT_EQ(b.lines, 262);
  Frame &shortFrame = a.fieldBit ? a : b;
  Frame &fullFrame = a.fieldBit ? b : a;
  EXPECT_NE(a.fieldBit, b.fieldBit) << "the field bit toggles every frame";
  EXPECT_EQ(shortFrame.clocks, 262 * 1364 - 4);
  EXPECT_EQ(shortFrame.shortLine, 240);
  EXPECT_EQ(fullFrame.clocks, 262 * 1364);
  EXPECT_EQ(fullFrame.shortLine, -1);
}

TEST_F(LineEvents, FrameLineCounts) {
  struct Case {
    bool pal, interlace;
    int32_t lines[2];  // per field bit during the frame: clear, set
  } cases[] = {
      {false, true, {263, 262}},
      {true, false, {312, 312}},
      {true, true, {313, 312}},
  };
  for (const Case &c : cases) {
    Start(c.pal, c.interlace);
    RunToLine(0);
    RunFrame();
    for (int i = 0; i < 2; i++) {
      Frame f = RunFrame();
      EXPECT_EQ(f.lines, c.lines[f.fieldBit ? 1 : 0]) << "pal " << c.pal << " interlace " << c.interlace;
      if (c.interlace) {
        EXPECT_EQ(f.shortLine, -1) << "no short line when interlaced";
      }
    }
  }
}

TEST_F(LineEvents, VBlankAndWrapRegisterBytes) {
  for (bool nmiEnabled : {false, true}) {
    Start(false, false);
    Memory.RegisterSpace[0x4200] = nmiEnabled ? 0x80 : 0x00;
    RunToLine(1);
    RunToLine(0);
    CpuState.Flags &= ~FRAME_DONE_FLAG;  // the frame loop's part
    EXPECT_EQ(Memory.RegisterSpace[0x4210], 0x02) << "CPU version, NMI flag clear after the wrap";
    RunToLine(224);
    EXPECT_EQ(CpuState.Flags & FRAME_DONE_FLAG, 0u);
    FinishLine();
    EXPECT_EQ(CpuState.V_Counter, 225);
    EXPECT_EQ(Memory.RegisterSpace[0x4210], 0x82);
    EXPECT_NE(CpuState.Flags & FRAME_DONE_FLAG, 0u);
    EXPECT_EQ(CpuState.NMIPending, nmiEnabled ? 1 : 0);
    EXPECT_EQ(TimingState.NMITriggerPos, nmiEnabled ? 12 : 0xFFFF);
  }
}

// At V-blank start the sprite address reloads and, with priority rotation,
// picks the first sprite; a forced-blank screen keeps both.
TEST_F(LineEvents, VBlankReloadsSpriteAddressUnlessBlanked) {
  for (bool blanked : {false, true}) {
    Start(false, false);
    RunToLine(224);
    while (CpuState.WhichEvent != EVENT_END_LINE) QvlAddCycles(1);  // past the line's HDMA
    Memory.RegisterSpace[0x2100] = blanked ? 0x80 : 0x0F;
    PpuState.Brightness = 9;
    PpuState.SavedOAMAddr = 0x0A4;
    PpuState.OAMAddr = 0x123;
    PpuState.OAMPriorityRotation = 1;
    PpuState.OAMFlip = 1;
    PpuState.FirstSprite = 0;
    PpuInternalState.ObjListsDirty = 0;
    PpuState.HDMA = 0x03;
    FinishLine();
    EXPECT_EQ(PpuState.ForcedBlanking, blanked ? 1 : 0);
    EXPECT_EQ(PpuInternalState.FrameBrightness, 9);
    EXPECT_EQ(PpuState.HDMA, 0) << "HDMA stops for the rest of the frame";
    if (blanked) {
      EXPECT_EQ(PpuState.OAMAddr, 0x123);
      EXPECT_EQ(PpuState.FirstSprite, 0);
      EXPECT_EQ(PpuState.OAMFlip, 1);
    } else {
      EXPECT_EQ(PpuState.OAMAddr, 0x0A4);
      EXPECT_EQ(PpuState.FirstSprite, (0x0A4 >> 1) & 0x7F);
      EXPECT_EQ(PpuState.OAMFlip, 0);
      EXPECT_EQ(PpuInternalState.ObjListsDirty, 1);
    }
  }
}

TEST_F(LineEvents, ExtendedScreenMovesVBlank) {
  Start(false, false);
  PpuState.ScreenHeight = SNES_HEIGHT_EXTENDED;
  RunToLine(239);
  EXPECT_EQ(CpuState.Flags & FRAME_DONE_FLAG, 0u);
  FinishLine();
  EXPECT_NE(CpuState.Flags & FRAME_DONE_FLAG, 0u);
}

TEST_F(LineEvents, AutoJoypadOnlyWhenEnabled) {
  for (uint8_t enable : {0x00, 0x01}) {
    Start(false, false);
    Memory.RegisterSpace[0x4200] = enable;
    Memory.RegisterSpace[0x4218] = 0xAA;
    RunToLine(226);
    EXPECT_EQ(Memory.RegisterSpace[0x4218], 0xAA);
    FinishLine();  // V_Counter becomes ScreenHeight + 3
    EXPECT_EQ(Memory.RegisterSpace[0x4218], enable ? 0x00 : 0xAA);
  }
}

TEST_F(LineEvents, RefreshPositionAlternatesAndHoldsOverTheShortLine) {
  Start(false, false);
  std::vector<int32_t> pos;
  Memory.RegisterSpace[0x213F] = 0x00;  // the frame after the next wrap is the short one
  RunToLine(1);
  RunToLine(0);
  ASSERT_NE(Memory.RegisterSpace[0x213F] & 0x80, 0);
  RunToLine(236);
  for (int i = 0; i < 8; i++) {
    pos.push_back(TimingState.WRAMRefreshPos);
    FinishLine();
  }
  // Lines 236..243: 240 keeps the position of 239.
  for (int i = 1; i < 8; i++) {
    int32_t line = 236 + i;
    if (line == 240) {
      EXPECT_EQ(pos[i], pos[i - 1]) << "line 240";
    } else {
      EXPECT_EQ(pos[i], pos[i - 1] == 534 ? 538 : 534) << "line " << line;
    }
  }
}

TEST_F(LineEvents, RefreshAddsFortyClocks) {
  Start(false, false);
  RunToLine(5);
  while (CpuState.WhichEvent != EVENT_WRAM_REFRESH) QvlAddCycles(1);
  int32_t at = CpuState.NextEvent;
  CpuState.Cycles = at - 1;
  QvlAddCycles(1);
  EXPECT_EQ(CpuState.Cycles, at + 40);
  EXPECT_EQ(CpuState.WhichEvent, EVENT_HBLANK_START);
}

TEST_F(LineEvents, EndOfLineRebasesPendingPositions) {
  Start(false, false);
  RunToLine(3);
  while (CpuState.WhichEvent != EVENT_END_LINE) QvlAddCycles(1);
  TimingState.NMITriggerPos = 2000;
  TimingState.NextIRQTimer = 5000;
  CpuState.Cycles = TimingState.H_Max + 7;
  EmulatorSettings.HasSA1 = true;
  SA1State.Cycles = 9000;
  QvlProcessTimingEvent();
  EmulatorSettings.HasSA1 = false;
  EXPECT_EQ(SA1State.Cycles, 9000 - 3 * 1364) << "the SA-1 runs at three times the clock";
  EXPECT_EQ(CpuState.Cycles, 7);
  EXPECT_EQ(TimingState.NMITriggerPos, 2000 - 1364);
  EXPECT_EQ(TimingState.NextIRQTimer, 5000 - 1364);
  EXPECT_EQ(CpuState.V_Counter, 4);
  EXPECT_EQ(CpuState.WhichEvent, EVENT_HDMA_INIT);
  EXPECT_EQ(CpuState.NextEvent, TimingState.HDMAInit);

  while (CpuState.WhichEvent != EVENT_END_LINE) QvlAddCycles(1);
  TimingState.NMITriggerPos = 0xFFFF;
  TimingState.NextIRQTimer = 0x0FFFFFFF;
  FinishLine();
  EXPECT_EQ(TimingState.NMITriggerPos, 0xFFFF) << "no pending position stays none";
  EXPECT_EQ(TimingState.NextIRQTimer, 0x0FFFFFFF);
}

// The timer is programmed through the CPU registers; the frame loop would
// raise the IRQ line when Cycles reaches NextIRQTimer.
TEST_F(LineEvents, TimerIrqPositions) {
  struct Case {
    uint8_t enables;  // $4200 bits 4 (H) and 5 (V)
    uint16_t h, v;
    int32_t line, cycles;  // where the first interrupt falls
  } cases[] = {
      {0x20, 0, 100, 100, 14 - 4},       // V only: the line's start
      {0x10, 100, 0, 0, 100 * 4 + 14},   // H only: the current line when still ahead
      {0x30, 50, 200, 200, 50 * 4 + 14}, // H and V
      {0x30, 0, 150, 150, 14 - 4},       // H count 0 comes 4 clocks early
      {0x30, 327, 20, 20, 327 * 4 + 14 + 4},
  };
  for (const Case &c : cases) {
    Start(false, false);
    QvlWriteCPURegister(uint8_t(c.h), 0x4207);
    QvlWriteCPURegister(uint8_t(c.h >> 8), 0x4208);
    QvlWriteCPURegister(uint8_t(c.v), 0x4209);
    QvlWriteCPURegister(uint8_t(c.v >> 8), 0x420A);
    QvlWriteCPURegister(c.enables, 0x4200);
    while (CpuState.Cycles < TimingState.NextIRQTimer) QvlAddCycles(1);
    EXPECT_EQ(CpuState.V_Counter, c.line) << "h " << c.h << " v " << c.v;
    EXPECT_EQ(CpuState.Cycles, c.cycles) << "h " << c.h << " v " << c.v;
  }
}

TEST_F(LineEvents, HTimerFiresOncePerLine) {
  Start(false, false);
  RunToLine(10);
  QvlWriteCPURegister(100, 0x4207);
  QvlWriteCPURegister(0, 0x4208);  // the reset leaves the H count at 0x1FF
  QvlWriteCPURegister(0x10, 0x4200);
  int fired = 0;
  while (CpuState.V_Counter < 20) {
    QvlAddCycles(1);
    if (CpuState.Cycles >= TimingState.NextIRQTimer) {
      EXPECT_EQ(CpuState.Cycles, 414);
      QvlComputeTimerIrqCycles(0);  // what the frame loop does
      fired++;
    }
  }
  EXPECT_EQ(fired, 10);
}

TEST_F(LineEvents, DisablingTimersClearsTheIrqLine) {
  Start(false, false);
  QvlWriteCPURegister(0x20, 0x4200);
  CpuState.IRQLine = 1;
  QvlWriteCPURegister(0x00, 0x4200);
  EXPECT_EQ(CpuState.IRQLine, 0);
  EXPECT_EQ(TimingState.NextIRQTimer, 0x0FFFFFFF);
}

TEST_F(LineEvents, NmiEnableDuringVBlankIsDeferred) {
  Start(false, false);
  RunToLine(230);
  ASSERT_NE(Memory.RegisterSpace[0x4210] & 0x80, 0);
  QvlWriteCPURegister(0x80, 0x4200);
  EXPECT_EQ(TimingState.IRQFlagChanging & FLAG_CHANGE_NMI, FLAG_CHANGE_NMI);

  Start(false, false);
  RunToLine(100);
  QvlWriteCPURegister(0x80, 0x4200);
  EXPECT_EQ(TimingState.IRQFlagChanging, 0) << "outside V-blank nothing is deferred";
}

}  // namespace
