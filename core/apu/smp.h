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

  SMP_INLINE void Tick() {
    if (++Timers[0].Stage >= 128) { Timers[0].Stage = 0; if (Timers[0].Enabled) CountTimer(Timers[0]); }
    if (++Timers[1].Stage >= 128) { Timers[1].Stage = 0; if (Timers[1].Enabled) CountTimer(Timers[1]); }
    if (++Timers[2].Stage >= 16) { Timers[2].Stage = 0; if (Timers[2].Enabled) CountTimer(Timers[2]); }
    Clock++;
    SoundCoupling.DspClocksPending++;
  }
  // Same as n single ticks, n from 1 to 16.
  SMP_INLINE void TickMany(int n) {
    for (int t = 0; t < 2; t++) {
      SoundTimer &tm = Timers[t];
      int s = tm.Stage + n;
      if (s >= 128) { s -= 128; if (tm.Enabled) CountTimer(tm); }
      tm.Stage = uint8_t(s);
    }
    int s = Timers[2].Stage + n;
    if (s >= 16) { s -= 16; if (Timers[2].Enabled) CountTimer(Timers[2]); }
    Timers[2].Stage = uint8_t(s);
    Clock += n;
    SoundCoupling.DspClocksPending += n;
  }

  static SMP_INLINE void CountTimer(SoundTimer &t) {
    if (++t.Counter == t.Target) { t.Counter = 0; t.Output = (t.Output + 1) & 15; }
  }

  // Bus of the instruction set: every access is one cycle, taken before the access.
  SMP_INLINE uint8_t Read(uint16_t a) {
    Tick();
    if ((a & 0xFFF0) == 0x00F0) return ReadRegister(a);
    if (a >= 0xFFC0 && BootRomEnabled) return SoundBootRom[a & 0x3F];
    return Ram[a];
  }
  SMP_INLINE void Write(uint16_t a, uint8_t v) {
    Tick();
    if ((a & 0xFFF0) == 0x00F0) WriteRegister(a, v);
    Ram[a] = v;
  }
  // The "d" cycle of a store: a read only when the destination is an I/O register.
  SMP_INLINE void DestRead(uint16_t a) {
    Tick();
    if ((a & 0xFFF0) == 0x00F0) ReadRegister(a);
  }
  // Page 0 or 1; page-1 addresses never reach the I/O registers or the boot program.
  SMP_INLINE uint16_t DpAddress(uint32_t off) const { return uint16_t(FlagP << 8 | (off & 0xFF)); }
  SMP_INLINE uint8_t Fetch() { return Read(PC++); }
  SMP_INLINE void Push(uint8_t v) { Tick(); Ram[0x100 | SP] = v; SP--; }
  SMP_INLINE uint8_t Pop() { Tick(); SP++; return Ram[0x100 | SP]; }
  SMP_INLINE void SetNZ(uint8_t v) { FlagN = v >> 7; FlagZ = v == 0; }
};

extern CSoundCpu SoundCpu;
