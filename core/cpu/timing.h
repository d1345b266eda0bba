// Positions and lengths that drive the per-line event machine.
#pragma once
#include <cstdint>

struct STimingState {
  int32_t H_Max_Master;
  int32_t H_Max;
  int32_t V_Max_Master;
  int32_t V_Max;
  int32_t HBlankStart;
  int32_t HBlankEnd;
  int32_t HDMAInit;
  int32_t HDMAStart;
  int32_t NMITriggerPos;
  int32_t NextIRQTimer;
  int32_t IRQTriggerCycles;
  int32_t WRAMRefreshPos;
  int32_t RenderPos;
  uint8_t InterlaceField;
  int32_t DMACPUSync;
  int32_t NMIDMADelay;
  int32_t IRQFlagChanging;
  int32_t APUSpeedup;
  uint8_t APUAllowTimeOverflow;
  // The multiplier/divider steps once per CPU cycle after a $4203 or $4206
  // write (RDDIV and RDMPY live in the register area): the operation (0
  // none, MULDIV_*), the steps it has taken, its shifter, and the
  // CpuState.CycleCount of the write.
  uint8_t MulDivKind;
  uint8_t MulDivSteps;
  uint32_t MulDivShifter;
  uint32_t MulDivWrite;
  // An IRQ due when a general DMA ends waits through the next instruction
  // (and one more after a short one): the boundaries still to pass, and
  // where the first of those instructions began.
  uint8_t IRQDmaHold;
  int32_t IRQDmaHoldStart;
};

extern STimingState TimingState;

enum {
  EVENT_HBLANK_START = 1,
  EVENT_HDMA = 2,
  EVENT_END_LINE = 3,
  EVENT_HDMA_INIT = 4,
  EVENT_RENDER = 5,
  EVENT_WRAM_REFRESH = 6,
};

void QvlProcessTimingEvent();

enum { MULDIV_MULTIPLY = 1, MULDIV_DIVIDE = 2 };
// Brings the multiplier/divider results ($4214-$4217) to what a read in the
// current cycle sees.
void QvlMulDivCatchUp();

// The identification-time constants of the line machine (NTSC or PAL).
void QvlInitTimingConstants(bool pal);

// Runs the main processor for one frame (until the line machine marks it
// done, or a deadlock stops it).
void QvlRunFrame();
// Set when the last frame ended at an instruction boundary whose interrupt
// checks are done (the next frame goes on from there); a load sets it, a
// reset clears it.
extern bool QvlFrameEndedAtBoundary;
// The NMI and IRQ entry sequences taken by the frame loop.
void QvlEnterNMI();
void QvlEnterIRQ();

enum {
  FLAG_CHANGE_SET_I = 1,
  FLAG_CHANGE_CLEAR_I = 2,
  FLAG_CHANGE_NMI = 4,
};

// Master clocks of the lines ended so far (wrapping): with Cycles, a clock
// that runs across line ends, for lengths measured within a transfer.
extern uint32_t QvlClocksBeforeLine;

// DMA and HDMA run on a clock of 8 master clocks that runs from reset (the
// first line starts on one of its edges). Lines of 1,364 clocks move it by 4,
// the short line of 1,360 by none, as the refresh's 534/538 alternation does:
// a line that starts between two edges has its refresh at 534. Returns the
// clocks from the cycle position `at` of the current line to the clock's
// next edge (2-8; at an edge, a whole period).
inline int32_t QvlDmaClockWait(int32_t at) {
  const STimingState &t = TimingState;
  const int32_t lineStart = ((t.WRAMRefreshPos == 534) != (t.H_Max != t.H_Max_Master)) ? 4 : 0;
  return 8 - ((lineStart + at) & 7);
}
