// The sound CPU's instruction set and run loop. Handlers are templates over
// the operation and the addressing mode; the dispatch switch is generated from
// them row by row (smp_ops.inc). Instructions whose bus cycles the main CPU
// can observe mid-way (loads and stores that may touch the ports) are split at
// their step boundaries: a run may stop there and resume from Opcode, Step and
// Work. The handlers are built twice: over CSoundCpu, whose cycle step has no
// wait states, and over CSlowSoundCpu, which charges the test register's wait
// states per cycle, so that the usual case pays nothing for them.
#include "apu/smp.h"
#include "settings.h"

namespace {

// The same state with the cycle step of the test register: its wait states,
// and with bit 2 the reads of RAM that give the data bus's last value. It
// adds no fields: the sound CPU object is only seen through it.
struct CSlowSoundCpu : CSoundCpu {
  SMP_INLINE void Tick() { SlowCycle(TestRegister >> 6); }
  SMP_INLINE void TickMany(int n) {
    for (int i = 0; i < n; i++) Tick();
  }
  // A read of a that puts v on the data bus, unless RAM does not answer.
  SMP_INLINE uint8_t Bus(uint16_t a, uint8_t v) {
    if (!(RamReadsOff() && IsRam(a))) DataBus = v;
    return DataBus;
  }
  SMP_INLINE uint8_t Read(uint16_t a) {
    SlowCycle(WaitStatesOf(a));
    QvlCatchUpDspAtEcho(a);
    return Bus(a, ReadData(a));
  }
  SMP_INLINE void Write(uint16_t a, uint8_t v) {
    SlowCycle(WaitStatesOf(a));
    Store(a, v);
    DataBus = v;
  }
  SMP_INLINE void DestRead(uint16_t a) {
    SlowCycle(WaitStatesOf(a));
    Bus(a, (a & 0xFFF0) == 0x00F0 ? ReadRegister(a) : ReadData(a));
  }
  SMP_INLINE uint8_t Fetch() {
    uint16_t a = PC++;
    SlowCycle(WaitStatesOf(a));
    return Bus(a, ReadCode(a));
  }
  SMP_INLINE void Push(uint8_t v) {
    SlowCycle(WaitStatesOf(0x100));
    WriteRam[0x100 | SP] = v;
    SP--;
    DataBus = v;
  }
  SMP_INLINE uint8_t Pop() {
    SlowCycle(WaitStatesOf(0x100));
    SP++;
    return Bus(0x100, Ram[0x100 | SP]);
  }
};
static_assert(sizeof(CSlowSoundCpu) == sizeof(CSoundCpu), "a view, not a new state");

}  // namespace

namespace smp_plain {
using Cpu = CSoundCpu;
#include "apu/smp_ops.inc"
}  // namespace smp_plain

namespace smp_slow {
using Cpu = CSlowSoundCpu;
#include "apu/smp_ops.inc"
}  // namespace smp_slow


// Step boundaries per opcode, from the cycle patterns of the split instructions.
static constexpr uint8_t BuildSplitSteps(int op) {
  switch (op) {
    case 0xE4: case 0xF4: case 0xF5: case 0xF6: case 0xE6: case 0xBF: case 0xF8: case 0xF9:
    case 0xE9: case 0xEB: case 0xFB: case 0xEC: case 0x7E: case 0xAF: case 0xAA:
    case 0xEF: case 0xFF:  // the halted state
      return 1;
    case 0xE5: case 0xC4: case 0xD4: case 0xD5: case 0xD6: case 0xC6: case 0xD8: case 0xD9:
    case 0xCB: case 0xDB: case 0x8F: case 0xBA: case 0xCA:
      return 2;
    case 0xE7: case 0xF7: case 0xC5: case 0xC9: case 0xCC: case 0xFA: case 0xDA:
      return 3;
    case 0xC7: case 0xD7:
      return 4;
    default:
      return 0;
  }
}

