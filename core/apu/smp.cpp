// Sound CPU state, boot program, I/O registers and resets. The instruction set
// and the run loop are in smp_ops.cpp.
#include "apu/smp.h"
#include <cstring>
#include "apu/dsp.h"

// The console's sound-CPU boot program, mapped at $FFC0-$FFFF while
// BootRomEnabled is set: clears page 0, announces $AA/$BB on ports 0/1 and
// runs the upload protocol driven by the main CPU.
const uint8_t SoundBootRom[64] = {
    0xCD, 0xEF, 0xBD, 0xE8, 0x00, 0xC6, 0x1D, 0xD0, 0xFC, 0x8F, 0xAA, 0xF4, 0x8F, 0xBB, 0xF5, 0x78,
    0xCC, 0xF4, 0xD0, 0xFB, 0x2F, 0x19, 0xEB, 0xF4, 0xD0, 0xFC, 0x7E, 0xF4, 0xD0, 0x0B, 0xE4, 0xF5,
    0xCB, 0xF4, 0xD7, 0x00, 0xFC, 0xD0, 0xF3, 0xAB, 0x01, 0x10, 0xEF, 0x7E, 0xF4, 0x10, 0xEB, 0xBA,
    0xF6, 0xDA, 0x00, 0xBA, 0xF4, 0xC4, 0xF4, 0xDD, 0x5D, 0xD0, 0xDB, 0x1F, 0x00, 0x00, 0xC0, 0xFF,
};

CSoundCpu SoundCpu;

// The coupling's record (apu.cpp) lives here with the sound CPU, whose ports
// and DSP clock count it holds, so that the sound CPU links on its own.
SSoundCoupling SoundCoupling = {0, 0, 15664, 328125, 256, {0, 0, 0, 0}, 0, nullptr, nullptr, 0, 0, 0};

void QvlCatchUpDsp() {
  // A count below zero (from an old snapshot) means the DSP is ahead: it
  // waits until the sound CPU has run past it.
  if (SoundCoupling.DspClocksPending > 0) {
    // The echo may write what a polling loop reads.
    if (SoundCoupling.EchoWatchSize) SoundCpu.ForgetPollLoop();
    SoundDsp.Run(SoundCoupling.DspClocksPending);
    SoundCoupling.DspClocksPending = 0;
    if (SoundCoupling.EchoWatchSize) SoundCpu.ForgetPollLoop();
  }
}

CSoundCpu::CSoundCpu()
    : Clock(0), Ram(new uint8_t[0x10000]()), Opcode(0), Step(0), Work{}, PC(0), SP(0), Y(0), A(0), X(0),
      FlagN(0), FlagV(0), FlagP(0), FlagB(0), FlagH(0), FlagI(0), FlagZ(0), FlagC(0), BootRomEnabled(0),
      DspAddress(0), RegF8(0), RegF9(0), Timers{}, FlatMemory(0), TestRegister(0x0A), SlowCycles(0), DataBus(0),
      TimersRun(1), WriteRam(Ram), WriteSink(new uint8_t[0x10000]()), PollHead(0), PollValid(0), PollA(0), PollX(0),
      PollY(0), PollSP(0), PollPSW(0), PollClock(0), PollTurn(0) {}

CSoundCpu::~CSoundCpu() {
  delete[] Ram;
  delete[] WriteSink;
}

void CSoundCpu::SetTestRegister(uint8_t value) {
  ForgetPollLoop();  // also taken on every reset and snapshot load
  uint8_t run = (value & 0x09) == 0x08;
  // The gated stage output is high in the second half of each period; a
  // gate that closes there is a falling edge, which counts.
  if (TimersRun && !run) {
    const uint8_t half[3] = {64, 64, 8};
    for (int t = 0; t < 3; t++)
      if (Timers[t].Enabled && Timers[t].Stage >= half[t]) CountTimer(Timers[t]);
  }
  TestRegister = value;
  TimersRun = run;
  SlowCycles = (value & 0xF4) != 0;
  WriteRam = (value & 0x02) ? Ram : WriteSink;
}

