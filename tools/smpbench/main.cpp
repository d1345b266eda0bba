// quorvel-smpbench [SECONDS]: host time per emulated second of the sound
// unit, for the sound CPU alone and with the coupling and the DSP, running a
// driver-like idle loop (port and timer polling, arithmetic). The DSP runs
// only in the second figure, as it does at every line end.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include "apu/apu.h"
#include "apu/dsp.h"
#include "apu/smp.h"
#include "cpu/cpu.h"

namespace {

const uint8_t kProgram[] = {
    0x8F, 0x10, 0xFA,  // MOV $FA,#$10   timer 0 target
    0x8F, 0x01, 0xF1,  // MOV $F1,#$01   timer 0 on
    0xE4, 0xF4,        // loop: MOV A,$F4
    0x68, 0x00,        // CMP A,#0
    0xF0, 0x02,        // BEQ +2
    0xC4, 0xF4,        // MOV $F4,A
    0xEB, 0xFD,        // MOV Y,$FD
    0xF0, 0xF4,        // BEQ loop
    0xE8, 0x0C,        // MOV A,#$0C
    0xC4, 0x21,        // MOV $21,A
    0xE4, 0x22,        // MOV A,$22
    0x60,              // CLRC
    0x88, 0x01,        // ADC A,#1
    0xC4, 0x20,        // MOV $20,A
    0x2F, 0xE7,        // BRA loop
};

void Start() {
  QvlResetSound();
  SoundDsp.Output = nullptr;
  for (size_t i = 0; i < sizeof kProgram; i++) SoundCpu.Ram[0x0200 + i] = kProgram[i];
  SoundCpu.PC = 0x0200;
  SoundCpu.BootRomEnabled = 0;
}

double Since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char **argv) {
  int seconds = argc > 1 ? atoi(argv[1]) : 10;
  if (seconds < 1) seconds = 1;
  // NTSC: 262 lines of 1364 master clocks, 60.1 frames: 15734 lines per second,
  // 15664/328125 sound clocks per master clock (about 65.1 per line).
  const int kLines = 15734;

  Start();
  auto t0 = std::chrono::steady_clock::now();
  for (int s = 0; s < seconds; s++) {
    for (int line = 0; line < kLines; line++) {
      SoundCpu.Clock -= 65;
      SoundCpu.Run();
      SoundCoupling.DspClocksPending = 0;
    }
  }
  double cpuMs = Since(t0) / seconds;

  Start();
  CpuState.Cycles = 0;
  t0 = std::chrono::steady_clock::now();
  for (int s = 0; s < seconds; s++) {
    for (int line = 0; line < kLines; line++) {
      CpuState.Cycles += 1364;
      QvlEndAPULine();
      CpuState.Cycles -= 1364;
      QvlSetAPUReferenceTime(CpuState.Cycles);
    }
  }
  double unitMs = Since(t0) / seconds;

  printf("sound CPU alone: %.2f ms per emulated second (%.2f ns per cycle)\n", cpuMs,
         cpuMs * 1e6 / (double(kLines) * 65));
  printf("coupling, sound CPU and DSP: %.2f ms per emulated second\n", unitMs);
  return 0;
}
