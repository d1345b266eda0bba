// Coupling of the sound unit to the main processor: the sound CPU runs lazily
// behind the main CPU, caught up at every port access and at every line end.
#include "apu/apu.h"
#include <cstdio>
#include "apu/dsp.h"
#include "apu/resampler.h"
#include "apu/smp.h"
#include "chips/msu1.h"
#include "cpu/cpu.h"
#include "settings.h"


enum {
  NTSC_NUMERATOR = 15664,
  NTSC_DENOMINATOR = 328125,
  PAL_NUMERATOR = 34176,
  PAL_DENOMINATOR = 709379,
  // Largest charge of one catch-up; keeps Clock far from wrapping even with
  // the fastest speed-up over a long gap.
  MAX_CHARGE = 1 << 30,
};

// Converts the main-CPU cycles since the last catch-up into sound-CPU clocks
// and runs the sound CPU that far.
static inline void CatchUp() {
  SSoundCoupling &s = SoundCoupling;
  uint32_t now = uint32_t(CpuState.Cycles);
  // The gap may be long (DMA, a frame without port access): the product needs
  // 64 bits. A mark ahead of Cycles charges nothing rather than wrapping.
  int32_t gap = int32_t(now - s.ReferenceCycle);
  if (gap > 0) {
    uint64_t acc = uint64_t(uint32_t(gap)) * s.Numerator + s.Remainder;
    uint64_t clocks = acc / s.Denominator;
    s.Remainder = uint32_t(acc % s.Denominator);
    SoundCpu.Clock -= clocks > MAX_CHARGE ? int32_t(MAX_CHARGE) : int32_t(clocks);
    SoundCpu.Run();
  }
  s.ReferenceCycle = now;
}

namespace {
uint8_t LastPortRead[4];
struct PortReplay {
  int32_t cycle;
  uint8_t port, value;
};
PortReplay Replays[4];
uint8_t ReplayNext, ReplayCount;
}  // namespace

uint8_t QvlReadAPUPort(uint32_t address) {
  if (__builtin_expect(ReplayCount != 0, 0)) {
    const PortReplay &r = Replays[ReplayNext];
    if (r.cycle == CpuState.Cycles && r.port == (address & 3)) {
      if (++ReplayNext == ReplayCount) ReplayNext = ReplayCount = 0;
      return LastPortRead[address & 3] = r.value;
    }
    ReplayNext = ReplayCount = 0;
  }
  CatchUp();
  return LastPortRead[address & 3] = SoundCpu.ReadPort(address);
}

uint8_t QvlLastAPUPortRead(uint32_t address) { return LastPortRead[address & 3]; }

void QvlReplayAPUPortRead(int32_t cycle, uint32_t address, uint8_t value) {
  if (ReplayCount == 4) return;
  Replays[ReplayCount++] = {cycle, uint8_t(address & 3), value};
}

void QvlWriteAPUPort(uint32_t address, uint8_t value) {
  ReplayNext = ReplayCount = 0;
  CatchUp();
  if (SoundCoupling.InputPorts[address & 3] != value) SoundCpu.ForgetPollLoop();
  SoundCoupling.InputPorts[address & 3] = value;
}

void QvlSetAPUReferenceTime(int32_t cycles) { SoundCoupling.ReferenceCycle = uint32_t(cycles); }

void QvlEndAPULine() {
  CatchUp();
  QvlCatchUpDsp();
  if (SoundCoupling.ReadyCallback && QvlResamplerAvailable(MainResampler) >= 48)
    SoundCoupling.ReadyCallback(SoundCoupling.ReadyCallbackArg);
}

void QvlSetAPUSpeedupHack(int32_t value) {
  // 256 or more would leave no clock ratio at all (a zero denominator).
  if (value > 255) value = 255;
  if (value != 0) printf("APU speedup hack: %d\n", int(value));
  SSoundCoupling &s = SoundCoupling;
  s.SpeedupFactor = uint32_t(256 - value);
  s.Numerator = EmulatorSettings.IsPAL ? PAL_NUMERATOR : NTSC_NUMERATOR;
  s.Denominator = ((EmulatorSettings.IsPAL ? PAL_DENOMINATOR : NTSC_DENOMINATOR) * s.SpeedupFactor) >> 8;
  if (s.Denominator == 0) s.Denominator = 1;
  if (s.Remainder >= s.Denominator) s.Remainder %= s.Denominator;
  QvlComputeSoundSteps();
}

static void ResetCoupling() {
  ReplayNext = ReplayCount = 0;
  for (uint8_t &p : SoundCoupling.InputPorts) p = 0;
  SoundCoupling.ReferenceCycle = 0;
  SoundCoupling.Remainder = 0;
  SoundDsp.Ram = SoundCpu.Ram;
}

void QvlResetSound() {
  ResetCoupling();
  SoundCpu.Power();
  SoundDsp.Power();
  SoundCoupling.DspClocksPending = 0;
  SoundDsp.KeyOnHook = QvlDumpSpcOnKeyOn;
  QvlClearSoundBuffers();
}

void QvlSoftResetSound() {
  ResetCoupling();
  SoundCpu.Reset();
  SoundDsp.SoftReset();
  SoundCoupling.DspClocksPending = 0;
  QvlClearSoundBuffers();
}

void QvlMuteSound(bool mute) {
  // Without a host device the unit stays muted.
  uint8_t v = (mute || !SoundCoupling.DeviceOpen) ? 1 : 0;
  __atomic_store_n(&EmulatorSettings.SoundMute, v, __ATOMIC_RELAXED);
}

void QvlSetSoundVoiceMask(uint8_t mask) { SoundDsp.VoiceMask = uint16_t(mask | mask << 8); }

void QvlRequestSpcDump() { SoundDsp.DumpRequested = 1; }

void QvlSetSoundReadyCallback(void (*callback)(void *), void *argument) {
  SoundCoupling.ReadyCallback = callback;
  SoundCoupling.ReadyCallbackArg = argument;
}

void QvlShutdownSound() {
  if (MSU1CloseStreams) MSU1CloseStreams();
  QvlClearMSU1MixBuffer();
}
