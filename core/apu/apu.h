// Public entry points of the sound unit: the coupling of the sound CPU's clock
// to the main processor's cycle count, the ports, the resets and the sound
// snapshot block.
#pragma once
#include <cstdint>

// State of the coupling, one instance. The sound CPU (core/apu/smp.h) and the
// DSP share the input ports and the count of DSP clocks owed.
struct SSoundCoupling {
  uint32_t ReferenceCycle;  // main-CPU Cycles up to which the sound CPU is charged
  uint32_t Remainder;       // below Denominator, in numerator units
  uint32_t Numerator;       // 15664 NTSC, 34176 PAL
  uint32_t Denominator;     // 328125 NTSC, 709379 PAL, scaled by SpeedupFactor / 256
  uint32_t SpeedupFactor;   // 256 minus the per-game speed-up value
  uint8_t InputPorts[4];    // what the main CPU last wrote; the sound CPU reads $F4-$F7
  int32_t DspClocksPending; // sound-CPU cycles the DSP has not run yet
  void (*ReadyCallback)(void *);
  void *ReadyCallbackArg;
  uint8_t DeviceOpen;       // result of opening the host sound device
  // Sound RAM that the echo may write next: a sound-CPU access there runs the
  // DSP up to the access first, so that both see each other's bytes in
  // order. Kept by the DSP; size 0 while the echo writes nothing.
  uint16_t EchoWatchStart;
  uint16_t EchoWatchSize;
};

extern SSoundCoupling SoundCoupling;

// Size of the "SND" freeze block.
enum { SOUND_SNAPSHOT_SIZE = 66560 };

// Called by the main processor's bus for $2140-$217F (only address & 3 counts).
uint8_t QvlReadAPUPort(uint32_t address);
void QvlWriteAPUPort(uint32_t address, uint8_t value);
// What the last QvlReadAPUPort of this port gave.
uint8_t QvlLastAPUPortRead(uint32_t address);
// For the main CPU's polling shortcut, which has brought the sound CPU past
// reads the frame loop is still to make: the read of this port when Cycles
// is `cycle` gives value, without a catch-up. Kept in order, at most four;
// any other access drops them.
void QvlReplayAPUPortRead(int32_t cycle, uint32_t address, uint8_t value);

// Called by the line-event machine: the line end, then the rebased cycle mark.
void QvlEndAPULine();
void QvlSetAPUReferenceTime(int32_t cycles);

void QvlSetAPUSpeedupHack(int32_t value);
void QvlResetSound();
void QvlSoftResetSound();

void QvlMuteSound(bool mute);
void QvlSetSoundVoiceMask(uint8_t mask);
void QvlRequestSpcDump();
void QvlSetSoundReadyCallback(void (*callback)(void *), void *argument);
void QvlShutdownSound();

// Runs the DSP for the clocks the sound CPU has counted up for it.
void QvlCatchUpDsp();
// The same before a sound-CPU access to a, when a lies where the echo writes.
inline void QvlCatchUpDspAtEcho(uint16_t a) {
  if (__builtin_expect(uint16_t(a - SoundCoupling.EchoWatchStart) < SoundCoupling.EchoWatchSize, 0)) QvlCatchUpDsp();
}

// The "SND" block: block points to SOUND_SNAPSHOT_SIZE bytes.
void QvlSaveAPUState(uint8_t *block);
void QvlLoadAPUState(const uint8_t *block);
// Blocks of freeze versions 7 and below; size is the block's length.
void QvlConvertOldAPUState(const uint8_t *block, uint32_t size);