#define SMP_SPLIT_ROW(h)                                                                                  \
  BuildSplitSteps(h + 0), BuildSplitSteps(h + 1), BuildSplitSteps(h + 2), BuildSplitSteps(h + 3),         \
      BuildSplitSteps(h + 4), BuildSplitSteps(h + 5), BuildSplitSteps(h + 6), BuildSplitSteps(h + 7),     \
      BuildSplitSteps(h + 8), BuildSplitSteps(h + 9), BuildSplitSteps(h + 10), BuildSplitSteps(h + 11),   \
      BuildSplitSteps(h + 12), BuildSplitSteps(h + 13), BuildSplitSteps(h + 14), BuildSplitSteps(h + 15)

const uint8_t CSoundCpu::SplitSteps[256] = {
    SMP_SPLIT_ROW(0x00), SMP_SPLIT_ROW(0x10), SMP_SPLIT_ROW(0x20), SMP_SPLIT_ROW(0x30),
    SMP_SPLIT_ROW(0x40), SMP_SPLIT_ROW(0x50), SMP_SPLIT_ROW(0x60), SMP_SPLIT_ROW(0x70),
    SMP_SPLIT_ROW(0x80), SMP_SPLIT_ROW(0x90), SMP_SPLIT_ROW(0xA0), SMP_SPLIT_ROW(0xB0),
    SMP_SPLIT_ROW(0xC0), SMP_SPLIT_ROW(0xD0), SMP_SPLIT_ROW(0xE0), SMP_SPLIT_ROW(0xF0),
};


// A polling loop: a few instructions that read one place each and set only
// registers and flags, and a branch back to the first. What they read must
// stay as it is while the sound CPU runs ahead of the main CPU: the input
// ports (written only between runs) and sound RAM outside the echo area
// (the DSP runs only between runs or on an access there).
int32_t CSoundCpu::PollTurnCycles() const {
  const uint16_t head = PollHead;
  // The code itself is read without a side effect: not the I/O registers.
  auto code = [this](uint16_t a, uint8_t &b) {
    if ((a & 0xFFF0) == 0x00F0) return false;
    b = (a >= 0xFFC0 && BootRomEnabled) ? SoundBootRom[a & 0x3F] : Ram[a];
    return true;
  };
  auto stable = [this](uint16_t a) {
    // Every read there runs the DSP first.
    if (uint16_t(a - SoundCoupling.EchoWatchStart) < SoundCoupling.EchoWatchSize) return false;
    return (a & 0xFFF0) != 0x00F0 || FlatMemory || (a & 0x0C) == 0x04;  // $F4-$F7
  };
  uint16_t pc = head;
  int32_t cycles = 0;
  for (int n = 0; n < 4; n++) {
    uint8_t op, b1, b2;
    if (!code(pc, op) || !code(uint16_t(pc + 1), b1) || !code(uint16_t(pc + 2), b2)) return 0;
    int length, cost;
    int32_t read = -1;  // address read, if any
    int branch = 0;     // offset of the rel byte for a branch
    switch (op) {
      case 0x78: length = 3; cost = 5; read = DpAddress(b2); break;            // CMP dp,#imm
      case 0x64: case 0x7E: case 0x3E:                                          // CMP A/Y/X,dp
      case 0xE4: case 0xEB: case 0xF8:                                          // MOV A/Y/X,dp
        length = 2; cost = 3; read = DpAddress(b1); break;
      case 0x68: case 0xAD: case 0xC8: case 0x28: case 0x08: case 0x48:         // CMP/AND/OR/EOR #imm
        length = 2; cost = 2; break;
      case 0xE5: case 0x65: length = 3; cost = 4; read = uint16_t(b1 | b2 << 8); break;  // MOV/CMP A,!a
      case 0x10: case 0x30: case 0x50: case 0x70: case 0x90: case 0xB0: case 0xD0: case 0xF0: case 0x2F:
        length = 2; cost = 4; branch = 1; break;
      case 0x2E: length = 3; cost = 7; branch = 2; read = DpAddress(b1); break;  // CBNE dp,rel
      default:
        if ((op & 0x0F) == 0x03) {  // BBS/BBC dp.bit,rel
          length = 3; cost = 7; branch = 2; read = DpAddress(b1);
          break;
        }
        return 0;
    }
    if (read >= 0 && !stable(uint16_t(read))) return 0;
    cycles += cost;
    if (branch) {
      // Only the last instruction branches, and back to the head (taken).
      uint8_t rel = branch == 1 ? b1 : b2;
      return uint16_t(pc + length + int8_t(rel)) == head ? cycles : 0;
    }
    pc = uint16_t(pc + length);
  }
  return 0;
}

