// The sound CPU: an SPC700 core with 64 KB of sound RAM, the 64-byte boot
// program, the I/O registers at $00F0-$00FF and three timers. It runs lazily,
// driven by the coupling (apu.cpp), which lowers Clock and calls Run.
#pragma once
#include <cstdint>
#include "apu/apu.h"

// The cycle step and the bus sit inside every instruction: always inlined.
#if defined(__GNUC__)
#define SMP_INLINE inline __attribute__((always_inline))
#else
#define SMP_INLINE inline
#endif

struct SoundTimer {
  uint8_t Enabled;  // 0 or 1
  uint8_t Target;   // 0 means 256
  uint8_t Stage;    // divider: 0-127 (timers 0, 1), 0-15 (timer 2)
  uint8_t Counter;  // divider periods since the last match
  uint8_t Output;   // 4-bit count of matches, read at $FD-$FF
};

extern const uint8_t SoundBootRom[64];

class CSoundCpu {
 public:
  int32_t Clock;  // negative while cycles are owed
  uint8_t *Ram;
  uint32_t Opcode;
  uint32_t Step;  // next step of a split instruction; 0 = fetch a new opcode
  uint16_t Work[6];
  uint16_t PC;
  uint8_t SP;
  uint8_t Y, A, X;
  uint8_t FlagN, FlagV, FlagP, FlagB, FlagH, FlagI, FlagZ, FlagC;
  uint8_t BootRomEnabled;
  uint32_t DspAddress;
  uint32_t RegF8, RegF9;
  SoundTimer Timers[3];
  // Test mode: $00F0-$00FF are plain RAM. Only the I/O paths look at it.
  uint8_t FlatMemory;
  // The test register $F0 as last accepted, and what follows from it: the
  // cycle step leaves its fast path only while wait states, bit 2 or the
  // freeze are on; the timers count only with bit 0 clear and bit 3 set;
  // with bit 1 clear, writes to RAM land in WriteSink instead; with bit 2
  // set, reads of RAM give the last value on the data bus (DataBus, kept by
  // the slow cycle step and set by the write to $F0 itself); speed setting
  // 2 (bits 7-6 %10) freezes the sound CPU until a reset.
  uint8_t TestRegister;
  uint8_t SlowCycles;
  uint8_t DataBus;
  uint8_t TimersRun;
  uint8_t *WriteRam;
  uint8_t *WriteSink;
  // The polling-loop shortcut's record of the last arrival at a loop head
  // within the current run: where, the registers and the clock then.
  // PollTurn, once a turn has been seen to change nothing, is its length:
  // the loop then spins until something outside the sound CPU changes
  // what it reads (a port write, the DSP's echo, a reset or a snapshot).
  uint16_t PollHead;
  uint8_t PollValid;
  uint8_t PollA, PollX, PollY, PollSP, PollPSW;
  int32_t PollClock;
  int32_t PollTurn;
  void ForgetPollLoop() { PollValid = 0; PollTurn = 0; }

  CSoundCpu();
  ~CSoundCpu();
  CSoundCpu(const CSoundCpu &) = delete;
  CSoundCpu &operator=(const CSoundCpu &) = delete;

  void Run();
  // Runs one whole instruction (also the rest of a split one); for tests and tools.
  void ExecuteInstruction();
  // After SLEEP or STOP: only a reset starts the sound CPU again.
  bool Halted() const { return Step != 0 && (Opcode == 0xEF || Opcode == 0xFF); }

  uint8_t ReadPort(uint32_t address) const { return Ram[0xF4 + (address & 3)]; }
  uint8_t ReadRegister(uint32_t address);
  void WriteRegister(uint32_t address, uint8_t value);

  void Power();
  void Reset();
  // Takes a $F0 value (also on reset and on loading a snapshot); a timer
  // whose gated stage falls from high to low counts once, as at a wrap.
  void SetTestRegister(uint8_t value);

  uint8_t GetPSW() const {
    return uint8_t(FlagN << 7 | FlagV << 6 | FlagP << 5 | FlagB << 4 | FlagH << 3 | FlagI << 2 |
                   FlagZ << 1 | FlagC);
  }
  void SetPSW(uint8_t p) {
    FlagN = (p >> 7) & 1; FlagV = (p >> 6) & 1; FlagP = (p >> 5) & 1; FlagB = (p >> 4) & 1;
    FlagH = (p >> 3) & 1; FlagI = (p >> 2) & 1; FlagZ = (p >> 1) & 1; FlagC = p & 1;
  }

  // Number of step boundaries (resumable points) of each opcode.
  static const uint8_t SplitSteps[256];