void CSoundCpu::SlowCycle(uint32_t w) {
  static const uint8_t kClocks[4] = {1, 2, 5, 10};
  static const uint8_t kSteps[4] = {1, 2, 4, 8};
  AdvanceTimers(kSteps[w & 3]);
  Clock += kClocks[w & 3];
  SoundCoupling.DspClocksPending += kClocks[w & 3];
}

bool CSoundCpu::HaltedByTest() {
  if ((TestRegister & 0xC0) != 0x80) return false;
  // Frozen: no fetch, and nothing but a reset writes $F0 again; the clock,
  // the timers and the DSP go on.
  while (Clock < 0) SlowCycle(2);
  return true;
}

uint8_t CSoundCpu::ReadRegister(uint32_t address) {
  if (FlatMemory) return Ram[0xF0 | (address & 15)];
  switch (address & 15) {
    case 0x2: return uint8_t(DspAddress);
    case 0x3:
      QvlCatchUpDsp();
      return SoundDsp.ReadRegister(uint8_t(DspAddress & 0x7F));
    case 0x4: case 0x5: case 0x6: case 0x7: return SoundCoupling.InputPorts[address & 3];
    case 0x8: return uint8_t(RegF8);
    case 0x9: return uint8_t(RegF9);
    case 0xD: case 0xE: case 0xF: {
      SoundTimer &t = Timers[(address & 15) - 0xD];
      uint8_t v = t.Output;
      t.Output = 0;
      return v;
    }
    default: return 0;  // $F0, $F1, $FA-$FC read as 0
  }
}

void CSoundCpu::WriteRegister(uint32_t address, uint8_t value) {
  if (FlatMemory) return;
  switch (address & 15) {
    case 0x0:
      if (FlagP) break;  // taken only with the direct page at page 0
      // The DSP's pending clocks still write echo under the old setting.
      QvlCatchUpDsp();
      SetTestRegister(value);
      DataBus = value;
      break;
    case 0x1:
      BootRomEnabled = value >> 7;
      if (value & 0x20) SoundCoupling.InputPorts[2] = SoundCoupling.InputPorts[3] = 0;
      if (value & 0x10) SoundCoupling.InputPorts[0] = SoundCoupling.InputPorts[1] = 0;
      for (int i = 2; i >= 0; i--) {
        uint8_t bit = (value >> i) & 1;
        if (!Timers[i].Enabled && bit) Timers[i].Counter = Timers[i].Output = 0;
        Timers[i].Enabled = bit;
      }
      break;
    case 0x2: DspAddress = value; break;
    case 0x3:
      if (DspAddress & 0x80) break;  // the upper mirror is read-only
      QvlCatchUpDsp();
      SoundDsp.WriteRegister(uint8_t(DspAddress), value);
      break;
    case 0x8: RegF8 = value; break;
    case 0x9: RegF9 = value; break;
    case 0xA: case 0xB: case 0xC: Timers[(address & 15) - 0xA].Target = value; break;
    default: break;  // $F4-$F7 (RAM copy is the output port), $FD-$FF
  }
}

void CSoundCpu::Reset() {
  memset(Ram, 0, 0x10000);
  PC = 0xFFC0;
  Opcode = 0;
  Step = 0;
  SP = 0xEF;
  A = X = Y = 0;
  SetPSW(0x02);
  BootRomEnabled = 1;
  DspAddress = RegF8 = RegF9 = 0;
  for (SoundTimer &t : Timers) t.Enabled = t.Stage = t.Counter = t.Output = 0;
  FlatMemory = 0;
  TimersRun = 0;  // no edge from the old state
  SetTestRegister(0x0A);
}

void CSoundCpu::Power() {
  Reset();
  Clock = 0;
  for (SoundTimer &t : Timers) t.Target = 0;
}
