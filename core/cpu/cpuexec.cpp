// The frame loop of the main processor: interrupts at instruction boundaries,
// deferred I-flag changes, opcode fetch and dispatch, the SA-1 catch-up.
#include <cstdint>
#include <cstring>

#include "chips/chips.h"
#include "cpu/cpu.h"
#include "frontend.h"
#include "mem/memmap.h"
#include "ppu/ppu.h"
#include "settings.h"
#include "state/snapshot.h"
#include "cpu/timing.h"

// The instruction core's interrupt entry sequences.
void QvlOpcodeNMI();
void QvlOpcodeIRQ();

void QvlEnterNMI() { QvlOpcodeNMI(); }
void QvlEnterIRQ() { QvlOpcodeIRQ(); }

static const int32_t kDeadlockCycles = 1000000;
static const int32_t kWakeUpCycles = 14;
static const int32_t kDeferredNmiDelay = 6;

static inline void DeferredFlagChange() {
  int32_t change = TimingState.IRQFlagChanging;
  if (!change) return;
  if (change & FLAG_CHANGE_NMI) {
    CpuState.NMIPending = 1;
    TimingState.NMITriggerPos = CpuState.Cycles + kDeferredNmiDelay;
  }
  if (change & FLAG_CHANGE_CLEAR_I)
    CpuRegisters.P.L &= uint8_t(~0x04);
  else if (change & FLAG_CHANGE_SET_I)
    CpuRegisters.P.L |= 0x04;
  TimingState.IRQFlagChanging = 0;
}

// After a general DMA during which an IRQ came due, the IRQ waits at the
// boundary right after the $420B write, then through the next instruction,
// and through one more when that one was short (at most three code-fetch
// times, as an implied or immediate instruction). True while it waits.
static bool HoldIrqAfterDma() {
  STimingState &t = TimingState;
  if (t.IRQDmaHold == 3) {
    t.IRQDmaHold = 2;
    t.IRQDmaHoldStart = CpuState.Cycles;
    return true;
  }
  if (t.IRQDmaHold == 2 && CpuState.Cycles - t.IRQDmaHoldStart <= 3 * CpuState.MemSpeed) {
    t.IRQDmaHold = 1;
    return true;
  }
  t.IRQDmaHold = 0;
  return false;
}

// WAI leaves PCw on itself; an interrupt moves past it.
static inline void WakeUp() {
  CpuState.WaitingForInterrupt = 0;
  CpuRegisters.PCw++;
  // A WAI on the last byte of a block continues in the next one.
  if ((CpuRegisters.PCw & 0xFFF) == 0) QvlSetProgramBase(CpuRegisters.PBPC);
  QvlAddCycles(kWakeUpCycles);
}

static inline uint8_t CodeByte(const uint8_t *base, uint16_t pc) {
  return *reinterpret_cast<const uint8_t *>(reinterpret_cast<uintptr_t>(base) + pc);
}
// The four code bytes from pc (pc within a block, at most 0xFFB into it).
static inline uint32_t CodeWord(const uint8_t *base, uint16_t pc) {
  uint32_t w;
  memcpy(&w, reinterpret_cast<const void *>(reinterpret_cast<uintptr_t>(base) + pc), 4);
  return w;
}

// A WAI repeats itself, each turn the same fetch and idle cycles, until an
// interrupt. Called at the end of a turn, this runs the following turns
// itself, exactly as the frame loop would: those in which nothing can happen
// at once, and each turn that reaches a line event through the same charge
// that runs the event. It returns, leaving the frame loop to act, as soon as
// the loop would do anything but another WAI turn. Only the plain path
// qualifies: the code page's fetch, no SA-1.
void QvlSkipIdleWaiTurns() {
  if (EmulatorSettings.DisableIdleSkip || EmulatorSettings.HasSA1 || !CpuState.PCBase || (CpuRegisters.PCw & 0xFFF) == 0xFFF) return;
  const uint8_t *const base = CpuState.PCBase;
  const uint16_t pc = CpuRegisters.PCw;
  for (;;) {
    SCpuState &s = CpuState;
    // What the frame loop would act on at the top of the next turn.
    if (!s.WaitingForInterrupt || s.IRQLine || s.IRQExternal || TimingState.IRQFlagChanging ||
        (s.Flags & FRAME_DONE_FLAG) || (s.NMIPending && TimingState.NMITriggerPos <= s.Cycles) ||
        TimingState.NextIRQTimer <= s.Cycles || s.PCBase != base || CpuRegisters.PCw != pc ||
        CodeByte(base, pc) != 0xCB)
      return;
    const int32_t step = s.MemSpeed + 6;  // the fetch and the WAI's idle charge
    int32_t limit = s.NextEvent;
    if (s.NMIPending && TimingState.NMITriggerPos < limit) limit = TimingState.NMITriggerPos;
    if (TimingState.NextIRQTimer < limit) limit = TimingState.NextIRQTimer;
    if (limit > kDeadlockCycles - 64) return;  // let the frame loop see a deadlock
    if (step <= 0) return;
    // Turn k ends at c + k * step; it changes nothing while that stays below the limit.
    const int32_t c = s.Cycles;
    if (limit - c > step) s.Cycles = c + (limit - c - 1) / step * step;
    // The turn that reaches the limit: the fetch, then the idle charge, which
    // runs the line events that fall due.
    s.Cycles += s.MemSpeed;
    QvlAddCycles(6);
  }
}