void CSoundCpu::SkipPollTurns() {
  const uint8_t psw = GetPSW();
  if (PollTurn && PollHead == PC && PollA == A && PollX == X && PollY == Y && PollSP == SP && PollPSW == psw) {
    // The loop found to change nothing, with what it reads unchanged since.
    if (-Clock >= PollTurn) ChargePollTurns(-Clock / PollTurn * PollTurn);
    return;
  }
  if (!PollValid || PollHead != PC || PollA != A || PollX != X || PollY != Y || PollSP != SP || PollPSW != psw) {
    PollValid = 1;
    PollHead = PC;
    PollA = A;
    PollX = X;
    PollY = Y;
    PollSP = SP;
    PollPSW = psw;
    PollClock = Clock;
    return;
  }
  // The last turn went from this very state back to it, reading the same
  // values: every further turn does the same.
  const int32_t turn = Clock - PollClock;
  PollClock = Clock;
  if (turn <= 0 || turn > 64 || PollTurnCycles() != turn) return;
  PollTurn = turn;
  if (-Clock >= turn) ChargePollTurns(-Clock / turn * turn);
}

void CSoundCpu::ChargePollTurns(int32_t cycles) {
  // As many single cycles would: each stage counts its timer as it wraps.
  static const int32_t kPeriod[3] = {128, 128, 16};
  for (int i = 0; i < 3; i++) {
    SoundTimer &tm = Timers[i];
    const int32_t s = tm.Stage + cycles;
    int32_t wraps = s / kPeriod[i];
    tm.Stage = uint8_t(s % kPeriod[i]);
    if (tm.Enabled & TimersRun)
      while (wraps-- > 0) CountTimer(tm);
  }
  Clock += cycles;
  SoundCoupling.DspClocksPending += cycles;
}

void CSoundCpu::Run() {
  const bool skip = !EmulatorSettings.DisableIdleSkip;
  PollValid = 0;  // a turn is timed within one run
  while (Clock < 0) {
    if (__builtin_expect(SlowCycles != 0, 0)) {
      ForgetPollLoop();
      RunSlow();
      continue;
    }
    if (Step == 0) {
      // "BRA *" in RAM: four turns of it are sixteen cycles that read the
      // same two bytes and change nothing but the clock and the timers.
      if (skip && Clock <= -16 && PC < 0xFFBE && (PC & 0xFFF0) != 0x00E0 && (PC & 0xFFF0) != 0x00F0 &&
          Ram[PC] == 0x2F && Ram[uint16_t(PC + 1)] == 0xFE) {
        Opcode = 0x2F;
        do TickMany(16);
        while (Clock <= -16);
        continue;
      }
      Opcode = Fetch();
    }
    const uint16_t at = uint16_t(PC - 1);
    smp_plain::ExecuteOpcode(*this);
    // A short backward branch: perhaps the head of a polling loop.
    if (skip && Step == 0 && uint16_t(at - PC) < 12 && Clock < 0) SkipPollTurns();
  }
}

void CSoundCpu::RunSlow() {
  CSlowSoundCpu &s = static_cast<CSlowSoundCpu &>(*this);
  while (Clock < 0 && SlowCycles) {
    if (Step == 0) {
      if (HaltedByTest()) return;
      Opcode = s.Fetch();
    }
    smp_slow::ExecuteOpcode(s);
  }
}

void CSoundCpu::ExecuteInstruction() {
  if (SlowCycles) {
    CSlowSoundCpu &s = static_cast<CSlowSoundCpu &>(*this);
    if (Step == 0) Opcode = s.Fetch();
    smp_slow::ExecuteOpcode(s);
    while (Step != 0 && !Halted()) smp_slow::ExecuteOpcode(s);
    return;
  }
  if (Step == 0) Opcode = Fetch();
  smp_plain::ExecuteOpcode(*this);
  while (Step != 0 && !Halted()) smp_plain::ExecuteOpcode(*this);
}