  // One idle cycle (the plain step: the wait states of the test register
  // are charged by the other build of the instruction set, smp_ops.cpp).
  SMP_INLINE void Tick() { FastTick(); }
  // Same as n idle cycles, n from 1 to 16.
  SMP_INLINE void TickMany(int n) {
    AdvanceTimers(n);
    Clock += n;
    SoundCoupling.DspClocksPending += n;
  }
  // A cycle without wait states: one timer step, one clock.
  SMP_INLINE void FastTick() {
    if (++Timers[0].Stage >= 128) { Timers[0].Stage = 0; if (Timers[0].Enabled & TimersRun) CountTimer(Timers[0]); }
    if (++Timers[1].Stage >= 128) { Timers[1].Stage = 0; if (Timers[1].Enabled & TimersRun) CountTimer(Timers[1]); }
    if (++Timers[2].Stage >= 16) { Timers[2].Stage = 0; if (Timers[2].Enabled & TimersRun) CountTimer(Timers[2]); }
    Clock++;
    SoundCoupling.DspClocksPending++;
  }
  // Advances the timers' stages by n steps (1 to 16); a stage counts when it wraps.
  SMP_INLINE void AdvanceTimers(int n) {
    for (int t = 0; t < 2; t++) {
      SoundTimer &tm = Timers[t];
      int s = tm.Stage + n;
      if (s >= 128) { s -= 128; if (tm.Enabled & TimersRun) CountTimer(tm); }
      tm.Stage = uint8_t(s);
    }
    int s = Timers[2].Stage + n;
    if (s >= 16) { s -= 16; if (Timers[2].Enabled & TimersRun) CountTimer(Timers[2]); }
    Timers[2].Stage = uint8_t(s);
  }
  SMP_INLINE uint32_t WaitStatesOf(uint16_t a) const {
    bool internal = (a & 0xFFF0) == 0x00F0 || (a >= 0xFFC0 && BootRomEnabled);
    return internal ? uint32_t(TestRegister >> 6) : uint32_t((TestRegister >> 4) & 3);
  }
  // A cycle with w wait states (0-3): it lasts 1, 2, 5 or 10 clocks and
  // steps the timers 1, 2, 4 or 8 times.
  void SlowCycle(uint32_t w);
  // At an opcode boundary while SlowCycles is set: true when the freeze
  // has used up the run instead.
  bool HaltedByTest();
  // Bit 2 of the test register: RAM does not answer reads.
  SMP_INLINE bool RamReadsOff() const { return (TestRegister & 0x04) != 0; }
  // Whether a read of a comes from RAM (not the I/O registers or the boot program).
  SMP_INLINE bool IsRam(uint16_t a) const { return (a & 0xFFF0) != 0x00F0 && !(a >= 0xFFC0 && BootRomEnabled); }
  // The run loop while SlowCycles is set; returns when the run is used up
  // or the test register is back to plain cycles.
  void RunSlow();
  // At the head of a short loop reached by a backward branch: when the loop
  // only reads what cannot change during the run and its last turn left
  // every register as it found it, charges the turns that fit in the run.
  void SkipPollTurns();
  // The cost in cycles of one turn of a side-effect-free polling loop at
  // PollHead whose reads all see values fixed during the run; 0 otherwise.
  int32_t PollTurnCycles() const;
  // Clock, timers and DSP clocks of `cycles` idle cycles.
  void ChargePollTurns(int32_t cycles);

  static SMP_INLINE void CountTimer(SoundTimer &t) {
    if (++t.Counter == t.Target) { t.Counter = 0; t.Output = (t.Output + 1) & 15; }
  }

  // The accesses without their cycle.
  SMP_INLINE uint8_t ReadData(uint16_t a) {
    if ((a & 0xFFF0) == 0x00F0) return ReadRegister(a);
    if (a >= 0xFFC0 && BootRomEnabled) return SoundBootRom[a & 0x3F];
    return Ram[a];
  }
  SMP_INLINE uint8_t ReadCode(uint16_t a) { return ReadData(a); }
  SMP_INLINE void Store(uint16_t a, uint8_t v) {
    // The register image (and so the output ports) keeps every write.
    if ((a & 0xFFF0) == 0x00F0) {
      WriteRegister(a, v);
      Ram[a] = v;
    } else {
      QvlCatchUpDspAtEcho(a);
      WriteRam[a] = v;
    }
  }

  // Bus of the instruction set: every access is one cycle, taken before the access.
  SMP_INLINE uint8_t Read(uint16_t a) {
    FastTick();
    QvlCatchUpDspAtEcho(a);
    return ReadData(a);
  }
  SMP_INLINE void Write(uint16_t a, uint8_t v) {
    FastTick();
    Store(a, v);
  }
  // The "d" cycle of a store: a read only when the destination is an I/O register.
  SMP_INLINE void DestRead(uint16_t a) {
    FastTick();
    if ((a & 0xFFF0) == 0x00F0) ReadRegister(a);
  }
  // Page 0 or 1; page-1 addresses never reach the I/O registers or the boot program.
  SMP_INLINE uint16_t DpAddress(uint32_t off) const { return uint16_t(FlagP << 8 | (off & 0xFF)); }
  SMP_INLINE uint8_t Fetch() {
    FastTick();
    return ReadCode(PC++);
  }
  SMP_INLINE void Push(uint8_t v) { FastTick(); WriteRam[0x100 | SP] = v; SP--; }
  SMP_INLINE uint8_t Pop() { FastTick(); SP++; return Ram[0x100 | SP]; }
  SMP_INLINE void SetNZ(uint8_t v) { FlagN = v >> 7; FlagZ = v == 0; }
};

extern CSoundCpu SoundCpu;