// A branch or jump to itself repeats the same fetches and charges and changes
// nothing else. Called at the end of a turn, this runs the following turns
// itself, exactly as the frame loop and the handler would: a turn is quiet
// when the frame loop acts on nothing at its start (no interrupt comes due,
// no flag change waits) and its charges reach no line event, and the quiet
// turns are charged together; the turn that reaches the next event is taken
// charge by charge (the opcode fetch, then the checked charges a, b, c), so
// that the events run where they would. It returns as soon as the frame loop
// would do anything but another turn.
void QvlSkipIdleLoopTurns(int32_t a, int32_t b, int32_t c) {
  SCpuState &s = CpuState;
  const STimingState &t = TimingState;
  if (EmulatorSettings.DisableIdleSkip || EmulatorSettings.HasSA1 || !s.PCBase) return;
  // The frame loop reads the next instruction through the bus or takes a new
  // code page where it ends within four bytes of a 4 KB block.
  const uint16_t pc = CpuRegisters.PCw;
  if ((pc & 0xFFF) > 0xFFB) return;
  const uint8_t *const base = s.PCBase;
  const int32_t speed = s.MemSpeed;
  const int32_t turn = speed + a + b + c;
  // Work RAM code may be rewritten by a DMA to $2180 at an event.
  const uint32_t code = CodeWord(base, pc);
  for (;;) {
    if (t.IRQFlagChanging || t.IRQDmaHold || (s.Flags & FRAME_DONE_FLAG)) return;
    if ((s.IRQLine || s.IRQExternal) && !(CpuRegisters.P.L & 0x04)) return;
    if (s.PCBase != base || CpuRegisters.PCw != pc || s.MemSpeed != speed) return;
    if (CodeWord(base, pc) != code) return;
    int32_t limit = s.NextEvent;
    if (s.NMIPending && t.NMITriggerPos < limit) limit = t.NMITriggerPos;
    if (t.NextIRQTimer < limit) limit = t.NextIRQTimer;
    if (limit > kDeadlockCycles - 64) return;  // let the frame loop see a deadlock
    if (limit <= s.Cycles) return;              // an interrupt comes due now
    // Turn k (from 1) ends at Cycles + k * turn; quiet while that is below the limit.
    const int32_t room = limit - 1 - s.Cycles;
    if (room >= turn) s.Cycles += room / turn * turn;
    // The next turn, which reaches the limit. An interrupt due at its start
    // is the frame loop's.
    if (s.NMIPending && t.NMITriggerPos <= s.Cycles) return;
    if (t.NextIRQTimer <= s.Cycles) return;
    s.Cycles += speed;
    QvlAddCycles(a);
    if (b) QvlAddCycles(b);
    if (c) QvlAddCycles(c);
  }
}

void QvlRunFrame() {
  if (CpuState.Flags & FRAME_DONE_FLAG) {
    CpuState.Flags &= ~FRAME_DONE_FLAG;
    QvlMovieUpdate(1);
  }
  const bool sa1 = EmulatorSettings.HasSA1;

  for (;;) {
    if (CpuState.NMIPending && TimingState.NMITriggerPos <= CpuState.Cycles) {
      CpuState.NMIPending = 0;
      TimingState.NMITriggerPos = 0xFFFF;
      if (CpuState.WaitingForInterrupt) WakeUp();
      DeferredFlagChange();
      QvlEnterNMI();
    }

    if (TimingState.NextIRQTimer <= CpuState.Cycles) {
      QvlComputeTimerIrqCycles(0);
      CpuState.IRQLine = 1;
    }

    if (CpuState.IRQLine || CpuState.IRQExternal) {
      if (CpuState.WaitingForInterrupt) WakeUp();
      if (TimingState.IRQDmaHold && HoldIrqAfterDma()) {
      } else if (!(CpuRegisters.P.L & 0x04)) {
        DeferredFlagChange();
        QvlEnterIRQ();
      }
    }

    DeferredFlagChange();

    if (CpuState.Flags & FRAME_DONE_FLAG) {
      QvlPackStatus();
      return;
    }

    uint8_t opcode;
    QvlOpcodeHandler *table;
    if (CpuState.PCBase) {
      opcode = CodeByte(CpuState.PCBase, CpuRegisters.PCw);
      CpuState.Cycles += CpuState.MemSpeed;
      table = CpuExecState.OpcodeTable;
      if (CpuState.Cycles > kDeadlockCycles) {
        CpuState.Flags |= HALTED_FLAG;
        QvlShowMessage(MSG_FATAL, 0, "CPU is deadlocked");
        return;
      }
    } else {
      opcode = QvlReadByte(CpuRegisters.PBPC);
      OpenBus = opcode;
      table = OpcodeTableSet[5];
    }

    uint16_t pc = CpuRegisters.PCw;
    if ((pc & 0xFFF) + CpuExecState.LengthTable[opcode] > 0xFFF) {
      uint8_t *previous = CpuState.PCBase;
      CpuState.PCBase = QvlGetProgramBasePointer(CpuExecState.ShiftedPB + ((pc + 4) & 0xFFFF));
      if (CpuState.PCBase != previous || (pc & 0xF000) == 0xF000) table = OpcodeTableSet[5];
    }

    CpuRegisters.PCw = uint16_t(pc + 1);
    table[opcode]();

    if (sa1) SA1Execute();
  }
}

