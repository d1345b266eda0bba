// The frame loop of the main processor: interrupts at instruction boundaries,
// deferred I-flag changes, opcode fetch and dispatch, the SA-1 catch-up.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "apu/apu.h"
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
static const int32_t kLastCycle = 6;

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

// After a general DMA during which an IRQ or NMI came due, the interrupt
// waits for the first boundary at least three CPU cycles after the transfer:
// at the boundary right after the $420B write (3), then through the next
// instruction when that one has two cycles (2); after a 16-bit store, whose
// $420C write is one of the three, through the next instruction alone (4).
// True while it waits.
static bool HoldAfterDma() {
  STimingState &t = TimingState;
  switch (t.IRQDmaHold) {
    case 3:
      t.IRQDmaHold = 2;
      t.IRQDmaHoldStart = CpuState.Cycles;
      return true;
    case 4:
      t.IRQDmaHold = 1;
      return true;
    case 2:
      // Two cycles: the opcode and one code byte or internal cycle (a third
      // cycle would take at least 12 clocks more than the opcode).
      if (CpuState.Cycles - t.IRQDmaHoldStart <= CpuState.MemSpeed + 8) {
        t.IRQDmaHold = 1;
        return true;
      }
      break;
    default:
      break;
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
  QvlAddCpuCycles(kWakeUpCycles, 2);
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

// Set by a shortcut that has run the SA-1 up to the end of its last turn, so
// that the frame loop does not run it once more there.
static bool SA1CaughtUp;

// The SA-1's run after a turn, as the frame loop makes it.
static inline void CatchUpSA1() {
  SA1Execute();
  SA1CaughtUp = true;
}

// A WAI repeats itself, each turn the same fetch and idle cycles, until an
// interrupt. Called at the end of a turn, this runs the following turns
// itself, exactly as the frame loop would: those in which nothing can happen
// at once, and each turn that reaches a line event through the same charge
// that runs the event. It returns, leaving the frame loop to act, as soon as
// the loop would do anything but another WAI turn. Only the plain path
// qualifies: the code page's fetch. With an SA-1 that runs, each turn is
// taken on its own and followed by the SA-1's run, which may raise an IRQ;
// a parked SA-1 only follows the clock, so its runs come to one.
void QvlSkipIdleWaiTurns() {
  if (EmulatorSettings.DisableIdleSkip || !CpuState.PCBase || (CpuRegisters.PCw & 0xFFF) == 0xFFF) return;
  const bool sa1 = EmulatorSettings.HasSA1;
  const uint8_t *const base = CpuState.PCBase;
  const uint16_t pc = CpuRegisters.PCw;
  for (;;) {
    SCpuState &s = CpuState;
    if (sa1) CatchUpSA1();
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
    if (!sa1 || SA1State.Parked) {
      // Turn k ends at c + k * step; it changes nothing while that stays below the limit.
      const int32_t c = s.Cycles;
      if (limit - c > step) {
        const int32_t turns = (limit - c - 1) / step;
        s.Cycles = c + turns * step;
        s.CycleCount += 2 * uint32_t(turns);
        if (sa1) SA1Execute();
      }
    }
    // The next turn (the one that reaches the limit, if the others were
    // taken together): the fetch, then the idle charge, which runs the line
    // events that fall due.
    s.Cycles += s.MemSpeed;
    s.CycleCount++;
    QvlAddCpuCycles(6, 1);
  }
}

// STP stops the 65C816 alone: until a reset it takes no interrupt, while the
// clock and the line events (the picture, HDMA, V-blank, the H/V timer, the
// automatic joypad read), the sound unit and the coprocessors run on. It
// repeats itself at the cost of the opcode fetch. Called after each turn,
// this runs the events that the turn reached and then the following turns
// itself, exactly as the frame loop would (turns that reach no event
// charged at once, as in QvlSkipIdleWaiTurns), up to the end of the frame,
// a timer IRQ coming due (the frame loop raises its flag) or a deferred flag
// change.
void QvlRunStoppedTurns() {
  SCpuState &s = CpuState;
  STimingState &t = TimingState;
  s.Flags |= STOPPED_FLAG;
  QvlAddCycles(0);
  if (!EmulatorSettings.DisableIdleSkip && s.PCBase && (CpuRegisters.PCw & 0xFFF) != 0xFFF) {
    const bool sa1 = EmulatorSettings.HasSA1;
    const int32_t step = s.MemSpeed;
    for (;;) {
      if (sa1) CatchUpSA1();
      if ((s.Flags & FRAME_DONE_FLAG) || t.IRQFlagChanging || t.NextIRQTimer <= s.Cycles || step <= 0) break;
      int32_t limit = s.NextEvent;
      if (t.NextIRQTimer < limit) limit = t.NextIRQTimer;
      if (limit > kDeadlockCycles - 64) break;
      if ((!sa1 || SA1State.Parked) && limit - s.Cycles > step) {
        const int32_t turns = (limit - s.Cycles - 1) / step;
        s.Cycles += turns * step;
        s.CycleCount += uint32_t(turns);  // each turn is the opcode fetch alone
        if (sa1) SA1Execute();
      }
      s.Cycles += step;
      s.CycleCount++;
      QvlAddCycles(0);
    }
  }
  // The NMI that V-blank requests is never taken; dropped at once, its
  // position does not run on from line to line.
  s.NMIPending = 0;
  t.NMITriggerPos = 0xFFFF;
}

// A branch or jump to itself repeats the same fetches and charges and changes
// nothing else. Called at the end of a turn, this runs the following turns
// itself, exactly as the frame loop and the handler would: a turn is quiet
// when the frame loop acts on nothing at its start (no interrupt comes due,
// no flag change waits) and its charges reach no line event, and the quiet
// turns are charged together; the turn that reaches the next event is taken
// charge by charge (the opcode fetch, then the checked charges a, b, c), so
// that the events run where they would. It returns as soon as the frame loop
// would do anything but another turn. With an SA-1 that runs, each turn is
// taken on its own and followed by the SA-1's run, as in QvlSkipIdleWaiTurns.
void QvlSkipIdleLoopTurns(int32_t a, int32_t b, int32_t c) {
  SCpuState &s = CpuState;
  const STimingState &t = TimingState;
  if (EmulatorSettings.DisableIdleSkip || !s.PCBase) return;
  const bool sa1 = EmulatorSettings.HasSA1;
  // The frame loop reads the next instruction through the bus or takes a new
  // code page where it ends within four bytes of a 4 KB block.
  const uint16_t pc = CpuRegisters.PCw;
  if ((pc & 0xFFF) > 0xFFB) return;
  const uint8_t *const base = s.PCBase;
  const int32_t speed = s.MemSpeed;
  const int32_t turn = speed + a + b + c;
  // CPU cycles of a turn: the opcode, a's code bytes, and b and c internal.
  const uint32_t turnCycles = 1 + uint32_t(a / speed) + (b ? 1 : 0) + (c ? 1 : 0);
  // Work RAM code may be rewritten by a DMA to $2180 at an event.
  const uint32_t code = CodeWord(base, pc);
  for (;;) {
    if (sa1) CatchUpSA1();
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
    if (!sa1 || SA1State.Parked) {
      const int32_t room = limit - 1 - s.Cycles;
      if (room >= turn) {
        s.Cycles += room / turn * turn;
        s.CycleCount += uint32_t(room / turn) * turnCycles;
        if (sa1) SA1Execute();
      }
    }
    // The next turn (the one that reaches the limit, if the quiet ones were
    // taken together). An interrupt due at its start is the frame loop's.
    if (s.NMIPending && t.NMITriggerPos <= s.Cycles) return;
    if (t.NextIRQTimer <= s.Cycles) return;
    s.Cycles += speed;
    s.CycleCount++;
    QvlAddCpuCycles(a, uint32_t(a / speed));
    if (b) QvlAddCpuCycles(b, 1);
    if (c) QvlAddCpuCycles(c, 1);
  }
}

// Line events, interrupt entries, resets and loads so far: a polling loop's
// turn is timed only across a stretch without any.
uint32_t QvlIdleEventCount;

namespace {

// What a turn of a polling loop starts from: the registers and the flags.
struct PollState {
  SCpuRegisters regs;
  uint8_t flags[4];  // Carry, Zero, Negative, Overflow
};
static_assert(offsetof(SCpuExecState, Overflow) == offsetof(SCpuExecState, Carry) + 3, "flags side by side");

inline void TakeState(PollState &p) {
  memcpy(&p.regs, &CpuRegisters, sizeof p.regs);
  memcpy(p.flags, &CpuExecState.Carry, sizeof p.flags);
}
// Padding takes part: a difference there only costs a skip, never makes one.
static_assert(sizeof(PollState) == 24, "three words");
inline bool SameState(const PollState &a, const PollState &b) {
  uint64_t x[3], y[3];
  memcpy(x, &a, sizeof x);
  memcpy(y, &b, sizeof y);
  return ((x[0] ^ y[0]) | (x[1] ^ y[1]) | (x[2] ^ y[2])) == 0;
}
// The same against the live registers, giving up at the first difference
// (most arrivals are of loops whose registers change).
inline bool StateIsNow(const PollState &a) {
  static_assert(sizeof a.regs == 20, "two words and a half");
  const uint8_t *r = reinterpret_cast<const uint8_t *>(&CpuRegisters);
  uint64_t x, y;
  uint32_t u, w;
  memcpy(&x, &a.regs, 8), memcpy(&y, r, 8);
  if (x != y) return false;
  memcpy(&x, reinterpret_cast<const uint8_t *>(&a.regs) + 8, 8), memcpy(&y, r + 8, 8);
  if (x != y) return false;
  memcpy(&u, reinterpret_cast<const uint8_t *>(&a.regs) + 16, 4), memcpy(&w, r + 16, 4);
  if (u != w) return false;
  memcpy(&u, a.flags, 4), memcpy(&w, &CpuExecState.Carry, 4);
  return u == w;
}

// The last arrival at the head of a short backward branch: the state, the
// cycle and the event count then.
struct PollArrival {
  uint8_t valid;
  PollState state;
  int32_t cycles;
  uint32_t events;
};
PollArrival LastArrival;

// How a read behaves turn after turn between line events.
enum ReadKind : uint8_t {
  READ_CHANGES,  // may differ or act at any time
  READ_PEEK,     // fixed between events, and can be looked at without a read
  READ_FIXED,    // fixed between events, but only a read tells its value
  READ_HVBJOY,   // $4212: its H-blank bit also falls at HBlankEnd
  READ_PORT,     // a sound port: the sound CPU may change it at any time
  READ_SA1,      // memory or a status register of the SA-1's: it may change at
                 // each run of the SA-1, and can be looked at without a read
};

// Work RAM, cartridge ROM and $4210/$4212 (whose changes come at line events,
// and for the H-blank bit at HBlankEnd) give the same value turn after turn
// between line events, as do the Super FX's registers and cache, which
// change only when it runs, at line ends or on a console write. A sound port
// gives what the sound CPU has put there by the time of the read, without
// any other effect.
ReadKind ClassifyRead(uint32_t address) {
  const uint8_t bank = uint8_t(address >> 16);
  const uint16_t offset = uint16_t(address);
  if (bank == 0x7E || bank == 0x7F) return READ_PEEK;
  if ((bank & 0x40) == 0 && offset < 0x8000) {  // banks $00-$3F and $80-$BF
    if (offset < 0x2000) return READ_PEEK;       // the work RAM mirror
    if (offset >= 0x2140 && offset <= 0x217F)
      return Memory.ReadMap[address >> 12] == BlockPpuRegisters ? READ_PORT : READ_CHANGES;
    if (offset == 0x4210) return READ_FIXED;
    if (EmulatorSettings.HasSA1) {
      // I-RAM, BW-RAM, and the status registers that a read leaves alone.
      if ((offset & 0xF800) == 0x3000 || offset >= 0x6000 || offset == 0x2300 || offset == 0x2301)
        return READ_SA1;
      return READ_CHANGES;
    }
    if (offset == 0x4212) return READ_HVBJOY;
    if (EmulatorSettings.HasSuperFX && offset >= 0x3000 && offset <= 0x32FF) {
      // Reading SFR's high byte acknowledges the stop interrupt: a read that
      // repeats is a no-op only once the flag and the line are clear.
      if (offset == 0x3031 && ((SuperFXInfo.pvRegisterWindow[0x31] & 0x80) || CpuState.IRQExternal))
        return READ_CHANGES;
      return READ_PEEK;
    }
    return READ_CHANGES;
  }
  // The SA-1's ROM (with its vector switches) and BW-RAM.
  if (EmulatorSettings.HasSA1 && QvlSA1BusOf(address, false) != SA1BusNone) return READ_SA1;
  // Cartridge ROM, where no coprocessor shares it.
  if (Memory.BlockIsROM[address >> 12] && !EmulatorSettings.HasSA1 && !EmulatorSettings.HasSuperFX)
    return READ_PEEK;
  return READ_CHANGES;
}

// The chips that decide how addresses read.
inline uint8_t CartKind() { return uint8_t(EmulatorSettings.HasSuperFX | EmulatorSettings.HasSA1 << 1); }

// A read whose kind may change while the cartridge stays: the Super FX's
// acknowledging read (by its flag), and ROM and the sound ports (by the
// memory map, at a load).
bool KindMayChange(uint32_t address) {
  const uint16_t offset = uint16_t(address);
  const uint8_t bank = uint8_t(address >> 16);
  if (bank == 0x7E || bank == 0x7F) return false;
  if ((bank & 0x40) == 0 && offset < 0x8000) return offset == 0x3031 || (offset >= 0x2140 && offset <= 0x217F);
  return true;
}

// The value a READ_PEEK address would give now, read without a bus access;
// -1 where it cannot be looked at so.
int PeekRead(uint32_t address) {
  const uint16_t offset = uint16_t(address);
  if (EmulatorSettings.HasSuperFX && (address & 0x408000) == 0 && offset >= 0x3000 && offset <= 0x32FF)
    return SuperFXInfo.pvRegisterWindow[offset - 0x3000];
  if (EmulatorSettings.HasSA1 && (address & 0x408000) == 0 && (offset == 0x2300 || offset == 0x2301))
    return SA1ReadRegister(offset);
  const MapEntry e = Memory.ReadMap[(address >> 12) & 0xFFF];
  if (!QvlIsHostEntry(e)) return -1;
  return *QvlEntryPointer(e, address);
}

// One turn of a polling loop, as decoded from its code: where it lies, what
// that depends on, its length in master clocks and its data reads.
struct PollShape {
  uint8_t valid;
  PollState state;  // P, D, DB and PBPC decide the decoding
  const uint8_t *base;
  uint16_t branch;
  int32_t speed, fastSpeed;
  uint8_t length;  // code bytes from the head through the branch
  uint8_t code[20];
  int32_t cycles;
  uint8_t hvbjoy;    // reads $4212
  uint8_t peekable;  // every read can be looked at without a bus access
  uint8_t reads;
  uint32_t address[16];
  uint8_t kind[16];
  uint8_t value[16];    // READ_PEEK values after the verified turn
  int32_t offset[16];   // master clocks from the head to the read
  uint8_t ports;        // sound-port reads among them, each port at most once
  // A turn's charges in the order the instructions make them: a negative
  // one is an opcode fetch, which runs no line events.
  uint8_t charges;
  int16_t charge[48];
  uint8_t chargeCycles[48];  // the CPU cycles of each charge
  uint32_t cpuCycles;        // and of the whole turn
  // Line events that change none of the reads may fall within a turn: the
  // reads can be looked at and each is one byte, charged in one piece.
  uint8_t through;
  uint8_t flagged;    // reads the Super FX's SFR high, whose kind changes with its flag
  uint16_t recheck;   // a bit for each read classified again each time
  uint8_t cart;       // CartKind() when decoded
};
// The loop whose turn was last seen to repeat.
PollShape Verified;
// The last loop found to be no polling loop (and that only by its code, the
// state and the memory map): not decoded again while it spins.
PollShape Rejected;

// Decodes a turn of the loop from head to the branch at end (its taken
// backward branch included) into *p; p->cycles is 0 when the loop does
// anything but read into registers and flags from places with a ReadKind
// other than READ_CHANGES. Native mode only.
void DecodePollLoop(uint16_t head, uint16_t end, PollShape *p) {
  const SCpuRegisters &r = CpuRegisters;
  const SCpuState &s = CpuState;
  const bool m8 = r.P.L & 0x20, x8 = r.P.L & 0x10;
  const int32_t code = s.MemSpeed;
  const uint8_t *base = s.PCBase;
  p->cycles = 0;
  p->hvbjoy = 0;
  p->peekable = 1;
  p->reads = 0;
  p->ports = 0;
  p->recheck = 0;
  p->charges = 0;
  p->through = 1;
  p->flagged = 0;
  const int32_t code2 = s.MemSpeedx2;
  p->cpuCycles = 0;
  auto fetch = [p](int32_t n) {
    p->chargeCycles[p->charges] = 1;
    p->charge[p->charges++] = int16_t(-n);
    p->cpuCycles++;
  };
  // n master clocks of k CPU cycles.
  auto charge = [p](int32_t n, uint32_t k) {
    p->chargeCycles[p->charges] = uint8_t(k);
    p->charge[p->charges++] = int16_t(n);
    p->cpuCycles += k;
  };
  int32_t cycles = 0;
  uint8_t seenPorts = 0;
  uint16_t pc = head;
  while (pc != end) {
    if (uint16_t(pc - head) > 16) return;
    const uint8_t op = CodeByte(base, pc);
    const uint8_t lo = CodeByte(base, uint16_t(pc + 1)), hi = CodeByte(base, uint16_t(pc + 2));
    bool wide;  // a 16-bit operand or datum
    switch (op) {
      case 0xA5: case 0xC5: case 0x25: case 0x24: case 0x05: case 0x45:
      case 0xAD: case 0xCD: case 0x2D: case 0x2C: case 0x0D: case 0x4D:
      case 0xAF: case 0xCF: case 0x2F: case 0x0F: case 0x4F:
      case 0xA9: case 0xC9: case 0x29: case 0x89: case 0x09: case 0x49:
        wide = !m8;
        break;
      case 0xA6: case 0xA4: case 0xE4: case 0xC4:
      case 0xAE: case 0xAC: case 0xEC: case 0xCC:
      case 0xA2: case 0xA0: case 0xE0: case 0xC0:
        wide = !x8;
        break;
      case 0x10: case 0x30: case 0x50: case 0x70: case 0x90: case 0xB0: case 0xD0: case 0xF0: {
        // A branch inside the loop leaves it, forward, not taken.
        const uint16_t target = uint16_t(pc + 2 + int8_t(lo));
        if (uint16_t(target - head) <= uint16_t(end - head)) return;
        fetch(code);
        charge(code, 1);
        cycles += 2 * code;
        pc = uint16_t(pc + 2);
        continue;
      }
      default:
        return;
    }
    cycles += code;  // the opcode
    fetch(code);
    const int low = op & 0x0F;
    const int mode = (low == 0x04 || low == 0x05 || low == 0x06) ? 1    // dp
                     : low == 0x0F                                ? 3    // long
                     : (low == 0x0C || low == 0x0D || low == 0x0E) ? 2  // abs
                                                                  : 0;  // immediate
    if (mode == 0) {
      const int bytes = wide ? 2 : 1;
      cycles += bytes * code;
      charge(wide ? code2 : code, bytes);
      pc = uint16_t(pc + 1 + bytes);
      continue;
    }
    uint32_t address;
    if (mode == 1) {
      cycles += code + ((r.D.W & 0xFF) ? 6 : 0);
      charge(code, 1);
      if (r.D.W & 0xFF) charge(6, 1);
      address = uint16_t(r.D.W + lo);
      pc = uint16_t(pc + 2);
    } else if (mode == 2) {
      cycles += 2 * code;
      charge(code2, 2);
      address = uint32_t(r.DB) << 16 | uint16_t(lo | hi << 8);
      pc = uint16_t(pc + 3);
    } else {
      cycles += 3 * code;
      charge(code + code2, 3);
      address = uint32_t(CodeByte(base, uint16_t(pc + 3))) << 16 | uint16_t(lo | hi << 8);
      pc = uint16_t(pc + 4);
    }
    for (int i = 0; i < (wide ? 2 : 1); i++) {
      const uint32_t at = mode == 1 ? uint16_t(address + i) : (address + i) & 0xFFFFFF;
      const ReadKind kind = ClassifyRead(at);
      if (EmulatorSettings.HasSuperFX && (at & 0x408000) == 0 && uint16_t(at) == 0x3031) p->flagged = 1;
      if (kind == READ_CHANGES) return;
      if (kind == READ_PORT) {
        // A second read of a port in one turn would need its own reference.
        if (seenPorts & (1 << (at & 3))) return;
        seenPorts |= uint8_t(1 << (at & 3));
        p->ports++;
      }
      if (kind != READ_PEEK && kind != READ_SA1) p->peekable = 0;
      if (kind == READ_HVBJOY) p->hvbjoy = 1;
      const int n = p->reads++;  // at most eight reads fit in 17 bytes
      if (KindMayChange(at)) p->recheck |= uint16_t(1 << n);
      p->address[n] = at;
      p->kind[n] = kind;
      p->offset[n] = cycles;
      cycles += QvlAccessTime(at);
      charge(QvlAccessTime(at), 1);
    }
    // A word's two charges depend on the bus path taken.
    if (wide) p->through = 0;
  }
  if (!p->peekable) p->through = 0;
  fetch(code);
  charge(code, 1);
  charge(6, 1);
  // The branch back: its two bytes and the taken cycle.
  p->cycles = cycles + 2 * code + 6;
}

// n bytes (4 to 18) at a and b are the same; reads nothing outside them.
inline bool SameCode(const uint8_t *a, const uint8_t *b, int n) {
  uint64_t x, y, d;
  if (n < 8) {
    uint32_t u, v, e;
    memcpy(&u, a, 4), memcpy(&v, b, 4), e = u ^ v;
    memcpy(&u, a + n - 4, 4), memcpy(&v, b + n - 4, 4), e |= u ^ v;
    return e == 0;
  }
  memcpy(&x, a, 8), memcpy(&y, b, 8), d = x ^ y;
  memcpy(&x, a + n - 8, 8), memcpy(&y, b + n - 8, 8), d |= x ^ y;
  if (n > 16) memcpy(&x, a + 8, 8), memcpy(&y, b + 8, 8), d |= x ^ y;
  return d == 0;
}

// The decoding of p still stands for the loop at the current state.
inline bool ShapeHolds(const PollShape &p, const PollState &now, uint16_t branch) {
  const SCpuState &s = CpuState;
  if (!p.valid || p.branch != branch || p.base != s.PCBase || p.speed != s.MemSpeed ||
      p.fastSpeed != s.FastROMSpeed || p.cart != CartKind() || !SameState(p.state, now))
    return false;
  if (!SameCode(p.code, reinterpret_cast<const uint8_t *>(reinterpret_cast<uintptr_t>(p.base) + CpuRegisters.PCw),
                p.length))
    return false;
  // Reads whose kind hangs on more than the address and the cartridge's
  // chips (see KindMayChange).
  for (uint32_t m = p.recheck; m; m &= m - 1) {
    const int i = __builtin_ctz(m);
    if (ClassifyRead(p.address[i]) != p.kind[i]) return false;
  }
  return true;
}

// Looks at every read of a peekable shape; true when each gives what it gave
// in the verified turn (with store set, records what they give instead).
inline bool PeekValues(PollShape &p, bool store) {
  for (int i = 0; i < p.reads; i++) {
    const int v = PeekRead(p.address[i]);
    if (v < 0) return false;
    if (store) p.value[i] = uint8_t(v);
    else if (p.value[i] != v) return false;
  }
  return true;
}

// Runs whole turns of a loop that reads sound ports, the first of them
// starting now, at most `turns` of them: each port read brings the sound CPU
// to the read's clock and reads as the bus would. Stops at the head of the
// first turn that reads a port value other than the last turn's; the reads
// of that turn before the changed one are then handed to the port so that
// the frame loop's run of the turn gets them as they were.
void RunPortPollTurns(const PollShape &p, int32_t turns) {
  SCpuState &s = CpuState;
  uint8_t expect[16];
  for (int i = 0; i < p.reads; i++)
    if (p.kind[i] == READ_PORT) expect[i] = QvlLastAPUPortRead(p.address[i]);
  for (int32_t k = 0; k < turns; k++) {
    const int32_t head = s.Cycles;
    for (int i = 0; i < p.reads; i++) {
      if (p.kind[i] != READ_PORT) continue;
      s.Cycles = head + p.offset[i];
      const uint8_t v = QvlReadAPUPort(p.address[i]);
      if (v != expect[i]) {
        for (int j = 0; j < i; j++)
          if (p.kind[j] == READ_PORT) QvlReplayAPUPortRead(head + p.offset[j], p.address[j], expect[j]);
        s.Cycles = head;
        return;
      }
    }
    s.Cycles = head + p.cycles;
    s.CycleCount += p.cpuCycles;
  }
}

// True when every line event due up to cycle end is one after which every
// READ_PEEK place reads as before and no interrupt comes: H-blank start,
// an HDMA point with nothing to transfer, an HDMA set-up past line 0, the
// line's recording and the work RAM refresh. Follows the order in which
// the event machine schedules them.
bool QuietEventsUntil(int32_t end) {
  const STimingState &t = TimingState;
  int32_t at = CpuState.NextEvent;
  uint8_t event = CpuState.WhichEvent;
  while (at <= end) {
    switch (event) {
      case EVENT_HBLANK_START:
        event = EVENT_HDMA, at = t.HDMAStart;
        break;
      case EVENT_HDMA:
        if (PpuState.HDMA && CpuState.V_Counter <= PpuState.ScreenHeight) return false;
        event = EVENT_END_LINE, at = t.H_Max;
        break;
      case EVENT_HDMA_INIT:
        if (CpuState.V_Counter == 0) return false;
        event = EVENT_RENDER, at = t.RenderPos;
        break;
      case EVENT_RENDER:
        event = EVENT_WRAM_REFRESH, at = t.WRAMRefreshPos;
        break;
      case EVENT_WRAM_REFRESH:
        event = EVENT_HBLANK_START, at = t.HBlankStart;
        break;
      default:  // the line's end, and anything else
        return false;
    }
  }
  return true;
}

// On an SA-1 cartridge, what the reads of the loop's next turn will give,
// looked at right after the SA-1's run that ends this turn (nothing runs
// between that and the reads): a turn that then arrives at the same state
// has shown that those values keep the loop where it is.
bool SA1NextReady;
uint8_t SA1NextValues[16];

// Turns of a verified polling loop on an SA-1 cartridge, the first of them
// starting now (the turn before it has had its reads but not yet its
// SA-1 run). The SA-1 runs after each instruction of each turn, as in the
// frame loop; the turn is taken only when its reads, all made by its first
// instruction, give the values shown to keep the loop in place, when no
// line event or interrupt falls within it, and when the SA-1 cannot
// interrupt it (the console masks IRQs or takes none from the SA-1). The
// loop lies within 2 KB, the SA-1's view of where the console's code is.
void RunSA1PollTurns(const PollShape &v, PollArrival &l, uint16_t head, bool ready) {
  SCpuState &s = CpuState;
  const STimingState &t = TimingState;
  if (!v.peekable || v.ports || v.hvbjoy || (head >> 11) != (v.branch >> 11)) return;
  // Where each instruction ends, from the head.
  int32_t ends[24];
  int n = 0, at = 0;
  for (int i = 0; i < v.charges; i++) {
    const int32_t c = v.charge[i];
    if (c < 0 && i > 0) ends[n++] = at;
    at += c < 0 ? -c : c;
  }
  ends[n++] = at;
  if (at != v.cycles) return;
  for (int i = 0; i < v.reads; i++)
    if (v.offset[i] >= ends[0]) return;
  uint8_t kept[16];
  memcpy(kept, SA1NextValues, sizeof kept);
  const int32_t turn = v.cycles;
  for (;;) {
    CatchUpSA1();
    bool same = ready;
    for (int i = 0; i < v.reads; i++) {
      const int value = PeekRead(v.address[i]);
      if (value < 0) return;
      SA1NextValues[i] = uint8_t(value);
      if (value != kept[i]) same = false;
    }
    SA1NextReady = true;
    if (!same) return;
    if (t.IRQFlagChanging || t.IRQDmaHold || (s.Flags & FRAME_DONE_FLAG)) return;
    if ((s.IRQLine || s.IRQExternal) && !(CpuRegisters.P.L & 0x04)) return;
    if (!(CpuRegisters.P.L & 0x04) && (Memory.RegisterSpace[0x2201] & 0xA0)) return;
    int32_t limit = s.NextEvent;
    if (s.NMIPending && t.NMITriggerPos < limit) limit = t.NMITriggerPos;
    if (t.NextIRQTimer < limit) limit = t.NextIRQTimer;
    if (limit > kDeadlockCycles - 64) return;
    if (limit - 1 - s.Cycles < turn) return;  // the turn reaches an event
    const int32_t start = s.Cycles;
    for (int i = 0; i + 1 < n; i++) {
      s.Cycles = start + ends[i];
      SA1Execute();
    }
    s.Cycles = start + turn;
    s.CycleCount += v.cpuCycles;
    l.cycles = s.Cycles;
  }
}

// The longest a turn is stretched by the events within it (the refresh).
const int32_t kEventStretch = 40;

}  // namespace

// A short loop that only reads places that stay fixed between line events
// and ends in a branch back to its head: when a turn without line events or
// interrupts went from one state back to the very same (and took the time
// its instructions take, so that it was that turn and nothing else), every
// further turn does the same until the next event. Those that end before it
// are charged at once; the frame loop runs the one that reaches it, unless
// only quiet events fall within it (see QuietEventsUntil), when its charges
// are made here. After an event, a loop back at the verified state whose
// reads can be looked at and still give the verified turn's values goes on
// at once. A loop on the sound ports has its turns run read by read
// instead, up to the first turn that sees a port change.
void QvlSkipPollLoopTurns(uint16_t branch) {
  const SCpuRegisters &r = CpuRegisters;
  SCpuState &s = CpuState;
  const STimingState &t = TimingState;
  if (EmulatorSettings.DisableIdleSkip || !s.PCBase || (r.P.H & 1)) return;
  const bool sa1 = EmulatorSettings.HasSA1;
  const bool ready = SA1NextReady;
  SA1NextReady = false;
  PollArrival &l = LastArrival;
  const bool same = l.valid && l.events == QvlIdleEventCount && StateIsNow(l.state);
  const int32_t start = l.cycles;
  l.valid = 1;
  if (!same) TakeState(l.state);
  const PollState &now = l.state;
  l.cycles = s.Cycles;
  l.events = QvlIdleEventCount;
  const uint16_t pc = r.PCw;
  PollShape &v = Verified;
  if (!same) {
    // (With an SA-1, what the reads gave may have changed at an event's
    // SA-1 run after them.)
    if (sa1) return;
    // Back at the verified loop's state after an event: its turn repeats
    // when every read still gives what it gave then.
    if (!v.valid || !v.peekable || !ShapeHolds(v, now, branch) || !PeekValues(v, false)) return;
  } else {
    if ((branch & 0xFFF) > 0xFFB || branch < pc || (branch & 0xF000) != (pc & 0xF000)) return;
    const int32_t turn = s.Cycles - start;
    if (turn <= 0) return;
    bool fresh = false;  // decoded at this arrival
    if (!ShapeHolds(v, now, branch)) {
      if (ShapeHolds(Rejected, now, branch)) return;
      static PollShape d;
      DecodePollLoop(pc, branch, &d);
      d.valid = 1;
      d.state = now;
      d.base = s.PCBase;
      d.branch = branch;
      d.speed = s.MemSpeed;
      d.fastSpeed = s.FastROMSpeed;
      d.cart = CartKind();
      d.length = uint8_t(branch - pc + 2);
      for (int i = 0; i < d.length; i++) d.code[i] = CodeByte(s.PCBase, uint16_t(pc + i));
      if (!d.cycles) {
        // Kept only where nothing but a load can make it one.
        if (!d.flagged) Rejected = d;
        return;
      }
      if (d.cycles != turn) return;
      v = d;
      fresh = true;
    }
    if (v.cycles != turn) return;
    if (v.peekable && !PeekValues(v, true)) v.peekable = 0;
    if (sa1) {
      RunSA1PollTurns(v, l, pc, ready && !fresh);
      return;
    }
  }
  const int32_t turn = v.cycles;
  for (;;) {
    if (t.IRQFlagChanging || t.IRQDmaHold || (s.Flags & FRAME_DONE_FLAG)) return;
    if ((s.IRQLine || s.IRQExternal) && !(r.P.L & 0x04)) return;
    int32_t limit = s.NextEvent;
    if (s.NMIPending && t.NMITriggerPos < limit) limit = t.NMITriggerPos;
    if (t.NextIRQTimer < limit) limit = t.NextIRQTimer;
    if (v.hvbjoy) {
      // The H-blank bit falls at HBlankEnd, with no event there.
      if (start < t.HBlankEnd && s.Cycles >= t.HBlankEnd) return;
      if (s.Cycles < t.HBlankEnd && t.HBlankEnd < limit) limit = t.HBlankEnd;
    }
    if (limit > kDeadlockCycles - 64) return;
    const int32_t room = limit - 1 - s.Cycles;
    if (room >= turn) {
      if (v.ports) {
        const int32_t before = s.Cycles;
        RunPortPollTurns(v, room / turn);
        l.cycles = s.Cycles;
        if (s.Cycles - before != room / turn * turn) return;  // the wait is over
      } else {
        s.Cycles += room / turn * turn;
        s.CycleCount += uint32_t(room / turn) * v.cpuCycles;
        l.cycles = s.Cycles;
      }
    }
    // The next turn reaches the limit. Where only quiet line events fall
    // within it, its charges are made here, running those events where the
    // instructions would, and it ends back at the same state.
    if (!v.through) return;
    const int32_t end = s.Cycles + turn + kEventStretch;
    if (end > kDeadlockCycles || (s.NMIPending && t.NMITriggerPos <= end) || t.NextIRQTimer <= end ||
        !QuietEventsUntil(end))
      return;
    for (int i = 0; i < v.charges; i++) {
      const int32_t n = v.charge[i];
      if (n < 0) {
        s.Cycles -= n;
        s.CycleCount += v.chargeCycles[i];
      } else {
        QvlAddCpuCycles(n, v.chargeCycles[i]);
      }
    }
    l.cycles = s.Cycles;
    l.events = QvlIdleEventCount;
  }
}

// The interrupt checks of an instruction boundary where an interrupt may
// be due.
static void InterruptChecks() {
  // The interrupt lines as they were just before the last cycle of the
  // instruction that ended here, taken as 6 clocks before its end (the
  // shortest cycle; a WAI looks at them all the time).
  const int32_t poll = CpuState.WaitingForInterrupt ? CpuState.Cycles : CpuState.Cycles - kLastCycle;
  bool nmi = CpuState.NMIPending && TimingState.NMITriggerPos <= poll;
  // A timer condition met in the last cycle raises the line (TIMEUP shows
  // it) for the next boundary.
  bool irqLate = false;
  if (TimingState.NextIRQTimer <= CpuState.Cycles) {
    irqLate = !CpuState.IRQLine && TimingState.NextIRQTimer > poll;
    QvlComputeTimerIrqCycles(0);
    CpuState.IRQLine = 1;
  }
  // A stopped processor takes none.
  bool irq = ((CpuState.IRQLine && !irqLate) || CpuState.IRQExternal) && !(CpuState.Flags & STOPPED_FLAG);
  if ((nmi || irq) && TimingState.IRQDmaHold && HoldAfterDma()) nmi = irq = false;

  if (nmi) {
    CpuState.NMIPending = 0;
    TimingState.NMITriggerPos = 0xFFFF;
    if (CpuState.WaitingForInterrupt) WakeUp();
    DeferredFlagChange();
    QvlEnterNMI();
  }

  if (irq) {
    if (CpuState.WaitingForInterrupt) WakeUp();
    if (!(CpuRegisters.P.L & 0x04)) {
      DeferredFlagChange();
      QvlEnterIRQ();
    }
  }
}

// The interrupt checks and the deferred flag change of an instruction
// boundary; true when the frame ends there.
static inline bool BoundaryChecks() {
  const SCpuState &s = CpuState;
  if ((s.NMIPending | s.IRQLine | s.IRQExternal) || TimingState.NextIRQTimer <= s.Cycles) InterruptChecks();
  DeferredFlagChange();
  return (CpuState.Flags & FRAME_DONE_FLAG) != 0;
}

bool QvlFrameEndedAtBoundary;

void QvlRunFrame() {
  if (CpuState.Flags & FRAME_DONE_FLAG) {
    CpuState.Flags &= ~FRAME_DONE_FLAG;
    QvlMovieUpdate(1);
  }
  const bool sa1 = EmulatorSettings.HasSA1;
  // A frame that ended at a boundary has had that boundary's interrupt
  // checks (which count boundaries: the hold after DMA, a late IRQ).
  if (QvlFrameEndedAtBoundary) {
    QvlFrameEndedAtBoundary = false;
    goto next;
  }

  for (;;) {
    if (BoundaryChecks()) {
      QvlPackStatus();
      QvlFrameEndedAtBoundary = true;
      return;
    }
  next:

    uint8_t opcode;
    QvlOpcodeHandler *table;
    if (CpuState.PCBase) {
      opcode = CodeByte(CpuState.PCBase, CpuRegisters.PCw);
      CpuState.Cycles += CpuState.MemSpeed;
      CpuState.CycleCount++;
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

    if (sa1) {
      if (SA1CaughtUp)
        SA1CaughtUp = false;
      else
        SA1Execute();
    }
  }
}

